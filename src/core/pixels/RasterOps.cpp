/*
 * Whole-raster routines that work directly on blue, green, red byte rows. Blending and rotation
 * compute in floating point, then round with RoundEven and limit with ClampByte before storing;
 * flattening uses integers alone. BlendRasters accepts a destination that is also an input, while
 * SmoothRotate throws on one. No state is kept between calls.
 */
#include "core/pixels/RasterOps.h"

#include <cmath>
#include <vector>

#include "core/Errors.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

std::array<std::uint8_t, 3> GetPixelClamped(const TRaster& raster, int x, int y) {
    // Must come before the clamping, whose upper limit would be -1 for an empty raster. Otherwise,
    // at width 10, x = -3 reads column 0 and x = 12 reads column 9.
    if (raster.Empty()) return {0, 0, 0};
    x = ClampRange(x, 0, raster.Width() - 1);
    y = ClampRange(y, 0, raster.Height() - 1);
    const std::uint8_t* p = raster.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

void SetPixelClamped(TRaster& raster, int x, int y, std::uint32_t packed) {
    if (raster.Empty()) return;
    x = ClampRange(x, 0, raster.Width() - 1);
    y = ClampRange(y, 0, raster.Height() - 1);
    std::uint8_t* p = raster.Pixel(x, y);
    // Bits 24-31 of packed are ignored.
    p[0] = std::uint8_t(packed & 0xFF);
    p[1] = std::uint8_t((packed >> 8) & 0xFF);
    p[2] = std::uint8_t((packed >> 16) & 0xFF);
}

void BlendRasters(const TRaster& a, const TRaster& b, TRaster& dst, double x) {
    const int w = a.Width(), h = a.Height();
    // When dst is b and must change size, b's pixels would be lost: work from a copy.
    TRaster bCopy;
    const TRaster* pb = &b;
    if (&dst == &b && (b.Width() != w || b.Height() != h)) {
        bCopy = b;
        pb = &bCopy;
    }
    // SetSize clears the pixels, so it must not touch an input still to be read. When dst is a the
    // size already fits, and when dst is b its pixels are in bCopy by now.
    if (&dst != &a && (dst.Width() != w || dst.Height() != h)) dst.SetSize(w, h);
    if (a.Empty()) return;

    // x is not limited to 0..1; values outside it extrapolate and are clamped. With a = 100 and b
    // = 200, x = 0.25 gives 125, and x = 2 gives 300, stored as 255.
    const double wa = 1.0 - x;
    // A table over every (a, b) byte pair pays for itself on all but tiny rasters.
    const bool useTable = a.SizeBytes() > 65536;
    // Indexed by a's byte in the high 8 bits and b's in the low 8. It is filled with the same
    // formula as the direct path, so both give equal bytes; change them together.
    std::vector<std::uint8_t> table;
    if (useTable) {
        table.resize(65536);
        for (int i = 0; i < 256; ++i)
            for (int j = 0; j < 256; ++j)
                table[(i << 8) | j] = std::uint8_t(ClampByte(RoundEven(wa * i + x * j)));
    }
    const int bw = pb->Width(), bh = pb->Height();
    for (int yy = 0; yy < h; ++yy) {
        const std::uint8_t* ra = a.Row(yy);
        const std::uint8_t* rb = yy < bh ? pb->Row(yy) : nullptr;
        std::uint8_t* rd = dst.Row(yy);
        const int n = w * 3;
        const int nb = rb ? std::min(w, bw) * 3 : 0;
        for (int i = 0; i < n; ++i) {
            const int va = ra[i];
            // Past b's right or bottom edge a is blended with itself, which leaves its value. Each
            // byte is read before rd[i] is written, so dst may share storage with a or a
            // same-sized b.
            const int vb = i < nb ? rb[i] : va;
            rd[i] = useTable ? table[(va << 8) | vb] : std::uint8_t(ClampByte(RoundEven(wa * va + x * vb)));
        }
    }
}

// Works backwards: for each destination pixel it finds the source position that lands there, so
// the rotated picture has no holes. The centre (cx, cy) is in destination coordinates.
void SmoothRotate(const TRaster& src, TRaster& dst, double cx, double cy, double degrees) {
    if (src.Empty() || dst.Empty()) return;
    if (&src == &dst) throw ELumivraError("SmoothRotate needs two different rasters.");
    // Negated because the mapping runs from destination to source. With y pointing down, positive
    // degrees turn the picture clockwise.
    const double theta = -degrees * kEffectsPi / 180.0;
    const double s = std::sin(theta), c = std::cos(theta);
    const int sw = src.Width(), sh = src.Height();
    // Centres the source in the destination: widths 6 and 10 give ox = 2, so at 0 degrees
    // destination column 2 reads source column 0.
    const int ox = (dst.Width() - sw) / 2;
    const int oy = (dst.Height() - sh) / 2;
    for (int y = 0; y < dst.Height(); ++y) {
        std::uint8_t* out = dst.Row(y);
        // Twice the distance from the centre to the middle of the pixel; the - 1.0 and / 2.0 below
        // undo the half-pixel shift and the doubling.
        const double u = 2.0 * y - 2.0 * cy + 1.0;
        for (int i = 0; i < dst.Width(); ++i) {
            const double t = 2.0 * i - 2.0 * cx + 1.0;
            const double fx = (c * t - s * u - 1.0) / 2.0 + cx - ox;
            const long long X = RoundEven(fx);
            // Outside the source, the destination pixel keeps what it held.
            if (X < 0 || X >= sw) continue;
            const double fy = (s * t + c * u - 1.0) / 2.0 + cy - oy;
            const long long Y = RoundEven(fy);
            if (Y < 0 || Y >= sh) continue;
            const int x0 = int(X), y0 = int(Y);
            // In the last column the neighbour is the pixel itself, so no read goes past the row.
            const int x1 = ClampRange(x0 + 1, 0, sw - 1);
            const int y1 = ClampRange(y0 + 1, 0, sh - 1);
            const double wx = fx - x0, wy = fy - y0;
            const std::uint8_t* p00 = src.Pixel(x0, y0);
            const std::uint8_t* p10 = src.Pixel(x1, y0);
            const std::uint8_t* p01 = src.Pixel(x0, y1);
            const std::uint8_t* p11 = src.Pixel(x1, y1);
            for (int k = 0; k < 3; ++k) {
                const double top = p00[k] + wx * (p10[k] - p00[k]);
                const double bottom = p01[k] + wx * (p11[k] - p01[k]);
                out[i * 3 + k] = std::uint8_t(ClampByte(RoundEven(top + wy * (bottom - top))));
            }
        }
    }
}

int CountColours(const TRaster& raster) {
    // One bit per possible 24-bit value: the same count as buckets of blue values per
    // (red, green) pair, in constant memory and one pass.
    std::vector<std::uint64_t> seen((1u << 24) / 64, 0);
    int count = 0;
    const std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        const std::uint32_t key = std::uint32_t(p[i]) | (std::uint32_t(p[i + 1]) << 8) | (std::uint32_t(p[i + 2]) << 16);
        // The upper 18 bits of the key pick the word and the lower 6 the bit: blue 1, green 1, red
        // 0 is key 257, word 4, bit 1.
        std::uint64_t& word = seen[key >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (key & 63);
        if (!(word & bit)) {
            word |= bit;
            ++count;
        }
    }
    return count;
}

void CopyAs24Bit(TRaster& dst, const TRaster& src) {
    if (&dst != &src) dst = src;
}

// Transparent pixels keep their stored colour, unlike in FlattenOver.
void CopyAs24Bit(TRaster& dst, const TLayerBitmap& src) { dst = src.Colour; }

TRaster FlattenOver(const TLayerBitmap& src, TColor background) {
    TRaster out(src.Width(), src.Height());
    // Same order as the pixel bytes, so index c fits both.
    const unsigned bg[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (int y = 0; y < src.Height(); ++y) {
        const std::uint8_t* s = src.Colour.Row(y);
        const std::uint8_t* a = src.Alpha.Row(y);
        std::uint8_t* d = out.Row(y);
        for (int x = 0; x < src.Width(); ++x, s += 3, d += 3) {
            const unsigned al = a[x];
            // Adding 127 rounds to nearest: 200 at alpha 128 over 100 is (25600 + 12700 + 127) /
            // 255 = 150. Alpha 255 returns the colour exactly and alpha 0 the background.
            for (int c = 0; c < 3; ++c) d[c] = std::uint8_t((s[c] * al + bg[c] * (255 - al) + 127) / 255);
        }
    }
    return out;
}

} // namespace lumivra
