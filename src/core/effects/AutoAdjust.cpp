/*
 * Automatic corrections that rewrite a 24-bit raster in place: sharpening, colour cast removal, a
 * global tone stretch and local contrast equalisation. Sharpening compares the picture with a
 * blurred copy, at a radius that can be derived from the picture's size. The others measure the
 * whole picture first, turn the result into 256-entry tables and then send the pixels through
 * them, so measuring must finish before the first pixel is written. Pixel bytes lie blue, green,
 * red, while the luma function takes red first.
 */
#include "core/effects/AutoAdjust.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/effects/GBlur2.h"
#include "core/effects/ToneAdjust.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

// The clamp matters because gains, sharpening and saturation can leave 0..255; a bare cast would
// wrap 260 to 4.
std::uint8_t Byte(double v) { return std::uint8_t(ClampByte(RoundEven(v))); }

std::array<std::uint64_t, 256> LumaHistogram(const TRaster& raster) {
    std::array<std::uint64_t, 256> h{};
    const std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) ++h[std::size_t(Luma601(p[i + 2], p[i + 1], p[i]))];
    return h;
}

} // namespace

// Adds amount percent of each byte's difference from its blurred value: 120 over a blurred 100 at
// amount 50 becomes 130. The negated comparisons also turn away NaN.
void UnsharpMask(TRaster& raster, double amount, double radius) {
    if (raster.Empty() || !(amount > 0) || !(radius > 0)) return;
    TRaster blurred = raster;
    GaussianBlur(blurred, radius);
    const double k = amount / 100.0;
    const int W = raster.Width();
    ParallelRows(
        raster.Height(),
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                std::uint8_t* p = raster.Row(y);
                const std::uint8_t* b = blurred.Row(y);
                for (int i = 0; i < W * 3; ++i) p[i] = Byte(p[i] + k * (int(p[i]) - int(b[i])));
            }
        },
        std::int64_t(W) * 12);
}

// Scales with the shorter side, held to 0.5..4: a 200 x 100 picture with radius 0.2 gets 0.2 * 100
// / 10 = 2.
double AutoSharpRadius(int width, int height, double radius) {
    return std::clamp(radius * std::min(width, height) / 10.0, 0.5, 4.0);
}

void AutoSharp(TRaster& raster, double intensity, double radius) {
    if (raster.Empty()) return;
    UnsharpMask(raster, intensity, AutoSharpRadius(raster.Width(), raster.Height(), radius));
}

// Scales each channel so that the three means meet at their average. Means of 60, 120 and 180 give
// grey 120 and gains 2, 1 and about 0.67.
void AutoWhiteBalance(TRaster& raster) {
    std::uint64_t sum[3] = {0, 0, 0}, count = 0;
    const std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        const int b = p[i], g = p[i + 1], r = p[i + 2];
        // One channel near the top is enough to leave a pixel out, since clipping hides its true
        // colour; near-black needs all three low. Pixels left out here are still corrected below.
        if (b >= 250 || g >= 250 || r >= 250) continue;
        if (b <= 5 && g <= 5 && r <= 5) continue;
        sum[0] += std::uint64_t(b);
        sum[1] += std::uint64_t(g);
        sum[2] += std::uint64_t(r);
        ++count;
    }
    if (count == 0) return;
    double mean[3];
    for (int k = 0; k < 3; ++k) mean[k] = double(sum[k]) / double(count);
    const double grey = (mean[0] + mean[1] + mean[2]) / 3;
    std::array<std::array<std::uint8_t, 256>, 3> t{};
    for (int k = 0; k < 3; ++k) {
        // The limits keep a nearly missing channel from being amplified without bound; a zero mean
        // would divide by zero.
        const double gain = mean[k] > 0 ? std::clamp(grey / mean[k], 0.5, 2.0) : 1.0;
        for (int v = 0; v < 256; ++v) t[std::size_t(k)][std::size_t(v)] = Byte(v * gain);
    }
    std::uint8_t* d = raster.Data();
    for (std::size_t i = 0; i < n; i += 3)
        for (int k = 0; k < 3; ++k) d[i + std::size_t(k)] = t[std::size_t(k)][d[i + std::size_t(k)]];
}

void AutoEnhance(TRaster& raster, double strength, double midtones, double saturation, double clip) {
    if (raster.Empty()) return;
    const auto hist = LumaHistogram(raster);
    const double total = double(raster.Width()) * double(raster.Height());
    // clip is in thousandths of the pixels: 5 on a million pixels ignores 5000 at each end.
    // Staying below 500 means the two cuts cannot cover the whole picture, so lo never passes hi.
    const double cut = total * std::clamp(clip, 0.0, 499.0) / 1000.0;
    int lo = 0, hi = 255;
    double acc = 0;
    for (int v = 0; v < 256; ++v) {
        acc += double(hist[std::size_t(v)]);
        if (acc > cut) {
            lo = v;
            break;
        }
    }
    acc = 0;
    for (int v = 255; v >= 0; --v) {
        acc += double(hist[std::size_t(v)]);
        if (acc > cut) {
            hi = v;
            break;
        }
    }
    const double s = std::clamp(strength, 0.0, 100.0) / 100.0;
    std::array<double, 256> stretch{};
    for (int v = 0; v < 256; ++v) {
        // With lo 20 and hi 220, level 70 stretches to 63.75; strength 50 goes half way, to
        // 66.875. A single-level picture has lo equal to hi and keeps its values.
        const double st = hi > lo ? std::clamp((v - lo) * 255.0 / (hi - lo), 0.0, 255.0) : double(v);
        stretch[std::size_t(v)] = v + (st - v) * s;
    }
    // Mean luma after the stretch (the luma of stretched channels is the stretched luma,
    // the mapping being the same for all three).
    double meanSum = 0;
    for (int v = 0; v < 256; ++v) meanSum += double(hist[std::size_t(v)]) * stretch[std::size_t(v)];
    const double mean = meanSum / total;
    double gamma = 1;
    // Near 0 or 255 the logarithms below blow up or approach a division by zero, so gamma stays 1.
    if (mean > 1 && mean < 254) {
        const double target = mean + (127.5 - mean) * std::clamp(midtones, 0.0, 100.0) / 100.0;
        // Solves for the exponent that carries the mean to target: mean 64 with midtones 100 aims
        // at 127.5 and gives about 0.5.
        gamma = std::log(target / 255.0) / std::log(mean / 255.0);
    }
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) t[std::size_t(v)] = Byte(255.0 * std::pow(stretch[std::size_t(v)] / 255.0, gamma));
    const double sat = 1 + saturation / 100.0;
    const int W = raster.Width();
    ParallelRows(
        raster.Height(),
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                std::uint8_t* p = raster.Row(y);
                for (int x = 0; x < W; ++x, p += 3) {
                    const int b = t[p[0]], g = t[p[1]], r = t[p[2]];
                    const double l = Luma601(r, g, b);
                    // Moves each channel away from or towards the pixel's luma; saturation -100
                    // makes sat 0 and leaves grey.
                    p[0] = Byte(l + (b - l) * sat);
                    p[1] = Byte(l + (g - l) * sat);
                    p[2] = Byte(l + (r - l) * sat);
                }
            }
        },
        std::int64_t(W) * 20);
}

void AutoEnhance2(TRaster& raster, int tilesX, int tilesY, double clipLimit, int weight, int offset) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    // No more tiles than pixels per side, so every tile holds at least one pixel.
    tilesX = std::clamp(tilesX, 1, std::max(1, W));
    tilesY = std::clamp(tilesY, 1, std::max(1, H));
    // Luma plane.
    std::vector<std::uint8_t> luma(std::size_t(W) * std::size_t(H));
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* p = raster.Row(y);
        for (int x = 0; x < W; ++x, p += 3) luma[std::size_t(y) * std::size_t(W) + std::size_t(x)] = std::uint8_t(Luma601(p[2], p[1], p[0]));
    }
    // One mapping per tile.
    std::vector<std::array<double, 256>> maps(std::size_t(tilesX) * std::size_t(tilesY));
    // Shared boundaries leave no gap or overlap: width 10 in 3 tiles splits at 0, 3, 6 and 10.
    auto tileX0 = [&](int i) { return int(std::int64_t(i) * W / tilesX); };
    auto tileY0 = [&](int j) { return int(std::int64_t(j) * H / tilesY); };
    for (int j = 0; j < tilesY; ++j)
        for (int i = 0; i < tilesX; ++i) {
            std::array<double, 256> h{};
            const int x0 = tileX0(i), x1 = tileX0(i + 1), y0 = tileY0(j), y1 = tileY0(j + 1);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) h[luma[std::size_t(y) * std::size_t(W) + std::size_t(x)]] += 1;
            const double n = double(x1 - x0) * double(y1 - y0);
            if (clipLimit > 0) {
                // A 4096-pixel tile with clipLimit 2 caps bins at 32. The excess is spread over
                // all bins, so the total stays n and the map still ends at 255.
                const double limit = std::max(1.0, clipLimit * n / 256.0);
                double excess = 0;
                for (double& c : h)
                    if (c > limit) {
                        excess += c - limit;
                        c = limit;
                    }
                for (double& c : h) c += excess / 256.0;
            }
            std::array<double, 256>& m = maps[std::size_t(j) * std::size_t(tilesX) + std::size_t(i)];
            double cdf = 0;
            for (int v = 0; v < 256; ++v) {
                cdf += h[std::size_t(v)];
                m[std::size_t(v)] = n > 0 ? 255.0 * cdf / n : v;
            }
        }
    const double w = std::clamp(weight, 0, 255) / 255.0;
    ParallelRows(
        H,
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                // Position between tile centres.
                const double fy = (y + 0.5) * tilesY / double(H) - 0.5;
                // Before the first tile centre ty clamps to 0, and past the last one j1 equals j0,
                // so border pixels use the nearest tile row alone.
                const int j0 = std::clamp(int(std::floor(fy)), 0, tilesY - 1), j1 = std::min(j0 + 1, tilesY - 1);
                const double ty = std::clamp(fy - j0, 0.0, 1.0);
                std::uint8_t* p = raster.Row(y);
                for (int x = 0; x < W; ++x, p += 3) {
                    const double fx = (x + 0.5) * tilesX / double(W) - 0.5;
                    const int i0 = std::clamp(int(std::floor(fx)), 0, tilesX - 1), i1 = std::min(i0 + 1, tilesX - 1);
                    const double tx = std::clamp(fx - i0, 0.0, 1.0);
                    const std::size_t v = luma[std::size_t(y) * std::size_t(W) + std::size_t(x)];
                    auto at = [&](int i, int j) { return maps[std::size_t(j) * std::size_t(tilesX) + std::size_t(i)][v]; };
                    const double top = at(i0, j0) + (at(i1, j0) - at(i0, j0)) * tx;
                    const double bottom = at(i0, j1) + (at(i1, j1) - at(i0, j1)) * tx;
                    const double eq = top + (bottom - top) * ty;
                    // The same shift goes to all three channels, which keeps their differences
                    // until a byte clamps. At weight 0 only offset remains.
                    const double delta = (eq - double(v)) * w + offset;
                    for (int k = 0; k < 3; ++k) p[k] = Byte(p[k] + delta);
                }
            }
        },
        std::int64_t(W) * 40);
}

} // namespace lumivra
