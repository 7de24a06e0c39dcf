/*
 * Creates the one-layer picture, hands out the selection mask and copies selected pixels into a
 * new layer. Both Selection() accessors run SyncSelection first, so a changed picture size reaches
 * the mask when it is next asked for. LayerFromSelection reads the mask through the same path.
 */
#include "core/picture/Picture.h"

#include <cstring>

namespace lumivra {

TPicture::TPicture(int width, int height) {
    TLayer layer;
    layer.Name = "Background";
    layer.Bitmap = TLayerBitmap(width, height, clWhite, 255);
    Layers.Append(std::move(layer));
    SyncSelection();
}

void TPicture::SyncSelection() const {
    // Resize drops the selection, so the comparison is what lets an unchanged picture keep it
    // between calls.
    if (FSelection.Width() != Width() || FSelection.Height() != Height()) FSelection.Resize(Width(), Height());
}

TSelection& TPicture::Selection() {
    SyncSelection();
    return FSelection;
}

const TSelection& TPicture::Selection() const {
    SyncSelection();
    return FSelection;
}

int TPicture::LayerFromSelection() {
    const int source = Layers.CurrentIndex();
    const TLayer& src = Layers[source];
    TLayer layer;
    layer.Name = "Layer " + std::to_string(Layers.Count());
    const TSelection& sel = Selection();
    TRect r{0, 0, src.Width(), src.Height()};
    if (sel.HasSelection()) r = sel.BoundingRect().Intersect(r);
    if (r.IsEmpty()) {
        // Nothing of the selection lies on the layer: a one-pixel transparent layer there.
        r = {0, 0, 1, 1};
        layer.Bitmap = TLayerBitmap(1, 1, clWhite, 0);
    } else {
        layer.Bitmap = TLayerBitmap(r.Width(), r.Height());
        for (int y = 0; y < r.Height(); ++y) {
            std::memcpy(layer.Bitmap.Colour.Row(y), src.Bitmap.Colour.Pixel(r.Left, r.Top + y), std::size_t(r.Width()) * 3);
            std::memcpy(layer.Bitmap.Alpha.Row(y), src.Bitmap.Alpha.Pixel(r.Left, r.Top + y), std::size_t(r.Width()));
        }
    }
    // A rectangle starting at (5, 7) on a layer offset by (10, 20) puts the new layer at (15, 27).
    layer.PosX = r.Left + src.PosX;
    layer.PosY = r.Top + src.PosY;
    const int index = Layers.Append(std::move(layer));
    return index;
}

} // namespace lumivra
