/*
 * Erodes, dilates, opens and closes a raster by taking minima or maxima over a square window, each
 * channel by itself. Morph chains calls of MinMax, and MinMax runs Pass along the rows into a
 * temporary raster and then down the columns back into the original. For radius 2 that looks at 5
 * + 5 values a pixel instead of 25, with the same result.
 */
#include "core/effects/Morphology.h"

#include <algorithm>
#include <vector>

#include "core/effects/EffectThreads.h"

namespace lumivra {

namespace {

// One pass of the running minimum (or maximum) over 2 r + 1 values along rows (vertical
// false) or columns, from src into dst.
void Pass(const TRaster& src, TRaster& dst, int r, bool isMax, bool vertical) {
    // src and dst must be different rasters, because neighbours still read values that would
    // already be overwritten. At the borders the window is cut short: with r = 1 the minimum of
    // 10, 50, 20, 90 is 10, 10, 20, 20.
    const int W = src.Width(), H = src.Height();
    auto pick = [isMax](std::uint8_t a, std::uint8_t b) { return isMax ? std::max(a, b) : std::min(a, b); };
    if (!vertical) {
        ParallelRows(H, [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const std::uint8_t* s = src.Row(y);
                std::uint8_t* d = dst.Row(y);
                for (int x = 0; x < W; ++x)
                    for (int c = 0; c < 3; ++c) {
                        std::uint8_t v = s[3 * x + c];
                        for (int k = std::max(0, x - r); k <= std::min(W - 1, x + r); ++k) v = pick(v, s[3 * k + c]);
                        d[3 * x + c] = v;
                    }
            }
        }, std::int64_t(W) * 3 * (2 * r + 1));
        return;
    }
    ParallelRows(H, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            std::uint8_t* d = dst.Row(y);
            // Starts from the row itself, so the loop needs no neutral start value; meeting row y
            // again changes nothing.
            std::copy(src.Row(y), src.Row(y) + 3 * W, d);
            for (int k = std::max(0, y - r); k <= std::min(H - 1, y + r); ++k) {
                const std::uint8_t* s = src.Row(k);
                for (int i = 0; i < 3 * W; ++i) d[i] = pick(d[i], s[i]);
            }
        }
    }, std::int64_t(W) * 3 * (2 * r + 1));
}

void MinMax(TRaster& raster, int r, bool isMax) {
    TRaster tmp(raster.Width(), raster.Height());
    Pass(raster, tmp, r, isMax, false);
    Pass(tmp, raster, r, isMax, true);
}

} // namespace

void Morph(TRaster& raster, TMorphOp op, int radius) {
    if (raster.Empty() || radius < 1) return;
    radius = std::min(radius, 100);
    switch (op) {
        case TMorphOp::Erode: MinMax(raster, radius, false); break;
        case TMorphOp::Dilate: MinMax(raster, radius, true); break;
        case TMorphOp::Open:
            // The minimum first wipes out bright spots too small to hold the window, and the
            // maximum then grows back what survived: with r = 1 a lone 200 among zeros stays 0.
            // Close swaps the order and fills dark spots instead.
            MinMax(raster, radius, false);
            MinMax(raster, radius, true);
            break;
        case TMorphOp::Close:
            MinMax(raster, radius, true);
            MinMax(raster, radius, false);
            break;
    }
}

} // namespace lumivra
