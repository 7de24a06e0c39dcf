/*
 * Turns presses, moves and releases into a pending rectangle in layer pixels and crops the current
 * layer when the tool is left. FPending says a rectangle exists and gates Move, Finish and the
 * overlay; FDraggingNew makes Move stretch the right and bottom edges. FDrawn blocks further
 * presses, so later drags are handled by Move alone, through the zone the pointer was last in.
 * Finish asks, applies or drops, and ends the pending state.
 */
#include "core/tools/CropTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"
#include "core/pixels/Transform.h"
#include "core/tools/OverlayCanvas.h"

namespace lumivra {

// Finish leaves FDrawn set, so without this reset Press would return at once and no new rectangle
// could be started.
void TCropTool::Activate(TToolContext&) { FDrawn = false; }

bool TCropTool::Deactivate(TToolContext& c) {
    Finish(c);
    return true;
}

void TCropTool::Finish(TToolContext& c) {
    if (!FPending) return;
    TPicSheet& doc = c.Doc;
    if (doc.Host() && doc.Host()->Confirm("Apply Crop?")) {
        doc.RecordAction("Crop", false);
        if (doc.Pic.LayerCount() > 0) {
            const int w = doc.Pic.Width(), h = doc.Pic.Height();
            // From (left, top) to (right - 1, bottom - 1) inclusive; a rectangle dragged up or
            // left crops the same area as the one dragged the other way.
            if (Crop(doc.Pic.CurrentLayer().Bitmap, FRect.Normalized())) {
                doc.Changed();
                if (doc.Pic.Width() != w || doc.Pic.Height() != h) doc.SelectionChanged();
            }
        }
    }
    // Reached on Yes, on No and without a host alike; cleared ahead of InvalidateView so that the
    // redraw finds no overlay.
    FPending = false;
    FDraggingNew = false;
    c.Host.SetCursor(TToolCursor::Cross);
    c.Host.InvalidateView();
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

void TCropTool::Press(TToolContext& c, const TToolEvent& e) {
    if (FDrawn) return;
    const TLayer& layer = c.Doc.Pic.CurrentLayer();
    c.Options().StrokeInProgress = true;
    c.Options().StartPoint = e.Pos;
    // A release without a move keeps this rectangle: on a 100 by 80 layer a press at (30, 20)
    // leaves (30, 20, 100, 80).
    FRect = {e.Pos.X, e.Pos.Y, layer.Width(), layer.Height()};
    FDraggingNew = true;
    FPending = true;
    c.Host.InvalidateView();
}

int TCropTool::ZoneOf(const TRect& r, TPoint p) {
    int col, row;
    if (p.X < r.Left) col = 0;
    else if (p.X > r.Left && p.X < r.Right) col = 1;
    else if (p.X > r.Right) col = 2;
    else return -1;
    if (p.Y < r.Top) row = 0;
    else if (p.Y > r.Top && p.Y < r.Bottom) row = 1;
    else if (p.Y > r.Bottom) row = 2;
    else return -1;
    return row * 3 + col;
}

TToolCursor TCropTool::ZoneCursor(int zone) {
    switch (zone) {
    case 3: case 5: return TToolCursor::SizeWE;
    case 1: case 7: return TToolCursor::SizeNS;
    case 2: case 6: return TToolCursor::SizeNESW;
    case 0: case 8: return TToolCursor::SizeNWSE;
    default: return TToolCursor::Arrow;
    }
}

void TCropTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FPending) return;
    const TRect before = FRect;
    const TPoint p = e.Pos;
    if (FDraggingNew) {
        FRect.Right = p.X;
        FRect.Bottom = p.Y;
    } else {
        if (e.LeftHeld()) {
            // The zone was found by an earlier move; zone 4, the inside, moves nothing.
            switch (FZone) {
            case 0: FRect.Left = p.X; FRect.Top = p.Y; break;
            case 1: FRect.Top = p.Y; break;
            case 2: FRect.Right = p.X; FRect.Top = p.Y; break;
            case 3: FRect.Left = p.X; break;
            case 5: FRect.Right = p.X; break;
            case 6: FRect.Left = p.X; FRect.Bottom = p.Y; break;
            case 7: FRect.Bottom = p.Y; break;
            case 8: FRect.Right = p.X; FRect.Bottom = p.Y; break;
            default: break;
            }
        }
        // Runs after the edges have moved and before they are clamped. With (10, 10, 50, 40) and
        // the pointer at (55, 20) the zone is 5; dragging to (60, 70) sets Right to 60, the
        // pointer is then on that edge's line, ZoneOf gives -1 and zone 5 stays for the next move.
        // Testing the clamped rectangle could switch the drag to another zone at the layer's
        // border.
        const int zone = ZoneOf(FRect, p);
        if (zone >= 0) {
            FZone = zone;
            const TToolCursor cursor = ZoneCursor(zone);
            if (cursor != TToolCursor::Arrow) c.Host.SetCursor(cursor);
        }
    }
    const TLayer& layer = c.Doc.Pic.CurrentLayer();
    FRect.Left = std::max(FRect.Left, 0);
    FRect.Top = std::max(FRect.Top, 0);
    FRect.Right = std::min(FRect.Right, layer.Width());
    FRect.Bottom = std::min(FRect.Bottom, layer.Height());
    // Outside both rectangles the view stays inverted and inside both it stays plain: only
    // the area around the two (with the outline and the handles) needs drawing again.
    if (FRect == before) return;
    const TRect a = before.Normalized(), b = FRect.Normalized();
    c.InvalidateLayerArea({std::min(a.Left, b.Left) - 1, std::min(a.Top, b.Top) - 1, std::max(a.Right, b.Right) + 1,
                           std::max(a.Bottom, b.Bottom) + 1});
}

void TCropTool::Release(TToolContext&, const TToolEvent&) {
    FDraggingNew = false;
    FDrawn = true;
}

void TCropTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    const TPoint a = c.ToView({FRect.Left, FRect.Top}), b = c.ToView({FRect.Right, FRect.Bottom});
    // Everything outside the rectangle inverted, its outline in white, a handle at each corner.
    canvas.InvertOutside({a.X, a.Y, b.X, b.Y});
    canvas.PenMode = TPenMode::Copy;
    canvas.PenColor = clWhite;
    canvas.BrushStyle = TOverlayBrush::Clear;
    canvas.Rectangle(a.X, a.Y, b.X, b.Y);
    canvas.PenColor = clBlack;
    canvas.BrushStyle = TOverlayBrush::Solid;
    canvas.BrushColor = clWhite;
    // Handles have a fixed size in view pixels: with right and bottom exclusive they cover k - 5
    // to k + 4 each way, whatever the zoom.
    for (const TPoint& k : {TPoint{a.X, a.Y}, TPoint{b.X, a.Y}, TPoint{a.X, b.Y}, TPoint{b.X, b.Y}})
        canvas.Rectangle(k.X - 5, k.Y - 5, k.X + 5, k.Y + 5);
}

} // namespace lumivra
