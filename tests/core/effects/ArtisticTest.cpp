#include <gtest/gtest.h>

#include "EffectTestSupport.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/effects/Artistic.h"
#include "core/effects/GBlur2.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

TRaster Grey(int w, int h, int v) { return TRaster(w, h, RGB(v, v, v)); }

int Px(const TRaster& r, int x, int y, int k = 0) { return r.Pixel(x, y)[k]; }

// The raster as text: '#' where black, '.' elsewhere.
std::string Blacks(const TRaster& r) {
    std::string s;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = 0; x < r.Width(); ++x) s += r.GetColor(x, y) == clBlack ? '#' : '.';
        s += '\n';
    }
    return s;
}

} // namespace

TEST(SharpenKernel, HandComputedWithRepeatedEdges) {
    // One row 10, 100, 10: the rows above and below repeat it.
    TRaster r = Make(3, 1, [](int x, int, int) { return x == 1 ? 100 : 10; });
    SharpenKernel(r);
    // Middle: (1600 - (120 + 20 + 120)) div 8 = 167; sides: (160 - 350) div 8 < 0 -> 0.
    EXPECT_EQ(Px(r, 0, 0), 0);
    EXPECT_EQ(Px(r, 1, 0), 167);
    EXPECT_EQ(Px(r, 2, 0), 0);

    // A bright spot saturates; a uniform raster (any size) is unchanged.
    TRaster spot = Grey(3, 3, 50);
    spot.SetColor(1, 1, RGB(200, 200, 200));
    SharpenKernel(spot);
    EXPECT_EQ(Px(spot, 1, 1), 255);                    // (3200 - 400) div 8 = 350
    EXPECT_EQ(Px(spot, 0, 0), (800 - 350 - 200) / 8);  // corner sees the spot once
    for (auto [w, h] : {std::pair{1, 1}, std::pair{4, 1}, std::pair{2, 5}}) {
        TRaster u = Grey(w, h, 77), before = u;
        SharpenKernel(u);
        EXPECT_EQ(u, before);
    }
}

TEST(TextureOverlay, TilesAtScaleAndBlendsAtOpacity) {
    // Texture 2 x 1: red, blue.
    TRaster texture(2, 1);
    texture.SetColor(0, 0, clRed);
    texture.SetColor(1, 0, clBlue);
    struct TCase {
        double Scale;
        const char* Row;  // expected colours along the row, r = red, b = blue
    } cases[] = {
        {100, "rbrbr"},
        {150, "rrbrr"},  // tiles 3 wide: columns 0, 0, 1 of the texture
        {50, "rrrrr"},   // 1 x 1 tiles (height 0.5 rounds to 0, counted as 1)
        {1, "rrrrr"},
        {400, "rrrrb"},  // one tile 8 wide
    };
    for (const auto& c : cases) {
        TRaster base = Grey(5, 2, 200);
        TextureOverlay(base, texture, 100, c.Scale);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(base.GetColor(x, y), c.Row[x] == 'r' ? clRed : clBlue) << c.Scale << " at " << x;
    }
    // 25 % of the texture over grey 200: red byte round(.25 * 255 + .75 * 200) = 213.75.
    TRaster base = Grey(2, 1, 200);
    TextureOverlay(base, texture, 25, 100);
    EXPECT_EQ(base.GetColor(0, 0), RGB(214, 150, 150));
    EXPECT_EQ(base.GetColor(1, 0), RGB(150, 150, 214));
    // An empty texture changes nothing.
    TRaster same = Grey(3, 3, 9), before = same;
    TextureOverlay(same, TRaster(), 100, 100);
    EXPECT_EQ(same, before);
}

TEST(Mosaic, BlocksTakeTheirTopLeftPixel) {
    const TRaster src = Distinct(5, 3);
    TRaster r = src;
    Mosaic(r, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(r.GetColor(x, y), src.GetColor(x / 2 * 2, y / 2 * 2)) << x << "," << y;
    for (int n : {1, 0, -3}) {
        TRaster same = src;
        Mosaic(same, n);
        EXPECT_EQ(same, src);
    }
    TRaster whole = src;
    Mosaic(whole, 255);
    EXPECT_EQ(whole, TRaster(5, 3, src.GetColor(0, 0)));
}

TEST(Triangles, HeldPixelsAlongRows) {
    // Size 5: half 2, period 5. Row 0: f = 5, g = 4 -> a new pixel is held at x = 0, 1, 5.
    // Row 6: f = 2, g = 3 -> held at even x and at x mod 3 = 1 (x = 3 and 5 repeat).
    const TRaster src = Distinct(8, 7);
    TRaster r = src;
    Triangles(r, 3);  // below 5 counts as 5
    const int row0[8] = {0, 1, 1, 1, 1, 5, 5, 5};
    const int row6[8] = {0, 1, 2, 2, 4, 4, 6, 7};
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(Px(r, x, 0), row0[x]) << x;
        EXPECT_EQ(Px(r, x, 4), row0[x]) << x;  // row 4 has the same f and g as row 0
        EXPECT_EQ(Px(r, x, 6), row6[x]) << x;
        EXPECT_EQ(Px(r, x, 1), x);  // f = 1: every pixel holds itself
    }
    const TRaster column = Distinct(1, 9);
    TRaster narrow = column;
    Triangles(narrow, 9);
    EXPECT_EQ(narrow, column);
}

TEST(Spray, AmountOneOnlyAdvancesTheGenerator) {
    const TRaster src = Distinct(6, 4);
    TRaster r = src;
    SetRandSeed(99);
    TProgressLog log;
    Spray(r, 1);
    EXPECT_EQ(r, src);
    std::uint32_t seed = 99;
    for (int i = 0; i < 3 * 6 * 4; ++i) seed = seed * 134775813u + 1u;
    EXPECT_EQ(GetRandSeed(), seed);
    EXPECT_EQ(log.Values, (std::vector<int>{0, 20, 40, 60, 80, 100}));
}

TEST(Spray, PixelsComeFromWithinTheAmount) {
    // Column x holds the value 10x: a sprayed pixel's value tells where it came from (the
    // in-place order can pass a value on at most once per column to the left).
    const TRaster src = Make(20, 20, [](int x, int, int) { return 10 * x; });
    TRaster r = src;
    Spray(r, 4);
    EXPECT_NE(r, src);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_LE(std::abs(Px(r, x, y) / 10 - x), 2 * 3) << x << "," << y;
}

TEST(Trace, VerticalBoundary) {
    // Red | blue, 6 x 4. One pass: the forward sweep blackens column 2 on rows 0..2 (the
    // last row is not swept). Two passes: the backward sweep, now remembering blue, also
    // blackens (2, 3).
    const TRaster src = Make(6, 4, [](int x, int, int k) { return x < 3 ? (k == 2 ? 255 : 0) : (k == 0 ? 255 : 0); });
    TRaster one = src, two = src, many = src;
    Trace(one, 1);
    Trace(two, 2);
    Trace(many, 255);
    EXPECT_EQ(Blacks(one),
              "..#...\n"
              "..#...\n"
              "..#...\n"
              "......\n");
    EXPECT_EQ(Blacks(two),
              "..#...\n"
              "..#...\n"
              "..#...\n"
              "..#...\n");
    EXPECT_EQ(many, two);
}

TEST(Trace, OneColourAndNearColoursLeaveThePicture) {
    for (const TRaster& src : {Grey(7, 5, 90),
                               // 10 and 15 fall on the same palette entry
                               Make(7, 5, [](int x, int, int) { return x < 3 ? 10 : 15; })}) {
        TRaster r = src;
        Trace(r, 3);
        EXPECT_EQ(r, src);
    }
}

TEST(Newspaper, HandComputedDot) {
    // Grey 155 (K = 100), dot size 1: the first grid point is (2, 2), stamping a 3 x 3 square
    // with K' = round((4 - |i| - |j|) * 100 / 2): 200 at the centre, 150 beside it, 100 at
    // the corners. Row 3 and column 3 are stamped again by later grid points.
    TRaster r = Grey(5, 5, 155);
    TProgressLog log;
    Newspaper(r, 1);
    EXPECT_EQ(Px(r, 2, 2), 55);
    EXPECT_EQ(Px(r, 2, 1), 105);
    EXPECT_EQ(Px(r, 1, 2), 105);
    EXPECT_EQ(Px(r, 1, 1), 155);
    EXPECT_EQ(Px(r, 0, 0), 155);
    EXPECT_EQ(log.Values, (std::vector<int>{50, 100}));

    // Inks of a colour pixel (bytes 0, 100, 200): K = 55, inks 200, 100, 0.
    TRaster c(5, 5, RGB(200, 100, 0));
    Newspaper(c, 1);
    EXPECT_EQ(c.GetColor(2, 2), RGB(145, 45, 0));
}

TEST(Newspaper, ClampedStampsMatchEveryWriteInOrder) {
    // The stamp writes through clamped coordinates; the effect makes only the writes that
    // remain visible. Compare with every write made in turn.
    auto reference = [](TRaster& raster, int a) {
        const int w = raster.Width(), h = raster.Height(), s = 2 * a;
        const TRaster copy = raster;
        int sampleRow = h - 1;
        int y = 0;
        while (y < h - 1) {
            y += s;
            if (y < h) sampleRow = y;
            int x = 0;
            while (x < w - 1) {
                x += s;
                const auto p = GetPixelClamped(copy, std::min(x, w - 1), sampleRow);
                int ink[3] = {255 - p[0], 255 - p[1], 255 - p[2]};
                const int K = std::min({ink[0], ink[1], ink[2]});
                for (int& v : ink) v -= K;
                for (int i = -a; i <= a; ++i)
                    for (int j = -a; j <= a; ++j) {
                        const int kk = ClampByte(RoundEven(double((4 * a - std::abs(i) - std::abs(j)) * K) / (2 * a)));
                        SetPixelClamped(raster, x + i, y + j,
                                        PackPixel(std::uint8_t(std::max(0, 255 - ink[0] - kk)),
                                                  std::uint8_t(std::max(0, 255 - ink[1] - kk)),
                                                  std::uint8_t(std::max(0, 255 - ink[2] - kk))));
                    }
            }
        }
    };
    std::srand(5);
    for (int a : {1, 2, 3, 4, 7, 20}) {
        for (auto [w, h] : {std::pair{2, 2}, std::pair{5, 5}, std::pair{9, 4}, std::pair{3, 11}, std::pair{17, 13}}) {
            const TRaster src = Make(w, h, [](int, int, int) { return std::rand() & 0xFF; });
            TRaster fast = src, slow = src;
            Newspaper(fast, a);
            reference(slow, a);
            EXPECT_EQ(fast, slow) << a << " on " << w << "x" << h;
        }
    }
}

TEST(Newspaper, OnePixelWideOrHighIsUnchanged) {
    for (auto [w, h] : {std::pair{1, 9}, std::pair{9, 1}, std::pair{1, 1}}) {
        const TRaster src = Distinct(w, h);
        TRaster r = src;
        Newspaper(r, 1);
        EXPECT_EQ(r, src);
    }
}

TEST(CanvasTexture, NoReliefBrightensEveryGridPointByOneFifth) {
    // Relief 0: l = 0, o = 1.2, so s' = round(1.2 s) and v' = round(1.2 v); size 1 selects
    // every pixel. Values past 255 are limited to 255 (grey 250 stays white, not dark).
    TRaster r = Make(4, 3, [](int x, int, int) { return x == 0 ? 100 : (x == 1 ? 250 : 0); });
    CanvasTexture(r, 0, 1);
    EXPECT_EQ(Px(r, 0, 0), 120);
    EXPECT_EQ(Px(r, 1, 2), 255);
    EXPECT_EQ(Px(r, 3, 1), 0);

    TRaster same = Grey(4, 4, 100), before = same;
    CanvasTexture(same, 100, 0);
    EXPECT_EQ(same, before);
}

TEST(CanvasTexture, GridDriftsWithTheGenerator) {
    // Size 2, relief 0 on grey 100 (a changed pixel becomes 120). From seed 10 the second
    // row's draws (u, v) are both above 230: the row and column counters step, so row 1 is
    // selected after row 0 and the odd columns take over.
    SetRandSeed(10);
    TRaster r = Grey(5, 8, 100);
    CanvasTexture(r, 0, 2);
    std::string picture;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 5; ++x) picture += Px(r, x, y) == 120 ? '#' : (Px(r, x, y) == 100 ? '.' : '?');
        picture += '\n';
    }
    EXPECT_EQ(picture,
              "#.#.#\n"
              ".#.#.\n"
              ".....\n"
              ".#.#.\n"
              ".....\n"
              ".#.#.\n"
              ".....\n"
              ".#.#.\n");
}

TEST(MaskMandelbrot, ThresholdsCountTheEscapeSteps) {
    // 4 x 2: c = (3.25 x / 4 - 2) + i (2.5 y / 2 - 1.25). Points with |c|^2 >= 4 escape on the
    // first step: x = 0 in both rows. Counts: row 0: 1, 2, 3, 2; row 1: 1, 65, 65, 6.
    const TRaster src = Grey(4, 2, 200);
    struct TCase {
        int Threshold;
        const char* Expected;
    } cases[] = {
        {0, "....\n....\n"},
        {1, "#...\n#...\n"},
        {2, "##.#\n#...\n"},
        {3, "####\n#...\n"},
        {64, "####\n#..#\n"},
        {65, "####\n####\n"},
        {255, "####\n####\n"},
    };
    for (const auto& c : cases) {
        TRaster r = src;
        MaskMandelbrot(r, c.Threshold);
        EXPECT_EQ(Blacks(r), c.Expected) << c.Threshold;
    }
}

TEST(Gravure, BlurThenBlackAndWhiteByTheLargestByte) {
    const TRaster src = Make(9, 7, [](int x, int y, int k) { return k == 1 ? (x * 29 + y * 13) % 256 : 20; });
    for (int radius : {1, 3}) {
        TRaster r = src, expected = src;
        Gravure(r, radius, 120);
        GaussianBlur(expected, radius);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const auto* p = expected.Pixel(x, y);
                const TColor c = std::max({p[0], p[1], p[2]}) > 120 ? clWhite : clBlack;
                EXPECT_EQ(r.GetColor(x, y), c) << radius << ": " << x << "," << y;
            }
    }
    // Radius 0 skips the blur: the threshold alone (largest byte 120 is not above 120).
    TRaster r = Make(2, 1, [](int x, int, int k) { return k == 2 ? 120 + x : 0; });
    Gravure(r, 0, 120);
    EXPECT_EQ(r.GetColor(0, 0), clBlack);
    EXPECT_EQ(r.GetColor(1, 0), clWhite);
}

TEST(Glass, OneTileWithLightAndDarkEdges) {
    // 6 x 6 of one colour, tile size 6: pen width 1, inset 1. The light pen (value + 50)
    // draws the top and left edges from (1, 1), the dark one (value + 50 - 100) the bottom
    // and right edges from (5, 5); line end points are not drawn.
    const TColor colour = RGB(200, 150, 100);
    int h, s, v, r, g, b;
    RgbToHsv(200, 150, 100, h, s, v);
    HsvToRgb(h, s, v + 50, r, g, b);
    const TColor light = RGB(r, g, b);
    HsvToRgb(h, s, v - 50, r, g, b);
    const TColor dark = RGB(r, g, b);
    TRaster raster(6, 6, colour);
    SetRandSeed(0);
    Glass(raster, 0, 6);
    std::string picture;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const TColor c = raster.GetColor(x, y);
            picture += c == light ? 'L' : (c == dark ? 'D' : (c == colour ? '.' : '?'));
        }
        picture += '\n';
    }
    EXPECT_EQ(picture,
              "......\n"
              ".LLLL.\n"
              ".L...D\n"
              ".L...D\n"
              ".L...D\n"
              "..DDDD\n");
    EXPECT_EQ(GetRandSeed(), 1u);  // one draw (from seed 0) for the one tile
}

TEST(Glass, BrokenPercentage) {
    const TRaster src = Distinct(60, 20);
    TRaster none = src, all = src;
    Glass(all, 100, 7);
    EXPECT_EQ(all, src);
    Glass(none, 0, 7);
    // Every tile is drawn: the tile's inside takes one colour (of the blurred picture).
    EXPECT_EQ(none.GetColor(3, 3), none.GetColor(4, 4));
    EXPECT_EQ(none.GetColor(10, 10), none.GetColor(11, 11));
    EXPECT_NE(none, src);
}
