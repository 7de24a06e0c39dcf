// Artistic effects built on the Gaussian blur: gravure and glass.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/effects/Artistic.h"
#include "core/effects/GBlur2.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

void Gravure(TRaster& raster, int blurRadius, int threshold) {
    if (raster.Empty()) return;
    if (blurRadius > 0) GaussianBlur(raster, blurRadius);
    const int w = raster.Width(), h = raster.Height();
    for (int y = 0; y < h; ++y) {
        ReportProgress(RowProgress(y, h));
        std::uint8_t* p = raster.Row(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const int value = std::max({p[0], p[1], p[2]});
            std::memset(p, value > threshold ? 255 : 0, 3);
        }
    }
}

void Glass(TRaster& raster, int brokenPercent, int tileSize) {
    if (raster.Empty()) return;
    // Tiles larger than 2^24 (far past any picture side) count as 2^24, which keeps the
    // drawing coordinates in range.
    const int b = std::clamp(tileSize, 3, 1 << 24);
    const int penWidth = std::max(b / 10, 1);
    const int e = penWidth < 2 ? 1 : penWidth / 2;
    const int w = raster.Width(), h = raster.Height();
    // Tile colours come from a blurred copy, radius w div 50; a picture narrower than 50
    // pixels has radius 0, which blurs nothing.
    TRaster blurred = raster;
    if (w / 50 > 0) GaussianBlur(blurred, w / 50);

    TCanvas canvas(raster);
    canvas.PenWidth = penWidth;
    for (long long ty = 0; ty < h; ty += b)
        for (long long tx = 0; tx < w; tx += b) {
            const auto c = GetPixelClamped(blurred, int(tx), int(ty));  // blue, green, red
            int hue, sat, val;
            RgbToHsv(c[2], c[1], c[0], hue, sat, val);
            if (static_cast<long long>(Random(100)) < brokenPercent) continue;  // broken: the picture shows
            const int x0 = int(tx), y0 = int(ty);
            canvas.BrushColor = RGB(c[2], c[1], c[0]);
            canvas.FillRect({x0, y0, x0 + b, y0 + b});
            const int light = ClampByte(val + 50);
            int r, g, bl;
            HsvToRgb(hue, sat, light, r, g, bl);
            canvas.PenColor = RGB(std::uint8_t(ClampByte(r)), std::uint8_t(ClampByte(g)), std::uint8_t(ClampByte(bl)));
            canvas.MoveTo(x0 + e, y0 + e);
            canvas.LineTo(x0 + b - e, y0 + e);
            canvas.MoveTo(x0 + e, y0 + e);
            canvas.LineTo(x0 + e, y0 + b - e);
            HsvToRgb(hue, sat, ClampByte(light - 100), r, g, bl);
            canvas.PenColor = RGB(std::uint8_t(ClampByte(r)), std::uint8_t(ClampByte(g)), std::uint8_t(ClampByte(bl)));
            canvas.MoveTo(x0 + b - e, y0 + b - e);
            canvas.LineTo(x0 + b - e, y0 + e);
            canvas.MoveTo(x0 + b - e, y0 + b - e);
            canvas.LineTo(x0 + e, y0 + b - e);
        }
}

} // namespace lumivra
