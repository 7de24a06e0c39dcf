#pragma once
// The automatic adjustments ("Auto White", "Auto Enhance", "Auto Enhance 2", "Auto Sharp")
// and the unsharp mask behind "Sharpen..". Each works on a 24-bit raster in place.
#include "core/pixels/Raster.h"

namespace lumivra {

// Unsharp mask: v' = v + amount / 100 * (v - blurred v), blurred by GaussianBlur(radius),
// rounded ties to even and clamped. amount <= 0 or radius <= 0 leaves the raster alone.
void UnsharpMask(TRaster& raster, double amount, double radius);

// Automatic sharpening: an unsharp mask of `intensity` percent whose Gaussian radius is
// `radius` times a tenth of the raster's shorter side (0.035 gives 0.35 % of it), held
// between 0.5 and 4 pixels, so small pictures are not blurred away and large ones still get
// visible crispness. The menu command uses intensity 68 and radius 0.035.
void AutoSharp(TRaster& raster, double intensity, double radius);
double AutoSharpRadius(int width, int height, double radius);

// Automatic white balance by the grey-world assumption: the averages of red, green and blue
// over the pixels that are neither clipped (a channel at 250 or more) nor near black (every
// channel at 5 or less) are scaled to their common mean; each gain is held to 0.5..2. A
// raster without such pixels is left alone.
void AutoWhiteBalance(TRaster& raster);

// First automatic enhancement, values (strength, midtones, saturation, clip):
// the luma histogram's clip / 10 percent at each end sets a black and a white point; each
// channel is stretched between them and blended with the original by strength percent;
// then a gamma moves the mean luma `midtones` percent of the way toward mid-grey; last,
// every channel's distance from the pixel's luma grows by `saturation` percent.
// The menu command uses 60, 20, 25, 5.
void AutoEnhance(TRaster& raster, double strength, double midtones, double saturation, double clip);

// Second automatic enhancement, values (tilesX, tilesY, clipLimit, weight, offset): a
// contrast-limited adaptive histogram equalization of the luma over a tilesX x tilesY grid
// (histogram bins clipped at clipLimit times their mean height, the clipped counts spread
// evenly; mappings interpolated bilinearly between tile centres). The new luma, blended with
// the old by weight / 255 and moved by offset, is added to each channel as a difference, so
// hues stay. The menu command uses 3, 2, 3.0, 250, 0.
void AutoEnhance2(TRaster& raster, int tilesX, int tilesY, double clipLimit, int weight, int offset);

} // namespace lumivra
