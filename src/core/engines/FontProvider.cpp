/*
 * Blends glyph coverage into colour rasters and byte maps, and turns UTF-8 text into code points.
 * Both DrawCoverage overloads clip the glyph with ClipTo, then pass the covered pixels through
 * Mix, so they share the same rounding.
 */
#include "core/engines/FontProvider.h"

#include <algorithm>

namespace lumivra {

namespace {

// Adding 127 before the division rounds to nearest; c = 0 returns under and c = 255 returns over
// exactly. Mixing 100 and 200 at c = 128 gives 38427 / 255 = 150.
inline std::uint8_t Mix(std::uint8_t under, std::uint8_t over, unsigned c) {
    return std::uint8_t((under * (255u - c) + over * c + 127u) / 255u);
}

// The part of the glyph that lies on a target of w x h: glyph columns x0..x1 - 1, rows
// y0..y1 - 1 (empty when x0 >= x1 or y0 >= y1).
struct TClip {
    int X0, Y0, X1, Y1;
};

// Bounds are in glyph coordinates: a 10-wide glyph at Left = -3 starts at column 3, and at Left =
// w - 5 it stops before column 5.
TClip ClipTo(const TGlyphCoverage& g, int w, int h) {
    return {std::max(0, -g.Left), std::max(0, -g.Top), std::min(g.Coverage.Width(), w - g.Left),
            std::min(g.Coverage.Height(), h - g.Top)};
}

} // namespace

void DrawCoverage(TRaster& target, const TGlyphCoverage& g, TColor colour) {
    const TClip c = ClipTo(g, target.Width(), target.Height());
    const std::uint8_t b = GetBValue(colour), gr = GetGValue(colour), r = GetRValue(colour);
    for (int y = c.Y0; y < c.Y1; ++y) {
        const std::uint8_t* src = g.Coverage.Row(y);
        std::uint8_t* dst = target.Pixel(g.Left, g.Top + y);
        for (int x = c.X0; x < c.X1; ++x) {
            const unsigned cov = src[x];
            if (cov == 0) continue;
            std::uint8_t* p = dst + std::size_t(x) * 3;
            p[0] = Mix(p[0], b, cov);
            p[1] = Mix(p[1], gr, cov);
            p[2] = Mix(p[2], r, cov);
        }
    }
}

void DrawCoverage(TByteMap& target, const TGlyphCoverage& g, std::uint8_t value) {
    const TClip c = ClipTo(g, target.Width(), target.Height());
    for (int y = c.Y0; y < c.Y1; ++y) {
        const std::uint8_t* src = g.Coverage.Row(y);
        std::uint8_t* dst = target.Pixel(g.Left, g.Top + y);
        for (int x = c.X0; x < c.X1; ++x)
            if (src[x]) dst[x] = Mix(dst[x], value, src[x]);
    }
}

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    // Enough for the whole result, since each code point pushed uses up at least one byte.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        int len = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            len = 1;
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
        }
        // A sequence cut off by the end of the text fails here, before its missing bytes are read.
        bool ok = len > 0 && i + std::size_t(len) <= n;
        for (int k = 1; ok && k < len; ++k) {
            const unsigned char cb = s[i + std::size_t(k)];
            if ((cb & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cb & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not characters.
        if (ok && ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.push_back(cp);
            i += std::size_t(len);
        } else {
            out.push_back(U'\uFFFD');
            // Only one byte is skipped, so valid text after a broken sequence survives: E2 82 41
            // gives U+FFFD twice, then 'A'.
            ++i;
        }
    }
    return out;
}

} // namespace lumivra
