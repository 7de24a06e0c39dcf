/*
 * Selects by colour from the pressed pixel, leaving early, with nothing recorded, if that pixel is
 * off the layer or the keys held give Keep.
 */
#include "core/tools/MagicWandTool.h"

#include <algorithm>

#include "core/picture/PicSheet.h"
#include "core/tools/SelectionShapes.h"

namespace lumivra {

void TMagicWandTool::Press(TToolContext& c, const TToolEvent& e) {
    TPicSheet& doc = c.Doc;
    const TRaster& colour = doc.Pic.CurrentLayer().Bitmap.Colour;
    const TSelectionCombine mode = CombineModeFor(e.Keys());
    if (!colour.Contains(e.Pos.X, e.Pos.Y) || mode == TSelectionCombine::Keep) return;
    // The clamp holds the tolerance to the range of a colour channel.
    const TByteMap area = ConnectedArea(colour, e.Pos, std::clamp(c.Options().MagicWandTolerance, 0, 255));
    doc.RecordAction("Selection Change", true);
    CombineArea(doc.Pic.Selection(), area, mode);
    SelectionWritten(doc);
    doc.RecordAction("Selection Change", true);
}

} // namespace lumivra
