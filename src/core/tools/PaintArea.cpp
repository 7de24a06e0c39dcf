/*
 * Confines painting on the current layer to the selection by saving and restoring. The constructor
 * copies the layer's pixels under the area, the caller paints straight into the layer, and
 * Finish() writes the copy back wherever the mask leaves a pixel out, then reports the area.
 * Construct before the first pixel is painted and call Finish() while the same layer is current;
 * no destructor does it.
 */
#include "core/tools/PaintArea.h"

#include <algorithm>
#include <cstring>

#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {
bool HasAlpha(const TLayerBitmap& b) { return b.Alpha.Width() == b.Width() && b.Alpha.Height() == b.Height(); }
}

TPaintArea::TPaintArea(TPicSheet& doc, const TRect& layerArea) : FDoc(doc) {
    const TLayer& layer = doc.Pic.CurrentLayer();
    FArea = layerArea.Normalized().Intersect({0, 0, layer.Width(), layer.Height()});
    // Without a selection no copy is taken: FGuarded stays false and Finish() only reports the
    // area.
    if (FArea.IsEmpty() || !doc.Pic.HasSelection()) return;
    FGuarded = true;
    FBefore = TLayerBitmap(FArea.Width(), FArea.Height());
    const TLayerBitmap& b = layer.Bitmap;
    for (int y = 0; y < FArea.Height(); ++y) {
        std::memcpy(FBefore.Colour.Row(y), b.Colour.Pixel(FArea.Left, FArea.Top + y), std::size_t(FArea.Width()) * 3);
        if (HasAlpha(b))
            std::memcpy(FBefore.Alpha.Row(y), b.Alpha.Pixel(FArea.Left, FArea.Top + y), std::size_t(FArea.Width()));
    }
}

void TPaintArea::Finish() {
    if (FArea.IsEmpty()) return;
    if (FGuarded) {
        TLayerBitmap& b = FDoc.Pic.CurrentLayer().Bitmap;
        const TSelection& sel = FDoc.Pic.Selection();
        const bool alpha = HasAlpha(b);
        for (int y = 0; y < FArea.Height(); ++y) {
            const int ly = FArea.Top + y;
            for (int x = 0; x < FArea.Width(); ++x) {
                const int lx = FArea.Left + x;
                if (sel.IsSelected(lx, ly)) continue;
                std::memcpy(b.Colour.Pixel(lx, ly), FBefore.Colour.Pixel(x, y), 3);
                if (alpha) *b.Alpha.Pixel(lx, ly) = FBefore.Alpha.Get(x, y);
            }
        }
        // A second Finish() reports again but no longer restores, so it cannot overwrite later
        // painting with the old copy.
        FGuarded = false;
    }
    LayerAreaChanged(FDoc, FArea);
}

void LayerAreaChanged(TPicSheet& doc, const TRect& area) {
    const TLayer& layer = doc.Pic.CurrentLayer();
    const TRect r = TRect{area.Left + layer.PosX, area.Top + layer.PosY, area.Right + layer.PosX,
                          area.Bottom + layer.PosY}
                        .Intersect(doc.Pic.Bounds());
    if (!r.IsEmpty()) doc.Changed(r);
}

TRect AreaAround(TPoint a, TPoint b, int margin) {
    // The + 1 makes the far edges exclusive: x 3 and 7 with margin 0 give 3..8, covering 3 to 7.
    return {std::min(a.X, b.X) - margin, std::min(a.Y, b.Y) - margin, std::max(a.X, b.X) + margin + 1,
            std::max(a.Y, b.Y) + margin + 1};
}

} // namespace lumivra
