#pragma once
// "Pencil": one-pixel freehand lines in the foreground colour, with "iAlpha" written into
// the alpha channel under them.
//
// Press: the pixel under the pointer. Moves with the button held: a line from the previous
// point to the pointer (its end pixel excluded, as every line of the canvas), then the
// previous point's pixel again. Release: the "Pencil" entry, recorded after the stroke (the
// history keeps the picture from before it, so Undo takes back exactly the stroke). Nothing
// changes outside the selection.
#include "core/pixels/Raster.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TPencilTool : public ITool {
public:
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool Deactivate(TToolContext& c) override;
    bool Stroking() const { return FStroking; }

private:
    // A stroke that began with this tool's press (moves without one paint nothing).
    bool FStroking = false;
    TPoint FPrevious;
};

// The painting tools' one-pixel line: colour on the layer, value on its alpha channel, end
// pixel excluded; the changed area and the selection are handled by the caller.
void DrawLayerLine(TLayerBitmap& layer, TPoint from, TPoint to, TColor colour, int alpha);
// One pixel of colour and alpha (outside points are ignored).
void SetLayerPixel(TLayerBitmap& layer, TPoint p, TColor colour, int alpha);

} // namespace lumivra
