#pragma once
// A drawing canvas over a 24-bit raster or a byte map, with the pixel rules of the classic
// 2-D drawing interface the pixel routines were written against:
//  - rectangles and ellipses cover Left..Right-1, Top..Bottom-1;
//  - a line does not draw its end point (a line from (0,0) to (10,0) colours x = 0..9);
//  - writes outside the target are ignored.
// On a byte map a colour is written as its red byte (grey colours map to their level).
#include <cstdint>
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

enum class TBrushStyle { Solid, Clear };

// GetPixel's answer for a point outside the target.
constexpr TColor kInvalidColor = 0xFFFFFFFF;

class TCanvas {
public:
    explicit TCanvas(TRaster& target);
    explicit TCanvas(TByteMap& target);

    // Drawing state.
    TColor PenColor = clBlack;
    int PenWidth = 1;
    TColor BrushColor = clWhite;
    TBrushStyle BrushStyle = TBrushStyle::Solid;

    int Width() const;
    int Height() const;

    TColor GetPixel(int x, int y) const;
    void SetPixel(int x, int y, TColor c);

    // Solid fill of a rectangle with the brush colour (ignores BrushStyle).
    void FillRect(const TRect& r);

    void MoveTo(int x, int y);
    // A line with the pen from the pen position to (x, y), end point not drawn; the pen
    // position becomes (x, y). Pens wider than one pixel draw with round ends.
    void LineTo(int x, int y);
    TPoint PenPos() const { return FPenPos; }
    // Lines through the points in turn; the last point is not drawn.
    void Polyline(const std::vector<TPoint>& points);
    // Filled (brush, alternate rule) and outlined (pen) closed polygon.
    void Polygon(const std::vector<TPoint>& points);
    // Outlined with the pen and filled with the brush, covering l..r-1, t..b-1.
    void Rectangle(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);

    // Copies src onto the target with its top-left at (x, y), clipped. src may be the
    // target itself; overlapping parts come out right and uncovered pixels keep theirs.
    void Draw(int x, int y, const TRaster& src);
    void Draw(int x, int y, const TByteMap& src);
    // Stretches src into r with nearest-pixel sampling.
    void StretchDraw(const TRect& r, const TRaster& src);
    // Like Draw, but src pixels equal to transparent are skipped.
    void DrawTransparent(int x, int y, const TRaster& src, TColor transparent);

    // Fills the 4-connected area around (x, y) whose pixels differ from the pixel at (x, y)
    // by at most tolerance in every channel with colour. Outside points do nothing.
    void FloodFill(int x, int y, TColor colour, int tolerance);

private:
    void Plot(int x, int y, TColor c);
    void HLine(int x1, int x2, int y, TColor c);  // x1..x2 inclusive, clipped
    void ThinLine(int x0, int y0, int x1, int y1, TColor c);
    void WideLine(int x0, int y0, int x1, int y1, int width, TColor c);
    template <typename Plane>
    void DrawPlane(int x, int y, const Plane& src);

    TRaster* FRaster = nullptr;
    TByteMap* FByteMap = nullptr;
    TPoint FPenPos;
};

} // namespace lumivra
