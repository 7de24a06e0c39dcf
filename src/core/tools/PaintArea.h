#pragma once
// What every painting tool does around the pixels it paints into the current layer:
// nothing may change outside the selection, and only the painted part of the picture is
// composited again.
//
// TPaintArea is taken before painting, with the area (in the current layer's pixels) the
// paint may touch. With a selection it keeps a copy of that area; Finish() puts back every
// pixel of the area that the selection leaves out (colour and alpha), exactly what the
// history's RestoreOutsideSelection does for the whole layer, and then reports the area to
// the document (Changed), so the view recomposites only that rectangle. Copying only the
// touched area keeps a brush stroke on a 24-megapixel picture as cheap as its dabs.
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

class TPicSheet;

class TPaintArea {
public:
    TPaintArea(TPicSheet& doc, const TRect& layerArea);
    TPaintArea(const TPaintArea&) = delete;
    TPaintArea& operator=(const TPaintArea&) = delete;
    // The area clipped to the layer (empty when the paint cannot reach the layer).
    const TRect& Area() const { return FArea; }
    void Finish();

private:
    TPicSheet& FDoc;
    TRect FArea;
    bool FGuarded = false;
    TLayerBitmap FBefore;
};

// Reports a rectangle of the current layer's pixels as changed (in picture pixels, limited
// to the picture).
void LayerAreaChanged(TPicSheet& doc, const TRect& layerArea);

// The rectangle covering two points and `margin` pixels round them (right and bottom
// exclusive).
TRect AreaAround(TPoint a, TPoint b, int margin);

} // namespace lumivra
