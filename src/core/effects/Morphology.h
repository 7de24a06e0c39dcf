#pragma once
// Morphological filters on each channel of a 24-bit raster over a square of side
// 2 radius + 1 (border pixels repeated outside the raster).
#include "core/pixels/Raster.h"

namespace lumivra {

enum class TMorphOp { Erode = 0, Dilate = 1, Open = 2, Close = 3 };

// Erode: the window's minimum; dilate: its maximum; open: erode then dilate; close: dilate
// then erode. A radius below 1 leaves the raster alone. The square is separable, so the work
// is a row pass and a column pass.
void Morph(TRaster& raster, TMorphOp op, int radius);

} // namespace lumivra
