#pragma once
// "Crop": the crop rectangle of a document and its application.
//
// States: idle -> a press starts a new rectangle (pending, dragging new; its right and
// bottom start at the layer's size and follow the pointer) -> release (drawn) -> drags move
// the edges of the zone under the pointer -> a change of tool (SetTool) asks "Apply Crop?":
// Yes records "Crop" and crops the current layer to the rectangle, No drops it; either way
// back to idle. Choosing "Crop" again also clears drawn. While a rectangle is pending the
// document's zoom is held.
#include "core/pixels/Geometry.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TCropTool : public ITool {
public:
    void Activate(TToolContext& c) override;
    bool Deactivate(TToolContext& c) override;
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool HasOverlay() const override { return FPending; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;
    bool HoldsZoom() const override { return FPending; }

    // The rectangle in the current layer's pixels, right and bottom exclusive.
    const TRect& Rect() const { return FRect; }
    bool Pending() const { return FPending; }
    bool DraggingNew() const { return FDraggingNew; }
    bool Drawn() const { return FDrawn; }
    int Zone() const { return FZone; }

    // The zone of a point (0..8, row by row: above, level with, below the rectangle), by
    // strict comparisons; -1 for a point on one of the edges' lines.
    static int ZoneOf(const TRect& r, TPoint p);
    static TToolCursor ZoneCursor(int zone);  // Arrow: leave the cursor as it is
    // Ends a pending rectangle: asks "Apply Crop?" through the document's host (no host
    // answers No) and applies it on Yes.
    void Finish(TToolContext& c);

private:
    TRect FRect;
    bool FPending = false;
    bool FDraggingNew = false;
    bool FDrawn = false;
    int FZone = 4;
};

} // namespace lumivra
