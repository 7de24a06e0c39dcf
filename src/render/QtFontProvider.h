#pragma once
// The system's fonts for the text renderers (IFontProvider), through QFont and QPainterPath.
//
// A font's size is taken in points at 96 pixels an inch and set as a pixel size, hinting is
// off and glyphs are drawn from their outlines with antialiasing: the same text gives the
// same pixels on every display and without one (lumivra-cli). Needs a QGuiApplication.
#include <QFont>

#include <memory>

#include "core/engines/FontProvider.h"

namespace lumivra {

class TQtFontProvider : public IFontProvider {
public:
    TQtFontProvider();
    ~TQtFontProvider() override;
    int CharWidth(const TFontSpec& font, char32_t ch) override;
    int TextHeight(const TFontSpec& font, const std::u32string& text) override;
    TGlyphCoverage Glyph(const TFontSpec& font, char32_t ch, TPoint at, TTextAnchor anchor, int escapement) override;

    // The QFont of a font spec, as this provider draws it.
    static QFont ToQFont(const TFontSpec& font);
    // The pixel size of a point size at 96 pixels an inch (rounded as the classic MulDiv does).
    static int PixelSize(int points);

private:
    struct TCache;
    TCache& Use(const TFontSpec& font);
    std::unique_ptr<TCache> FCache;
};

// The provider the editor and the command line share (made on first use).
TQtFontProvider& SystemFonts();

} // namespace lumivra
