#pragma once
// The program's separable Gaussian blur, the plasma ("Clouds") generator and the two polar
// mappings. The blur is the workhorse of the brush, the layer effects and many filters; its
// result is bit-exact to the arithmetic below whatever the machine, thread count or vector
// width.
#include <array>

#include "core/pixels/Colour.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// Message of the refusal to blur anything but a 24-bit raster.
inline constexpr const char* kGBlurNeeds24BitMessage = "GBlur может работать только с 24-битными изображениями";

// Gaussian kernel: weights indexed -100..100 (single precision) and the half-width K
// (1..100). Only the weights -K..K are used; they sum to 1.
struct TGaussKernel {
    static constexpr int kMaxHalfWidth = 100;
    std::array<float, 2 * kMaxHalfWidth + 1> Weights{};  // Weights[i + 100] is w[i]
    int HalfWidth = 1;

    float operator[](int i) const { return Weights[std::size_t(i + kMaxHalfWidth)]; }
};

// Builds the kernel for radius rho > 0: w[i] = exp(-(i/rho)^2/2) normalised over -100..100;
// K shrinks from 100 while the dropped tails (2 w[K] each step) stay below 1/510; the
// weights -K..K are then normalised again.
TGaussKernel BuildGaussKernel(double radius);

// Blurs the raster in place: every row, top to bottom, then every column, left to right,
// as a line: s = sum over m = -K..K of w[m] * byte at clamp(j - m), in double precision;
// the byte becomes 0 for s < 0, 255 for s >= 255, else trunc(s).
// A radius <= 0 (or NaN) has no kernel and leaves the raster unchanged, as does an empty
// raster.
void GaussianBlur(TRaster& raster, double radius);

// A byte map is not a 24-bit raster: refused with kGBlurNeeds24BitMessage (ELumivraError).
void GaussianBlur(TByteMap& map, double radius);

// Blurs one line of n pixels of three bytes in place (the reference arithmetic, used by the
// tests and by rasters too small for the fast paths).
void GaussBlurLine(std::uint8_t* line, int n, const TGaussKernel& kernel);

// Fills the raster with a plasma between foreground (a = 0) and background (a = 255),
// recursively subdividing cells whose corner values come from the shared generator
// (Random). The caller passes its own foreground and background colours.
void Clouds(TRaster& raster, TColor foreground, TColor background);

// Polar mappings, in place. The layer forms remap colour and alpha alike (every source
// position is chosen once and both planes are read there); the raster forms remap colour.
void PolarToRect(TLayerBitmap& bitmap);
void RectToPolar(TLayerBitmap& bitmap);
void PolarToRect(TRaster& raster);
void RectToPolar(TRaster& raster);

} // namespace lumivra
