#pragma once
// "Lasso": the freehand lasso. The outline is drawn in grey into a white shape bitmap as the
// pointer moves; the release closes it, fills the outside black from the corner and erodes
// the right and bottom outline pixels, then combines the inside with the selection.
#include <vector>

#include "core/pixels/Raster.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TLassoTool : public ITool {
public:
    // Outline entries kept for the overlay; later points still go into the shape bitmap.
    static constexpr int kMaxStoredPoints = 1025;

    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool HasOverlay() const override { return FSelecting; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

    bool Selecting() const { return FSelecting; }
    int Count() const { return FCount; }
    const std::vector<TPoint>& Outline() const { return FOutline; }

private:
    void InvalidateOutline(TToolContext& c) const;
    bool FSelecting = false;
    int FCount = 0;
    std::vector<TPoint> FOutline;  // entries 1 .. count + 1, layer pixels
    TPoint FLast, FFirst;
    TRect FBounds;                 // of the stored outline, layer pixels
    TRaster FShape;
};

} // namespace lumivra
