/*
 * Runs the press, move and release of a straight drag shared by the line and gradient tools, and
 * draws the line itself. FStart and FCurrent hold the previewed line; Release passes the release
 * point, not FCurrent, to Apply, so no last move is needed.
 */
#include "core/tools/LineTool.h"

#include "core/picture/PicSheet.h"
#include "core/pixels/PixelMath.h"
#include "core/tools/OverlayCanvas.h"
#include "core/tools/PaintArea.h"
#include "core/tools/PencilTool.h"

namespace lumivra {

void DrawPreviewLine(TToolContext& c, TOverlayCanvas& canvas, TPoint a, TPoint b, int shift) {
    const TPoint s = c.ToView(a), p = c.ToView(b);
    canvas.PenMode = TPenMode::Not;
    canvas.Line(s.X + shift, s.Y + shift, p.X + shift, p.Y + shift);
    canvas.PenMode = TPenMode::Copy;
}

void TLineDragTool::InvalidatePreview(TToolContext& c) const { c.InvalidateLayerArea(AreaAround(FStart, FCurrent, 1)); }

void TLineDragTool::Press(TToolContext& c, const TToolEvent& e) {
    // A press during a drag starts over, so the old line's area is invalidated before its points
    // are lost.
    if (FDragging) InvalidatePreview(c);
    c.Doc.RecordAction(FHistoryName, false);
    TToolOptions& o = c.Options();
    o.StrokeInProgress = true;
    o.StartPoint = e.Pos;
    FStart = FCurrent = e.Pos;
    FDragging = true;
    InvalidatePreview(c);
}

void TLineDragTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FDragging) return;
    // Once for the old line and once for the new, since InvalidatePreview reads FCurrent.
    InvalidatePreview(c);
    FCurrent = e.Pos;
    InvalidatePreview(c);
}

void TLineDragTool::Release(TToolContext& c, const TToolEvent& e) {
    if (!FDragging) return;
    InvalidatePreview(c);
    FDragging = false;
    Apply(c, FStart, e.Pos);
}

bool TLineDragTool::Deactivate(TToolContext& c) {
    if (FDragging) InvalidatePreview(c);
    FDragging = false;
    return true;
}

void TLineTool::Apply(TToolContext& c, TPoint from, TPoint to) {
    c.Options().StrokeInProgress = false;
    TPaintArea area(c.Doc, AreaAround(from, to, 0));
    DrawLayerLine(c.Doc.Pic.CurrentLayer().Bitmap, from, to, c.Host.Forecolor(), c.Host.PaintAlpha());
    area.Finish();
}

void TLineTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    // The line runs through the centres of the zoomed pixels: z / 2 with z the zoom / 100,
    // rounded.
    const int z = int(RoundEven(c.Host.Zoom() / 100.0));
    // At a zoom of 800 z is 8 and the line shifts by 4 view pixels; at 100 it is 1 / 2, which is
    // 0.
    DrawPreviewLine(c, canvas, FStart, FCurrent, z / 2);
}

} // namespace lumivra
