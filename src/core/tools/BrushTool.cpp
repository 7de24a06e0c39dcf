#include "core/tools/BrushTool.h"

#include <algorithm>

#include "core/engines/ZenthBrush.h"
#include "core/picture/PicSheet.h"
#include "core/tools/PaintArea.h"

namespace lumivra {

int TBrushTool::DabReach(const TZenthBrush& b) {
    // A dab covers its centre -w/2 .. +w/2 (and the tip's odd pixel), moved by the jitter by
    // up to half of it.
    return std::max(std::clamp(b.Width, 1, kBrushTipSide), std::clamp(b.Height, 1, kBrushTipSide)) / 2 + 1 +
           b.Jitter / 2 + 1;
}

namespace {

void TintWithForecolor(TZenthBrush& brush, TColor fore) {
    if (brush.Color == fore) return;
    brush.Color = fore;
    brush.Tint();
}

} // namespace

void TBrushTool::Activate(TToolContext& c) {
    if (TZenthBrush* brush = c.Host.Brush()) TintWithForecolor(*brush, c.Host.Forecolor());
}

void TBrushTool::Press(TToolContext& c, const TToolEvent& e) {
    TToolOptions& o = c.Options();
    o.StrokeInProgress = true;
    o.StartPoint = e.Pos;
    TZenthBrush* brush = c.Host.Brush();
    if (!brush) return;
    FStroking = true;
    FPrevious = e.Pos;
    // The tip in the foreground colour as it is now (a colour picked or chosen since).
    TintWithForecolor(*brush, c.Host.Forecolor());
    c.Doc.PrepareStroke();
    TPaintArea area(c.Doc, AreaAround(e.Pos, e.Pos, DabReach(*brush)));
    brush->Stamp(c.Doc.Pic.CurrentLayer().Bitmap, e.Pos.X, e.Pos.Y);
    area.Finish();
}

void TBrushTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!e.LeftHeld()) return;
    TZenthBrush* brush = c.Host.Brush();
    if (!brush) return;
    // No stroke in progress: the button was pressed outside the view (or the press belonged
    // to another tool): the pointer only becomes the previous point.
    if (!FStroking || !c.Options().StrokeInProgress) {
        FPrevious = e.Pos;
        return;
    }
    if (e.Pos == FPrevious) return;  // a move of no length stamps nothing
    TPaintArea area(c.Doc, AreaAround(FPrevious, e.Pos, DabReach(*brush)));
    brush->Stroke(c.Doc.Pic.CurrentLayer().Bitmap, FPrevious, e.Pos);
    area.Finish();
    FPrevious = e.Pos;
}

void TBrushTool::Release(TToolContext& c, const TToolEvent&) {
    c.Options().StrokeInProgress = false;
    if (!FStroking) return;
    FStroking = false;
    // The entry holds the picture after the stroke; the stroke stayed inside the selection
    // as it was painted, so there is nothing outside it to restore.
    c.Doc.RecordAction("Brush", false, TRecordTiming::AfterChange);
}

bool TBrushTool::Deactivate(TToolContext& c) {
    if (FStroking) Release(c, {});
    return true;
}

} // namespace lumivra
