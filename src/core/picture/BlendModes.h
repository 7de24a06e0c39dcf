#pragma once
// The 38 blend modes of a layer and the per-pixel arithmetic of compositing.
//
// A blend mode computes, per colour channel, a result b from the layer's value s and the
// value d below it (both 0..255). Compositing then mixes b into d with the weight
// w = min(opacity, layer pixel alpha): new = d + (w * (b - d)) >> 8 (arithmetic shift), except
// that w = 255 gives b itself, so a fully opaque Normal layer shows its own colours exactly.
#include <array>
#include <cstdint>
#include <string>

namespace lumivra {

constexpr int kBlendModeCount = 38;

enum TBlendMode : int {
    bmNormal, bmAdd, bmSub, bmDiv, bmMul, bmOR, bmAND, bmXOR, bmMAX, bmMIN, bmAverage,
    bmScreen, bmNegation, bmExclusion, bmOverlay, bmHardLight, bmSoftLight, bmXFader,
    bmColorEdge, bmColorBurn, bmInverseColorDodge, bmInverseColorBurn, bmSoftDodge, bmSoftBurn,
    bmReflect, bmGlow, bmFreeze, bmEat, bmSubtractive, bmInterpolation, bmStamp, bmRed,
    bmGreen, bmBlue, bmHue, bmSaturation, bmColor, bmLuminosity
};

// The names of the modes in list order ("Normal", "Add", ..., "Luminosity").
const std::array<std::string, kBlendModeCount>& BlendModeNames();

// The layer properties dialog lists the same names, except that item 35 reads "Saturation,".
const std::array<std::string, kBlendModeCount>& LayerPropertiesModeNames();

// Per-channel result of modes 0..30 for layer value s and value below d (both 0..255).
int BlendChannel(int mode, int s, int d);

// Blend result of any mode for one pixel. Pixels are three bytes blue, green, red; out may
// alias d. A mode outside 0..37 acts as Normal.
void BlendPixel(int mode, const std::uint8_t* s, const std::uint8_t* d, std::uint8_t* out);

// The compositing mix of one channel: d moved towards b by weight w (0..255).
inline int MixChannel(int d, int b, int w) {
    if (w >= 255) return b;
    return d + ((w * (b - d)) >> 8);
}

// Composites count pixels of a layer row into a row of 32-bit words 0xAARRGGBB (the alpha
// byte of dst is kept). src holds blue, green, red bytes; alpha one byte a pixel.
void BlendRow(int mode, int opacity, const std::uint8_t* src, const std::uint8_t* alpha,
              std::uint32_t* dst, int count);

} // namespace lumivra
