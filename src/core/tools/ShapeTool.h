#pragma once
// "Shape": stamps the main window's shape picture (picked in the shapes panel) into the
// rectangle the user drags, in the foreground colour.
//
// Press records "Shape"; while dragging, the shape is shown over the picture in its own
// colours (white left out) in the rectangle between the press point and the pointer. The
// release stamps it (StampShape), makes the rectangle's size the main window's "iWidth" and
// "iHeight", and puts back what it changed outside the selection. Without a shape picture
// nothing is drawn.
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"
#include "core/tools/Tool.h"

namespace lumivra {

class IVectorShape;

class TShapeTool : public ITool {
public:
    bool Deactivate(TToolContext& c) override;
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool HasOverlay() const override { return FDrag; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

private:
    // The preview's rectangle in layer pixels (between the press point and the pointer).
    TRect DragRect() const { return TRect{FStart.X, FStart.Y, FCurrent.X, FCurrent.Y}.Normalized(); }
    TPoint FStart, FCurrent;
    bool FDrag = false;
};

// The stamp: the rectangle between a and b (w = |a.x - b.x| by h = |a.y - b.y| pixels, from
// the smaller x and y) gets the shape stretched to (w + 1) x (h + 1) over magenta; every pixel
// whose red channel is then 255 (magenta, and the shape's white, red, yellow and magenta
// parts) is left as it was, every other one becomes the colour with alpha 255. Parts outside
// the layer are left out. Returns the layer area it painted (empty when none).
TRect StampShape(TLayerBitmap& layer, const IVectorShape& shape, TPoint a, TPoint b, TColor colour);

} // namespace lumivra
