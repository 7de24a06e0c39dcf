#pragma once
// Operations on selection masks (0 = not selected, anything else selected; results hold
// only 0 and 255).
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// Grows the selection by n pixels with a (2n + 1)-pixel square: a pixel becomes selected
// when any selected pixel lies within n in both directions. n <= 0 only normalises to 0/255.
void GrowMask(TByteMap& mask, int n);
// Contracts by n: a pixel stays selected only when no unselected pixel of the mask lies within
// n in both directions (the area outside the mask does not count as unselected).
void ContractMask(TByteMap& mask, int n);

// 255 where the sum of absolute channel differences to any of the colours is below range.
TByteMap ColorRangeMask(const TRaster& picture, const std::vector<TColor>& colours, int range);

} // namespace lumivra
