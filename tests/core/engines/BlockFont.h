#pragma once
// A font for the text tests: every printable character is a block of 8 x 10 pixels in a cell
// 10 wide and 14 high ('~' is half covered, a space covers nothing); control characters draw
// nothing and do not advance. Every drawing is recorded.
#include <vector>

#include "core/engines/FontProvider.h"

namespace lumivra::test {

struct TBlockFont : IFontProvider {
    static constexpr int kAdvance = 10, kHeight = 14, kW = 8, kH = 10;
    struct TCall {
        char32_t Ch;
        TPoint At;
        TTextAnchor Anchor;
        int Escapement;
    };
    std::vector<TCall> Calls;

    int CharWidth(const TFontSpec&, char32_t ch) override { return ch < 0x20 ? 0 : kAdvance; }
    int TextHeight(const TFontSpec&, const std::u32string&) override { return kHeight; }
    TGlyphCoverage Glyph(const TFontSpec&, char32_t ch, TPoint at, TTextAnchor anchor, int escapement) override {
        Calls.push_back({ch, at, anchor, escapement});
        TGlyphCoverage g;
        if (ch <= 0x20) return g;
        g.Coverage = TByteMap(kW, kH, ch == U'~' ? 128 : 255);
        // Top-left: the block inside the cell, 1 in and 2 down. Bottom-centre: the block above
        // the point, centred on it.
        g.Left = anchor == TTextAnchor::TopLeft ? at.X + 1 : at.X - kW / 2;
        g.Top = anchor == TTextAnchor::TopLeft ? at.Y + 2 : at.Y - kH;
        return g;
    }
};

} // namespace lumivra::test
