#pragma once
// "Paint" (the flood fill): on release, the area connected to the clicked pixel (4-connected,
// each of red, green and blue within the fill tolerance of the clicked pixel's) becomes the
// foreground colour and fully opaque. "Paint" is recorded first; nothing changes outside the
// selection. A click outside the current layer fills nothing and records nothing.
#include "core/pixels/Raster.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TSelection;

class TFillTool : public ITool {
public:
    void Release(TToolContext& c, const TToolEvent& e) override;
};

// The fill itself: the connected area around seed within tolerance becomes colour with alpha
// 255, only where the selection selects (nullptr: everywhere). The area is found on the whole
// layer, so it may reach one selected part through unselected pixels. Returns the rectangle
// changed (empty when nothing was).
TRect FloodFillLayer(TLayerBitmap& layer, TPoint seed, int tolerance, TColor colour, const TSelection* selection);

} // namespace lumivra
