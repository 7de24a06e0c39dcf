#pragma once
// One layer of a picture: its pixels, where it sits and how it is mixed into the layers
// below it.
#include <string>

#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

struct TLayer {
    std::string Name;
    TLayerBitmap Bitmap;   // colour and alpha (255 = opaque); its size may differ from the picture's
    int PosX = 0;          // offset of the top-left corner in picture pixels
    int PosY = 0;
    bool Visible = true;   // hidden layers are not composited
    bool Locked = false;   // the Move tool cannot drag a locked layer
    int Opacity = 255;     // 0..255, 255 = fully opaque
    int BlendMode = 0;     // 0..kBlendModeCount-1, see BlendModes.h
    bool IsMask = false;   // set only for mask layers of loaded layered files; belongs to the layer below
    bool Selectable = true;

    int Width() const { return Bitmap.Width(); }
    int Height() const { return Bitmap.Height(); }
    // The picture pixels the layer covers (exclusive right and bottom).
    TRect Bounds() const { return {PosX, PosY, PosX + Width(), PosY + Height()}; }
};

} // namespace lumivra
