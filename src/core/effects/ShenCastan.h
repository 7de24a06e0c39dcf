#pragma once
// Shen-Castan edge detection: the infinite symmetric exponential filter (ISEF), the
// band-limited Laplacian's zero crossings, an adaptive gradient over a window and
// hysteresis thresholds.
#include "core/pixels/Raster.h"

namespace lumivra {

struct TShenCastanParams {
    int Window = 7;          // side of the adaptive-gradient window (odd; even sides grow by 1)
    double Thinning = 0;     // 0: every zero crossing stays; above 0 a candidate must have at
                             //   least Thinning times the larger gradient of its two
                             //   neighbours across the edge
    double Ratio = 0.99;     // share of pixels below the high threshold
    double Smoothing = 0.9;  // ISEF factor b, 0 < b < 1 (larger smooths more)
    bool Hysteresis = true;  // edges grow from strong pixels through those above half the
                             //   high threshold; off: only the strong pixels
};

// Replaces the raster with the edge map: edge pixels white, the rest black. Works on the
// BT.601 luma. Steps: the luma is smoothed along rows and then columns by the ISEF
// (c b^|k|, c = (1 - b) / (1 + b), borders repeated); the band-limited Laplacian is the sign
// of smoothed minus original; a pixel is a candidate where that sign is positive and turns
// to zero at a neighbour toward which the luma rises (or away from which it falls); its
// strength is the difference of the luma means over the window's positive and non-positive
// parts. The high threshold is the strength below which Ratio of all pixels lie; strengths
// below 2 grey levels never count.
void ShenCastanEdges(TRaster& raster, const TShenCastanParams& p);

} // namespace lumivra
