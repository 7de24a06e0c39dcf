/*
 * Turns a press, moves and a release into either a zoom to the dragged rectangle or a zoom step at
 * the pointer. The corners stay in picture pixels, while the choice between drag and click is made
 * in view pixels at release. FDragging gates moves, release and overlay, so a release without a
 * press does nothing.
 */
#include "core/tools/ZoomTool.h"

#include <algorithm>
#include <cstdlib>

#include "core/picture/PicSheet.h"
#include "core/tools/OverlayCanvas.h"

namespace lumivra {

// The + 1 makes right and bottom exclusive: corners (5, 2) and (3, 7) give {3, 2, 6, 8}.
TRect TZoomTool::Area() const {
    return {std::min(FStart.X, FCurrent.X), std::min(FStart.Y, FCurrent.Y), std::max(FStart.X, FCurrent.X) + 1,
            std::max(FStart.Y, FCurrent.Y) + 1};
}

void TZoomTool::Press(TToolContext& c, const TToolEvent& e) {
    FDragging = true;
    FStart = FCurrent = e.PicPos;
    c.Host.InvalidateOverlay(Area());
}

void TZoomTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FDragging) return;
    // The old rectangle is invalidated too, or its outline would stay on screen.
    c.Host.InvalidateOverlay(Area());
    FCurrent = e.PicPos;
    c.Host.InvalidateOverlay(Area());
}

void TZoomTool::Release(TToolContext& c, const TToolEvent& e) {
    if (!FDragging) return;
    c.Host.InvalidateOverlay(Area());
    FCurrent = e.PicPos;
    FDragging = false;
    const TPoint a = c.Host.PictureToView(FStart), b = c.Host.PictureToView(FCurrent);
    // Both axes must reach kMinDrag: a 50 x 3 drag is a click.
    if (std::abs(a.X - b.X) >= kMinDrag && std::abs(a.Y - b.Y) >= kMinDrag)
        c.Host.ZoomToRect(c.Doc, Area().Intersect(c.Doc.Pic.Bounds()));
    else
        c.Host.ZoomBy(c.Doc, (e.Keys() & ssAlt) ? 0.5 : 2.0, e.PicPos);
}

bool TZoomTool::Deactivate(TToolContext& c) {
    if (FDragging) c.Host.InvalidateOverlay(Area());
    FDragging = false;
    return true;
}

void TZoomTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    const TRect r = Area();
    const TPoint a = c.Host.PictureToView({r.Left, r.Top}), b = c.Host.PictureToView({r.Right, r.Bottom});
    canvas.PenMode = TPenMode::Not;
    canvas.BrushStyle = TOverlayBrush::Clear;
    canvas.Rectangle(a.X, a.Y, b.X, b.Y);
    canvas.PenMode = TPenMode::Copy;
    canvas.BrushStyle = TOverlayBrush::Solid;
}

} // namespace lumivra
