/*
 * Filters a raster with a 3 x 3 integer kernel. Each output row is built from three source rows
 * widened by one pixel at both ends, so the summing loops need no border tests. Rows are shared
 * out among threads that read one common copy and write separate rows.
 */
#include "core/effects/Convolution.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

// One output row from three padded source rows (each W + 2 pixels: the border pixel
// repeated at both ends).
void ConvolveRow(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::uint8_t* out,
                 int width, const TKernel3x3& k, int divisor, std::vector<int>& acc) {
    const std::uint8_t* rows[3] = {up, mid, down};
    const int n = width * 3;
    // Sums in 32-bit integers over the row; the loops are simple enough for the compiler to
    // vectorise.
    acc.assign(std::size_t(n), 0);
    int* a = acc.data();
    for (int r = 0; r < 3; ++r) {
        const std::uint8_t* s = rows[r];
        for (int c = 0; c < 3; ++c) {
            const int w = k.K[std::size_t(r * 3 + c)];
            if (w == 0) continue;
            // Padded pixel x + c is source pixel x + c - 1, so c = 1 is the centre column. The
            // shift is whole pixels, which keeps each byte with its own channel.
            const std::uint8_t* p = s + 3 * c;
            for (int i = 0; i < n; ++i) a[i] += w * int(p[i]);
        }
    }
    if (divisor == 1) {
        for (int i = 0; i < n; ++i) out[i] = std::uint8_t(std::clamp(a[i], 0, 255));
    } else {
        // The division comes before the clamp: with divisor 5 a sum of 1278 gives 255, and a sum
        // of -7 gives -1, then 0.
        for (int i = 0; i < n; ++i) out[i] = std::uint8_t(std::clamp(a[i] / divisor, 0, 255));
    }
}

// dst needs room for width + 2 pixels, and width must be at least 1. A one-pixel row comes out as
// that pixel three times.
void PadRow(const std::uint8_t* src, int width, std::uint8_t* dst) {
    std::memcpy(dst, src, 3);
    std::memcpy(dst + 3, src, std::size_t(width) * 3);
    std::memcpy(dst + 3 * (width + 1), src + 3 * (width - 1), 3);
}

} // namespace

void Convolve3x3(TRaster& raster, const TKernel3x3& kernel) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    const int divisor = kernel.Divisor == 0 ? 1 : kernel.Divisor;
    // Neighbouring rows are still needed after their own output is written, so reads go to a copy.
    const TRaster src = raster;
    const std::size_t padded = std::size_t(W + 2) * 3;
    ReportProgress(0);
    ParallelRows(
        H,
        [&](int first, int last) {
            // Allocated inside the callback so that concurrent row ranges do not share scratch
            // memory.
            std::vector<std::uint8_t> buf(padded * 3);
            std::vector<int> acc;
            std::uint8_t* rows[3] = {buf.data(), buf.data() + padded, buf.data() + 2 * padded};
            for (int y = first; y < last; ++y) {
                // At y = 0 the clamp picks rows 0, 0 and 1, which repeats the top border.
                for (int r = 0; r < 3; ++r) PadRow(src.Row(std::clamp(y + r - 1, 0, H - 1)), W, rows[r]);
                ConvolveRow(rows[0], rows[1], rows[2], raster.Row(y), W, kernel, divisor, acc);
            }
        },
        std::int64_t(W) * 27);
    ReportProgress(100);
}

} // namespace lumivra
