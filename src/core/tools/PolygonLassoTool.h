#pragma once
// "PLasso": the polygonal lasso. Each press adds a corner (a drag adds the points it passes,
// freehand); a press near the first corner, a double-click or Enter closes the polygon and
// combines it with the selection by the keys held; Esc drops it. A change of the selection
// records "Selection Change" before and after it.
#include <vector>

#include "core/tools/Tool.h"

namespace lumivra {

class TPolygonLassoTool : public ITool {
public:
    // A press within this many view pixels of the first corner closes the polygon.
    static constexpr int kCloseDistance = 5;

    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    void DoubleClick(TToolContext& c, const TToolEvent& e) override;
    bool Key(TToolContext& c, TKey key) override;
    bool Deactivate(TToolContext& c) override;
    bool HasOverlay() const override { return !FPoints.empty(); }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

    const std::vector<TPoint>& Points() const { return FPoints; }
    // Closes the polygon with these keys (fewer than three corners: dropped).
    void Close(TToolContext& c, TShiftState keys);
    void Cancel(TToolContext& c);

private:
    void Add(TToolContext& c, TPoint p);
    void InvalidateAll(TToolContext& c) const;
    std::vector<TPoint> FPoints;  // layer pixels
    TPoint FPointer;
};

} // namespace lumivra
