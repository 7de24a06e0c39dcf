/*
 * Moves each sample toward a contrast-scaled copy of itself, using the mean and spread of the
 * window around it. WallisFilter runs WallisRows either on the three interleaved channels of a
 * copied raster, or on one luma plane whose change it then adds to the channels. Rows are split
 * into bands by ParallelRows; each band builds its own column sums, so bands share only the source
 * they read and write separate destination rows.
 */
#include "core/effects/Wallis.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/effects/ToneAdjust.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

// Filters `channels` interleaved planes of W x H bytes (stride W * channels) from src into
// dst for rows first..last-1.
void WallisRows(const std::uint8_t* src, std::uint8_t* dst, int W, int H, int channels, const TWallisParams& p,
                int first, int last) {
    const int hw = std::max(0, p.HalfWidth), hh = std::max(0, p.HalfHeight);
    const int n = W * channels;
    const double area = double(2 * hw + 1) * double(2 * hh + 1);
    const double A = std::max(0.0, p.Gain / 10.0), sd = std::max(0.0, p.StdDev), md = p.Mean * 2.55;
    const double b = std::clamp(p.Brightness / 100.0, 0.0, 1.0), amount = std::clamp(p.Amount / 100.0, 0.0, 1.0);
    std::vector<std::uint32_t> colSum(std::size_t(n), 0);
    std::vector<std::uint64_t> colSq(std::size_t(n), 0);
    auto row = [&](int y) { return src + std::size_t(std::clamp(y, 0, H - 1)) * std::size_t(n); };
    // Column sums for the band's first row. Clamped rows count repeatedly: at row 0 with hh = 2
    // the top row enters three times, so area stays the right divisor at the borders.
    for (int r = first - hh; r <= first + hh; ++r) {
        const std::uint8_t* s = row(r);
        for (int i = 0; i < n; ++i) {
            colSum[std::size_t(i)] += s[i];
            colSq[std::size_t(i)] += std::uint64_t(s[i]) * s[i];
        }
    }
    for (int y = first; y < last; ++y) {
        if (y > first) {
            const std::uint8_t* out = row(y - hh - 1);
            const std::uint8_t* in = row(y + hh);
            for (int i = 0; i < n; ++i) {
                // The difference may wrap below zero, but unsigned arithmetic is modular, so the
                // updated sum is still exact.
                colSum[std::size_t(i)] += std::uint32_t(in[i]) - std::uint32_t(out[i]);
                colSq[std::size_t(i)] += std::uint64_t(in[i]) * in[i] - std::uint64_t(out[i]) * out[i];
            }
        }
        const std::uint8_t* g = src + std::size_t(y) * std::size_t(n);
        std::uint8_t* d = dst + std::size_t(y) * std::size_t(n);
        for (int c = 0; c < channels; ++c) {
            auto col = [&](int x) { return std::size_t(std::clamp(x, 0, W - 1) * channels + c); };
            std::uint64_t s = 0, q = 0;
            for (int x = -hw; x <= hw; ++x) {
                s += colSum[col(x)];
                q += colSq[col(x)];
            }
            for (int x = 0; x < W; ++x) {
                // One step right: column x + hw enters and x - hw - 1 leaves, both clamped like
                // the first window.
                if (x > 0) {
                    s += colSum[col(x + hw)];
                    s -= colSum[col(x - hw - 1)];
                    q += colSq[col(x + hw)];
                    q -= colSq[col(x - hw - 1)];
                }
                const double m = double(s) / area;
                // In a flat window rounding can leave a tiny negative value, which would make the
                // square root NaN.
                const double var = std::max(0.0, double(q) / area - m * m);
                const double st = std::sqrt(var);
                const double v = g[x * channels + c];
                const double denom = A * st + sd;
                // With the default parameters, m = 100, st = 10 and v = 110, gain is 5 * 50 / (50
                // + 50) = 2.5, w is 25 + 12.75 + 90 = 127.75, and half of the change gives
                // 118.875, stored as 119.
                const double gain = denom > 0 ? A * sd / denom : 0.0;
                const double w = (v - m) * gain + b * md + (1 - b) * m;
                d[x * channels + c] = std::uint8_t(ClampByte(RoundEven(v + (w - v) * amount)));
            }
        }
    }
}

} // namespace

void WallisFilter(TRaster& raster, const TWallisParams& p) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    const int work = 30;
    if (!p.LumaOnly) {
        // Windows must read unfiltered neighbours, so the source is a copy while raster is
        // overwritten.
        const TRaster src = raster;
        ParallelRows(H, [&](int first, int last) { WallisRows(src.Data(), raster.Data(), W, H, 3, p, first, last); },
                     std::int64_t(W) * 3 * work);
        return;
    }
    std::vector<std::uint8_t> luma(std::size_t(W) * std::size_t(H)), out(luma.size());
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* s = raster.Row(y);
        for (int x = 0; x < W; ++x, s += 3) luma[std::size_t(y) * std::size_t(W) + std::size_t(x)] = std::uint8_t(Luma601(s[2], s[1], s[0]));
    }
    ParallelRows(H, [&](int first, int last) { WallisRows(luma.data(), out.data(), W, H, 1, p, first, last); },
                 std::int64_t(W) * work);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* d = raster.Row(y);
        for (int x = 0; x < W; ++x, d += 3) {
            const std::size_t i = std::size_t(y) * std::size_t(W) + std::size_t(x);
            // One signed change for all three channels keeps their differences, except where
            // clamping cuts in.
            const int delta = int(out[i]) - int(luma[i]);
            for (int k = 0; k < 3; ++k) d[k] = std::uint8_t(ClampByte(d[k] + delta));
        }
    }
}

} // namespace lumivra
