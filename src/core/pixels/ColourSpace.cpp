/*
 * Converts single colours between RGB and HSV, CMYK, XYZ and L*a*b*. The functions keep no state
 * and return results through reference parameters. L*a*b* is reached by way of XYZ, so RgbToXyz
 * feeds XyzToLab, and LabToXyz feeds XyzToRgb on the way back. Storing hue or L*a*b* as whole
 * bytes loses precision, so a round trip may not return the exact input.
 */
#include "core/pixels/ColourSpace.h"

#include <algorithm>
#include <cmath>

#include "core/pixels/PixelMath.h"

namespace lumivra {

void RgbToHsv(int r, int g, int b, int& h, int& s, int& v) {
    // Single precision throughout: every intermediate is stored as a float.
    const float rr = float(r) / 255.0f;
    const float gg = float(g) / 255.0f;
    const float bb = float(b) / 255.0f;
    const float mn = std::min(rr, std::min(gg, bb));
    const float mx = std::max(rr, std::max(gg, bb));
    const float d = mx - mn;
    float hf = 0.0f, sf = 0.0f;
    if (d != 0.0f) {
        // d is not 0 here, so mx is above 0 and neither division can fail. Greys skip the block
        // and keep hue and saturation 0.
        sf = d / mx;
        const float halfD = d / 2.0f;
        // halfD cancels in the differences below: db - dg comes to (gg - bb) / (6d). Shortening
        // the formula could change the float rounding and so the resulting byte. For (255, 128, 0)
        // the hue is about 0.0837, giving 21.
        const float dr = ((mx - rr) / 6.0f + halfD) / d;
        const float dg = ((mx - gg) / 6.0f + halfD) / d;
        const float db = ((mx - bb) / 6.0f + halfD) / d;
        if (rr == mx) {
            hf = db - dg;
        } else if (gg == mx) {
            const float third = 1.0f / 3.0f;
            hf = (third + dr) - db;
        } else {
            const float twoThirds = 2.0f / 3.0f;
            hf = (twoThirds + dg) - dr;
        }
        // Hue is a circle: magenta comes out near -0.167 and wraps to 0.833.
        if (hf < 0.0f) hf += 1.0f;
        if (hf > 1.0f) hf -= 1.0f;
    }
    const float h255 = hf * 255.0f;
    const float s255 = sf * 255.0f;
    const float v255 = mx * 255.0f;
    h = ClampByte(RoundEvenF(h255));
    s = ClampByte(RoundEvenF(s255));
    v = ClampByte(RoundEvenF(v255));
}

void HsvToRgb(int h, int s, int v, int& r, int& g, int& b) {
    const double hh = h / 255.0, ss = s / 255.0, vv = v / 255.0;
    if (ss == 0.0) {
        r = g = b = int(RoundEven(vv * 255.0));
        return;
    }
    double x = 6.0 * hh;
    // Hue 255 gives exactly 6, one past the last sector, and is taken as hue 0.
    if (x >= 6.0) x = 0.0;
    // The whole part picks one of six sectors and f is the position inside it. Hue 21 with full
    // saturation and value has x = 0.494, so sector 0 gives (255, 126, 0).
    const int i = int(x);
    const double f = x - i;
    const double p = vv * (1.0 - ss);
    const double q = vv * (1.0 - ss * f);
    const double t = vv * (1.0 - ss * (1.0 - f));
    double rr, gg, bb;
    switch (i) {
        case 0: rr = vv; gg = t; bb = p; break;
        case 1: rr = q; gg = vv; bb = p; break;
        case 2: rr = p; gg = vv; bb = t; break;
        case 3: rr = p; gg = q; bb = vv; break;
        case 4: rr = t; gg = p; bb = vv; break;
        default: rr = vv; gg = p; bb = q; break;
    }
    r = int(RoundEven(rr * 255.0));
    g = int(RoundEven(gg * 255.0));
    b = int(RoundEven(bb * 255.0));
}

void RgbToCmyk(int r, int g, int b, int& c, int& m, int& y, int& k) {
    c = 255 - r;
    m = 255 - g;
    y = 255 - b;
    // (200, 100, 50) gives 55, 155, 205, so k is 55 and the rest 0, 100, 150. CmykToRgb gets the
    // same colour back.
    k = std::min(c, std::min(m, y));
    if (k > 0) {
        c -= k;
        m -= k;
        y -= k;
    }
}

void CmykToRgb(int c, int m, int y, int k, int& r, int& g, int& b) {
    // Free ink values can add up to more than 255: c = 200 with k = 100 would give -45 and is held
    // at 0.
    r = std::max(0, 255 - c - k);
    g = std::max(0, 255 - m - k);
    b = std::max(0, 255 - y - k);
}

namespace {
double Linearise(int c) {
    const double v = c / 255.0;
    // Undoes the sRGB curve, which is a straight line near black, and scales to 0..100.
    return (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4)) * 100.0;
}
double LabF(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; }
double LabG(double t) {
    const double t3 = t * t * t;
    // Tests the cube against the limit LabF uses, so both pick matching branches.
    return t3 > 0.008856 ? t3 : (t - 16.0 / 116.0) / 7.787;
}
// Negative input takes the linear branch, so pow never gets a negative base.
double Compand(double v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055; }
}

void RgbToXyz(int r, int g, int b, double& x, double& y, double& z) {
    const double R = Linearise(r), G = Linearise(g), B = Linearise(b);
    x = 0.4124 * R + 0.3576 * G + 0.1805 * B;
    // These weights add up to 1, so white has y = 100.
    y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
    z = 0.0193 * R + 0.1192 * G + 0.9505 * B;
}

void XyzToLab(double x, double y, double z, std::uint8_t& l, std::uint8_t& a, std::uint8_t& b) {
    const double fx = LabF(x / 95.047), fy = LabF(y / 100.0), fz = LabF(z / 108.883);
    l = std::uint8_t(RoundEven(116.0 * fy - 16.0) & 0xFF);
    // The mask keeps the two's complement byte: -20 is stored as 236, and LabSigned reads it back
    // as -20.
    a = std::uint8_t(RoundEven(500.0 * (fx - fy)) & 0xFF);
    b = std::uint8_t(RoundEven(200.0 * (fy - fz)) & 0xFF);
}

void LabToXyz(std::uint8_t l, std::uint8_t a, std::uint8_t b, double& x, double& y, double& z) {
    const double L = LabSigned(l), A = LabSigned(a), B = LabSigned(b);
    const double fy = (L + 16.0) / 116.0;
    const double fx = fy + A / 500.0;
    const double fz = fy - B / 200.0;
    x = 95.047 * LabG(fx);
    y = 100.0 * LabG(fy);
    z = 108.883 * LabG(fz);
}

void XyzToRgb(double x, double y, double z, int& r, int& g, int& b) {
    const double X = x / 100.0, Y = y / 100.0, Z = z / 100.0;
    const double R = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    const double G = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    const double B = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
    // XYZ can describe colours outside sRGB, whose channels fall below 0 or above 255, hence the
    // clamp.
    r = ClampByte(RoundEven(Compand(R) * 255.0));
    g = ClampByte(RoundEven(Compand(G) * 255.0));
    b = ClampByte(RoundEven(Compand(B) * 255.0));
}

} // namespace lumivra
