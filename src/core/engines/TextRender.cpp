#include "core/engines/TextRender.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

TRect Union(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

TRect GlyphRect(const TGlyphCoverage& g) {
    return {g.Left, g.Top, g.Left + g.Coverage.Width(), g.Top + g.Coverage.Height()};
}

// The direction from a to b in the renderer's degrees: atan2 of the upward and rightward
// distances, times 57.
double Direction(TPoint a, TPoint b) { return std::atan2(-double(b.Y - a.Y), double(b.X - a.X)) * 57.0; }

} // namespace

const std::vector<std::string>& TextStyles() {
    static const std::vector<std::string> styles{"Line", "Arc", "Move up", "Path", "Sine wave"};
    return styles;
}

TTextLayout LayOutStraightText(const std::u32string& text, const TFontSpec& font, TPoint click, IFontProvider& fonts) {
    TTextLayout l;
    l.LineHeight = fonts.TextHeight(font, text);
    int x = click.X, y = click.Y;
    l.Chars.reserve(text.size());
    for (const char32_t ch : text) {
        if (ch == U'\r') {
            x = click.X;
            y += l.LineHeight;
        }
        l.Chars.push_back({ch, {x, y}});
        if (ch != U'\r' && ch != U'\n') {
            x += fonts.CharWidth(font, ch);
            l.MaxX = std::max(l.MaxX, x);
        }
    }
    return l;
}

int TextColumnShift(const std::string& style, double k, int i, int width) {
    constexpr double pi = std::numbers::pi;
    if (style == "Move up") return int(RoundEven(k * i));
    if (width <= 0) return 0;
    if (style == "Sine wave") return int(RoundEven(std::sin(i / double(width) * 4.0 * pi) * (10.0 * k)));
    if (style == "Arc") return int(RoundEven(10.0 * k * std::sin(i / double(width) * 2.0 * pi)));
    return 0;
}

void BlendTextPixel(std::uint8_t* bgr, std::uint8_t& alpha, unsigned u, TColor colour) {
    alpha = std::uint8_t(std::min(255u, alpha + u));
    const std::uint8_t fore[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    for (int c = 0; c < 3; ++c) bgr[c] = std::uint8_t((((255u - u) * bgr[c]) >> 8) + fore[c] * u / 256u);
}

TRect RenderStraightText(TLayerBitmap& layer, const std::u32string& text, const TFontSpec& font, TPoint click,
                         const std::string& style, double k, TColor colour, IFontProvider& fonts) {
    const int w = layer.Width(), h = layer.Height();
    if (w == 0 || h == 0) return {};
    const TTextLayout layout = LayOutStraightText(text, font, click, fonts);

    // The text in black on white (kept as its whiteness, one byte a pixel), only over the
    // part of the layer the characters reach: the rest of that white bitmap covers nothing.
    std::vector<TGlyphCoverage> glyphs;
    TRect reach;
    for (const auto& c : layout.Chars) {
        TGlyphCoverage g = fonts.Glyph(font, c.Ch, c.At, TTextAnchor::TopLeft, 0);
        if (g.Coverage.Empty()) continue;
        reach = Union(reach, GlyphRect(g));
        glyphs.push_back(std::move(g));
    }
    const TRect area = reach.Intersect({0, 0, w, h});
    if (area.IsEmpty()) return {};
    TByteMap white(area.Width(), area.Height(), 255);
    for (TGlyphCoverage& g : glyphs) {
        g.Left -= area.Left;
        g.Top -= area.Top;
        DrawCoverage(white, g, 0);
    }

    // Each column moves up by its offset; the coverage u = 255 - whiteness blends the colour in.
    // The columns are counted from the click point, so the shape spans the text wherever it
    // was placed (for a click at x = 0 that is the layer's own column number).
    const int width = layout.MaxX - click.X;
    TRect changed;
    for (int x = area.Left; x < area.Right; ++x) {
        const int shift = TextColumnShift(style, k, x - click.X, width);
        int top = h, bottom = -1;
        for (int y = area.Top; y < area.Bottom; ++y) {
            const unsigned u = 255u - white.Get(x - area.Left, y - area.Top);
            const long long ty = (long long)y - shift;
            if (u == 0 || ty < 0 || ty >= h) continue;
            BlendTextPixel(layer.Colour.Pixel(x, int(ty)), *layer.Alpha.Pixel(x, int(ty)), u, colour);
            top = std::min(top, int(ty));
            bottom = std::max(bottom, int(ty));
        }
        if (bottom >= top) changed = Union(changed, {x, top, x + 1, bottom + 1});
    }
    return changed;
}

std::vector<TPathGlyph> LayOutPathText(std::size_t n, const std::vector<TPoint>& path) {
    std::vector<TPathGlyph> out;
    const std::size_t c = path.size();
    if (c < 2 || n == 0) return out;
    // Running sums of the rounded segment lengths: sums[j] = L_1 + ... + L_j.
    std::vector<long long> sums(c, 0);
    for (std::size_t j = 1; j < c; ++j) {
        const double dx = path[j].X - path[j - 1].X, dy = path[j].Y - path[j - 1].Y;
        sums[j] = sums[j - 1] + RoundEven(std::sqrt(dx * dx + dy * dy));
    }
    const long long step = RoundEven(double(sums[c - 1]) / double(n + 1));
    double second = 0;  // the direction from two vertices back, as last used
    for (std::size_t i = 1; i <= n; ++i) {
        const long long at = step * (long long)i;
        // The lowest j with sums[j] > at; a character beyond the path's end has no vertex.
        const auto it = std::upper_bound(sums.begin() + 1, sums.end(), at);
        if (it == sums.end()) continue;
        const int e = std::max(int(it - sums.begin()) - 1, 1);
        if (e <= 1 || e >= 1024) continue;
        const double first = Direction(path[std::size_t(e) - 1], path[std::size_t(e)]);
        if (e > 2) second = Direction(path[std::size_t(e) - 2], path[std::size_t(e)]);
        const double angle = (first + second) / 2.0;
        out.push_back({int(i), e, angle, int(RoundEven(angle * 10.0))});
    }
    return out;
}

TRect RenderPathText(TLayerBitmap& layer, const std::u32string& text, const TFontSpec& font,
                     const std::vector<TPoint>& path, TColor colour, IFontProvider& fonts) {
    TRect changed;
    if (layer.Empty()) return changed;
    for (const TPathGlyph& p : LayOutPathText(text.size(), path)) {
        const TGlyphCoverage g = fonts.Glyph(font, text[std::size_t(p.Number) - 1], path[std::size_t(p.Vertex)],
                                             TTextAnchor::BottomCenter, p.Escapement);
        if (g.Coverage.Empty()) continue;
        DrawCoverage(layer.Colour, g, colour);
        DrawCoverage(layer.Alpha, g, 255);
        changed = Union(changed, GlyphRect(g).Intersect({0, 0, layer.Width(), layer.Height()}));
    }
    return changed;
}

} // namespace lumivra
