#pragma once
// Whole-raster helpers shared by the effects and the tools.
#include <array>
#include <cstdint>

#include "core/pixels/Raster.h"

namespace lumivra {

// The three bytes (blue, green, red) at (x, y) with x and y clamped into the raster.
std::array<std::uint8_t, 3> GetPixelClamped(const TRaster& raster, int x, int y);
// Writes a packed pixel (blue in bits 0-7, green 8-15, red 16-23) at the clamped position.
void SetPixelClamped(TRaster& raster, int x, int y, std::uint32_t packed);

// dst takes a's size; every byte of dst = round((1 - x) * a + x * b). dst may be a or b.
// Where b is smaller than a, its missing bytes count as a's (no change there).
void BlendRasters(const TRaster& a, const TRaster& b, TRaster& dst, double x);

// Bilinear rotation of src into dst about (cx, cy) by degrees; dst keeps its own size and
// its pixels where nothing maps. src and dst must be different rasters.
void SmoothRotate(const TRaster& src, TRaster& dst, double cx, double cy, double degrees);

// Number of distinct three-byte pixel values.
int CountColours(const TRaster& raster);

// dst takes src's size and pixels.
void CopyAs24Bit(TRaster& dst, const TRaster& src);
// dst takes the layer's size and its colour pixels (alpha is dropped).
void CopyAs24Bit(TRaster& dst, const TLayerBitmap& src);
// The layer drawn through its alpha over a plain background: per channel
// (c x a + background x (255 - a) + 127) / 255.
TRaster FlattenOver(const TLayerBitmap& src, TColor background);

} // namespace lumivra
