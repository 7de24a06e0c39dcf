#pragma once
// Colour values as the user interface and the settings file hold them.
#include <cstdint>

namespace lumivra {

// 0x00BBGGRR: red in bits 0-7, green in 8-15, blue in 16-23.
using TColor = std::uint32_t;

constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
constexpr std::uint8_t GetRValue(TColor c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(TColor c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(TColor c) { return std::uint8_t((c >> 16) & 0xFF); }

// A packed pixel is the other order: blue in bits 0-7, green in 8-15, red in 16-23,
// i.e. the three bytes of a 24-bit raster pixel read as a little-endian number.
constexpr std::uint32_t PackPixel(std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    return std::uint32_t(b) | (std::uint32_t(g) << 8) | (std::uint32_t(r) << 16);
}
constexpr std::uint32_t ColorToPacked(TColor c) {
    return PackPixel(GetBValue(c), GetGValue(c), GetRValue(c));
}
constexpr TColor PackedToColor(std::uint32_t p) {
    return RGB(std::uint8_t((p >> 16) & 0xFF), std::uint8_t((p >> 8) & 0xFF), std::uint8_t(p & 0xFF));
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clMagenta = 0xFF00FF;

} // namespace lumivra
