#pragma once
// The Wallis local-contrast filter: every pixel's distance from the mean of its window is
// scaled so that the window's spread approaches a target, and the window's mean is drawn
// toward a target brightness.
#include "core/pixels/Raster.h"

namespace lumivra {

struct TWallisParams {
    int HalfWidth = 2;       // the window is (2 HalfWidth + 1) x (2 HalfHeight + 1) pixels,
    int HalfHeight = 2;      //   border pixels repeated outside the raster
    double Mean = 50;        // target mean, percent of 255
    double StdDev = 50;      // target standard deviation, grey levels
    double Gain = 50;        // contrast gain limit A in tenths (50: at most 5 times)
    double Brightness = 10;  // b, percent: how far the window mean moves to the target mean
    double Amount = 50;      // percent of the filtered result blended over the original
    int LumaOnly = 0;        // 0: every channel on its own; otherwise the luma only, the
                             //   change added to all three channels
};

// For each channel value g with window mean m and standard deviation s:
//   g' = (g - m) * A sd / (A s + sd) + b md + (1 - b) m
// (A = Gain / 10, sd = StdDev, md = Mean * 2.55, b = Brightness / 100), then blended with g
// by Amount percent, rounded ties to even and clamped. Window sums are running sums, so the
// cost per pixel does not grow with the window.
void WallisFilter(TRaster& raster, const TWallisParams& p);

} // namespace lumivra
