#pragma once
// "Line": a one-pixel straight line in the foreground colour from the press to the release
// point (the release pixel excluded), with "iAlpha" on the alpha channel under it.
//
// Press: records "Line" (the picture before it). While the button is held the overlay shows
// the line inverted ("not" pen), through the centres of the zoomed pixels. Release draws it;
// nothing changes outside the selection.
#include "core/tools/Tool.h"

namespace lumivra {

class TLineTool : public ITool {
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

// The preview line of the line and gradient tools: from a to b (layer pixels) in "not" mode,
// both ends moved right and down by `shift` view pixels.
void DrawPreviewLine(TToolContext& c, TOverlayCanvas& canvas, TPoint a, TPoint b, int shift);

} // namespace lumivra
