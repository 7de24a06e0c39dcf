// TextureOverlay and SharpenKernel: the two routines of the artistic family that the layer
// effects and the brush call directly.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/effects/Artistic.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

namespace {

// Tile size for a texture side at scale percent: round(side * scale / 100), at least one
// pixel (a smaller tile has no pixels to stretch into) and at most 2^30.
long long TileSide(int side, double scale) {
    const double v = double(side) * scale / 100.0;
    if (!(v >= 1.0)) return 1;  // also catches a scale that is not a number
    if (v > double(1 << 30)) return 1 << 30;
    return std::max<long long>(1, std::llrint(v));
}

} // namespace

void TextureOverlay(TRaster& base, const TRaster& texture, double opacity, double scale) {
    if (base.Empty() || texture.Empty()) return;
    const int w = base.Width(), h = base.Height();
    const long long tw = TileSide(texture.Width(), scale);
    const long long th = TileSide(texture.Height(), scale);

    // T: the texture stretched (nearest pixel) into tw x th tiles from (0, 0). Pixel x of a
    // tile reads texture column (x * texture width) div tw, as a stretch draws it.
    TRaster tiled(w, h);
    std::vector<int> mapX(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) mapX[std::size_t(x)] = int(((x % tw) * texture.Width()) / tw);
    for (int y = 0; y < h; ++y) {
        const int sy = int(((y % th) * texture.Height()) / th);
        const std::uint8_t* s = texture.Row(sy);
        std::uint8_t* d = tiled.Row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = s + std::size_t(mapX[std::size_t(x)]) * 3;
            d[x * 3] = p[0];
            d[x * 3 + 1] = p[1];
            d[x * 3 + 2] = p[2];
        }
    }
    // opacity percent of the tiles over the base.
    BlendRasters(tiled, base, base, 1.0 - opacity / 100.0);
}

void SharpenKernel(TRaster& raster) {
    if (raster.Empty()) return;
    const int w = raster.Width(), h = raster.Height();
    const TRaster src = raster;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* up = src.Row(std::max(y - 1, 0));
        const std::uint8_t* mid = src.Row(y);
        const std::uint8_t* down = src.Row(std::min(y + 1, h - 1));
        std::uint8_t* out = raster.Row(y);
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0) * 3, c = x * 3, r = std::min(x + 1, w - 1) * 3;
            for (int k = 0; k < 3; ++k) {
                const int around = up[l + k] + up[c + k] + up[r + k] + mid[l + k] + mid[r + k] +
                                   down[l + k] + down[c + k] + down[r + k];
                const int v = (16 * mid[c + k] - around) / 8;  // truncates toward zero
                out[c + k] = std::uint8_t(v >= 255 ? 255 : (v <= 0 ? 0 : v));
            }
        }
    }
}

} // namespace lumivra
