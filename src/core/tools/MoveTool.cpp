/*
 * Shifts the current layer by the pointer's travel since the last step, and reports the area it
 * left and entered as changed.
 */
#include "core/tools/MoveTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"

namespace lumivra {

void TMoveTool::Press(TToolContext& c, const TToolEvent& e) {
    c.Doc.RecordAction("Move", false);
    FDragging = true;
    // Picture pixels, since layer pixels are relative to the offset being changed and would shift
    // with each step.
    FLast = e.PicPos;
}

void TMoveTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FDragging || !e.LeftHeld()) return;
    TLayer& layer = c.Doc.Pic.CurrentLayer();
    if (layer.Locked) return;
    const int dx = e.PicPos.X - FLast.X, dy = e.PicPos.Y - FLast.Y;
    if (dx == 0 && dy == 0) return;
    const TRect before = layer.Bounds();
    layer.PosX += dx;
    layer.PosY += dy;
    FLast = e.PicPos;
    // Only where the layer was and now is needs compositing again.
    const TRect after = layer.Bounds();
    const TRect both{std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                     std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)};
    c.Doc.Changed(both.Intersect(c.Doc.Pic.Bounds()));
}

void TMoveTool::Release(TToolContext& c, const TToolEvent& e) {
    // A last step to the release point; MouseUp has removed the left flag, and Move does nothing
    // without it.
    Move(c, TToolEvent{e.Pos, e.PicPos, e.Shift | ssLeft});
    FDragging = false;
}

} // namespace lumivra
