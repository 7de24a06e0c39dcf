#include "core/tools/GradientTool.h"

#include <algorithm>

#include "core/engines/GradientFill.h"
#include "core/picture/PicSheet.h"
#include "core/tools/LineTool.h"
#include "core/tools/PaintArea.h"

namespace lumivra {

void TGradientTool::Apply(TToolContext& c, TPoint from, TPoint to) {
    TPicSheet& doc = c.Doc;
    const TZenthGradient fallback;  // a host without a gradient of its own paints the default one
    const TZenthGradient* gradient = c.Host.Gradient() ? c.Host.Gradient() : &fallback;
    const auto kind = TGradientKind(std::clamp(c.Options().GradientKind, 0, 2));
    const int alpha = c.Host.PaintAlpha();
    TLayer& layer = doc.Pic.CurrentLayer();
    c.Host.RunWithProgress([&] { DrawGradient(layer.Bitmap, *gradient, kind, from, to, alpha); });
    // Puts back the outside of the selection from the entry the press recorded, and reports
    // the layer as changed; without a selection the report is ours.
    if (doc.Pic.HasSelection())
        doc.RestoreOutsideSelection();
    else
        LayerAreaChanged(doc, {0, 0, layer.Width(), layer.Height()});
    c.Options().StrokeInProgress = false;
}

void TGradientTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) { DrawPreviewLine(c, canvas, FStart, FCurrent, 0); }

} // namespace lumivra
