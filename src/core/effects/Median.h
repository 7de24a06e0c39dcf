#pragma once
// Rank filters over a rectangular window: the median filter of the Noise menu.
#include "core/pixels/Raster.h"

namespace lumivra {

// Each channel of each pixel becomes the value of rank k among the window's values, where
// k = trunc((w h - 1) * percent / 100) counted from 0 (percent 50: the median; for an even
// count the lower one). The window is w x h pixels (1..255 each), from w / 2 to the left of
// the pixel to w - 1 - w / 2 to its right (likewise above and below); outside the raster the
// border pixels repeat.
//
// The cost per pixel does not grow with the window: column histograms slide down the rows
// and the window's histogram slides along a row with a 16-bin coarse level and lazily
// updated fine bins. Bands of rows run on several cores; the result does not depend on how.
void MedianFilter(TRaster& raster, int windowWidth, int windowHeight, double percent = 50);

} // namespace lumivra
