#include "core/picture/BlendModes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "core/pixels/PixelMath.h"

namespace lumivra {

const std::array<std::string, kBlendModeCount>& BlendModeNames() {
    static const std::array<std::string, kBlendModeCount> names = {
        "Normal", "Add", "Sub", "Div", "Mul", "OR", "AND", "XOR", "MAX", "MIN",
        "Average", "Screen", "Negation", "Exclusion", "Overlay", "HardLight", "SoftLight",
        "XFader", "ColorEdge", "ColorBurn", "InverseColorDodge", "InverseColorBurn",
        "SoftDodge", "SoftBurn", "Reflect", "Glow", "Freeze", "Eat", "Subtractive",
        "Interpolation", "Stamp", "Red", "Green", "Blue", "Hue", "Saturation", "Color",
        "Luminosity"};
    return names;
}

const std::array<std::string, kBlendModeCount>& LayerPropertiesModeNames() {
    static const std::array<std::string, kBlendModeCount> names = [] {
        auto n = BlendModeNames();
        n[bmSaturation] = "Saturation,";
        return n;
    }();
    return names;
}

namespace {

int InterpolationTerm(int i) {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        for (int k = 0; k < 256; ++k)
            t[k] = int(RoundEven(64.0 - 64.0 * std::cos(std::numbers::pi * k / 255.0)));
        return t;
    }();
    return table[std::size_t(i)];
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

struct THsl {
    double H, S, L;
};

THsl ToHsl(const std::uint8_t* p) {
    const double b = p[0] / 255.0, g = p[1] / 255.0, r = p[2] / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    THsl o{0.0, 0.0, (mx + mn) / 2.0};
    if (mx == mn) return o;
    const double d = mx - mn;
    o.S = o.L > 0.5 ? d / (2.0 - mx - mn) : d / (mx + mn);
    if (mx == r)
        o.H = (g - b) / d + (g < b ? 6.0 : 0.0);
    else if (mx == g)
        o.H = (b - r) / d + 2.0;
    else
        o.H = (r - g) / d + 4.0;
    o.H /= 6.0;
    return o;
}

double HueToChannel(double p, double q, double t) {
    if (t < 0.0) t += 1.0;
    if (t > 1.0) t -= 1.0;
    if (t < 1.0 / 6.0) return p + (q - p) * 6.0 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3.0) return p + (q - p) * (2.0 / 3.0 - t) * 6.0;
    return p;
}

void FromHsl(const THsl& c, std::uint8_t* out) {
    double r, g, b;
    if (c.S == 0.0) {
        r = g = b = c.L;
    } else {
        const double q = c.L < 0.5 ? c.L * (1.0 + c.S) : c.L + c.S - c.L * c.S;
        const double p = 2.0 * c.L - q;
        r = HueToChannel(p, q, c.H + 1.0 / 3.0);
        g = HueToChannel(p, q, c.H);
        b = HueToChannel(p, q, c.H - 1.0 / 3.0);
    }
    out[0] = std::uint8_t(ClampByte(RoundEven(b * 255.0)));
    out[1] = std::uint8_t(ClampByte(RoundEven(g * 255.0)));
    out[2] = std::uint8_t(ClampByte(RoundEven(r * 255.0)));
}

// 64 KiB table per channel mode: index (s << 8) | d.
using TModeTable = std::vector<std::uint8_t>;

const TModeTable& ModeTable(int mode) {
    static const std::vector<TModeTable> tables = [] {
        std::vector<TModeTable> t(bmStamp + 1);
        for (int m = 0; m <= bmStamp; ++m) {
            t[std::size_t(m)].resize(65536);
            for (int s = 0; s < 256; ++s)
                for (int d = 0; d < 256; ++d) t[std::size_t(m)][std::size_t(s << 8 | d)] = std::uint8_t(BlendChannel(m, s, d));
        }
        return t;
    }();
    return tables[std::size_t(mode)];
}

inline std::uint32_t MixWord(std::uint32_t dw, int b0, int b1, int b2, int w) {
    const int d0 = int(dw & 0xFF), d1 = int((dw >> 8) & 0xFF), d2 = int((dw >> 16) & 0xFF);
    const int n0 = d0 + ((w * (b0 - d0)) >> 8);
    const int n1 = d1 + ((w * (b1 - d1)) >> 8);
    const int n2 = d2 + ((w * (b2 - d2)) >> 8);
    return (dw & 0xFF000000u) | std::uint32_t(n0) | (std::uint32_t(n1) << 8) | (std::uint32_t(n2) << 16);
}

inline std::uint32_t PutWord(std::uint32_t dw, int b0, int b1, int b2) {
    return (dw & 0xFF000000u) | std::uint32_t(b0) | (std::uint32_t(b1) << 8) | (std::uint32_t(b2) << 16);
}

// Length of the run of opaque (255) alpha values at the start of alpha.
int OpaqueRun(const std::uint8_t* alpha, int count) {
    int i = 0;
    while (i + 8 <= count) {
        std::uint64_t v;
        std::memcpy(&v, alpha + i, 8);
        if (v != ~std::uint64_t(0)) break;
        i += 8;
    }
    while (i < count && alpha[i] == 255) ++i;
    return i;
}

void NormalRow(int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst, int count) {
    if (opacity == 255) {
        // Opaque stretches (most of a photo layer) are a plain conversion to words.
        int i = 0;
        while (i < count) {
            const int run = OpaqueRun(alpha + i, count - i);
            const std::uint8_t* s = src + 3 * std::size_t(i);
            for (int k = 0; k < run; ++k, s += 3)
                dst[i + k] = 0xFF000000u | std::uint32_t(s[0]) | (std::uint32_t(s[1]) << 8) | (std::uint32_t(s[2]) << 16);
            i += run;
            // Then up to the next opaque pixel, pixel by pixel.
            for (; i < count && alpha[i] != 255; ++i) {
                const int w = alpha[i];
                if (w == 0) continue;
                const std::uint8_t* p = src + 3 * std::size_t(i);
                dst[i] = MixWord(dst[i], p[0], p[1], p[2], w);
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i, src += 3) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        if (w == 255)
            dst[i] = PutWord(dst[i], src[0], src[1], src[2]);
        else
            dst[i] = MixWord(dst[i], src[0], src[1], src[2], w);
    }
}

void TableRow(const std::uint8_t* table, int opacity, const std::uint8_t* src, const std::uint8_t* alpha,
              std::uint32_t* dst, int count) {
    for (int i = 0; i < count; ++i, src += 3) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        const std::uint32_t dw = dst[i];
        const int b0 = table[src[0] << 8 | (dw & 0xFF)];
        const int b1 = table[src[1] << 8 | ((dw >> 8) & 0xFF)];
        const int b2 = table[src[2] << 8 | ((dw >> 16) & 0xFF)];
        dst[i] = w == 255 ? PutWord(dw, b0, b1, b2) : MixWord(dw, b0, b1, b2, w);
    }
}

void PixelRow(int mode, int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst,
              int count) {
    // The HSL modes are costly per pixel; flat areas repeat the same pair, so the last
    // result is kept.
    std::uint32_t lastS = 0xFFFFFFFFu, lastD = 0xFFFFFFFFu;
    std::uint8_t b[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i, src += 3) {
        const int w = std::min(opacity, int(alpha[i]));
        if (w == 0) continue;
        const std::uint32_t dw = dst[i];
        const std::uint32_t sw = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) | (std::uint32_t(src[2]) << 16);
        if (sw != lastS || (dw & 0xFFFFFFu) != lastD) {
            std::uint8_t d[3] = {std::uint8_t(dw & 0xFF), std::uint8_t((dw >> 8) & 0xFF), std::uint8_t((dw >> 16) & 0xFF)};
            BlendPixel(mode, src, d, b);
            lastS = sw;
            lastD = dw & 0xFFFFFFu;
        }
        dst[i] = w == 255 ? PutWord(dw, b[0], b[1], b[2]) : MixWord(dw, b[0], b[1], b[2], w);
    }
}

} // namespace

int BlendChannel(int mode, int s, int d) {
    switch (mode) {
    case bmNormal: return s;
    case bmAdd: return std::min(255, s + d);
    case bmSub: return std::abs(d - s);
    case bmDiv: return Clamp255(d / std::max(1, s));
    case bmMul: return (s * d) >> 8;
    case bmOR: return s | d;
    case bmAND: return s & d;
    case bmXOR: return s ^ d;
    case bmMAX: return std::max(s, d);
    case bmMIN: return std::min(s, d);
    case bmAverage: return (s + d) >> 1;
    case bmScreen: return 255 - (((255 - s) * (255 - d)) >> 8);
    case bmNegation: return 255 - std::abs(255 - s - d);
    case bmExclusion: return Clamp255(s + d - (s * d) / 128);
    case bmOverlay:
        return d < 128 ? Clamp255((s * d) >> 7) : Clamp255(255 - (((255 - s) * (255 - d)) >> 7));
    case bmHardLight:
        return s < 128 ? Clamp255((s * d) >> 7) : Clamp255(255 - (((255 - s) * (255 - d)) >> 7));
    case bmSoftLight: {
        const double a = s / 255.0, b = d / 255.0;
        const double v = a < 0.5 ? b * b * (1.0 - 2.0 * a) + 2.0 * a * b
                                 : std::sqrt(b) * (2.0 * a - 1.0) + 2.0 * b * (1.0 - a);
        return Clamp255(int(v * 255.0));
    }
    case bmXFader: {
        const int m = (s * d) >> 8;
        const int c = 255 - (((255 - d) * (255 - s)) >> 8) - m;
        return Clamp255(m + ((d * c) >> 8));
    }
    case bmColorEdge: return s == 255 ? 255 : std::min(255, d * 256 / (255 - s));
    case bmColorBurn: return s == 0 ? 0 : std::max(0, 255 - (255 - d) * 256 / s);
    case bmInverseColorDodge: return d == 255 ? 255 : std::min(255, s * 256 / (255 - d));
    case bmInverseColorBurn: return d == 0 ? 0 : std::max(0, 255 - (255 - s) * 256 / d);
    case bmSoftDodge:
        if (s + d < 256) return s == 255 ? 255 : std::min(255, d * 128 / (255 - s));
        return std::max(0, 255 - (255 - s) * 128 / d);
    case bmSoftBurn:
        if (s + d < 256) return d == 255 ? 255 : std::min(255, s * 128 / (255 - d));
        return std::max(0, 255 - (255 - d) * 128 / s);
    case bmReflect: return s == 255 ? 255 : std::min(255, d * d / (255 - s));
    case bmGlow: return d == 255 ? 255 : std::min(255, s * s / (255 - d));
    case bmFreeze: return s == 0 ? 0 : std::max(0, 255 - (255 - d) * (255 - d) / s);
    case bmEat: return d == 0 ? 0 : std::max(0, 255 - (255 - s) * (255 - s) / d);
    case bmSubtractive: return std::max(0, s + d - 256);
    case bmInterpolation: return std::min(255, InterpolationTerm(s) + InterpolationTerm(d));
    case bmStamp: return std::max(0, std::min(255, d + 2 * s - 256));
    default: return s;
    }
}

void BlendPixel(int mode, const std::uint8_t* s, const std::uint8_t* d, std::uint8_t* out) {
    if (mode >= 0 && mode <= bmStamp) {
        const int b0 = BlendChannel(mode, s[0], d[0]);
        const int b1 = BlendChannel(mode, s[1], d[1]);
        const int b2 = BlendChannel(mode, s[2], d[2]);
        out[0] = std::uint8_t(b0);
        out[1] = std::uint8_t(b1);
        out[2] = std::uint8_t(b2);
        return;
    }
    switch (mode) {
    case bmRed: out[0] = d[0]; out[1] = d[1]; out[2] = s[2]; return;
    case bmGreen: out[0] = d[0]; out[1] = s[1]; out[2] = d[2]; return;
    case bmBlue: out[0] = s[0]; out[1] = d[1]; out[2] = d[2]; return;
    case bmHue:
    case bmSaturation:
    case bmColor:
    case bmLuminosity: {
        const THsl a = ToHsl(s), b = ToHsl(d);
        THsl r = b;
        if (mode == bmHue) r.H = a.H;
        else if (mode == bmSaturation) r.S = a.S;
        else if (mode == bmColor) { r.H = a.H; r.S = a.S; }
        else r.L = a.L;
        FromHsl(r, out);
        return;
    }
    default: out[0] = s[0]; out[1] = s[1]; out[2] = s[2]; return;
    }
}

void BlendRow(int mode, int opacity, const std::uint8_t* src, const std::uint8_t* alpha, std::uint32_t* dst,
              int count) {
    opacity = std::clamp(opacity, 0, 255);
    if (opacity == 0 || count <= 0) return;
    if (mode <= bmNormal || mode >= kBlendModeCount)
        NormalRow(opacity, src, alpha, dst, count);
    else if (mode <= bmStamp)
        TableRow(ModeTable(mode).data(), opacity, src, alpha, dst, count);
    else
        PixelRow(mode, opacity, src, alpha, dst, count);
}

} // namespace lumivra
