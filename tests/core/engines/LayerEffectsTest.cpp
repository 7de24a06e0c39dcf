// The layer effects: each against its step-by-step definition on small odd shapes (shapes
// touching the borders reach the scans' carried values and the clamped coordinates), and the
// behaviours a user sees (shadow direction, ring growth, texture strength, nothing ticked).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/effects/GBlur2.h"
#include "core/engines/LayerEffects.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {
namespace {

// A layer with a colourful picture and an alpha made of a blob, bars on the left and right
// borders, a partly transparent bottom edge and scattered values.
TLayerBitmap Shape(int w, int h, unsigned seed) {
    TLayerBitmap b(w, h, clBlack, 0);
    std::mt19937 gen(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.Colour.Pixel(x, y);
            p[0] = std::uint8_t(gen());
            p[1] = std::uint8_t(gen());
            p[2] = std::uint8_t(gen());
            const double dx = x - w / 2.0, dy = y - h / 2.0;
            int a = 0;
            if (dx * dx + dy * dy < (w * h) / 10.0) a = 255;
            if (x < 3 && y > h / 3) a = 255;           // bar on the left border
            if (x == w - 1 && y < h / 3) a = 255;      // and on the right one, higher up
            if (y == h - 1 && x > w / 2) a = 200;      // partly transparent bottom edge
            if (gen() % 11 == 0) a = int(gen() % 256); // scattered values
            b.Alpha.Set(x, y, std::uint8_t(a));
        }
    return b;
}

// A byte map as a grey raster and back, for the reference blurs.
TRaster Grey(const TByteMap& m) {
    TRaster r(m.Width(), m.Height());
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) {
            std::uint8_t* p = r.Pixel(x, y);
            p[0] = p[1] = p[2] = m.Get(x, y);
        }
    return r;
}
TByteMap Red(const TRaster& r) {
    TByteMap m(r.Width(), r.Height());
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) m.Set(x, y, r.Pixel(x, y)[2]);
    return m;
}

// --- The definitions, written out step by step.

void RefOutlinePass(TLayerBitmap& b, TColor c, int v) {
    const int w = b.Width(), h = b.Height();
    const TRaster c0 = b.Colour;
    TByteMap a1 = b.Alpha;
    const TByteMap& a = b.Alpha;
    auto paint = [&](int x, int y) {
        x = ClampRange(x, 0, w - 1);
        y = ClampRange(y, 0, h - 1);
        b.Colour.SetColor(x, y, c);
        a1.Set(x, y, std::uint8_t(v));
    };
    int prev = a.Get(0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (a.Get(x, y) - prev > 128) paint(x - 1, y - 1), paint(x - 1, y), paint(x - 1, y + 1);
            prev = a.Get(x, y);
        }
    prev = a.Get(0, 0);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            if (a.Get(x, y) - prev > 128) paint(x - 1, y - 1), paint(x, y - 1), paint(x + 1, y - 1);
            prev = a.Get(x, y);
        }
    prev = a.Get(w - 1, 0);
    for (int y = 0; y < h; ++y)
        for (int x = w - 1; x >= 0; --x) {
            if (a.Get(x, y) - prev > 128) paint(x + 1, y - 1), paint(x + 1, y), paint(x + 1, y + 1);
            prev = a.Get(x, y);
        }
    prev = a.Get(0, h - 1);
    for (int x = 0; x < w; ++x)
        for (int y = h - 1; y >= 0; --y) {
            if (a.Get(x, y) - prev > 128) paint(x - 1, y + 1), paint(x, y + 1), paint(x + 1, y + 1);
            prev = a.Get(x, y);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.Get(x, y) != 0) b.Colour.SetColor(x, y, c0.GetColor(x, y));
    b.Alpha = a1;
}

void RefOuterGlow(TLayerBitmap& b, int r, int blur, TColor c) {
    const int w = b.Width(), h = b.Height();
    const TByteMap a = b.Alpha;
    TByteMap m = a;
    const TRaster k = b.Colour;
    const int q = r / 2;
    auto edge = [&](int x, int y) {
        TCanvas cv(m);
        cv.PenColor = clWhite;
        cv.BrushColor = clWhite;
        cv.Ellipse(x - q, y - q, x + q + 1, y + q + 1);
        b.Colour.Fill(c);
    };
    int prev = a.Get(0, 0);
    for (int x = w - 1; x >= 0; --x)
        for (int y = h - 1; y >= 0; --y) {
            if (std::abs(a.Get(x, y) - prev) > 128) edge(x, y);
            prev = a.Get(x, y);
        }
    prev = a.Get(w - 1, h - 1);
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x) {
            if (std::abs(a.Get(x, y) - prev) > 128) edge(x, y);
            prev = a.Get(x, y);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.Get(x, y) == 255) b.Colour.SetColor(x, y, k.GetColor(x, y));
    TRaster g = Grey(m);
    GaussianBlur(g, blur);
    b.Alpha = Red(g);
}

void RefEmboss(TRaster& c, const TByteMap& a, int angle, int width, int p, int blur) {
    const double th = angle / 59.2;
    const int dx = int(RoundEven(width * std::cos(th))), dy = int(RoundEven(width * std::sin(th)));
    for (int pass = 0; pass < 2; ++pass) {
        TRaster s = Grey(a);
        TCanvas(s).Draw(pass == 0 ? dx : -dx, pass == 0 ? dy : -dy, Grey(a));
        GaussianBlur(s, blur);
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x) {
                std::uint8_t* px = c.Pixel(x, y);
                int hh, ss, vv, r, g, bl;
                RgbToHsv(px[2], px[1], px[0], hh, ss, vv);
                const long long d = RoundEven(double(p) * (a.Get(x, y) - s.Pixel(x, y)[0]) / 100.0);
                HsvToRgb(hh, ss, ClampByte(pass == 0 ? vv + d : vv - d), r, g, bl);
                px[0] = std::uint8_t(bl), px[1] = std::uint8_t(g), px[2] = std::uint8_t(r);
            }
    }
}

void RefBacklight(TLayerBitmap& b, const TZenthGradient& g, int angle, int dist, int e, int blur, int s) {
    const int w = b.Width(), h = b.Height();
    TRaster m = Grey(b.Alpha);
    GaussianBlur(m, blur);
    TByteMap f = b.Alpha;
    TGradientColor col{g.Stops.back().Red, g.Stops.back().Green, g.Stops.back().Blue, g.Stops.back().Opacity};
    const double th = angle / 57.0;
    int k = 0;
    while (k < dist) {
        k += s;
        g.ColorAt(double(k) / dist * 100, col);
        const int ox = -int(RoundEven(std::cos(th) * k / 2)), oy = -int(RoundEven(std::sin(th) * k / 2));
        TCanvas(f).StretchDraw({ox, oy, ox + int(RoundEven(w * (e + 100) / 100.0)), oy + int(RoundEven(h * (e + 100) / 100.0))}, m);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int t = std::min<int>(f.Get(x, y), col.Opacity);
                if (t > 0) b.Colour.SetColor(x, y, RGB(std::uint8_t(col.Red), std::uint8_t(col.Green), std::uint8_t(col.Blue)));
                b.Alpha.Set(x, y, std::uint8_t(std::max<int>(b.Alpha.Get(x, y), t)));
            }
    }
}

TZenthGradient RedToBlue() {
    TZenthGradient g;
    g.Stops = {{255, 0, 0, 255, 0}, {0, 0, 255, 255, 100}};
    return g;
}

struct TSize {
    int W, H;
    unsigned Seed;
};
const TSize kSizes[] = {{1, 1, 1}, {2, 7, 2}, {23, 17, 3}, {40, 9, 4}, {31, 33, 5}};

TEST(LayerEffects, OutlinePassIsTheFourScansDefinition) {
    for (const TSize& s : kSizes)
        for (int v : {255, 90}) {
            TLayerBitmap got = Shape(s.W, s.H, s.Seed), want = got;
            OutlinePass(got, RGB(1, 2, 3), v);
            RefOutlinePass(want, RGB(1, 2, 3), v);
            EXPECT_EQ(got.Alpha, want.Alpha) << s.W << "x" << s.H << " value " << v;
            EXPECT_EQ(got.Colour, want.Colour) << s.W << "x" << s.H << " value " << v;
        }
}

TEST(LayerEffects, OuterGlowIsTheEdgeStampingDefinition) {
    for (const TSize& s : kSizes)
        for (int r : {1, 4, 9}) {
            TLayerBitmap got = Shape(s.W, s.H, s.Seed), want = got;
            OuterGlow(got, r, 2, RGB(10, 200, 30));
            RefOuterGlow(want, r, 2, RGB(10, 200, 30));
            EXPECT_EQ(got.Alpha, want.Alpha) << s.W << "x" << s.H << " radius " << r;
            EXPECT_EQ(got.Colour, want.Colour) << s.W << "x" << s.H << " radius " << r;
        }
}

TEST(LayerEffects, EmbossIsBothStepsOverEveryPixel) {
    for (const TSize& s : kSizes)
        for (int angle : {0, 45, 200, -120}) {
            TLayerBitmap got = Shape(s.W, s.H, s.Seed);
            TRaster want = got.Colour;
            const TByteMap alpha = got.Alpha;
            Emboss(got, angle, 4, 80, 3);
            RefEmboss(want, alpha, angle, 4, 80, 3);
            EXPECT_EQ(got.Colour, want) << s.W << "x" << s.H << " angle " << angle;
            EXPECT_EQ(got.Alpha, alpha);
        }
}

TEST(LayerEffects, BacklightIsTheStretchedStepsDefinition) {
    const TZenthGradient g = RedToBlue();
    struct TCase {
        int Angle, Distance, Expand, Blur, Spacing;
    };
    // Distance 1 with spacing 5 starts beyond the last stop (position 500).
    for (const TCase& c : {TCase{0, 1, 1, 1, 5}, TCase{45, 20, 10, 2, 3}, TCase{200, 30, 100, 1, 7}, TCase{300, 9, 50, 3, 1}})
        for (const TSize& s : kSizes) {
            TLayerBitmap got = Shape(s.W, s.H, s.Seed), want = got;
            Backlight(got, g, c.Angle, c.Distance, c.Expand, c.Blur, c.Spacing);
            RefBacklight(want, g, c.Angle, c.Distance, c.Expand, c.Blur, c.Spacing);
            EXPECT_EQ(got.Alpha, want.Alpha) << s.W << "x" << s.H << " angle " << c.Angle;
            EXPECT_EQ(got.Colour, want.Colour) << s.W << "x" << s.H << " angle " << c.Angle;
        }
}

TEST(LayerEffects, AnglesUseTheirOwnDivisors) {
    struct TCase {
        int Angle, Width;
        TPoint Emboss, Shadow;
    };
    // 45 degrees is 0.760 radians for the emboss (dy = round(3.44) = 3) and 0.789 for the
    // shadow (dy = round(3.55) = 4); 180 degrees is 3.041 radians for the emboss (dy =
    // round(1.01) = 1) and 3.158 for the shadow (dy = round(-0.08) = 0).
    const TCase cases[] = {{0, 5, {5, 0}, {5, 0}},
                           {45, 5, {4, 3}, {4, 4}},
                           {90, 5, {0, 5}, {0, 5}},
                           {180, 10, {-10, 1}, {-10, 0}}};
    for (const TCase& c : cases) {
        EXPECT_EQ(EmbossOffset(c.Angle, c.Width), c.Emboss) << c.Angle;
        EXPECT_EQ(DropShadowOffset(c.Angle, c.Width), c.Shadow) << c.Angle;
    }
}

TEST(LayerEffects, DropShadowFallsTowardsItsAngle) {
    // An opaque 10 x 10 square at (20, 20) on a transparent 60 x 60 layer; the shadow of
    // radius 5 shows beside the square in the angle's direction and nowhere on the other side.
    struct TCase {
        int Angle;
        TPoint Shadowed, Clear;
    };
    const TCase cases[] = {{0, {33, 25}, {16, 25}}, {90, {25, 33}, {25, 16}}, {180, {16, 25}, {33, 25}}};
    for (const TCase& c : cases) {
        TLayerBitmap b(60, 60, RGB(200, 100, 50), 0);
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 30; ++x) b.Alpha.Set(x, y, 255);
        DropShadow(b, c.Angle, 5, 1, 100, RGB(0, 0, 255));
        EXPECT_GT(b.Alpha.Get(c.Shadowed.X, c.Shadowed.Y), 200) << c.Angle;
        EXPECT_EQ(b.Colour.GetColor(c.Shadowed.X, c.Shadowed.Y), RGB(0, 0, 255)) << c.Angle;
        EXPECT_EQ(b.Alpha.Get(c.Clear.X, c.Clear.Y), 0) << c.Angle;
        EXPECT_EQ(b.Colour.GetColor(25, 25), RGB(200, 100, 50)) << c.Angle;  // the shape keeps its colour
        EXPECT_EQ(b.Alpha.Get(25, 25), 255);
    }
}

TEST(LayerEffects, DropShadowOpacityAndPartlyTransparentPixels) {
    // A half-transparent pixel over the shadow mixes its colour with the shadow colour by its
    // alpha; the shadow's strength is opacity percent of the blurred alpha.
    TLayerBitmap b(30, 30, RGB(250, 250, 250), 0);
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 20; ++x) b.Alpha.Set(x, y, 255);
    b.Alpha.Set(22, 12, 102);  // 0.4
    DropShadow(b, 0, 5, 1, 40, RGB(0, 0, 0));
    // Inside the shifted square, far from its edges, the blurred value is 255 or 254.
    EXPECT_NEAR(b.Alpha.Get(21, 12), 102, 1);
    EXPECT_EQ(b.Alpha.Get(22, 12), 102);
    EXPECT_EQ(b.Colour.GetColor(22, 12), RGB(100, 100, 100));  // round(250 * 0.4)
    EXPECT_EQ(b.Colour.GetColor(21, 12), RGB(0, 0, 0));
}

TEST(LayerEffects, NothingChangesWithoutAnEdgeOrATick) {
    std::mt19937 gen(9);
    TLayerBitmap opaque(25, 19, clBlack, 255);
    for (std::size_t i = 0; i < opaque.Colour.SizeBytes(); ++i) opaque.Colour.Data()[i] = std::uint8_t(gen());
    // Nothing ticked, whatever the settings hold.
    TLayerEffects none;
    none.OutlineWidth = 30;
    TLayerBitmap b = Shape(23, 17, 3);
    const TLayerBitmap before = b;
    ApplyLayerEffects(b, none);
    EXPECT_EQ(b, before);
    // Outlines on a fully opaque layer find no edge.
    TLayerBitmap o = opaque;
    Outline(o, 3, clRed);
    EXPECT_EQ(o, opaque);
    GradientEdges(o, RedToBlue(), 10, false);
    EXPECT_EQ(o, opaque);
    // The glow keeps the colours (its blur may lower the uniform alpha by one).
    OuterGlow(o, 7, 3, clRed);
    EXPECT_EQ(o.Colour, opaque.Colour);
}

TEST(LayerEffects, RingsGrowTheShapeOnePixelEach) {
    // Ten gradient-edge rings round a 4 x 4 square grow it by ten pixels on every side; ring i
    // (0 next to the shape) has the colour at (10 - i) * 10, or 100 minus that inverted.
    for (bool inverse : {false, true}) {
        TLayerBitmap b(40, 40, RGB(0, 255, 0), 0);
        for (int y = 18; y < 22; ++y)
            for (int x = 18; x < 22; ++x) b.Alpha.Set(x, y, 255);
        const TZenthGradient g = RedToBlue();
        GradientEdges(b, g, 10, inverse);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool inside = x >= 8 && x < 32 && y >= 8 && y < 32;
                EXPECT_EQ(b.Alpha.Get(x, y), inside ? 255 : 0) << x << "," << y;
            }
        EXPECT_EQ(b.Colour.GetColor(20, 20), RGB(0, 255, 0));
        for (int i = 0; i < 10; ++i) {
            TGradientColor c;
            const double pos = inverse ? 100 - (10 - i) * 10.0 : (10 - i) * 10.0;
            ASSERT_TRUE(g.ColorAt(pos, c));
            EXPECT_EQ(b.Colour.GetColor(17 - i, 20), RGB(std::uint8_t(c.Red), std::uint8_t(c.Green), std::uint8_t(c.Blue)))
                << "ring " << i << (inverse ? " inverse" : "");
        }
    }
    // Outline: five rings of the colour.
    TLayerBitmap o(30, 30, RGB(9, 9, 9), 0);
    o.Alpha.Set(15, 15, 255);
    Outline(o, 5, RGB(0x80, 0xFF, 0xFF));
    EXPECT_EQ(o.Alpha.Get(10, 10), 255);
    EXPECT_EQ(o.Alpha.Get(9, 15), 0);
    EXPECT_EQ(o.Colour.GetColor(10, 20), RGB(0x80, 0xFF, 0xFF));
    EXPECT_EQ(o.Colour.GetColor(15, 15), RGB(9, 9, 9));
}

TEST(LayerEffects, TexturizeStrength) {
    // A 4 x 2 texture at 50 % makes 2 x 1 tiles; opacity 100 replaces the colours with the
    // tiles, opacity 1 moves them by one percent; the alpha never changes.
    TRaster tex(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) tex.SetColor(x, y, RGB(std::uint8_t(200 + x), std::uint8_t(100 * y), 0));
    struct TCase {
        int Opaque;
        int Expect;  // red byte where the layer is 100 and the tile 200
    };
    for (const TCase& c : {TCase{100, 200}, TCase{1, 101}, TCase{50, 150}}) {
        TLayerBitmap b(7, 3, RGB(100, 100, 100), 77);
        Texturize(b, tex, 50, c.Opaque);
        EXPECT_EQ(GetRValue(b.Colour.GetColor(0, 0)), c.Expect) << c.Opaque;  // tile pixel (0, 0): 200
        EXPECT_EQ(GetRValue(b.Colour.GetColor(2, 2)), c.Expect) << c.Opaque;  // next tile, next row
        EXPECT_EQ(b.Alpha, TByteMap(7, 3, 77));
    }
    TLayerBitmap b(7, 3, RGB(100, 100, 100), 255);
    Texturize(b, tex, 50, 100);
    EXPECT_EQ(b.Colour.GetColor(1, 0), RGB(202, 0, 0));  // the tile's second column
    // A scale that makes tiles under a pixel uses one-pixel tiles; an empty texture nothing.
    Texturize(b, tex, 10, 100);
    EXPECT_EQ(b.Colour.GetColor(1, 0), RGB(200, 0, 0));
    const TLayerBitmap before = b;
    Texturize(b, TRaster(), 50, 100);
    EXPECT_EQ(b, before);
}

TEST(LayerEffects, ChromeIsGreyFromTheEmbossDifference) {
    // A grey shape makes the HSV round trip exactly, so its flat middle is 30 and its edges
    // brighter; every pixel ends grey.
    TLayerBitmap b(60, 60, RGB(120, 120, 120), 0);
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 50; ++x) b.Alpha.Set(x, y, 255);
    Chrome(b, 0, 4, 100, 3);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const TColor c = b.Colour.GetColor(x, y);
            ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << x << "," << y;
        }
    EXPECT_EQ(b.Colour.GetColor(30, 30), RGB(30, 30, 30));
    EXPECT_GT(GetRValue(b.Colour.GetColor(11, 30)), 100);
    EXPECT_GT(GetRValue(b.Colour.GetColor(48, 30)), 100);
}

TEST(LayerEffects, FixedOrderAndProgress) {
    // Outline then drop shadow is not the same as the other way round: the set runs in its
    // own order whatever was ticked last.
    TLayerEffects e;
    e.OutlineOn = true;
    e.OutlineWidth = 2;
    e.DropShadowOn = true;
    e.ShadowOpacity = 100;
    TLayerBitmap a = Shape(31, 33, 5), b = a;
    std::vector<int> reports;
    ApplyLayerEffects(a, e, [&](int p) { reports.push_back(p); });
    Outline(b, 2, e.OutlineColor);
    DropShadow(b, e.ShadowAngle, e.ShadowRadius, e.ShadowBlur, e.ShadowOpacity, e.ShadowColor);
    EXPECT_EQ(a, b);
    // Two effects, the outline in two rings: a quarter, a half (outline done), all.
    EXPECT_EQ(reports, (std::vector<int>{25, 50, 100}));
}

TEST(LayerEffects, PreviewShape) {
    const TLayerBitmap b = LayerEffectsPreviewShape(135, 100);
    EXPECT_EQ(b.Colour, TRaster(135, 100, RGB(0x80, 0x80, 0x80)));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 135; ++x)
            ASSERT_EQ(b.Alpha.Get(x, y), (x >= 45 && x < 90 && y >= 45 && y < 90) ? 255 : 0);
    EXPECT_NO_THROW(LayerEffectsPreviewShape(50, 50));
}

} // namespace
} // namespace lumivra
