/*
 * Collects polygon corners in layer pixels and turns them into a selection when the polygon is
 * closed. Press, drag and release all go through Add(), while a move without the button shifts
 * only FPointer, the loose end of the outline. FPoints doubles as the state: an empty list means
 * no polygon is in progress, and the other handlers then do nothing. Each change invalidates the
 * old outline before the points move and the new one after.
 */
#include "core/tools/PolygonLassoTool.h"

#include <algorithm>
#include <cstdlib>

#include "core/picture/PicSheet.h"
#include "core/tools/OverlayCanvas.h"
#include "core/tools/SelectionShapes.h"

namespace lumivra {

namespace {

TRect Around(TPoint a, TPoint b) {
    // One pixel of margin on each side; the far edges take + 2 because they are exclusive.
    return {std::min(a.X, b.X) - 1, std::min(a.Y, b.Y) - 1, std::max(a.X, b.X) + 2, std::max(a.Y, b.Y) + 2};
}

} // namespace

void TPolygonLassoTool::InvalidateAll(TToolContext& c) const {
    if (FPoints.empty()) return;
    TRect r = Around(FPoints[0], FPointer);
    for (const TPoint& p : FPoints) {
        const TRect a = Around(p, p);
        r = {std::min(r.Left, a.Left), std::min(r.Top, a.Top), std::max(r.Right, a.Right), std::max(r.Bottom, a.Bottom)};
    }
    c.InvalidateLayerArea(r);
}

void TPolygonLassoTool::Add(TToolContext& c, TPoint p) {
    // A click's press and release at one point give one corner, not two.
    if (!FPoints.empty() && FPoints.back() == p) return;
    if (!FPoints.empty()) c.InvalidateLayerArea(Around(FPoints.back(), FPointer));
    FPoints.push_back(p);
    FPointer = p;
    c.InvalidateLayerArea(Around(p, p));
}

void TPolygonLassoTool::Press(TToolContext& c, const TToolEvent& e) {
    if (FPoints.size() >= 3) {
        // Compared in view pixels, so the closing distance feels the same at every zoom.
        const TPoint a = c.ToView(FPoints.front()), b = c.ToView(e.Pos);
        if (std::abs(a.X - b.X) <= kCloseDistance && std::abs(a.Y - b.Y) <= kCloseDistance) {
            Close(c, e.Keys());
            return;
        }
    }
    Add(c, e.Pos);
}

void TPolygonLassoTool::Move(TToolContext& c, const TToolEvent& e) {
    if (FPoints.empty()) return;
    if (e.LeftHeld()) {
        Add(c, e.Pos);  // dragging draws freehand
        return;
    }
    c.InvalidateLayerArea(Around(FPoints.back(), FPointer));
    FPointer = e.Pos;
    c.InvalidateLayerArea(Around(FPoints.back(), FPointer));
}

void TPolygonLassoTool::Release(TToolContext& c, const TToolEvent& e) {
    // After a press that closed the polygon the list is empty, so its release does not start a new
    // one.
    if (!FPoints.empty()) Add(c, e.Pos);
}

void TPolygonLassoTool::DoubleClick(TToolContext& c, const TToolEvent& e) {
    if (!FPoints.empty()) Close(c, e.Keys());
}

bool TPolygonLassoTool::Key(TToolContext& c, TKey key) {
    if (FPoints.empty()) return false;
    if (key == TKey::Escape)
        Cancel(c);
    else
        Close(c, 0);
    return true;
}

bool TPolygonLassoTool::Deactivate(TToolContext& c) {
    Cancel(c);
    return true;
}

void TPolygonLassoTool::Cancel(TToolContext& c) {
    InvalidateAll(c);
    FPoints.clear();
}

void TPolygonLassoTool::Close(TToolContext& c, TShiftState keys) {
    // Must come before the swap, since it reads FPoints to find the area to redraw.
    InvalidateAll(c);
    std::vector<TPoint> points;
    points.swap(FPoints);
    const TSelectionCombine mode = CombineModeFor(keys);
    // Too few corners or a Keep combination drops the polygon without a history entry.
    if (points.size() < 3 || mode == TSelectionCombine::Keep) return;
    TPicSheet& doc = c.Doc;
    const TLayer& layer = doc.Pic.CurrentLayer();
    TRaster shape(layer.Width(), layer.Height());
    PaintPolygonShape(shape, points);
    doc.RecordAction("Selection Change", true);
    CombineShapeBitmap(doc.Pic.Selection(), shape, mode);
    SelectionWritten(doc);
    doc.RecordAction("Selection Change", true);
}

void TPolygonLassoTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    std::vector<TPoint> view;
    view.reserve(FPoints.size() + 1);
    for (const TPoint& p : FPoints) view.push_back(c.ToView(p));
    // The pointer ends the outline, so the segment not yet placed shows too.
    view.push_back(c.ToView(FPointer));
    // Inverted, so the outline shows on any picture.
    canvas.PenMode = TPenMode::Not;
    canvas.Polyline(view);
    canvas.PenMode = TPenMode::Copy;
}

} // namespace lumivra
