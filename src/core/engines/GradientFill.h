#pragma once
// The gradient fill of the Gradient tool over a whole layer.
#include <cstdint>

#include "core/engines/ZenthGradient.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

enum class TGradientKind { Linear = 0, Radial = 1, Angular = 2 };

// Position 0..100 of pixel (x, y) in a gradient from s to e of the given kind.
double GradientPosition(TGradientKind kind, TPoint s, TPoint e, int x, int y);

// Fills the layer with the gradient dragged from s to e (picture pixels): a colour pass
// blends every pixel with the gradient's colour at its position by the gradient's opacity,
// then an alpha pass raises the alpha by iAlpha x opacity / 255. Rows are visited bottom
// to top and each row reports progress (0..50 for the colour pass, 50..100 for the alpha).
void DrawGradient(TLayerBitmap& layer, const TZenthGradient& gradient, TGradientKind kind, TPoint s, TPoint e,
                  int iAlpha);

} // namespace lumivra
