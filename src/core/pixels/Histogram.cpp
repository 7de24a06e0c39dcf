/*
 * Counts levels by walking each row three bytes at a time.
 */
#include "core/pixels/Histogram.h"

namespace lumivra {

THistogram CountHistogram(const TRaster& raster, THistogramChannel channel) {
    THistogram h{};
    const int w = raster.Width();
    for (int y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* p = raster.Row(y);  // bytes blue, green, red
        // Chosen once per row, so the inner loops need no test per pixel.
        switch (channel) {
        case THistogramChannel::Red:
            for (int x = 0; x < w; ++x, p += 3) ++h[p[2]];
            break;
        case THistogramChannel::Green:
            for (int x = 0; x < w; ++x, p += 3) ++h[p[1]];
            break;
        case THistogramChannel::Blue:
            for (int x = 0; x < w; ++x, p += 3) ++h[p[0]];
            break;
        case THistogramChannel::Gray:
            // GrayLevel takes red first while the bytes start with blue, hence the reversed
            // indices. Pure red gives (299 * 255 + 500) / 1000 = 76.
            for (int x = 0; x < w; ++x, p += 3) ++h[GrayLevel(p[2], p[1], p[0])];
            break;
        }
    }
    return h;
}

} // namespace lumivra
