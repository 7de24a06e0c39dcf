/*
 * Changes the colours of a raster in place, without looking at neighbouring pixels. Adjustments
 * that treat each channel on its own fill tables of 256 results and run the bytes through
 * ApplyTables. Those that need all three channels at once go through ForEachPixel, mostly
 * converting to HSL or HSV as doubles, changing a component and converting back. Equalize is the
 * one that reads the whole picture before it can build its tables. Pixel bytes are handled in the
 * order blue, green, red.
 */
#include "core/effects/ToneAdjust.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/effects/EffectThreads.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

using TTable = std::array<std::uint8_t, 256>;

// Results may lie outside 0..255, so callers can pass sums and products as they come.
std::uint8_t Byte(double v) { return std::uint8_t(ClampByte(RoundEven(v))); }

void ApplyTables(TRaster& raster, const TTable& b, const TTable& g, const TTable& r) {
    // Walks the data as one run of 3-byte pixels without regard to rows, so it relies on rows
    // having no padding between them.
    std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        p[i] = b[p[i]];
        p[i + 1] = g[p[i + 1]];
        p[i + 2] = r[p[i + 2]];
    }
}

// Runs fn(b, g, r) (references to the pixel's bytes) on every pixel, rows spread over the
// cores.
template <typename Fn>
void ForEachPixel(TRaster& raster, Fn fn) {
    const int W = raster.Width();
    // Different rows may run at the same time, so fn must not change anything beyond the pixel it
    // is given.
    ParallelRows(
        raster.Height(),
        [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                std::uint8_t* p = raster.Row(y);
                for (int x = 0; x < W; ++x, p += 3) fn(p[0], p[1], p[2]);
            }
        },
        std::int64_t(W) * 40);
}

struct THsl {
    double H, S, L;  // H in degrees 0..360, S and L 0..1
};

THsl ToHsl(int r8, int g8, int b8) {
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THsl o{0, 0, (mx + mn) / 2};
    const double d = mx - mn;
    // Grey has no hue; returning 0 for hue and saturation also avoids dividing by d = 0 below.
    if (d <= 0) return o;
    o.S = o.L > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The largest channel picks the third of the colour circle, and the other two give the offset
    // within it. Adding 6 before the remainder keeps reds that lean to blue positive: (g - b) / d
    // = -0.5 becomes 5.5, or 330 degrees.
    if (mx == r)
        o.H = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (mx == g)
        o.H = 60 * ((b - r) / d + 2);
    else
        o.H = 60 * ((r - g) / d + 4);
    return o;
}

// One channel's value at position t on the colour circle, counted in turns: it rises from p to q
// over the first sixth, stays at q up to one half, falls back to p by two thirds and stays there.
// The caller's t lies between -1/3 and 4/3, so a single step of 1 brings it into range.
double HueChannel(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

void FromHsl(const THsl& c, std::uint8_t& b8, std::uint8_t& g8, std::uint8_t& r8) {
    double r, g, b;
    if (c.S <= 0) {
        r = g = b = c.L;
    } else {
        // q is the largest and p the smallest channel value, and their mean is L. Pure red, with H
        // = 0, S = 1 and L = 0.5, gives q = 1 and p = 0, so red gets q while green and blue get p.
        const double q = c.L < 0.5 ? c.L * (1 + c.S) : c.L + c.S - c.L * c.S;
        const double p = 2 * c.L - q;
        const double h = c.H / 360.0;
        r = HueChannel(p, q, h + 1.0 / 3);
        g = HueChannel(p, q, h);
        b = HueChannel(p, q, h - 1.0 / 3);
    }
    r8 = Byte(r * 255);
    g8 = Byte(g * 255);
    b8 = Byte(b * 255);
}

struct THsvD {
    double H, S, V;
};

THsvD ToHsv(int r8, int g8, int b8) {
    const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THsvD o{0, 0, mx};
    const double d = mx - mn;
    // Black would divide by mx = 0 and grey by d = 0; both keep hue and saturation 0.
    if (mx <= 0 || d <= 0) return o;
    o.S = d / mx;
    if (mx == r)
        o.H = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (mx == g)
        o.H = 60 * ((b - r) / d + 2);
    else
        o.H = 60 * ((r - g) / d + 4);
    return o;
}

void FromHsv(const THsvD& c, std::uint8_t& b8, std::uint8_t& g8, std::uint8_t& r8) {
    const double h = std::fmod(std::fmod(c.H, 360.0) + 360.0, 360.0) / 60.0;
    // The sector of 60 degrees; the limit holds it at 5 should the division round up to 6.
    const int i = std::min(5, int(h));
    const double f = h - i, v = c.V;
    // Within a sector one channel stays at v, one at p, and the third falls along q or rises along
    // t. At H = 90 with S = V = 1, i is 1 and f is 0.5, which gives red 0.5, green 1 and blue 0.
    const double p = v * (1 - c.S), q = v * (1 - c.S * f), t = v * (1 - c.S * (1 - f));
    double r, g, b;
    switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    r8 = Byte(r * 255);
    g8 = Byte(g * 255);
    b8 = Byte(b * 255);
}

// A positive percent moves v (0..1) toward 1 by that share of what is left, a negative one
// scales it toward 0.
double Shift(double v, double percent) {
    // With 50 percent 0.4 becomes 0.7, and with -50 percent it becomes 0.2.
    const double k = std::clamp(percent, -100.0, 100.0) / 100.0;
    return std::clamp(k >= 0 ? v + (1 - v) * k : v * (1 + k), 0.0, 1.0);
}

// Saturation scales by (100 + percent) / 100, so grey stays grey.
double ScaleSat(double v, double percent) { return std::clamp(v * (100 + std::clamp(percent, -100.0, 100.0)) / 100, 0.0, 1.0); }

// fmod keeps the sign of its input, so 360 is added and the remainder taken again: -30 becomes
// 330.
double WrapHue(double h) { return std::fmod(std::fmod(h, 360.0) + 360.0, 360.0); }

} // namespace

void Desaturate(TRaster& raster) {
    ForEachPixel(raster, [](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
        const std::uint8_t y = std::uint8_t(Luma601(r, g, b));
        b = g = r = y;
    });
}

void Colorize(TRaster& raster, double hue, double saturation, double lumFactor) {
    const double h = WrapHue(hue), s = std::clamp(saturation / 100.0, 0.0, 1.0);
    ForEachPixel(raster, [&](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
        // The pixel contributes its lightness alone; hue and saturation are the same for the whole
        // raster.
        const double l = std::clamp(ToHsl(r, g, b).L * lumFactor, 0.0, 1.0);
        FromHsl({h, s, l}, b, g, r);
    });
}

void BrightnessContrast(TRaster& raster, double contrast, double brightness) {
    contrast = std::clamp(contrast, -100.0, 100.0);
    brightness = std::clamp(brightness, -100.0, 100.0);
    TTable t{};
    for (int v = 0; v < 256; ++v) {
        double x;
        // The slope below would divide by zero at 100, so full contrast is a plain step between
        // 127 and 128.
        if (contrast >= 100)
            x = v >= 128 ? 255 : 0;
        else {
            // The slope turns around mid-grey: contrast 50 gives 2, -50 gives 0.5, and -100 gives
            // 0, which makes the picture one grey.
            const double k = contrast <= 0 ? (100 + contrast) / 100 : 100 / (100 - contrast);
            x = (v - 127.5) * k + 127.5;
        }
        // Brightness is added after the contrast, so its shift is not scaled by the slope; 20
        // percent adds 51.
        t[std::size_t(v)] = Byte(x + 255 * brightness / 100);
    }
    ApplyTables(raster, t, t, t);
}

void ChannelIntensity(TRaster& raster, int red, int green, int blue) {
    TTable r{}, g{}, b{};
    for (int v = 0; v < 256; ++v) {
        r[std::size_t(v)] = std::uint8_t(ClampByte(v + red));
        g[std::size_t(v)] = std::uint8_t(ClampByte(v + green));
        b[std::size_t(v)] = std::uint8_t(ClampByte(v + blue));
    }
    ApplyTables(raster, b, g, r);
}

void GammaCorrect(TRaster& raster, double gamma) {
    // Written as a negation so that a gamma that is not a number is turned away too.
    if (!(gamma > 0)) return;
    TTable t{};
    // 0 and 255 stay in place and a gamma above 1 brightens the rest: with gamma 2, 64 becomes
    // 128.
    for (int v = 0; v < 256; ++v) t[std::size_t(v)] = Byte(255 * std::pow(v / 255.0, 1 / gamma));
    ApplyTables(raster, t, t, t);
}

void Equalize(TRaster& raster) {
    if (raster.Empty()) return;
    std::array<std::array<std::uint64_t, 256>, 3> hist{};
    const std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3)
        for (int k = 0; k < 3; ++k) ++hist[std::size_t(k)][p[i + std::size_t(k)]];
    const std::uint64_t total = n / 3;
    TTable t[3];
    for (int k = 0; k < 3; ++k) {
        // cdfMin is the count at the channel's lowest level in use, so that level maps to 0 and
        // the highest to 255. With 20 pixels at 50, 30 at 100 and 50 at 200, level 100 becomes 255
        // * 30 / 80, rounded to 96.
        std::uint64_t cdf = 0, cdfMin = 0;
        for (int v = 0; v < 256; ++v)
            if (hist[std::size_t(k)][std::size_t(v)]) {
                cdfMin = hist[std::size_t(k)][std::size_t(v)];
                break;
            }
        for (int v = 0; v < 256; ++v) {
            cdf += hist[std::size_t(k)][std::size_t(v)];
            // A channel with a single level would divide by zero, so it is left unchanged. Below
            // the lowest level the unsigned difference would wrap, hence the test for cdf <
            // cdfMin.
            if (total == cdfMin)
                t[k][std::size_t(v)] = std::uint8_t(v);
            else
                t[k][std::size_t(v)] =
                    cdf < cdfMin ? 0 : Byte(255.0 * double(cdf - cdfMin) / double(total - cdfMin));
        }
    }
    ApplyTables(raster, t[0], t[1], t[2]);
}

void AdjustHsl(TRaster& raster, double hue, double saturation, double lightness) {
    ForEachPixel(raster, [&](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
        THsl c = ToHsl(r, g, b);
        // Turning the hue does not tint grey pixels, because their saturation is 0 and scaling
        // keeps it there.
        c.H = WrapHue(c.H + hue);
        c.S = ScaleSat(c.S, saturation);
        c.L = Shift(c.L, lightness);
        FromHsl(c, b, g, r);
    });
}

void AdjustHsv(TRaster& raster, double hue, double saturation, double value) {
    ForEachPixel(raster, [&](std::uint8_t& b, std::uint8_t& g, std::uint8_t& r) {
        THsvD c = ToHsv(r, g, b);
        c.H = WrapHue(c.H + hue);
        c.S = ScaleSat(c.S, saturation);
        // Raising V to 1 keeps the saturation, so a colour grows vivid rather than white, unlike
        // full lightness in AdjustHsl.
        c.V = Shift(c.V, value);
        FromHsv(c, b, g, r);
    });
}

} // namespace lumivra
