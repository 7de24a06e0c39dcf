#pragma once
// "Gradient": the press records "Gradient" and starts a drag whose line the overlay shows
// inverted; the release fills the whole current layer with the main window's gradient from
// the press to the release point, in the kind chosen on the options bar (linear, radial,
// angular), with its progress shown, and puts back every pixel outside the selection.
#include "core/tools/LineTool.h"

namespace lumivra {

class TGradientTool : public TLineDragTool {
public:
    TGradientTool() : TLineDragTool("Gradient") {}
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

protected:
    void Apply(TToolContext& c, TPoint from, TPoint to) override;
};

} // namespace lumivra
