#pragma once
// "Select": the rectangle, oval, horizontal and vertical line selections (the shape comes
// from the main window's selection shape), with the fixed size of the options bar.
#include "core/pixels/Raster.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TSelectTool : public ITool {
public:
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool HasOverlay() const override { return FSelecting; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

    bool Selecting() const { return FSelecting; }
    TPoint Start() const { return FStart; }
    TPoint Current() const { return FCurrent; }

private:
    void InvalidatePreview(TToolContext& c) const;
    bool FSelecting = false;
    TPoint FStart, FCurrent;  // layer pixels
    TRaster FShape;           // the shape bitmap
};

} // namespace lumivra
