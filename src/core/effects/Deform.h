#pragma once
// Geometric adjustments: rotation by any angle, lens, wave, and the bump map (shading by
// the picture's own luma as a height field).
#include "core/pixels/Raster.h"

namespace lumivra {

// Turns the layer by `degrees` counter-clockwise about its centre. The layer grows to the
// bounding box of the turned picture (rounded up); new areas are transparent black. Samples
// are bilinear, weighted by alpha so transparent pixels lend no colour. Multiples of 90
// degrees are exact quarter turns.
void RotateArbitrary(TLayerBitmap& bitmap, double degrees);
// Size of the layer that holds a w x h picture turned by degrees.
void RotatedSize(int w, int h, double degrees, int& outW, int& outH);

// A round lens in the centre: radius `percent` of half the shorter side; inside it a pixel
// at distance d shows the source at distance d (d / R)^(1 - 1 / refraction) along the same
// ray (refraction 1: no change; above 1 magnifies the middle). Bilinear, borders repeated.
void Lens(TRaster& raster, double percent, double refraction);

// Circular waves around the centre: a pixel at distance r shows the source moved along the
// ray by amplitude * sin(2 pi r / wavelength + phase degrees). Bilinear, borders repeated.
void Wave(TRaster& raster, double amplitude, double wavelength, double phase);

// The luma is a height field (depth scales it; a step of 32 levels a pixel at depth 1 is a
// 45 degree slope); each pixel's colour is multiplied by the light falling on its surface
// from azimuth (degrees counter-clockwise from the right) and elevation (degrees above the
// picture), relative to a flat surface, so flat areas keep their colour.
void BumpMap(TRaster& raster, double azimuth, double elevation, double depth);

} // namespace lumivra
