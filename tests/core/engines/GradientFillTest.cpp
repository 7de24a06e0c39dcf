#include "core/engines/GradientFill.h"

#include <gtest/gtest.h>

#include "core/pixels/Progress.h"

namespace lumivra {
namespace {

// Opaque black at 0 to opaque white at 100: the grey level at position p is trunc(p*2.55).
TZenthGradient GreyRamp() {
    TZenthGradient g;
    g.Stops = {{0, 0, 0, 255, 0}, {255, 255, 255, 255, 100}};
    return g;
}

TEST(GradientPosition, LinearRowsTakeTheirDistanceFromTheStartLine) {
    for (int y = 0; y < 200; ++y) {
        const double want = y < 100 ? y : 100;
        for (const int x : {0, 37, 99})
            EXPECT_NEAR(GradientPosition(TGradientKind::Linear, {0, 0}, {0, 100}, x, y), want, 1e-9) << x << "," << y;
    }
    // Behind the start line: position 0.
    EXPECT_EQ(GradientPosition(TGradientKind::Linear, {0, 50}, {0, 100}, 5, 10), 0);
    // A diagonal drag: the middle of the segment is at 50.
    EXPECT_NEAR(GradientPosition(TGradientKind::Linear, {10, 10}, {50, 40}, 30, 25), 50, 1e-6);
}

TEST(GradientPosition, RadialAndAngular) {
    const TPoint s{50, 50}, e{80, 50};
    EXPECT_EQ(GradientPosition(TGradientKind::Radial, s, e, 50, 50), 0);
    EXPECT_NEAR(GradientPosition(TGradientKind::Radial, s, e, 65, 50), 50, 1e-9);
    EXPECT_NEAR(GradientPosition(TGradientKind::Radial, s, e, 50, 80), 100, 1e-9);
    EXPECT_EQ(GradientPosition(TGradientKind::Radial, s, e, 0, 0), 100);
    double last = -1;
    for (int r = 1; r <= 30; ++r) {
        const double p = GradientPosition(TGradientKind::Radial, s, e, 50 - r, 50);
        EXPECT_GT(p, last);
        last = p;
    }

    EXPECT_EQ(GradientPosition(TGradientKind::Angular, s, e, 70, 50), 0);    // along S->E
    EXPECT_EQ(GradientPosition(TGradientKind::Angular, s, e, 200, 50), 0);
    EXPECT_NEAR(GradientPosition(TGradientKind::Angular, s, e, 50, 70), 25, 1e-6);  // a quarter turn (y down)
    EXPECT_NEAR(GradientPosition(TGradientKind::Angular, s, e, 30, 50), 50, 1e-6);
    EXPECT_NEAR(GradientPosition(TGradientKind::Angular, s, e, 50, 30), 75, 1e-6);
    EXPECT_GT(GradientPosition(TGradientKind::Angular, s, e, 70, 49), 99);  // just short of a full turn
}

TEST(GradientPosition, ZeroLengthDragNeedsNoDivision) {
    for (const TPoint p : {TPoint{5, 5}, TPoint{0, 0}, TPoint{9, 2}}) {
        EXPECT_EQ(GradientPosition(TGradientKind::Linear, {5, 5}, {5, 5}, p.X, p.Y), 100);
        EXPECT_EQ(GradientPosition(TGradientKind::Radial, {5, 5}, {5, 5}, p.X, p.Y), 100);
        const double a = GradientPosition(TGradientKind::Angular, {5, 5}, {5, 5}, p.X, p.Y);
        EXPECT_GE(a, 0);
        EXPECT_LE(a, 100);
    }
}

TEST(DrawGradient, ColourPassBlendsByOpacityAlphaPassRaisesAlpha) {
    TLayerBitmap layer(10, 120, RGB(10, 20, 30), 0);
    layer.Alpha.Set(0, 0, 200);
    DrawGradient(layer, GreyRamp(), TGradientKind::Linear, {0, 0}, {0, 100}, 128);
    for (int y = 0; y < 120; ++y) {
        const int level = int((y < 100 ? y : 100) * 255 / 100);
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(layer.Colour.GetColor(x, y), RGB(level, level, level)) << x << "," << y;
            if (x || y) {
                EXPECT_EQ(layer.Alpha.Get(x, y), 128);
            }
        }
    }
    EXPECT_EQ(layer.Alpha.Get(0, 0), 255);  // 200 + 128, capped

    // Half opacity at every position: c*(255-127)/255 + 127*g/255.
    TZenthGradient half;
    half.Stops = {{200, 100, 0, 127, 0}, {200, 100, 0, 127, 100}};
    TLayerBitmap l2(4, 4, RGB(50, 50, 50), 10);
    DrawGradient(l2, half, TGradientKind::Radial, {1, 1}, {3, 3}, 255);
    // At the start point (position 0) the opacity is 127; halfway the integer blend of two
    // 127s loses one: 127*128/255 + 127*127/255 = 126.
    EXPECT_EQ(l2.Colour.GetColor(1, 1), RGB(50 * 128 / 255 + 127 * 200 / 255, 50 * 128 / 255 + 127 * 100 / 255, 25));
    EXPECT_EQ(l2.Alpha.Get(1, 1), 10 + 127);
    EXPECT_EQ(l2.Alpha.Get(2, 2), 10 + 126);
}

TEST(DrawGradient, TransparentGradientChangesNothing) {
    TZenthGradient clear;
    clear.Stops = {{255, 0, 0, 0, 0}, {0, 255, 0, 0, 100}};
    for (const auto kind : {TGradientKind::Linear, TGradientKind::Radial, TGradientKind::Angular}) {
        TLayerBitmap layer(13, 7, RGB(1, 2, 3), 77);
        const TLayerBitmap before = layer;
        DrawGradient(layer, clear, kind, {2, 3}, {9, 5}, 255);
        EXPECT_EQ(layer, before);
    }
}

TEST(DrawGradient, PositionsBeyondTheLastStopKeepThePreviousColour) {
    // Red at 0 to blue at 50; a horizontal fill visits x = 10 down to 0.
    TZenthGradient g;
    g.Stops = {{255, 0, 0, 255, 0}, {0, 0, 255, 255, 50}};
    TLayerBitmap layer(11, 1, clWhite, 0);
    DrawGradient(layer, g, TGradientKind::Linear, {0, 0}, {10, 0}, 255);
    for (int x = 6; x <= 10; ++x) {  // visited before any colour: untouched in both passes
        EXPECT_EQ(layer.Colour.GetColor(x, 0), clWhite) << x;
        EXPECT_EQ(layer.Alpha.Get(x, 0), 0) << x;
    }
    EXPECT_EQ(layer.Colour.GetColor(5, 0), clBlue);
    EXPECT_EQ(layer.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(layer.Alpha.Get(5, 0), 255);

    // The same with a lower start row: pixels after a coloured one take its colour.
    TLayerBitmap two(11, 2, clWhite, 0);
    DrawGradient(two, g, TGradientKind::Linear, {0, 0}, {10, 0}, 255);
    EXPECT_EQ(two.Colour.GetColor(10, 0), clRed);  // carried from (0, 1)
    EXPECT_EQ(two.Alpha.Get(10, 0), 255);
}

// The fill walked pixel by pixel, as the simplest reading of it: each pass from the bottom
// row up and right to left, keeping the last colour found where the lookup gives none.
void ReferenceFill(TLayerBitmap& layer, const TZenthGradient& g, TGradientKind kind, TPoint s, TPoint e, int iAlpha) {
    const TGradientGeometry geometry(kind, s, e);
    for (int pass = 0; pass < 2; ++pass) {
        TGradientColor c;
        for (int y = layer.Height() - 1; y >= 0; --y)
            for (int x = layer.Width() - 1; x >= 0; --x) {
                g.ColorAt(geometry.Position(x, y), c);
                const int a = c.Opacity;
                if (pass == 0) {
                    std::uint8_t* p = layer.Colour.Pixel(x, y);
                    p[0] = std::uint8_t(p[0] * (255 - a) / 255 + a * c.Blue / 255);
                    p[1] = std::uint8_t(p[1] * (255 - a) / 255 + a * c.Green / 255);
                    p[2] = std::uint8_t(p[2] * (255 - a) / 255 + a * c.Red / 255);
                } else {
                    layer.Alpha.Set(x, y, std::uint8_t(std::min(255, layer.Alpha.Get(x, y) + iAlpha * a / 255)));
                }
            }
    }
}

TEST(DrawGradient, BandsOnSeveralCoresGiveThePixelByPixelResult) {
    // Big enough to be split across threads; the last stop at 60 leaves pixels without a
    // colour of their own, inside rows and in whole rows above coloured ones.
    TZenthGradient g;
    g.Stops = {{250, 10, 10, 200, 0}, {10, 250, 10, 90, 30}, {10, 10, 250, 255, 60}};
    struct Case {
        TGradientKind kind;
        TPoint s, e;
    } cases[] = {
        {TGradientKind::Linear, {0, 511}, {0, 0}},
        {TGradientKind::Linear, {300, 100}, {50, 450}},
        {TGradientKind::Radial, {200, 500}, {200, 100}},
        {TGradientKind::Angular, {200, 256}, {350, 350}},
    };
    for (const Case& k : cases) {
        TLayerBitmap layer(400, 512, RGB(30, 60, 90), 40);
        for (int y = 0; y < layer.Height(); y += 3) layer.Colour.SetColor(y % 400, y, clWhite);
        TLayerBitmap want = layer;
        DrawGradient(layer, g, k.kind, k.s, k.e, 200);
        ReferenceFill(want, g, k.kind, k.s, k.e, 200);
        EXPECT_TRUE(layer == want) << int(k.kind) << " from " << k.s.X << "," << k.s.Y;
    }
}

TEST(DrawGradient, ReportsProgressPerRowInTwoHalves) {
    std::vector<int> seen;
    const auto old = SetProgressHook([&](int p) { seen.push_back(p); });
    TLayerBitmap layer(3, 3);
    DrawGradient(layer, GreyRamp(), TGradientKind::Angular, {1, 1}, {2, 1}, 255);
    EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 50, 75, 100}));
    seen.clear();
    TLayerBitmap flat(5, 1);
    DrawGradient(flat, GreyRamp(), TGradientKind::Radial, {0, 0}, {0, 0}, 255);
    EXPECT_EQ(seen, (std::vector<int>{50, 100}));
    EXPECT_EQ(flat.Colour.GetColor(3, 0), clWhite);  // zero-length radial: the end colour
    SetProgressHook(old);
}

} // namespace
} // namespace lumivra
