#pragma once
// The text renderers of the Text tool, on the font interface of FontProvider.h.
//
// Straight text ("Line", "Arc", "Move up", "Sine wave"): the characters are laid out from the
// click point (a carriage return starts a new line at the click x, one line height lower;
// carriage returns and line feeds do not advance), the text's coverage is then moved column
// by column by the style's offset, and every covered pixel of the layer is blended towards
// the colour:
//     alpha := min(255, alpha + u)
//     channel := ((255 - u) * channel >> 8) + colour channel * u / 256
// where u is the coverage. Pixels the text does not cover are left as they are.
//
// Text along a path ("Path"): one character per vertex of the drawn path, spread by the
// path's length, each turned to the direction of the path there and drawn twice: in the
// colour on the layer's colour pixels and in white on its alpha channel.
#include <string>
#include <vector>

#include "core/engines/FontProvider.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// The text styles of the options bar, in their order.
const std::vector<std::string>& TextStyles();
// The text factor k of a "Text koeff" value (0..100): value / 50.
inline double TextFactorK(int value) { return value / 50.0; }

// Laying out the straight text: where each character goes and how far the text reaches.
struct TTextLayout {
    struct TPlaced {
        char32_t Ch;
        TPoint At;  // the top-left of its cell
    };
    std::vector<TPlaced> Chars;
    int LineHeight = 0;  // h
    int MaxX = 0;        // m: the furthest x reached after a character (0 when none advanced)
};
TTextLayout LayOutStraightText(const std::u32string& text, const TFontSpec& font, TPoint click, IFontProvider& fonts);

// The vertical offset o(i) of column i of the text (i counted from the click x; width is the
// text's width m - click x): how far the column moves up. "Line" and unknown styles: 0;
// "Sine wave": round(sin(i / width * 4 pi) * 10k); "Arc": round(10k * sin(i / width * 2 pi));
// "Move up": round(k * i). A text of width 0 or less is not moved.
int TextColumnShift(const std::string& style, double k, int i, int width);

// One pixel of the blend rule above (coverage u of the colour over b, g, r and alpha).
void BlendTextPixel(std::uint8_t* bgr, std::uint8_t& alpha, unsigned u, TColor colour);

// The straight renderer on a layer. Returns the layer area it changed (empty when none).
TRect RenderStraightText(TLayerBitmap& layer, const std::u32string& text, const TFontSpec& font, TPoint click,
                         const std::string& style, double k, TColor colour, IFontProvider& fonts);

// Where the characters of a text of n characters go along a path: for each drawn character
// its number (1..n), the vertex it sits on and its angle in degrees.
struct TPathGlyph {
    int Number;
    int Vertex;
    double Angle;
    int Escapement;  // round(angle * 10), tenths of a degree
};
std::vector<TPathGlyph> LayOutPathText(std::size_t n, const std::vector<TPoint>& path);

// The path renderer on a layer. Returns the layer area it changed (empty when none).
TRect RenderPathText(TLayerBitmap& layer, const std::u32string& text, const TFontSpec& font,
                     const std::vector<TPoint>& path, TColor colour, IFontProvider& fonts);

} // namespace lumivra
