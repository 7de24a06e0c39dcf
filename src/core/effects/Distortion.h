#pragma once
// Distortion effects of the effects library: pixels move instead of changing colour.
//
// Every routine takes a 24-bit raster of any size from 1 x 1 up and never reads or writes
// outside it, whatever its parameters (the filter dialog passes 1..255). An empty raster is
// left alone.
//
// Forms:
//  - source -> destination (Marble, FishEye, Twist): src is the untouched input, dst the
//    result; dst starts as a copy of src (it is made one if its size differs), so pixels no
//    rule writes keep the source's pixel. src and dst may be the same raster.
//  - in place (ripples, Seamless): the visiting order is part of the result.
//  - repeated blends (ZoomBlur, RadialBlur, MotionBlur): report progress once per step.
#include <cstdint>

#include "core/pixels/Raster.h"

namespace lumivra {

// Marble, styles 1..8; any other style leaves dst equal to src. turbulence below 1 counts
// as 1; a scale of 0 (or not a number) leaves dst equal to src.
void Marble(const TRaster& src, TRaster& dst, double scale, int turbulence, int style);

// Rows shifted down by amount plus a wave offset (style 0 sine, 1 sine x cosine, 2 sine x
// sine with the inference as second frequency, others a plain shift). Nothing changes
// when amount < 1 or the raster is lower than 3 * amount + 1.
void Wave(TRaster& raster, int amount, int inference, int style);

// Ripples: each row's pixels copied down by an offset that runs 0..A along the row, with
// A = min(height div 2, amount). RippleRandom first reseeds the shared generator from the
// clock and then draws one offset per pixel from it.
void RippleRandom(TRaster& raster, int amount);
void RippleTooth(TRaster& raster, int amount);
void RippleTriangle(TRaster& raster, int amount);

// Fish eye with radius amount * width about the centre, bilinear sampling (wrapping).
void FishEye(const TRaster& src, TRaster& dst, double amount);

// Twist about the centre: the angle turns by r / amount at distance r. amount 0 leaves
// dst equal to src.
void Twist(const TRaster& src, TRaster& dst, int amount);

// Moves the picture up by dy and left by dx, wrapping round. Negative values move it the
// other way.
void Offset(TRaster& raster, int dx, int dy);

// Fades the last depth rows and columns into copies of the first ones, so the picture tiles
// without seams. depth is limited to width - 1 and height - 1; 0 changes nothing.
void Seamless(TRaster& raster, std::uint8_t depth);

// Blends in steps + 1 copies of the picture, each enlarged about its centre by one more
// pixel.
void ZoomBlur(TRaster& raster, int steps);

// Blends in copies rotated about the centre by -angle + 5, -angle + 10, ... up to the first
// angle that reaches or passes angle (degrees).
void RadialBlur(TRaster& raster, int angle);

// Blends in steps + 1 copies shifted further each time along the angle (degrees).
void MotionBlur(TRaster& raster, int steps, int angle);

} // namespace lumivra
