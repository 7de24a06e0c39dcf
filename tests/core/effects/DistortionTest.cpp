#include <gtest/gtest.h>

#include "EffectTestSupport.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "core/effects/Distortion.h"
#include "core/effects/EffectThreads.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

// The bytes of one pixel as a number, for readable failures.
int Px(const TRaster& r, int x, int y, int k = 0) { return r.Pixel(x, y)[k]; }

} // namespace

// With scale 1 and turbulence 1 every offset term is 0 or +-1, so each style is a simple
// integer mapping (X(x), Y(y)); where several sources hit one target the last one in the
// style's visiting order wins.
TEST(Marble, StylesAsIntegerMappings) {
    struct TCase {
        int Style;
        std::function<int(int)> X, Y;
        bool Reverse;
    };
    const auto plus1 = [](int v) { return v + 1; };
    const auto absMinus1 = [](int v) { return std::abs(v - 1); };
    const auto same = [](int v) { return v; };
    const std::vector<TCase> cases = {
        {1, plus1, plus1, false},      {2, absMinus1, plus1, false}, {3, plus1, absMinus1, false},
        {4, absMinus1, absMinus1, false}, {5, plus1, plus1, true},   {6, plus1, plus1, false},
        {7, same, same, false},        {8, same, same, false},
    };
    const TRaster src = Distinct(4, 3);
    for (const auto& c : cases) {
        TRaster expected = src;
        auto visit = [&](int x, int y) {
            const int X = c.X(x), Y = c.Y(y);
            if (X < 4 && Y < 3) expected.SetColor(X, Y, src.GetColor(x, y));
        };
        if (c.Reverse) {
            for (int y = 2; y >= 0; --y)
                for (int x = 3; x >= 0; --x) visit(x, y);
        } else {
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) visit(x, y);
        }
        TRaster dst = src;
        Marble(src, dst, 1.0, 1, c.Style);
        EXPECT_EQ(dst, expected) << "style " << c.Style;
    }
}

TEST(Marble, VisitingOrderDecidesCollisions) {
    // Turbulence 2, scale 1 on 2 x 2: sources (0, 0) and (1, 1) both land on (1, 1).
    const TRaster src = Distinct(2, 2);
    TRaster forward = src, backward = src;
    Marble(src, forward, 1.0, 2, 1);
    Marble(src, backward, 1.0, 2, 5);
    EXPECT_EQ(forward, src);
    TRaster expected = src;
    expected.SetColor(1, 1, src.GetColor(0, 0));
    EXPECT_EQ(backward, expected);
}

TEST(Marble, OtherStylesAndDegenerateScaleLeaveThePicture) {
    const TRaster src = Distinct(5, 4);
    for (int style : {0, 9, 100, -1}) {
        TRaster dst = src;
        Marble(src, dst, 3.0, 4, style);
        EXPECT_EQ(dst, src) << style;
    }
    TRaster dst;
    Marble(src, dst, 0.0, 4, 1);  // dst takes the source's size and pixels
    EXPECT_EQ(dst, src);
    // One raster as source and destination.
    TRaster same = src;
    Marble(same, same, 1.0, 1, 1);
    EXPECT_EQ(same.GetColor(1, 1), src.GetColor(0, 0));
    EXPECT_EQ(same.GetColor(4, 3), src.GetColor(3, 2));
}

TEST(Wave, SineOffsetsTakeTheValueOfThePreviousColumn) {
    // a = 1, H = 4: only row 1 is processed. Offsets per column: 0, round(sin 0) = 0,
    // round(sin(pi/2)) = 1, round(sin(pi)) = 0; targets are row 1 + 1 + offset.
    const TRaster src = Distinct(4, 4);
    TRaster r = src;
    Wave(r, 1, 1, 0);
    TRaster expected = src;
    expected.SetColor(0, 2, src.GetColor(0, 1));
    expected.SetColor(1, 2, src.GetColor(1, 1));
    expected.SetColor(2, 3, src.GetColor(2, 1));
    expected.SetColor(3, 2, src.GetColor(3, 1));
    EXPECT_EQ(r, expected);
}

TEST(Wave, OtherStylesShiftAndLowRastersStay) {
    const TRaster src = Distinct(5, 7);
    TRaster r = src;
    Wave(r, 2, 1, 3);  // rows 2..2 move down by 2
    TRaster expected = src;
    for (int x = 0; x < 5; ++x) expected.SetColor(x, 4, src.GetColor(x, 2));
    EXPECT_EQ(r, expected);

    for (int a : {3, 200, 0, -4}) {  // H = 7 < 3a + 1, or no amount
        TRaster low = src;
        Wave(low, a, 1, 0);
        EXPECT_EQ(low, src) << a;
    }
}

namespace {
// Rows from H - 1 - A up, each pixel copied down by offsets[x], in place.
TRaster RippleByOffsets(TRaster r, int A, const std::vector<int>& offsets) {
    for (int y = r.Height() - 1 - A; y >= 0; --y)
        for (int x = 0; x < r.Width(); ++x) r.SetColor(x, y + offsets[std::size_t(x)], r.GetColor(x, y));
    return r;
}
}

TEST(Ripple, ToothAndTriangleOffsetSequences) {
    const TRaster src = Distinct(7, 5);
    TRaster tooth = src, triangle = src;
    RippleTooth(tooth, 2);
    RippleTriangle(triangle, 2);
    EXPECT_EQ(tooth, RippleByOffsets(src, 2, {0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(triangle, RippleByOffsets(src, 2, {0, 1, 2, 1, 0, 1, 2}));

    // Amount 1: 0, 1, 0, 1 for both.
    TRaster tooth1 = src, triangle1 = src;
    RippleTooth(tooth1, 1);
    RippleTriangle(triangle1, 1);
    EXPECT_EQ(tooth1, RippleByOffsets(src, 1, {0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(triangle1, tooth1);

    // The amount is limited to half the height.
    TRaster big = src;
    RippleTooth(big, 50);
    EXPECT_EQ(big, RippleByOffsets(src, 2, {0, 1, 2, 0, 1, 2, 0}));
}

TEST(Ripple, OnePixelHighRasterIsUnchanged) {
    const TRaster src = Distinct(9, 1);
    for (auto* fn : {&RippleTooth, &RippleTriangle, &RippleRandom}) {
        TRaster r = src;
        fn(r, 5);
        EXPECT_EQ(r, src);
    }
}

TEST(Ripple, RandomReseedsFromTheClockAndMovesLessThanTheAmount) {
    // Rows of one colour each: a pixel can only come from at most A - 1 rows above.
    const int A = 3;
    const TRaster src = Make(40, 9, [](int, int y, int) { return y * 20; });
    SetRandSeed(12345);
    TRaster r = src;
    RippleRandom(r, A);
    // Without the reseed the generator would stand where 12345 and these draws lead.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 40 * (9 - A); ++i) seed = seed * 134775813u + 1u;
    EXPECT_NE(GetRandSeed(), seed);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 40; ++x) {
            const int from = Px(r, x, y) / 20;
            EXPECT_LE(from, y);
            EXPECT_GT(from, y - A);
        }
}

TEST(FishEye, HandComputedSamples) {
    // 4 x 4, amount 1: centre (2, 2), R = 4.
    const TRaster src = Make(4, 4, [](int x, int y, int k) { return k == 0 ? 10 * x + 50 * y : 7; });
    TRaster dst = src;
    FishEye(src, dst, 1.0);
    EXPECT_EQ(Px(dst, 2, 2), 120);  // the centre samples itself
    // (3, 2): q = (1 / 0.75 - 1) * 2 = 2/3, source (2.667, 2).
    EXPECT_EQ(Px(dst, 3, 2), 127);
    // (0, 0): source (-1.414, -1.414): trunc -1 wraps to column 2 with weight 0.414 and
    // column 3 with weight 0.586 (rows alike): 60 * 2.586 = 155.1.
    EXPECT_EQ(Px(dst, 0, 0), 155);
    // (3, 0): source (3.134, -0.267): column 3 and its wrapped right neighbour 0, rows 0
    // (weight 0.267) and 1 (weight 0.733): 10 * 3 * 0.866 + 50 * 0.733 = 62.6.
    EXPECT_EQ(Px(dst, 3, 0), 63);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, y, 1), 7);
}

TEST(FishEye, PixelAtTheRadiusKeepsItsOwnPixel) {
    // 2 x 4 with amount 1: R = 2, and pixel (1, 0) lies exactly at distance 2 from (1, 2).
    const TRaster src = Distinct(2, 4);
    TRaster dst;
    FishEye(src, dst, 1.0);
    ASSERT_EQ(dst.Width(), 2);
    EXPECT_EQ(dst.GetColor(1, 0), src.GetColor(1, 0));
    // In place, and with amounts that make every point lie beyond the radius.
    for (double k : {1.0, 0.5, 0.0, -3.0, 1e-30, 1e30}) {
        TRaster same = src;
        FishEye(same, same, k);
        EXPECT_EQ(same.Width(), 2);
    }
}

TEST(Twist, HandComputedSamples) {
    const TRaster src = Make(3, 3, [](int x, int y, int k) { return k == 0 ? 10 * x + 100 * y : 5; });
    TRaster dst = src;
    Twist(src, dst, 1);
    EXPECT_EQ(Px(dst, 1, 1), 110);  // the centre samples the centre pixel
    // (2, 1): r = 1, angle 0, phi = 0.5708: source (1.8415, 1.5403) -> 18.4 + 154.0.
    EXPECT_EQ(Px(dst, 2, 1), 172);
    // (1, 0): angle -pi/2, phi = -1: source (1.5403, 0.1585) -> 15.4 + 15.9.
    EXPECT_EQ(Px(dst, 1, 0), 31);
    EXPECT_EQ(Px(dst, 0, 0, 1), 5);

    TRaster zero = src;
    Twist(src, zero, 0);
    EXPECT_EQ(zero, src);
}

TEST(Warp, SplitAcrossThreadsGivesTheSameBytes) {
    // Big enough for each effect to be split into several row ranges.
    const TRaster src = RandNoise(300, 260, 7), big = RandNoise(600, 500, 8);
    TRaster twist1, fish1, zoom1 = big, radial1 = src, twist4, fish4, zoom4 = big, radial4 = src;
    EffectThreadLimit() = 1;
    Twist(src, twist1, 40);
    FishEye(src, fish1, 1.0);
    ZoomBlur(zoom1, 3);
    RadialBlur(radial1, 10);
    EffectThreadLimit() = 4;
    Twist(src, twist4, 40);
    FishEye(src, fish4, 1.0);
    ZoomBlur(zoom4, 3);
    RadialBlur(radial4, 10);
    EffectThreadLimit() = 0;
    EXPECT_EQ(twist1, twist4);
    EXPECT_EQ(fish1, fish4);
    EXPECT_EQ(zoom1, zoom4);
    EXPECT_EQ(radial1, radial4);
    EXPECT_NE(twist1, src);
}

TEST(Offset, WrapsRound) {
    const TRaster src = Distinct(5, 3);
    struct TCase {
        int Dx, Dy, ExpX, ExpY;  // destination (x, y) = source (x + ExpX, y + ExpY) wrapped
    } cases[] = {{5, 3, 0, 0}, {6, 3, 1, 0}, {1, 2, 1, 2}, {11, 7, 1, 1}, {-1, -4, 4, 2}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        TRaster r = src;
        Offset(r, c.Dx, c.Dy);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(r.GetColor(x, y), src.GetColor((x + c.ExpX) % 5, (y + c.ExpY) % 3)) << c.Dx << "," << c.Dy;
    }
}

TEST(Seamless, DepthOneCopiesFirstRowAndColumn) {
    const TRaster src = Distinct(5, 4);
    TRaster r = src;
    Seamless(r, 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r.GetColor(x, 3), src.GetColor(x, 0));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(r.GetColor(4, y), r.GetColor(0, y));
    EXPECT_EQ(r.GetColor(4, 3), src.GetColor(0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(r.GetColor(x, y), src.GetColor(x, y));

    TRaster one = Distinct(1, 1), tiny = one;
    Seamless(tiny, 200);
    EXPECT_EQ(tiny, one);
    TRaster zero = src;
    Seamless(zero, 0);
    EXPECT_EQ(zero, src);
}

TEST(Seamless, MiddleRowIsMixedThreeTimesWithTiesToEven) {
    // 5 x 5, depth 2: row 2 is both top and bottom row of step 1 and then goes through
    // step 2. Its pixel 3 becomes round(.5 * 40 + .5 * 100) = 70, then 85, then 92.5 -> 92.
    TRaster r(5, 5, RGB(9, 9, 9));
    const int row2[5] = {0, 100, 33, 40, 200};
    for (int x = 0; x < 5; ++x) r.SetColor(x, 2, RGB(row2[x], row2[x], row2[x]));
    Seamless(r, 2);
    const int expected[5] = {0, 100, 33, 92, 0};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(r, x, 2), expected[x]) << x;
}

namespace {
// Zoom blur step by step with the canvas operations it is defined by.
void ZoomReference(TRaster& raster, int steps) {
    const int w = raster.Width(), h = raster.Height();
    TRaster z = raster;
    for (int i = 0; i <= steps; ++i) {
        z.SetSize(w + i, h + i);
        TCanvas canvas(z);
        canvas.StretchDraw({0, 0, w + i, h + i}, raster);
        canvas.Draw((-i) / 2, (-i) / 2, z);
        TRaster cut(w, h);
        TCanvas(cut).Draw(0, 0, z);
        z = cut;
        BlendRasters(z, raster, raster, 0.5);
    }
}

void RadialReference(TRaster& raster, int a) {
    int b = -a;
    while (b < a) {
        b += 5;
        TRaster r = raster;
        SmoothRotate(raster, r, raster.Width() / 2, raster.Height() / 2, b);
        BlendRasters(r, raster, raster, 0.6);
    }
}
}

TEST(ZoomBlur, OneStepBlendsACopyOneLarger) {
    TRaster r = Make(3, 1, [](int x, int, int) { return x == 0 ? 10 : (x == 1 ? 21 : 200); });
    TProgressLog log;
    ZoomBlur(r, 1);
    // The copy enlarged to 4 pixels and cut back is (10, 10, 21).
    EXPECT_EQ(Px(r, 0, 0), 10);
    EXPECT_EQ(Px(r, 1, 0), 16);  // 15.5 -> 16
    EXPECT_EQ(Px(r, 2, 0), 110);  // 110.5 -> 110
    EXPECT_EQ(log.Values, (std::vector<int>{0, 100}));
}

TEST(ZoomBlur, MatchesTheStretchAndBlendSteps) {
    for (int steps : {0, 1, 2, 5, 9}) {
        for (auto [w, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{2, 9}, std::pair{13, 3}}) {
            TRaster fast = RandNoise(w, h, unsigned(steps * 100 + w)), slow = fast;
            ZoomBlur(fast, steps);
            ZoomReference(slow, steps);
            EXPECT_EQ(fast, slow) << steps << " on " << w << "x" << h;
        }
    }
}

TEST(RadialBlur, MatchesTheRotateAndBlendSteps) {
    TProgressLog log;
    for (int a : {1, 5, 7, 10, 23, 45}) {
        for (auto [w, h] : {std::pair{9, 7}, std::pair{1, 1}, std::pair{2, 6}, std::pair{16, 4}}) {
            TRaster fast = RandNoise(w, h, unsigned(a * 10 + w)), slow = fast;
            RadialBlur(fast, a);
            RadialReference(slow, a);
            EXPECT_EQ(fast, slow) << a << " on " << w << "x" << h;
        }
    }
    // Angles -a + 5, ... up to the first that reaches a: for a = 7 they are -2, 3, 8.
    log.Values.clear();
    TRaster r = RandNoise(4, 4, 1);
    RadialBlur(r, 7);
    EXPECT_EQ(log.Values, (std::vector<int>{(-29) & 0xFF, 43, 114}));
}

TEST(MotionBlur, ShiftsAccumulateAndBlendAtOneFifth) {
    TRaster r = Make(3, 1, [](int x, int, int) { return x * 100; });
    TProgressLog log;
    MotionBlur(r, 1, 0);
    // Step 0 blends the picture with itself; step 1 with the copy moved right: (0, 0, 100).
    EXPECT_EQ(Px(r, 0, 0), 0);
    EXPECT_EQ(Px(r, 1, 0), 80);
    EXPECT_EQ(Px(r, 2, 0), 180);
    EXPECT_EQ(log.Values, (std::vector<int>{0, 100}));

    // Straight down (angle 90 -> theta a little past pi/2, still rounding to (0, c)).
    TRaster v = Make(1, 3, [](int, int y, int) { return y * 100; });
    MotionBlur(v, 2, 90);
    // Step 1: copy (0, 0, 100); step 2: the copy moves a further 2: (0, 0, 0).
    // Raster after step 1: (0, 80, 180); after step 2: (0, 64, 144).
    EXPECT_EQ(Px(v, 0, 0), 0);
    EXPECT_EQ(Px(v, 0, 1), 64);
    EXPECT_EQ(Px(v, 0, 2), 144);
}
