#pragma once
// Edge-preserving noise removal: every pixel is pulled towards the mean of its window,
// less so where the edge image is strong.
#include "core/pixels/Raster.h"

namespace lumivra {

// The edge image: a 3 x 3 convolution with divisor 1 and the values, row by row,
// (-1, 1, -1), (-1, 0, 1), (1, -1, 1); results held in 0..255. The value in row r, column c
// multiplies the pixel at (x + c - 1, y + r - 1); pixels beyond the border repeat the
// nearest border pixel.
TRaster NoiseRemoveEdgeImage(const TRaster& picture);

// For every pixel (rows outer): mean_k = round(window sum_k / n) over the (2r + 1)^2 window
// read with clamped coordinates; e_k = ClampByte(E_k^2 div q) from the edge image E;
// result_k = round(((255 - e_k) / 255) mean_k + (e_k / 255) own_k). Reports row progress.
// q below 1 counts as 1 and r below 0 as 0 (the dialog offers 1..40 and 1..10); r is held
// at 1000. edges must have the picture's size.
TRaster NoiseRemoveFilter(const TRaster& picture, const TRaster& edges, int intensity, int radius);

// Both steps on one raster, in place.
void AdvancedNoiseRemove(TRaster& raster, int intensity, int radius);

} // namespace lumivra
