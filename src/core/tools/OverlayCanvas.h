#pragma once
// TOverlayCanvas: drawing over the view's back buffer, in view pixels, with the pixel rules
// of the classic 2-D drawing interface (rectangles and ellipses cover Left..Right-1 and
// Top..Bottom-1, a line does not draw its end point) and its two pen modes that the
// overlays use: copy, and "not" (each pixel drawn becomes its inverse, exactly once per
// figure, so drawing the same figure twice restores the buffer).
//
// The buffer is 32-bit words 0xAARRGGBB (the alpha byte is kept), row stride in words; its
// top-left word shows view pixel Origin. Drawing outside the buffer is clipped.
#include <cstdint>
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"

namespace lumivra {

enum class TPenMode { Copy, Not };
enum class TOverlayBrush { Solid, Clear };

class TOverlayCanvas {
public:
    TOverlayCanvas(std::uint32_t* words, int width, int height, int strideWords, TPoint origin);

    TColor PenColor = clBlack;
    TPenMode PenMode = TPenMode::Copy;
    TColor BrushColor = clWhite;
    TOverlayBrush BrushStyle = TOverlayBrush::Solid;

    // The view rectangle the buffer covers.
    TRect Bounds() const { return {FOrigin.X, FOrigin.Y, FOrigin.X + FWidth, FOrigin.Y + FHeight}; }
    TColor GetPixel(int x, int y) const;  // kInvalid outside
    static constexpr TColor kInvalid = 0xFFFFFFFF;

    // One pixel with the pen (mode and colour).
    void PenPixel(int x, int y);
    // A line without its end point.
    void Line(int x0, int y0, int x1, int y1);
    void Polyline(const std::vector<TPoint>& points);
    // Outline with the pen, inside with the brush (nothing for a clear brush). In "not"
    // mode the solid brush inverts too. The corners may come in any order.
    void Rectangle(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);
    // Inverts every pixel of the buffer outside r (view pixels): a "not" fill of the whole
    // buffer followed by a "not" fill of r.
    void InvertOutside(const TRect& r);

private:
    std::uint32_t* Word(int x, int y) { return FWords + std::size_t(y - FOrigin.Y) * std::size_t(FStride) + (x - FOrigin.X); }
    bool Inside(int x, int y) const {
        return x >= FOrigin.X && y >= FOrigin.Y && x < FOrigin.X + FWidth && y < FOrigin.Y + FHeight;
    }
    void Apply(int x, int y, TPenMode mode, TColor c);
    void Span(int x0, int x1, int y, TPenMode mode, TColor c);  // x0..x1 - 1
    void PlotSet(std::vector<TPoint>& pts, TPenMode mode, TColor c);

    std::uint32_t* FWords;
    int FWidth, FHeight, FStride;
    TPoint FOrigin;
};

} // namespace lumivra
