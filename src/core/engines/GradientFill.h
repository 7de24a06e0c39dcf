#pragma once
// The gradient fill of the Gradient tool over a whole layer.
#include <cstdint>

#include "core/engines/ZenthGradient.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

enum class TGradientKind { Linear = 0, Radial = 1, Angular = 2 };

// The position 0..100 of every pixel in a gradient dragged from s to e:
//  linear   the distance from the line through s perpendicular to s->e, over |s->e|, with
//           pixels at or beyond |s->e| from either end line at 0 or 100;
//  radial   the distance from s over |s->e|;
//  angular  the angle from the direction s->e round to the direction s->pixel.
class TGradientGeometry {
public:
    TGradientGeometry(TGradientKind kind, TPoint s, TPoint e);
    double Position(int x, int y) const;

private:
    // A line through two points, for the distance of a pixel from it.
    struct TLine {
        double Ax, Ay, Bx, By, Length;
        double Distance(double px, double py) const;
    };
    TGradientKind FKind;
    double FSx, FSy;
    double FL;  // |s->e|
    double FA;  // -atan2 of s->e
    TLine FStart, FEnd;
};

// One position, for a single pixel.
double GradientPosition(TGradientKind kind, TPoint s, TPoint e, int x, int y);

// Fills the layer with the gradient dragged from s to e (picture pixels): a colour pass
// blends every pixel with the gradient's colour at its position by the gradient's opacity,
// then an alpha pass raises the alpha by iAlpha x opacity / 255. Rows are visited bottom
// to top and each row reports progress (0..50 for the colour pass, 50..100 for the alpha).
void DrawGradient(TLayerBitmap& layer, const TZenthGradient& gradient, TGradientKind kind, TPoint s, TPoint e,
                  int iAlpha);

} // namespace lumivra
