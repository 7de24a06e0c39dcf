#include "core/tools/SelectTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"
#include "core/pixels/PixelMath.h"
#include "core/tools/OverlayCanvas.h"
#include "core/tools/SelectionShapes.h"

namespace lumivra {

void TSelectTool::InvalidatePreview(TToolContext& c) const {
    // The preview's rectangle and the line selections' band of one zoomed pixel.
    TRect r = TRect{FStart.X, FStart.Y, FCurrent.X, FCurrent.Y}.Normalized();
    c.InvalidateLayerArea({r.Left - 1, r.Top - 1, r.Right + 2, r.Bottom + 2});
}

void TSelectTool::Press(TToolContext& c, const TToolEvent& e) {
    if (FSelecting) InvalidatePreview(c);
    FSelecting = true;
    c.Doc.RecordAction("Selection", true);
    FStart = FCurrent = e.Pos;
    c.Options().StartPoint = e.Pos;
    InvalidatePreview(c);
}

void TSelectTool::Move(TToolContext& c, const TToolEvent& e) {
    TToolOptions& o = c.Options();
    o.SelectionWidth = o.FixedWidth != 0 ? o.FixedWidth : e.Pos.X - FStart.X;
    o.SelectionHeight = o.FixedHeight != 0 ? o.FixedHeight : e.Pos.Y - FStart.Y;
    if (!FSelecting) return;
    InvalidatePreview(c);
    FCurrent = e.Pos;  // the outline follows the pointer, fixed size or not
    InvalidatePreview(c);
}

void TSelectTool::Release(TToolContext& c, const TToolEvent& e) {
    if (!FSelecting) return;
    TToolOptions& o = c.Options();
    const int w = o.FixedWidth >= 1 ? o.FixedWidth : e.Pos.X - FStart.X;
    const int h = o.FixedHeight >= 1 ? o.FixedHeight : e.Pos.Y - FStart.Y;
    // The size of the selection just made (a move between the last move and the release
    // would otherwise leave the size of an earlier pointer position).
    o.SelectionWidth = w;
    o.SelectionHeight = h;
    const TLayer& layer = c.Doc.Pic.CurrentLayer();
    FShape.SetSize(layer.Width(), layer.Height());
    PaintSelectionShape(FShape, o.SelectionShape, FStart, w, h);
    TSelection& sel = c.Doc.Pic.Selection();
    CombineShapeBitmap(sel, FShape, CombineModeFor(e.Keys()));
    FShape = TRaster();  // scratch only: a 24-megapixel picture's shape is 72 MB
    InvalidatePreview(c);
    FSelecting = false;
    if (w == 0 && h == 0) sel.Clear();
    SelectionWritten(c.Doc);
}

bool TSelectTool::Deactivate(TToolContext& c) {
    if (FSelecting) InvalidatePreview(c);
    FSelecting = false;
    return true;
}

void TSelectTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    const TPoint s = c.ToView(FStart), p = c.ToView(FCurrent);
    const int z = int(RoundEven(c.Host.Zoom() / 100.0));
    canvas.PenMode = TPenMode::Not;
    canvas.BrushStyle = TOverlayBrush::Clear;
    const std::string& shape = c.Options().SelectionShape;
    if (shape == "Oval")
        canvas.Ellipse(s.X, s.Y, p.X, p.Y);
    else if (shape == "HLine")
        canvas.Rectangle(s.X, s.Y, p.X, s.Y + z);
    else if (shape == "VLine")
        canvas.Rectangle(s.X, s.Y, s.X + z, p.Y);
    else
        canvas.Rectangle(s.X, s.Y, p.X, p.Y);
    canvas.PenMode = TPenMode::Copy;
    canvas.BrushStyle = TOverlayBrush::Solid;
}

} // namespace lumivra
