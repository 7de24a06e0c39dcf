#pragma once
// Colour-space conversions used by the effects and the colour selector. All take and give
// channel values 0..255 unless said otherwise.
#include <cstdint>

namespace lumivra {

// Hue, saturation and value as bytes. Computed in single precision; value equals the
// largest input byte.
void RgbToHsv(int r, int g, int b, int& h, int& s, int& v);
void HsvToRgb(int h, int s, int v, int& r, int& g, int& b);

// c = 255 - r, m = 255 - g, y = 255 - b; k = min(c, m, y) taken out of the three.
void RgbToCmyk(int r, int g, int b, int& c, int& m, int& y, int& k);
void CmykToRgb(int c, int m, int y, int k, int& r, int& g, int& b);

// sRGB (D65) to CIE XYZ scaled to 0..100.
void RgbToXyz(int r, int g, int b, double& x, double& y, double& z);
// CIE XYZ to L*a*b*, each rounded and kept as one byte (two's complement).
void XyzToLab(double x, double y, double z, std::uint8_t& l, std::uint8_t& a, std::uint8_t& b);
// L*a*b* bytes to XYZ; each byte reads as signed with bytes up to 128 positive.
void LabToXyz(std::uint8_t l, std::uint8_t a, std::uint8_t b, double& x, double& y, double& z);
void XyzToRgb(double x, double y, double z, int& r, int& g, int& b);

// A byte of L*a*b* read as a signed value: v <= 128 stays, larger bytes become v - 256.
constexpr int LabSigned(std::uint8_t v) { return v <= 128 ? int(v) : int(v) - 256; }

} // namespace lumivra
