#pragma once
// "Zoom": dragging a rectangle zooms so that it fills the view; a click zooms in by 2 at the
// pointer, with Alt out by 2.
#include "core/tools/Tool.h"

namespace lumivra {

class TZoomTool : public ITool {
public:
    // A drag smaller than this in view pixels (either way) counts as a click.
    static constexpr int kMinDrag = 4;

    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool HasOverlay() const override { return FDragging; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;
    TToolCursor Cursor() const override { return TToolCursor::ZoomIn; }

private:
    TRect Area() const;  // picture pixels, both corner pixels included
    bool FDragging = false;
    TPoint FStart, FCurrent;  // picture pixels
};

} // namespace lumivra
