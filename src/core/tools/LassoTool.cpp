/*
 * Collects a freehand outline twice while the button is held: as points for the overlay, up to a
 * limit, and as strokes in a layer-sized bitmap that decides the selection. Press resets both,
 * Move extends them, Release combines the bitmap with the selection, and Deactivate drops an
 * unfinished outline without touching the selection.
 */
#include "core/tools/LassoTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"
#include "core/pixels/Canvas.h"
#include "core/tools/OverlayCanvas.h"
#include "core/tools/SelectionShapes.h"

namespace lumivra {

namespace {

TRect Around(TPoint a, TPoint b) {
    // One pixel of margin on each side, right and bottom exclusive: x from 10 to 14 gives 9 to 16.
    return {std::min(a.X, b.X) - 1, std::min(a.Y, b.Y) - 1, std::max(a.X, b.X) + 2, std::max(a.Y, b.Y) + 2};
}

TRect Union(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

} // namespace

void TLassoTool::InvalidateOutline(TToolContext& c) const { c.InvalidateLayerArea(FBounds); }

void TLassoTool::Press(TToolContext& c, const TToolEvent& e) {
    if (FSelecting) InvalidateOutline(c);
    FCount = 0;
    FSelecting = true;
    c.Doc.RecordAction("Lasso", true);
    FOutline.assign(1, e.Pos);
    FLast = FFirst = e.Pos;
    FBounds = Around(e.Pos, e.Pos);
    const TLayer& layer = c.Doc.Pic.CurrentLayer();
    FShape.SetSize(layer.Width(), layer.Height());
    FShape.Fill(clWhite);
}

void TLassoTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FSelecting) return;
    ++FCount;
    TCanvas canvas(FShape);
    canvas.PenColor = kLassoGrey;
    canvas.MoveTo(FLast.X, FLast.Y);
    canvas.LineTo(e.Pos.X, e.Pos.Y);
    const TRect segment = Around(FLast, e.Pos);
    FLast = e.Pos;
    // The press stored entry 1, so move 1024 is the last one kept; beyond it the bitmap and FLast
    // still follow the pointer, and the outline is closed from the true last point.
    if (FCount + 1 <= kMaxStoredPoints) {
        FOutline.push_back(e.Pos);
        FBounds = Union(FBounds, segment);
        c.InvalidateLayerArea(segment);
    }
}

void TLassoTool::Release(TToolContext& c, const TToolEvent& e) {
    if (!FSelecting) return;
    CloseLassoShape(FShape, FLast, FFirst);
    TSelection& sel = c.Doc.Pic.Selection();
    CombineShapeBitmap(sel, FShape, CombineModeFor(e.Keys()));
    // The layer-sized bitmap is needed only during a drag, so it is dropped here.
    FShape = TRaster();
    InvalidateOutline(c);
    FSelecting = false;
    // A click without a drag encloses nothing: it clears the selection, as a click of the
    // rectangle selection does.
    if (FCount == 0) sel.Clear();
    SelectionWritten(c.Doc);
}

bool TLassoTool::Deactivate(TToolContext& c) {
    if (FSelecting) InvalidateOutline(c);
    FSelecting = false;
    FShape = TRaster();
    return true;
}

void TLassoTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    std::vector<TPoint> view;
    view.reserve(FOutline.size());
    for (const TPoint& p : FOutline) view.push_back(c.ToView(p));
    canvas.PenMode = TPenMode::Copy;
    canvas.PenColor = clBlack;
    canvas.Polyline(view);
}

} // namespace lumivra
