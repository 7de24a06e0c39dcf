#pragma once
// Whole-raster geometry: quarter turns, flips, crop and canvas size.
#include <cstdint>

#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// Turns by quarters clockwise (any integer; negative turns anticlockwise).
void RotateQuarters(TRaster& r, int quarters);
void RotateQuarters(TByteMap& r, int quarters);
void RotateQuarters(TLayerBitmap& b, int quarters);

void FlipHorizontal(TRaster& r);
void FlipHorizontal(TByteMap& r);
void FlipHorizontal(TLayerBitmap& b);
void FlipVertical(TRaster& r);
void FlipVertical(TByteMap& r);
void FlipVertical(TLayerBitmap& b);

// Keeps the part of the raster inside rect (clipped to the raster). A rect that misses the
// raster entirely leaves it unchanged and returns false.
bool Crop(TRaster& r, const TRect& rect);
bool Crop(TByteMap& r, const TRect& rect);
bool Crop(TLayerBitmap& b, const TRect& rect);

// Changes the canvas to w x h with the old pixels at the top left (shifted by dx, dy);
// new areas get fill (and, for layers, alpha fillAlpha).
void ResizeCanvas(TRaster& r, int w, int h, TColor fill, int dx = 0, int dy = 0);
void ResizeCanvas(TByteMap& r, int w, int h, std::uint8_t fill, int dx = 0, int dy = 0);
void ResizeCanvas(TLayerBitmap& b, int w, int h, TColor fill, std::uint8_t fillAlpha, int dx = 0, int dy = 0);

} // namespace lumivra
