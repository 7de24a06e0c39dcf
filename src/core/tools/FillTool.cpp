#include "core/tools/FillTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"
#include "core/tools/PaintArea.h"
#include "core/tools/SelectionShapes.h"

namespace lumivra {

TRect FloodFillLayer(TLayerBitmap& layer, TPoint seed, int tolerance, TColor colour, const TSelection* selection) {
    if (!layer.Colour.Contains(seed.X, seed.Y)) return {};
    const TByteMap area = ConnectedArea(layer.Colour, seed, std::clamp(tolerance, 0, 255));
    const bool alpha = layer.Alpha.Width() == layer.Width() && layer.Alpha.Height() == layer.Height();
    int left = layer.Width(), top = layer.Height(), right = -1, bottom = -1;
    for (int y = 0; y < layer.Height(); ++y) {
        const std::uint8_t* in = area.Row(y);
        for (int x = 0; x < layer.Width(); ++x) {
            if (!in[x] || (selection && !selection->IsSelected(x, y))) continue;
            layer.Colour.SetColor(x, y, colour);
            if (alpha) layer.Alpha.Set(x, y, 255);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return {left, top, right + 1, bottom + 1};
}

void TFillTool::Release(TToolContext& c, const TToolEvent& e) {
    c.Options().StrokeInProgress = false;
    TPicSheet& doc = c.Doc;
    TLayerBitmap& layer = doc.Pic.CurrentLayer().Bitmap;
    if (!layer.Colour.Contains(e.Pos.X, e.Pos.Y)) return;
    doc.RecordAction("Paint", false);
    // Filling only where the selection selects leaves every other pixel as the entry just
    // recorded holds it: what restoring the outside of the selection afterwards would give,
    // without a pass over the whole layer.
    const TSelection* sel = doc.Pic.HasSelection() ? &doc.Pic.Selection() : nullptr;
    const TRect changed = FloodFillLayer(layer, e.Pos, c.Options().FillTolerance, c.Host.Forecolor(), sel);
    if (!changed.IsEmpty()) LayerAreaChanged(doc, changed);
}

} // namespace lumivra
