/*
 * Reads the released pixel from the current layer and passes it to the host, then to its brush if
 * there is one, whose Tint follows the new Color.
 */
#include "core/tools/ColorPickerTool.h"

#include "core/engines/ZenthBrush.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

void TColorPickerTool::Release(TToolContext& c, const TToolEvent& e) {
    const TRaster& colour = c.Doc.Pic.CurrentLayer().Bitmap.Colour;
    if (!colour.Contains(e.Pos.X, e.Pos.Y)) return;
    const TColor picked = colour.GetColor(e.Pos.X, e.Pos.Y);
    c.Host.SetForecolor(picked);
    if (TZenthBrush* brush = c.Host.Brush()) {
        brush->Color = picked;
        brush->Tint();
    }
}

} // namespace lumivra
