// The text renderers on a font of blocks: the straight layout (line breaks, advances), the
// column shifts of the shaped styles, the blend rule, and the vertices and angles of text
// along a path.
#include <gtest/gtest.h>

#include <cmath>

#include "BlockFont.h"
#include "core/engines/TextRender.h"

namespace lumivra {
namespace {

using test::TBlockFont;

TLayerBitmap Grey(int w = 120, int h = 60) { return TLayerBitmap(w, h, RGB(200, 200, 200), 255); }

TEST(TextLayout, LineBreaksAndAdvances) {
    TBlockFont font;
    // A line feed after a carriage return is drawn where the new line starts and does not move x.
    const TTextLayout l = LayOutStraightText(U"AB\r\nC", TFontSpec{}, {5, 7}, font);
    ASSERT_EQ(l.Chars.size(), 5u);
    const TPoint expected[] = {{5, 7}, {15, 7}, {5, 21}, {5, 21}, {5, 21}};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(l.Chars[i].At, expected[i]) << "character " << i;
    EXPECT_EQ(l.LineHeight, 14);
    EXPECT_EQ(l.MaxX, 25);  // the furthest x after a character: B's end
    // A carriage return alone starts a line too; the longer line sets m.
    const TTextLayout two = LayOutStraightText(U"A\rBCD", TFontSpec{}, {0, 0}, font);
    EXPECT_EQ(two.Chars.back().At, (TPoint{20, 14}));
    EXPECT_EQ(two.MaxX, 30);
}

TEST(TextLayout, ColumnShifts) {
    struct TCase {
        const char* Style;
        double K;
        int I, Width;
        int Expected;
    };
    const TCase cases[] = {
        {"Line", 2.0, 30, 100, 0},
        {"Sine wave", 0.0, 25, 100, 0},    // k = 0: no wave
        {"Sine wave", 1.0, 25, 200, 10},   // sin(pi / 2) * 10
        {"Sine wave", 1.0, 75, 200, -10},  // sin(3 pi / 2) * 10
        {"Arc", 0.5, 50, 200, 5},          // 10k * sin(pi / 2)
        {"Arc", 1.0, 100, 200, 0},         // half way: sin(pi) rounds to 0
        {"Move up", 0.5, 5, 100, 2},       // 2.5 to the even 2
        {"Move up", 0.5, 7, 100, 4},       // 3.5 to the even 4
        {"Move up", 1.0, 40, 0, 40},       // does not depend on the width
        {"Sine wave", 1.0, 25, 0, 0},      // no text width: nothing moves
        {"Arc", 1.0, 25, -5, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TextColumnShift(c.Style, c.K, c.I, c.Width), c.Expected) << c.Style << " k=" << c.K << " i=" << c.I;
    EXPECT_EQ(TextFactorK(50), 1.0);
    EXPECT_EQ(TextFactorK(0), 0.0);
}

TEST(TextBlend, HandComputedCoverage) {
    struct TCase {
        std::uint8_t B, G, R, Alpha;
        unsigned U;
        TColor Colour;
        std::uint8_t EB, EG, ER, EAlpha;
    };
    const TCase cases[] = {
        // ((255 - u) * c >> 8) + fore * u / 256, alpha + u
        {200, 100, 50, 100, 128, RGB(255, 0, 10), 104, 49, 151, 228},
        {0, 0, 0, 200, 255, clWhite, 254, 254, 254, 255},  // alpha capped at 255
        {255, 255, 255, 0, 1, clBlack, 253, 253, 253, 1},
    };
    for (const TCase& c : cases) {
        std::uint8_t px[3] = {c.B, c.G, c.R};
        std::uint8_t alpha = c.Alpha;
        BlendTextPixel(px, alpha, c.U, c.Colour);
        EXPECT_EQ(px[0], c.EB) << "u=" << c.U;
        EXPECT_EQ(px[1], c.EG) << "u=" << c.U;
        EXPECT_EQ(px[2], c.ER) << "u=" << c.U;
        EXPECT_EQ(alpha, c.EAlpha) << "u=" << c.U;
    }
}

TEST(StraightText, CoveredPixelsBlendAndTheRestStays) {
    TBlockFont font;
    TLayerBitmap layer = Grey();
    layer.Alpha.FillBytes(40);
    const TLayerBitmap before = layer;
    const TRect r = RenderStraightText(layer, U"A~", TFontSpec{}, {10, 20}, "Line", 1.0, RGB(255, 0, 0), font);
    EXPECT_EQ(r, (TRect{11, 22, 29, 32}));
    // Fully covered: ((0 * c) >> 8) + 255 * 255 / 256; alpha 40 + 255 capped.
    EXPECT_EQ(layer.Colour.GetColor(11, 22), RGB(254, 0, 0));
    EXPECT_EQ(layer.Alpha.Get(11, 22), 255);
    // Half covered ('~', u = 128 after black over white): ((127 * 200) >> 8) + 255 * 128 / 256.
    EXPECT_EQ(layer.Colour.GetColor(21, 22), RGB(99 + 127, 99, 99));
    EXPECT_EQ(layer.Alpha.Get(21, 22), 40 + 128);
    // Everything the text does not cover keeps its colour and alpha exactly.
    for (int y = 0; y < layer.Height(); ++y)
        for (int x = 0; x < layer.Width(); ++x)
            if (!r.Contains(x, y)) {
                ASSERT_EQ(layer.Colour.GetColor(x, y), before.Colour.GetColor(x, y)) << x << "," << y;
                ASSERT_EQ(layer.Alpha.Get(x, y), 40) << x << "," << y;
            }
}

TEST(StraightText, LineAndSineWaveWithoutFactorAreTheSame) {
    TBlockFont font;
    TLayerBitmap line = Grey(), sine = Grey(), wave = Grey();
    RenderStraightText(line, U"Wave\r\nText", TFontSpec{}, {3, 4}, "Line", 1.0, clBlue, font);
    RenderStraightText(sine, U"Wave\r\nText", TFontSpec{}, {3, 4}, "Sine wave", 0.0, clBlue, font);
    RenderStraightText(wave, U"Wave\r\nText", TFontSpec{}, {3, 4}, "Sine wave", 1.0, clBlue, font);
    EXPECT_TRUE(line == sine);
    EXPECT_FALSE(line == wave);
}

TEST(StraightText, MoveUpShiftsEachColumnFromTheClick) {
    TBlockFont font;
    TLayerBitmap layer = Grey();
    // One block, columns 31..38 of the text clicked at x = 30, rows 42..51; k = 1 moves column
    // x up by x - 30, and rows pushed above the top are lost.
    RenderStraightText(layer, U"M", TFontSpec{}, {30, 40}, "Move up", 1.0, clBlack, font);
    for (int x = 31; x <= 38; ++x) {
        const int shift = x - 30;
        EXPECT_EQ(layer.Colour.GetColor(x, 42 - shift), RGB(0, 0, 0)) << x;
        EXPECT_EQ(layer.Colour.GetColor(x, 51 - shift), RGB(0, 0, 0)) << x;
        EXPECT_EQ(layer.Colour.GetColor(x, 52 - shift), RGB(200, 200, 200)) << x;
        EXPECT_EQ(layer.Colour.GetColor(x, 41 - shift), RGB(200, 200, 200)) << x;
    }
}

TEST(StraightText, EmptyTextAndTextOffTheLayerChangeNothing) {
    TBlockFont font;
    TLayerBitmap layer = Grey();
    const TLayerBitmap before = layer;
    EXPECT_TRUE(RenderStraightText(layer, U"", TFontSpec{}, {5, 5}, "Arc", 1.0, clBlack, font).IsEmpty());
    EXPECT_TRUE(RenderStraightText(layer, U"\r\n\r\n", TFontSpec{}, {5, 5}, "Sine wave", 1.0, clBlack, font).IsEmpty());
    EXPECT_TRUE(RenderStraightText(layer, U"far", TFontSpec{}, {500, -300}, "Line", 1.0, clBlack, font).IsEmpty());
    EXPECT_TRUE(layer == before);
}

TEST(PathText, VerticesAndAngles) {
    // Segments of 10 along x: sums 10, 20, 30, 40; three characters step round(40 / 4) = 10.
    // The first falls on vertex 1 and is not drawn; the others sit on vertices 2 and 3.
    const std::vector<TPoint> flat{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    const auto a = LayOutPathText(3, flat);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].Number, 2);
    EXPECT_EQ(a[0].Vertex, 2);
    EXPECT_EQ(a[1].Number, 3);
    EXPECT_EQ(a[1].Vertex, 3);
    EXPECT_EQ(a[1].Escapement, 0);
    // Going up: a direction is atan2(-dy, dx) * 57 = 89.535...; at vertex 2 it is averaged
    // with the 0 used before, further on with the direction from two vertices back.
    const std::vector<TPoint> up{{0, 40}, {0, 30}, {0, 20}, {0, 10}, {0, 0}};
    const auto b = LayOutPathText(3, up);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NEAR(b[0].Angle, std::atan2(1.0, 0.0) * 57 / 2, 1e-9);
    EXPECT_EQ(b[0].Escapement, 448);
    EXPECT_EQ(b[1].Escapement, 895);
}

TEST(PathText, PathsThatPlaceNothing) {
    // Two points: every character falls on vertex 1.
    EXPECT_TRUE(LayOutPathText(5, {{0, 0}, {300, 0}}).empty());
    EXPECT_TRUE(LayOutPathText(5, {{7, 7}}).empty());
    EXPECT_TRUE(LayOutPathText(0, {{0, 0}, {10, 0}, {20, 0}}).empty());
    // A short path with more characters than length: those past its end have no vertex.
    const auto c = LayOutPathText(2, {{0, 0}, {1, 0}, {2, 0}});
    EXPECT_TRUE(c.empty());
    // Diagonal steps of 1.41 count 1 each: the rounded lengths still add up to a path.
    std::vector<TPoint> diagonal;
    for (int i = 0; i <= 40; ++i) diagonal.push_back({i, i});
    EXPECT_FALSE(LayOutPathText(4, diagonal).empty());
}

TEST(PathText, DrawnInColourAndMadeOpaque) {
    TBlockFont font;
    TLayerBitmap layer = Grey();
    layer.Alpha.FillBytes(0);
    const std::vector<TPoint> flat{{0, 30}, {10, 30}, {20, 30}, {30, 30}, {40, 30}};
    const TRect r = RenderPathText(layer, U"abc", TFontSpec{}, flat, RGB(0, 0, 255), font);
    ASSERT_EQ(font.Calls.size(), 2u);
    EXPECT_EQ(font.Calls[0].Ch, U'b');
    EXPECT_EQ(font.Calls[0].Anchor, TTextAnchor::BottomCenter);
    EXPECT_EQ(font.Calls[0].At, (TPoint{20, 30}));
    EXPECT_EQ(r, (TRect{16, 20, 34, 30}));
    EXPECT_EQ(layer.Colour.GetColor(20, 25), RGB(0, 0, 255));
    EXPECT_EQ(layer.Alpha.Get(20, 25), 255);
    EXPECT_EQ(layer.Alpha.Get(20, 31), 0);
}

TEST(TextCharacters, Utf8) {
    struct TCase {
        std::string In;
        std::u32string Out;
    };
    const TCase cases[] = {
        {"Ab", U"Ab"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", U"\u20AC"},
        {"\xF0\x9F\x99\x82", U"\U0001F642"},
        {"a\xFF" "b", U"a\uFFFD" "b"},          // a byte that starts nothing
        {"\xC0\xAF", U"\uFFFD\uFFFD"},          // an overlong form
        {"\xE2\x82", U"\uFFFD\uFFFD"},          // cut short
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
    };
    for (const TCase& c : cases) EXPECT_EQ(DecodeUtf8(c.In), c.Out) << c.In;
}

} // namespace
} // namespace lumivra
