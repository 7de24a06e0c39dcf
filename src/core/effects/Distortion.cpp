// Distortion effects that move whole pixels: marble, wave, the ripples, offset, seamless.
// (Fish eye and twist are in Warp.cpp, the blurs built from repeated blends in
// DistortionBlur.cpp.)
#include "core/effects/Distortion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/pixels/PixelMath.h"
#include "core/pixels/Random.h"

namespace lumivra {

namespace {

// round(v) as an index below limit; false for values at or past the limit, not a number or
// too large to round.
bool RoundedIndex(double v, int limit, int& index) {
    if (!(v >= 0.0 && v < 2147483647.0)) return false;
    const long long r = RoundEven(v);
    if (r >= limit) return false;
    index = int(r);
    return true;
}

} // namespace

void Marble(const TRaster& src, TRaster& dst, double scale, int turbulence, int style) {
    if (&src != &dst) dst = src;
    if (src.Empty() || style < 1 || style > 8 || scale == 0.0 || std::isnan(scale)) return;
    // When src is dst, read from a copy of the untouched picture.
    TRaster copy;
    const TRaster& in = &src == &dst ? (copy = src) : src;
    const double s = scale;
    const int t = std::max(turbulence, 1);
    const int w = in.Width(), h = in.Height();

    // The trigonometric terms depend on x mod t and y mod t only: tabulate them.
    const int nx = std::min(t, w), ny = std::min(t, h);
    std::vector<double> sinX(static_cast<std::size_t>(nx)), cosX(static_cast<std::size_t>(nx)), tanX(static_cast<std::size_t>(nx)), sin2X(static_cast<std::size_t>(nx));
    std::vector<double> sinY(static_cast<std::size_t>(ny)), cosY(static_cast<std::size_t>(ny)), cos15Y(static_cast<std::size_t>(ny));
    for (int m = 0; m < nx; ++m) {
        sinX[m] = std::sin(m / s);
        cosX[m] = std::cos(m / s);
        tanX[m] = std::tan(m / s);
        sin2X[m] = std::sin(2 * m / s);
    }
    for (int m = 0; m < ny; ++m) {
        sinY[m] = std::sin(m / s);
        cosY[m] = std::cos(m / s);
        cos15Y[m] = std::cos(1.5 * m / s);
    }

    auto visit = [&](int x, int y) {
        const int xm = x % t, ym = y % t;
        double fx = 0.0, fy = 0.0;
        switch (style) {
            case 1:
            case 5: {
                const double e = -s * sinX[xm] + s * cosY[ym];
                fy = y + e;
                fx = x + e;
                break;
            }
            case 2: {
                const double b = s * cosY[ym], d = -s * sinX[xm];
                fy = b + y - d;
                fx = d + x - b;
                break;
            }
            case 3: {
                const double b = s * cosY[ym], d = -s * sinX[xm];
                fy = d + y - b;
                fx = x - d + b;
                break;
            }
            case 4: {
                const double b = s * sinY[ym], d = -s * cosX[xm];
                fy = d + b + y;
                fx = d + x + b;
                break;
            }
            case 6: {
                const double b = s * cosY[ym], d = tanX[xm];
                fy = -d / s + b + y;
                fx = -d / s + x + b;
                break;
            }
            case 7: {
                const double b = s * sinY[ym], d = -tanX[xm] / (s * s);
                fy = d + b + y;
                fx = d + x + b;
                break;
            }
            default: {  // 8
                const double c = sinY[ym], c2 = cos15Y[ym], g = sin2X[xm], hh = cosX[xm];
                const double e = -s * g * hh + s * c * c2;
                fy = e + y;
                fx = e + x;
                break;
            }
        }
        int X, Y;
        if (RoundedIndex(std::fabs(fy), h, Y) && RoundedIndex(std::fabs(fx), w, X))
            std::memcpy(dst.Pixel(X, Y), in.Pixel(x, y), 3);
    };
    // Several sources may land on one target; the last one written wins, so the visiting
    // order matters: style 5 walks from the bottom right.
    if (style == 5) {
        for (int y = h - 1; y >= 0; --y)
            for (int x = w - 1; x >= 0; --x) visit(x, y);
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) visit(x, y);
    }
}

void Wave(TRaster& raster, int amount, int inference, int style) {
    if (raster.Empty() || amount < 1) return;
    const int w = raster.Width(), h = raster.Height();
    const long long a = amount;
    if (h - 2 * a - 1 < a) return;
    const TRaster copy = raster;
    // The offset used at column x, computed at column x - 1 (0 for the first column); it
    // does not depend on the row. |offset| <= a, so targets stay within rows r..r + 2a.
    const double f = 1.57079632675 / double(a);
    std::vector<int> offset(std::size_t(w), 0);
    for (int x = 0; x + 1 < w; ++x) {
        const double g = f * x;
        double d = 0.0;
        switch (style) {
            case 0: d = a * std::sin(g); break;
            case 1: d = a * std::sin(g) * std::cos(g); break;
            case 2: d = a * std::sin(g) * std::sin(f * inference * x); break;
            default: break;
        }
        offset[std::size_t(x) + 1] = int(RoundEven(d));
    }
    for (long long r = h - 2 * a - 1; r >= a; --r) {
        const std::uint8_t* s = copy.Row(int(r));
        for (int x = 0; x < w; ++x) {
            const long long target = r + a + offset[std::size_t(x)];
            std::memcpy(raster.Pixel(x, int(std::clamp<long long>(target, 0, h - 1))), s + std::size_t(x) * 3, 3);
        }
    }
}

namespace {

enum class TRipple { Random, Tooth, Triangle };

void Ripple(TRaster& raster, int amount, TRipple kind) {
    if (raster.Empty()) return;
    if (kind == TRipple::Random) Randomize();
    const int w = raster.Width(), h = raster.Height();
    // A negative amount counts as 0 (no offsets).
    const int A = std::max(0, std::min(h / 2, amount));
    // With A = 0 every offset is 0 (the random ripple still draws its numbers).
    if (A == 0 && kind != TRipple::Random) return;
    for (int y = h - 1 - A; y >= 0; --y) {
        int v = 0;
        bool rising = true;
        for (int x = 0; x < w; ++x) {
            if (v != 0) std::memcpy(raster.Pixel(x, y + v), raster.Pixel(x, y), 3);
            switch (kind) {
                case TRipple::Tooth:
                    if (++v > A) v = 0;
                    break;
                case TRipple::Triangle:
                    if (rising) {
                        if (++v > A) {
                            v = A - 1;
                            rising = false;
                        }
                    } else if (v == 0) {
                        v = 1;
                        rising = true;
                    } else {
                        --v;
                    }
                    break;
                case TRipple::Random:
                    v = int(Random(std::uint32_t(A)));
                    break;
            }
        }
    }
}

} // namespace

void RippleRandom(TRaster& raster, int amount) { Ripple(raster, amount, TRipple::Random); }
void RippleTooth(TRaster& raster, int amount) { Ripple(raster, amount, TRipple::Tooth); }
void RippleTriangle(TRaster& raster, int amount) { Ripple(raster, amount, TRipple::Triangle); }

void Offset(TRaster& raster, int dx, int dy) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    // Shifts past a whole width come round again (dx = w is no move); a negative shift
    // moves the other way.
    auto normalise = [](long long d, int n) { return d > n ? (d - 1) % n + 1 : (d < 0 ? d % n + n : d); };
    const long long ox = normalise(dx, w), oy = normalise(dy, h);
    const TRaster copy = raster;
    for (int y = 0; y < h; ++y) {
        long long ys = y + oy;
        if (ys > h - 1) ys -= h;
        const std::uint8_t* s = copy.Row(int(ys));
        std::uint8_t* d = raster.Row(y);
        for (int x = 0; x < w; ++x) {
            long long xs = x + ox;
            if (xs > w - 1) xs -= w;
            std::memcpy(d + std::size_t(x) * 3, s + std::size_t(xs) * 3, 3);
        }
    }
}

void Seamless(TRaster& raster, std::uint8_t depth) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    const int m = std::min({int(depth), w - 1, h - 1});
    if (m <= 0) return;
    // p = round(k * p + (1 - k) * q), per byte.
    auto mix = [](std::uint8_t* p, const std::uint8_t* q, double k) {
        for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(ClampByte(RoundEven(k * p[c] + (1.0 - k) * q[c])));
    };
    for (int y = 0; y <= m; ++y) {
        std::uint8_t* top = raster.Row(y);
        std::uint8_t* bottom = raster.Row(h - 1 - y);
        const double ky = double(y) / m;
        for (int x = y; x <= w - 1 - y; ++x) mix(bottom + std::size_t(x) * 3, top + std::size_t(x) * 3, ky);
        for (int x = 0; x <= y; ++x) {
            const double kx = double(x) / m;
            mix(top + std::size_t(w - 1 - x) * 3, top + std::size_t(x) * 3, kx);
            mix(bottom + std::size_t(w - 1 - x) * 3, bottom + std::size_t(x) * 3, kx);
        }
    }
    for (int y = m; y <= h - 1 - m; ++y) {
        std::uint8_t* row = raster.Row(y);
        for (int x = 0; x <= m; ++x) mix(row + std::size_t(w - 1 - x) * 3, row + std::size_t(x) * 3, double(x) / m);
    }
}

} // namespace lumivra
