#include "core/tools/PencilTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"
#include "core/pixels/Canvas.h"
#include "core/tools/PaintArea.h"

namespace lumivra {

void DrawLayerLine(TLayerBitmap& layer, TPoint from, TPoint to, TColor colour, int alpha) {
    TCanvas cv(layer.Colour);
    cv.PenColor = colour;
    cv.MoveTo(from.X, from.Y);
    cv.LineTo(to.X, to.Y);
    if (layer.Alpha.Width() != layer.Width() || layer.Alpha.Height() != layer.Height()) return;
    TCanvas ca(layer.Alpha);
    const auto a = std::uint8_t(std::clamp(alpha, 0, 255));
    ca.PenColor = RGB(a, a, a);  // a byte map takes a colour's red byte
    ca.MoveTo(from.X, from.Y);
    ca.LineTo(to.X, to.Y);
}

void SetLayerPixel(TLayerBitmap& layer, TPoint p, TColor colour, int alpha) {
    if (!layer.Colour.Contains(p.X, p.Y)) return;
    layer.Colour.SetColor(p.X, p.Y, colour);
    if (layer.Alpha.Contains(p.X, p.Y)) layer.Alpha.Set(p.X, p.Y, std::uint8_t(std::clamp(alpha, 0, 255)));
}

void TPencilTool::Press(TToolContext& c, const TToolEvent& e) {
    TToolOptions& o = c.Options();
    o.StrokeInProgress = true;
    o.StartPoint = e.Pos;
    FStroking = true;
    FPrevious = e.Pos;
    c.Doc.PrepareStroke();  // Undo goes back to the picture as it is now
    TPaintArea area(c.Doc, AreaAround(e.Pos, e.Pos, 0));
    SetLayerPixel(c.Doc.Pic.CurrentLayer().Bitmap, e.Pos, c.Host.Forecolor(), c.Host.PaintAlpha());
    area.Finish();
}

void TPencilTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FStroking || !e.LeftHeld()) return;
    TPaintArea area(c.Doc, AreaAround(FPrevious, e.Pos, 0));
    TLayerBitmap& layer = c.Doc.Pic.CurrentLayer().Bitmap;
    const TColor fore = c.Host.Forecolor();
    const int alpha = c.Host.PaintAlpha();
    DrawLayerLine(layer, FPrevious, e.Pos, fore, alpha);
    SetLayerPixel(layer, FPrevious, fore, alpha);
    area.Finish();
    FPrevious = e.Pos;
}

void TPencilTool::Release(TToolContext& c, const TToolEvent&) {
    c.Options().StrokeInProgress = false;
    if (!FStroking) return;
    FStroking = false;
    // The entry holds the picture after the stroke. The stroke never reached outside the
    // selection (each part was limited as it was painted), so there is nothing to restore.
    c.Doc.RecordAction("Pencil", false, TRecordTiming::AfterChange);
}

bool TPencilTool::Deactivate(TToolContext& c) {
    // A stroke cut short by a change of tool is still recorded, so Undo can take it back.
    if (FStroking) Release(c, {});
    return true;
}

} // namespace lumivra
