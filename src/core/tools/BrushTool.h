#pragma once
// "Brush": the main window's brush engine under the mouse.
//
// Press: the brush stamps once at the pointer. Moves with the button held: a stroke of dabs
// from the previous point to the pointer. A move with the button held but no stroke in
// progress (the button went down outside the view) only takes the pointer as the previous
// point. Release: the "Brush" entry, recorded after the stroke; the history keeps the picture
// from before the press, so Undo takes back exactly the stroke.
//
// Each stamp and stroke repaints only the rectangle its dabs can reach (their positions, half
// the tip and the jitter round them), and nothing changes outside the selection.
#include "core/tools/Tool.h"

namespace lumivra {

class TZenthBrush;

class TBrushTool : public ITool {
public:
    // Choosing the brush tints its tip in the foreground colour.
    void Activate(TToolContext& c) override;
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool Stroking() const { return FStroking; }

    // How far round a dab's centre it may paint, in pixels.
    static int DabReach(const TZenthBrush& brush);

private:
    bool FStroking = false;
    TPoint FPrevious;
};

} // namespace lumivra
