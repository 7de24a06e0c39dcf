#include "core/effects/GBlur2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "core/Errors.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Random.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

TGaussKernel BuildGaussKernel(double radius) {
    TGaussKernel k;
    constexpr int R = TGaussKernel::kMaxHalfWidth;
    double sum = 0;
    for (int i = -R; i <= R; ++i) {
        const double x = double(i) / radius;
        const float w = float(std::exp(-(x * x) / 2.0));
        k.Weights[std::size_t(i + R)] = w;
        sum += double(w);
    }
    for (float& w : k.Weights) w = float(double(w) / sum);

    int half = R;
    double t = 0;
    while (t < 1.0 / 510.0 && half > 1) {
        t = t + 2.0 * double(k[half]);
        --half;
    }
    k.HalfWidth = half;

    double inner = 0;
    for (int i = -half; i <= half; ++i) inner += double(k[i]);
    for (int i = -half; i <= half; ++i) {
        float& w = k.Weights[std::size_t(i + R)];
        w = float(double(w) / inner);
    }
    return k;
}

namespace {

inline std::uint8_t ToByte(double s) {
    if (s < 0) return 0;
    if (s >= 255) return 255;
    return std::uint8_t(s);  // truncation toward zero
}

} // namespace

void GaussBlurLine(std::uint8_t* line, int n, const TGaussKernel& kernel) {
    if (n <= 0) return;
    const int K = kernel.HalfWidth;
    std::vector<std::uint8_t> out(std::size_t(n) * 3);
    for (int j = 0; j < n; ++j) {
        for (int c = 0; c < 3; ++c) {
            double s = 0;
            for (int m = -K; m <= K; ++m) {
                const int idx = ClampRange(j - m, 0, n - 1);
                s += double(kernel[m]) * double(line[std::size_t(idx) * 3 + std::size_t(c)]);
            }
            out[std::size_t(j) * 3 + std::size_t(c)] = ToByte(s);
        }
    }
    std::copy(out.begin(), out.end(), line);
}

void GaussianBlur(TByteMap&, double) { throw ELumivraError(kGBlurNeeds24BitMessage); }

void GaussianBlur(TRaster& raster, double radius) {
    // The kernel divides by the radius: zero, negative or NaN radii have no kernel, and the
    // raster is left as it is.
    if (!(radius > 0) || raster.Empty()) return;
    const TGaussKernel kernel = BuildGaussKernel(radius);
    const int W = raster.Width(), H = raster.Height();
    for (int y = 0; y < H; ++y) GaussBlurLine(raster.Row(y), W, kernel);
    std::vector<std::uint8_t> column(std::size_t(H) * 3);
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) std::copy_n(raster.Pixel(x, y), 3, &column[std::size_t(y) * 3]);
        GaussBlurLine(column.data(), H, kernel);
        for (int y = 0; y < H; ++y) std::copy_n(&column[std::size_t(y) * 3], 3, raster.Pixel(x, y));
    }
}

// ---------------------------------------------------------------------------------------
// Clouds

namespace {

struct TPlasma {
    TRaster& Raster;
    double TotalSize;  // W + H
    TColor Fore, Back;

    // Corner values are single precision; the cell's position and size are exact halvings.
    void Cell(double x, double y, double w, double h, float c1, float c2, float c3, float c4) {
        if (w > 1 || h > 1) {
            const double nw = w / 2, nh = h / 2;
            const float spread = float((nw + nh) / TotalSize * 12.0);
            const float d = (float(int(Random(100)) - 50) / 100.0f) * spread;
            float m = (c1 + c2 + c3 + c4) / 4.0f + d;
            m = std::clamp(m, 0.0f, 1.0f);
            const float e1 = (c1 + c2) / 2.0f, e2 = (c2 + c3) / 2.0f, e3 = (c3 + c4) / 2.0f, e4 = (c4 + c1) / 2.0f;
            Cell(x, y, nw, nh, c1, e1, m, e4);
            Cell(x + nw, y, nw, nh, e1, c2, e2, m);
            Cell(x + nw, y + nh, nw, nh, m, e2, c3, e3);
            Cell(x, y + nh, nw, nh, e4, m, e3, c4);
            return;
        }
        const int a = int(RoundEvenF(((c1 + c2 + c3 + c4) / 4.0f) * 255.0f));
        auto mix = [a](int f, int b) { return std::uint8_t(ClampByte((255 - a) * f / 255 + (a * b) / 255)); };
        const std::uint8_t r = mix(GetRValue(Fore), GetRValue(Back));
        const std::uint8_t g = mix(GetGValue(Fore), GetGValue(Back));
        const std::uint8_t b = mix(GetBValue(Fore), GetBValue(Back));
        SetPixelClamped(Raster, int(RoundEven(x)), int(RoundEven(y)), PackPixel(b, g, r));
    }
};

} // namespace

void Clouds(TRaster& raster, TColor foreground, TColor background) {
    if (raster.Empty()) return;
    const float c1 = float(Random(100)) / 100.0f;
    const float c2 = float(Random(100)) / 100.0f;
    const float c3 = float(Random(100)) / 100.0f;
    const float c4 = float(Random(100)) / 100.0f;
    TPlasma plasma{raster, double(raster.Width()) + double(raster.Height()), foreground, background};
    plasma.Cell(0, 0, raster.Width(), raster.Height(), c1, c2, c3, c4);
}

// ---------------------------------------------------------------------------------------
// Polar mappings

namespace {

// Builds the source position of every pixel, then moves colour (and alpha) through it.
template <typename SourceOf>
void Remap(TRaster& colour, TByteMap* alpha, SourceOf sourceOf) {
    if (colour.Empty()) return;
    const int W = colour.Width(), H = colour.Height();
    TRaster outColour(W, H);
    TByteMap outAlpha;
    if (alpha) outAlpha.SetSize(W, H);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            long long sx, sy;
            sourceOf(x, y, sx, sy);
            const int cx = int(ClampRange<long long>(sx, 0, W - 1));
            const int cy = int(ClampRange<long long>(sy, 0, H - 1));
            std::copy_n(colour.Pixel(cx, cy), 3, outColour.Pixel(x, y));
            if (alpha) outAlpha.Set(x, y, alpha->Get(cx, cy));
        }
    }
    colour = std::move(outColour);
    if (alpha) *alpha = std::move(outAlpha);
}

void PolarToRectImpl(TRaster& colour, TByteMap* alpha) {
    const int W = colour.Width(), H = colour.Height();
    const float pi = float(kEffectsPi);
    Remap(colour, alpha, [W, H, pi](int x, int y, long long& sx, long long& sy) {
        const float theta = (float(x - W / 2) / float(W)) * 1.6f * pi + pi / 2.0f;
        const float rho = float(y) / 2.0f;
        sx = W - W / 2 - RoundEvenF(std::cos(theta) * rho);
        sy = H / 2 + RoundEvenF(std::sin(theta) * rho);
    });
}

void RectToPolarImpl(TRaster& colour, TByteMap* alpha) {
    const int W = colour.Width(), H = colour.Height();
    Remap(colour, alpha, [W, H](int x, int y, long long& sx, long long& sy) {
        const double dx = double(x - W / 2), dy = double(y - H / 2);
        const double phi = std::atan2(dx / W, dy / H) * 0.4 + kEffectsPi / 2.0;
        sx = W - (RoundEven(std::cos(phi) * double(W / 2)) + W / 2);
        sy = RoundEven(2.0 * std::sqrt(dx * dx + dy * dy));
    });
}

} // namespace

namespace {
TByteMap* MatchingAlpha(TLayerBitmap& bitmap) {
    const bool same = bitmap.Alpha.Width() == bitmap.Colour.Width() && bitmap.Alpha.Height() == bitmap.Colour.Height();
    return same && !bitmap.Alpha.Empty() ? &bitmap.Alpha : nullptr;
}
} // namespace

void PolarToRect(TLayerBitmap& bitmap) { PolarToRectImpl(bitmap.Colour, MatchingAlpha(bitmap)); }
void RectToPolar(TLayerBitmap& bitmap) { RectToPolarImpl(bitmap.Colour, MatchingAlpha(bitmap)); }
void PolarToRect(TRaster& raster) { PolarToRectImpl(raster, nullptr); }
void RectToPolar(TRaster& raster) { RectToPolarImpl(raster, nullptr); }

} // namespace lumivra
