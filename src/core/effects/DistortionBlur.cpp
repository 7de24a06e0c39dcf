// Blurs built from repeated geometric copies blended into the picture: zoom, radial and
// motion blur.
//
// Zoom and radial blur fuse each step's copy (the enlarged or rotated picture) with its
// blend into one pass over the rows, so no intermediate raster is built; the arithmetic is
// that of the stretch, SmoothRotate and BlendRasters steps they stand for, and the rows are
// split across cores.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/effects/Distortion.h"
#include "core/effects/EffectThreads.h"
#include "core/effects/FastRound.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

namespace {

// BlendRasters(a, b, dst, x) as a table over (a byte, b byte): round((1 - x) * a + x * b).
std::vector<std::uint8_t> BlendTable(double x) {
    std::vector<std::uint8_t> table(65536);
    const double wa = 1.0 - x;
    for (int i = 0; i < 256; ++i)
        for (int j = 0; j < 256; ++j) table[std::size_t((i << 8) | j)] = std::uint8_t(ClampByte(RoundEven(wa * i + x * j)));
    return table;
}

// Progress of step i of 0..steps: round(i * 100 / steps); a run of no steps is complete.
int StepProgress(long long i, long long steps) {
    if (steps <= 0) return 100;
    return int(RoundEven(double(i) * 100.0 / double(steps)));
}

} // namespace

void ZoomBlur(TRaster& raster, int steps) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    TRaster out(w, h);
    std::vector<int> mapY(static_cast<std::size_t>(h));
    // The enlarged row as runs of consecutive source pixels: (first target x, first source
    // x, length).
    struct TRun {
        int Target, Source, Length;
    };
    std::vector<TRun> runs;
    for (long long i = 0; i <= steps; ++i) {
        ReportProgress(StepProgress(i, steps));
        // Step i stretches the picture (nearest pixel) to (w + i) x (h + i), moves it up and
        // left by i div 2 and cuts it back to w x h: pixel (x, y) of that copy is picture
        // pixel ((x + i div 2) * w div (w + i), (y + i div 2) * h div (h + i)). Then
        // picture = round(0.5 * copy + 0.5 * picture). Step 0 copies the picture onto
        // itself and changes nothing.
        if (i == 0) continue;
        const long long half = i / 2;
        runs.clear();
        for (int x = 0; x < w; ++x) {
            const int sx = int(((x + half) * w) / (w + i));
            if (!runs.empty() && runs.back().Source + runs.back().Length == sx)
                ++runs.back().Length;
            else
                runs.push_back({x, sx, 1});
        }
        for (int y = 0; y < h; ++y) mapY[std::size_t(y)] = int(((y + half) * h) / (h + i));
        ParallelRows(h, [&](int y0, int y1) {
            std::vector<std::uint8_t> zoomed(raster.Stride());
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* from = raster.Row(mapY[std::size_t(y)]);
                for (const TRun& r : runs)
                    std::memcpy(&zoomed[std::size_t(r.Target) * 3], from + std::size_t(r.Source) * 3, std::size_t(r.Length) * 3);
                const std::uint8_t* own = raster.Row(y);
                std::uint8_t* d = out.Row(y);
                const std::uint8_t* z = zoomed.data();
                const std::size_t n = raster.Stride();
                for (std::size_t k = 0; k < n; ++k) {
                    // round((a + b) / 2), ties to even: the floor of the mean, plus one when
                    // the sum is odd and the floor is odd.
                    const std::uint8_t a = z[k], b = own[k];
                    const std::uint8_t odd = std::uint8_t(a ^ b);
                    const std::uint8_t floorMean = std::uint8_t((a & b) + (odd >> 1));
                    d[k] = std::uint8_t(floorMean + (odd & floorMean & 1));
                }
            }
        }, (long long)w * 4);
        std::swap(raster, out);
    }
}

void RadialBlur(TRaster& raster, int angle) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    const double cx = w / 2, cy = h / 2;
    static const std::vector<std::uint8_t> table = BlendTable(0.6);  // 0.4 rotated + 0.6 picture
    TRaster out(w, h);
    std::vector<double> ct(static_cast<std::size_t>(w)), st(static_cast<std::size_t>(w));
    const long long a = angle;
    long long b = -a;
    while (b < a) {
        b += 5;
        ReportProgress(int(RoundEven(double(b) * 100.0 / double(a))));
        // A rotation by 0 degrees maps every pixel onto itself with zero weights, and the
        // blend of a pixel with itself is that pixel: nothing to do.
        if (b == 0) continue;
        // SmoothRotate(picture, copy, w div 2, h div 2, b) blended into the picture, as one
        // pass; the per-column and per-row products are the ones SmoothRotate forms.
        const double theta = -double(b) * kEffectsPi / 180.0;
        const double s = std::sin(theta), c = std::cos(theta);
        for (int i = 0; i < w; ++i) {
            const double t = 2.0 * i - 2.0 * cx + 1.0;
            ct[std::size_t(i)] = c * t;
            st[std::size_t(i)] = s * t;
        }
        ParallelRows(h, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const double u = 2.0 * y - 2.0 * cy + 1.0;
                const double su = s * u, cu = c * u;
                const std::uint8_t* own = raster.Row(y);
                std::uint8_t* d = out.Row(y);
                for (int i = 0; i < w; ++i) {
                    const std::uint8_t* p = own + std::size_t(i) * 3;
                    std::uint8_t rotated[3] = {p[0], p[1], p[2]};  // unmapped pixels keep theirs
                    const double fx = (ct[std::size_t(i)] - su - 1.0) / 2.0 + cx;
                    const long long X = RoundEvenFast(fx);
                    if (X >= 0 && X < w) {
                        const double fy = (st[std::size_t(i)] + cu - 1.0) / 2.0 + cy;
                        const long long Y = RoundEvenFast(fy);
                        if (Y >= 0 && Y < h) {
                            const int x0 = int(X), y0r = int(Y);
                            const int x1 = std::min(x0 + 1, w - 1), y1r = std::min(y0r + 1, h - 1);
                            const double wx = fx - x0, wy = fy - y0r;
                            const std::uint8_t* p00 = raster.Pixel(x0, y0r);
                            const std::uint8_t* p10 = raster.Pixel(x1, y0r);
                            const std::uint8_t* p01 = raster.Pixel(x0, y1r);
                            const std::uint8_t* p11 = raster.Pixel(x1, y1r);
                            for (int k = 0; k < 3; ++k) {
                                const double top = p00[k] + wx * (p10[k] - p00[k]);
                                const double bottom = p01[k] + wx * (p11[k] - p01[k]);
                                rotated[k] = std::uint8_t(ClampByte(RoundEvenFast(top + wy * (bottom - top))));
                            }
                        }
                    }
                    for (int k = 0; k < 3; ++k) d[i * 3 + k] = table[std::size_t((rotated[k] << 8) | p[k])];
                }
            }
        }, (long long)w * 16);
        std::swap(raster, out);
    }
}

void MotionBlur(TRaster& raster, int steps, int angle) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    TRaster moved = raster;
    const double theta = angle / 57.29;
    for (long long c = 0; c <= steps; ++c) {
        ReportProgress(StepProgress(c, steps));
        // The copy is drawn onto itself shifted by (round(c cos), round(c sin)); what the
        // shift uncovers keeps its pixels, so the shifts add up from step to step.
        const long long ox = RoundEven(double(c) * std::cos(theta));
        const long long oy = RoundEven(double(c) * std::sin(theta));
        if ((ox != 0 || oy != 0) && std::llabs(ox) < w && std::llabs(oy) < h) {
            TCanvas canvas(moved);
            canvas.Draw(int(ox), int(oy), moved);
        }
        BlendRasters(moved, raster, raster, 0.8);
    }
}

} // namespace lumivra
