/*
 * Measures and draws single characters with Qt for the text renderers. Use() turns a font spec
 * into a QFont with its metrics and keeps the latest one, which widths, heights and glyphs then
 * share. Glyph() builds an outline at the baseline, places and turns it about the anchor, and
 * rasterises it into a coverage mask with its picture position.
 */
#include "render/QtFontProvider.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivra {

struct TQtFontProvider::TCache {
    TFontSpec Spec;
    QFont Font;
    QFont Plain;  // the same without underline: the underline is drawn by the provider
    QFontMetrics Metrics{QFont()};
};

TQtFontProvider::TQtFontProvider() = default;
TQtFontProvider::~TQtFontProvider() = default;

int TQtFontProvider::PixelSize(int points) {
    // MulDiv(points, 96, 72): rounded half away from zero.
    const long long n = (long long)points * 96;
    // Division truncates toward zero, so half the divisor is added with the sign of n: 10 points
    // give 996 / 72 = 13, 11 give 1092 / 72 = 15.
    return int(n >= 0 ? (n + 36) / 72 : (n - 36) / 72);
}

QFont TQtFontProvider::ToQFont(const TFontSpec& spec) {
    QFont f(QString::fromStdString(spec.Name));
    f.setPixelSize(std::max(1, PixelSize(spec.Size)));
    f.setBold(spec.Bold);
    f.setItalic(spec.Italic);
    f.setUnderline(spec.Underline);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::NoSubpixelAntialias));
    return f;
}

TQtFontProvider::TCache& TQtFontProvider::Use(const TFontSpec& spec) {
    // There is one cache entry, so a reference from Use() is valid until the next call with a
    // different spec.
    if (!FCache || !(FCache->Spec == spec)) {
        auto c = std::make_unique<TCache>();
        c->Spec = spec;
        c->Font = ToQFont(spec);
        c->Plain = c->Font;
        c->Plain.setUnderline(false);
        c->Metrics = QFontMetrics(c->Font);
        FCache = std::move(c);
    }
    return *FCache;
}

namespace {

QString CharString(char32_t ch) { return QString::fromUcs4(&ch, 1); }

bool IsControl(char32_t ch) { return ch < 0x20 || ch == 0x7F; }

} // namespace

int TQtFontProvider::CharWidth(const TFontSpec& font, char32_t ch) {
    if (IsControl(ch)) return 0;
    return Use(font).Metrics.horizontalAdvance(CharString(ch));
}

int TQtFontProvider::TextHeight(const TFontSpec& font, const std::u32string&) {
    const QFontMetrics& m = Use(font).Metrics;
    return m.ascent() + m.descent();
}

TGlyphCoverage TQtFontProvider::Glyph(const TFontSpec& font, char32_t ch, TPoint at, TTextAnchor anchor, int escapement) {
    TGlyphCoverage out;
    if (IsControl(ch)) return out;
    TCache& c = Use(font);
    const QString s = CharString(ch);
    const int advance = c.Metrics.horizontalAdvance(s);
    // The baseline's start relative to the anchor.
    const QPointF origin = anchor == TTextAnchor::TopLeft ? QPointF(0, c.Metrics.ascent())
                                                          : QPointF(-advance / 2, -c.Metrics.descent());
    QPainterPath path;
    // With the winding rule an underline crossing a descender stays filled; odd-even filling would
    // cut a hole there.
    path.setFillRule(Qt::WindingFill);
    path.addText(origin, c.Plain, s);
    if (font.Underline && advance > 0) {
        const int thickness = std::max(1, c.Metrics.lineWidth());
        path.addRect(QRectF(origin.x(), origin.y() + c.Metrics.underlinePos(), advance, thickness));
    }
    if (path.isEmpty()) return out;
    QTransform t;
    // The later rotate() acts on the points first, so the glyph turns about its anchor and is then
    // moved to it. The escapement is in tenths of a degree: 900 is a quarter turn.
    t.translate(at.X, at.Y);
    if (escapement != 0) t.rotate(-escapement / 10.0);  // counter-clockwise on the screen
    path = t.map(path);
    const QRectF b = path.boundingRect();
    // One spare pixel on each side leaves room for antialiased edges: bounds from 3.2 to 9.5 give
    // left 2 and width 9.
    const int left = int(std::floor(b.left())) - 1, top = int(std::floor(b.top())) - 1;
    const int w = int(std::ceil(b.right())) + 1 - left, h = int(std::ceil(b.bottom())) + 1 - top;
    if (w <= 0 || h <= 0) return out;
    QImage img(w, h, QImage::Format_Alpha8);
    img.fill(0);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-left, -top);
        p.fillPath(path, QColor(0, 0, 0, 255));
    }
    out.Coverage.SetSize(w, h);
    // Copied row by row because QImage pads its scan lines to four bytes.
    for (int y = 0; y < h; ++y) std::memcpy(out.Coverage.Row(y), img.constScanLine(y), std::size_t(w));
    out.Left = left;
    out.Top = top;
    return out;
}

TQtFontProvider& SystemFonts() {
    static TQtFontProvider provider;
    return provider;
}

} // namespace lumivra
