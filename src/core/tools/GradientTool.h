#pragma once
// "Gradient": the press records "Gradient" and starts a drag whose line the overlay shows
// inverted; the release fills the whole current layer with the main window's gradient from
// the press to the release point, in the kind chosen on the options bar (linear, radial,
// angular), with its progress shown, and puts back every pixel outside the selection.
#include "core/tools/Tool.h"

namespace lumivra {

class TGradientTool : public ITool {
public:
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool HasOverlay() const override { return FDragging; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;
    bool Dragging() const { return FDragging; }

private:
    void InvalidatePreview(TToolContext& c) const;
    bool FDragging = false;
    TPoint FStart, FCurrent;
};

} // namespace lumivra
