#pragma once
// "Line": a one-pixel straight line in the foreground colour from the press to the release
// point (the release pixel excluded), with "iAlpha" on the alpha channel under it.
//
// Press: records "Line" (the picture before it). While the button is held the overlay shows
// the line inverted ("not" pen), through the centres of the zoomed pixels. Release draws it;
// nothing changes outside the selection.
#include "core/tools/Tool.h"

namespace lumivra {

// A tool that drags a straight line from the press (Line, Gradient): the press records the
// tool's history name and starts the drag, the overlay shows the line while the button is
// held, the release ends the drag and hands both points to Apply. A drag cut short by a
// change of tool applies nothing (its entry holds the picture as it is).
class TLineDragTool : public ITool {
public:
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool HasOverlay() const override { return FDragging; }
    bool Dragging() const { return FDragging; }

protected:
    explicit TLineDragTool(const char* historyName) : FHistoryName(historyName) {}
    virtual void Apply(TToolContext& c, TPoint from, TPoint to) = 0;
    TPoint FStart, FCurrent;

private:
    void InvalidatePreview(TToolContext& c) const;
    const char* FHistoryName;
    bool FDragging = false;
};

class TLineTool : public TLineDragTool {
public:
    TLineTool() : TLineDragTool("Line") {}
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

protected:
    void Apply(TToolContext& c, TPoint from, TPoint to) override;
};

// The preview line of the line and gradient tools: from a to b (layer pixels) in "not" mode,
// both ends moved right and down by `shift` view pixels.
void DrawPreviewLine(TToolContext& c, TOverlayCanvas& canvas, TPoint a, TPoint b, int shift);

} // namespace lumivra
