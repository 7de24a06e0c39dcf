/*
 * Moves or shades pixels by geometry. The lens and the wave only supply a function from an output
 * pixel to a source position; a shared loop samples a copy of the raster there. Rotation has its
 * own sampler, because it changes the layer's size and must weight colour by alpha. The bump map
 * moves nothing: it multiplies each colour by a light factor taken from the slope of the luma. All
 * of them work backwards from the output or in place per pixel, so no output pixel is left unset,
 * and rows can be computed in parallel.
 */
#include "core/effects/Deform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/effects/EffectThreads.h"
#include "core/effects/ToneAdjust.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Transform.h"

namespace lumivra {

namespace {

constexpr double kPi = std::numbers::pi;

std::uint8_t Byte(double v) { return std::uint8_t(ClampByte(RoundEven(v))); }

// Bilinear sample at (u, v) in pixel-centre coordinates, borders repeated.
void SampleClamped(const TRaster& src, double u, double v, std::uint8_t* out) {
    const int W = src.Width(), H = src.Height();
    u = std::clamp(u, 0.0, double(W - 1));
    v = std::clamp(v, 0.0, double(H - 1));
    // The clamp above made u and v non-negative, so the cast rounds down. At the last column x1
    // equals x0 and fx is 0.
    const int x0 = std::min(int(u), W - 1), y0 = std::min(int(v), H - 1);
    const int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
    const double fx = u - x0, fy = v - y0;
    const std::uint8_t *a = src.Pixel(x0, y0), *b = src.Pixel(x1, y0), *c = src.Pixel(x0, y1), *d = src.Pixel(x1, y1);
    for (int k = 0; k < 3; ++k) {
        // Blends along x in both rows, then along y. With u = 2.25 and neighbours 100 and 140, the
        // upper value is 110.
        const double top = a[k] + (b[k] - a[k]) * fx, bottom = c[k] + (d[k] - c[k]) * fx;
        out[k] = Byte(top + (bottom - top) * fy);
    }
}

// Remaps every pixel through map(x, y, u, v) (source position of the pixel centre).
template <typename Map>
void Remap(TRaster& raster, Map map) {
    // Mapped positions can lie in any row, including rows already overwritten, so sampling needs
    // the untouched picture.
    const TRaster src = raster;
    const int W = raster.Width();
    ParallelRows(raster.Height(), [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint8_t* d = raster.Row(y);
            for (int x = 0; x < W; ++x) {
                // Preset to the pixel itself: a map that returns early leaves that pixel
                // unchanged.
                double u = x, v = y;
                map(x, y, u, v);
                SampleClamped(src, u, v, d + 3 * x);
            }
        }
    }, std::int64_t(W) * 60);
}

} // namespace

// Projects both sides onto each axis. A 100 x 50 picture turned by 30 degrees needs 86.6 + 25 =
// 111.6 by 50 + 43.3 = 93.3, so 112 x 94.
void RotatedSize(int w, int h, double degrees, int& outW, int& outH) {
    const double t = degrees * kPi / 180;
    const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
    // A hair below the exact size so that rounding noise does not add a pixel.
    outW = std::max(1, int(std::ceil(w * c + h * s - 1e-6)));
    outH = std::max(1, int(std::ceil(w * s + h * c - 1e-6)));
}

void RotateArbitrary(TLayerBitmap& bitmap, double degrees) {
    if (bitmap.Empty() || !std::isfinite(degrees)) return;
    const double quarters = degrees / 90;
    // Exact quarter turns avoid resampling. For 450 degrees, quarters is 5, fmod reduces it to 1,
    // and RotateQuarters receives -1.
    if (quarters == std::round(quarters)) {
        // Counter-clockwise here, clockwise for RotateQuarters.
        RotateQuarters(bitmap, -int(std::fmod(quarters, 4.0)));
        return;
    }
    const int W = bitmap.Width(), H = bitmap.Height();
    int NW, NH;
    RotatedSize(W, H, degrees, NW, NH);
    CheckRasterSize(NW, NH);
    TLayerBitmap out;
    out.Colour.SetSize(NW, NH);
    out.Alpha.SetSize(NW, NH);
    const double t = degrees * kPi / 180, c = std::cos(t), s = std::sin(t);
    ParallelRows(NH, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint8_t* d = out.Colour.Row(y);
            std::uint8_t* da = out.Alpha.Row(y);
            // The half pixel puts the coordinate at the pixel's centre, measured from the middle
            // of the new layer. The same half is taken off again in u and v, after moving to the
            // middle of the old one.
            const double dy = y + 0.5 - NH / 2.0;
            for (int x = 0; x < NW; ++x) {
                const double dx = x + 0.5 - NW / 2.0;
                // The inverse turn (y grows downward, so a counter-clockwise turn on screen).
                const double u = dx * c - dy * s + W / 2.0 - 0.5;
                const double v = dx * s + dy * c + H / 2.0 - 0.5;
                // floor, not a cast: u = -0.3 must give column -1 with fx = 0.7, so that the
                // picture's edge fades out.
                const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
                const double fx = u - x0, fy = v - y0;
                double a = 0, col[3] = {0, 0, 0};
                for (int k = 0; k < 4; ++k) {
                    const int sx = x0 + (k & 1), sy = y0 + (k >> 1);
                    // Neighbours outside the picture add neither alpha nor colour, which makes the
                    // slanted edges partly transparent.
                    if (sx < 0 || sy < 0 || sx >= W || sy >= H) continue;
                    const double w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
                    if (w <= 0) continue;
                    const double wa = w * bitmap.Alpha.Get(sx, sy);
                    const std::uint8_t* p = bitmap.Colour.Pixel(sx, sy);
                    a += wa;
                    for (int ch = 0; ch < 3; ++ch) col[ch] += wa * p[ch];
                }
                da[x] = Byte(a);
                // Dividing by the summed alpha undoes the weighting. One opaque neighbour of
                // weight 0.5 and value 200 gives a = 127.5 and col = 25500, so the colour stays
                // 200 while alpha becomes 128. The test avoids dividing by zero where nothing was
                // hit.
                for (int ch = 0; ch < 3; ++ch) d[3 * x + ch] = a > 0 ? Byte(col[ch] / a) : 0;
            }
        }
    }, std::int64_t(NW) * 80);
    // Replaced only after all rows are done, since the loop reads the old layer throughout.
    bitmap = std::move(out);
}

void Lens(TRaster& raster, double percent, double refraction) {
    // Written as a negated comparison so that a refraction that is not a number is refused as
    // well.
    if (raster.Empty() || !(refraction > 0) || refraction == 1) return;
    const double cx = (raster.Width() - 1) / 2.0, cy = (raster.Height() - 1) / 2.0;
    const double R = std::clamp(percent, 0.0, 100.0) / 100 * std::min(raster.Width(), raster.Height()) / 2.0;
    if (R <= 0) return;
    // For refraction 2 the exponent is 0.5: a pixel at a quarter of R gets f = 0.5 and shows the
    // source at an eighth of R. At the rim f reaches 1, so the lens joins the surroundings without
    // a step.
    const double k = 1 - 1 / refraction;
    Remap(raster, [&](int x, int y, double& u, double& v) {
        const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
        // The centre is left out because a refraction below 1 makes k negative, and pow would then
        // return infinity there.
        if (d >= R || d <= 0) return;
        const double f = std::pow(d / R, k);
        u = cx + dx * f;
        v = cy + dy * f;
    });
}

void Wave(TRaster& raster, double amplitude, double wavelength, double phase) {
    if (raster.Empty() || !(wavelength > 0) || amplitude == 0) return;
    const double cx = (raster.Width() - 1) / 2.0, cy = (raster.Height() - 1) / 2.0;
    const double ph = phase * kPi / 180;
    Remap(raster, [&](int x, int y, double& u, double& v) {
        const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
        // The centre has no direction to move along, and dx / d would divide by zero.
        if (d <= 0) return;
        // With wavelength 40 and phase 0, a pixel 10 away from the centre gets the full amplitude
        // and samples that much further out.
        const double off = amplitude * std::sin(2 * kPi * d / wavelength + ph);
        u = x + dx / d * off;
        v = y + dy / d * off;
    });
}

void BumpMap(TRaster& raster, double azimuth, double elevation, double depth) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    // Taken for the whole picture first, because the colours are overwritten in place while
    // neighbouring rows still need the original heights.
    std::vector<std::uint8_t> luma(std::size_t(W) * std::size_t(H));
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* p = raster.Row(y);
        for (int x = 0; x < W; ++x, p += 3) luma[std::size_t(y) * std::size_t(W) + std::size_t(x)] = std::uint8_t(Luma601(p[2], p[1], p[0]));
    }
    auto L = [&](int x, int y) { return double(luma[std::size_t(std::clamp(y, 0, H - 1)) * std::size_t(W) + std::size_t(std::clamp(x, 0, W - 1))]); };
    // The lower limit of 1 degree keeps lz above zero, which the shade is divided by.
    const double az = azimuth * kPi / 180, el = std::clamp(elevation, 1.0, 90.0) * kPi / 180;
    // ly is negated because y grows downward: azimuth 90 puts the light above the picture.
    const double lx = std::cos(el) * std::cos(az), ly = -std::cos(el) * std::sin(az), lz = std::sin(el);
    const double scale = depth / 64.0;  // (difference of two neighbours) / 2 / 32
    ParallelRows(H, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint8_t* p = raster.Row(y);
            for (int x = 0; x < W; ++x, p += 3) {
                const double gx = (L(x + 1, y) - L(x - 1, y)) * scale, gy = (L(x, y + 1) - L(x, y - 1)) * scale;
                const double n = std::sqrt(gx * gx + gy * gy + 1);
                // The surface normal is (-gx, -gy, 1) / n. On flat ground the quotient is lz / lz
                // = 1. With light from the right at 45 degrees, gx = -1 gives about 1.41, so 100
                // becomes 141, while gx = 1 gives about 0. Slopes turned away from the light stop
                // at black.
                const double shade = std::max(0.0, (-gx * lx - gy * ly + lz) / n) / lz;
                for (int k = 0; k < 3; ++k) p[k] = Byte(p[k] * shade);
            }
        }
    }, std::int64_t(W) * 40);
}

} // namespace lumivra
