#pragma once
// Colour and tone adjustments on 24-bit rasters (bytes blue, green, red): grey conversion,
// colorize, brightness and contrast, channel intensities, gamma, equalization and the hue /
// saturation / lightness (or value) shifts. Every one is a per-pixel mapping; results are
// rounded to the nearest integer, ties to even, and clamped to 0..255.
#include "core/pixels/Raster.h"

namespace lumivra {

// "Quick desaturate": every pixel becomes its luma with the ITU-R BT.601 weights,
// (299 R + 587 G + 114 B) / 1000 rounded half up, written to all three channels.
void Desaturate(TRaster& raster);
inline int Luma601(int r, int g, int b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; }

// Colorize: every pixel takes hue (degrees) and saturation (percent) and keeps its own
// lightness, multiplied by lumFactor, in the HSL model. "Sepia" is hue 40, saturation 50,
// factor 1.1.
void Colorize(TRaster& raster, double hue, double saturation, double lumFactor);

// Brightness and contrast, each -100..100 (0 leaves the picture alone). Contrast scales the
// distance from mid-grey by (100 + c) / 100 for c <= 0 and by 100 / (100 - c) above (100
// gives a threshold at 128); brightness then adds 255 * b / 100.
void BrightnessContrast(TRaster& raster, double contrast, double brightness);

// Adds red, green and blue offsets (-255..255) to their channels.
void ChannelIntensity(TRaster& raster, int red, int green, int blue);

// Gamma correction: v' = 255 * (v / 255)^(1 / gamma); gamma above 1 brightens. A gamma of 0
// or less (or not a number) leaves the raster unchanged.
void GammaCorrect(TRaster& raster, double gamma);

// Histogram equalization of each channel: v' = round(255 * (cdf(v) - cdf_min) /
// (N - cdf_min)); a channel with one value only is left alone.
void Equalize(TRaster& raster);

// Hue shift (degrees, -180..180), saturation and lightness changes (percent, -100..100) in
// the HSL model. Saturation is scaled by (100 + s) / 100 (grey stays grey); a positive
// lightness change moves it toward white by that share of what is left, a negative one
// scales it toward black.
void AdjustHsl(TRaster& raster, double hue, double saturation, double lightness);
// The same in the HSV model (value instead of lightness).
void AdjustHsv(TRaster& raster, double hue, double saturation, double value);

} // namespace lumivra
