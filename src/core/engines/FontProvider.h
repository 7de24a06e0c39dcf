#pragma once
// What the text renderers need of fonts: a character's advance, the height of a line of text,
// and the coverage of one character drawn at a point, turned by an escapement angle. The
// editor and the command line answer it with the system's fonts (src/render); tests with
// fonts of their own. Core draws the coverage onto rasters and byte maps itself, so every
// caller blends text the same way.
#include <cstdint>
#include <string>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// A font as the text tool holds it. Size is in points at 96 pixels an inch (24 points are 32
// pixels from the top of the tallest accent to the bottom of the lowest descender).
struct TFontSpec {
    std::string Name = "Arial";
    int Size = 24;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool operator==(const TFontSpec&) const = default;
};

// Which point of a character's cell lies on the point it is drawn at.
enum class TTextAnchor {
    TopLeft,       // the top-left corner of the cell (the text's ordinary placement)
    BottomCenter,  // the middle of the cell's bottom edge (text along a path)
};

// A character's coverage: 0 untouched .. 255 fully covered, with its top-left corner at
// (Left, Top) in the target's pixels. Empty for characters that draw nothing.
struct TGlyphCoverage {
    TByteMap Coverage;
    int Left = 0;
    int Top = 0;
};

class IFontProvider {
public:
    virtual ~IFontProvider() = default;
    // The advance of one character in whole pixels (how far the next one starts).
    virtual int CharWidth(const TFontSpec& font, char32_t ch) = 0;
    // The height of a line of the text: the font's ascent plus its descent.
    virtual int TextHeight(const TFontSpec& font, const std::u32string& text) = 0;
    // The coverage of ch drawn with its anchor at `at`, turned counter-clockwise (as seen on
    // the screen) by escapement tenths of a degree about that point. Control characters
    // (below U+0020) draw nothing.
    virtual TGlyphCoverage Glyph(const TFontSpec& font, char32_t ch, TPoint at, TTextAnchor anchor, int escapement) = 0;
};

// Draws a coverage onto a raster in a colour: each channel becomes
// (channel * (255 - c) + colour * c) / 255, rounded. Parts outside the raster are clipped.
void DrawCoverage(TRaster& target, const TGlyphCoverage& glyph, TColor colour);
// The same onto a byte map with a value (an alpha channel drawn "in white" takes 255).
void DrawCoverage(TByteMap& target, const TGlyphCoverage& glyph, std::uint8_t value);

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& text);

} // namespace lumivra
