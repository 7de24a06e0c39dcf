#include <gtest/gtest.h>

#include "EffectTestSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "core/Errors.h"
#include "core/effects/GBlur2.h"
#include "core/pixels/Random.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

// The blur as its definition reads: every row, then every column, each as one line with
// the reference arithmetic.
TRaster ReferenceBlur(TRaster r, double radius) {
    const TGaussKernel k = BuildGaussKernel(radius);
    for (int y = 0; y < r.Height(); ++y) GaussBlurLine(r.Row(y), r.Width(), k);
    std::vector<std::uint8_t> col(std::size_t(r.Height()) * 3);
    for (int x = 0; x < r.Width(); ++x) {
        for (int y = 0; y < r.Height(); ++y)
            for (int c = 0; c < 3; ++c) col[std::size_t(y) * 3 + c] = r.Pixel(x, y)[c];
        GaussBlurLine(col.data(), r.Height(), k);
        for (int y = 0; y < r.Height(); ++y)
            for (int c = 0; c < 3; ++c) r.Pixel(x, y)[c] = col[std::size_t(y) * 3 + c];
    }
    return r;
}

} // namespace

TEST(GaussKernel, HalfWidthFollowsTheTailRule) {
    EXPECT_EQ(BuildGaussKernel(0.1).HalfWidth, 1);  // three weights
    // Radius 1: the tail from 3 outwards (2 * 0.0044) passes 1/510, so K stops at 2.
    EXPECT_EQ(BuildGaussKernel(1.0).HalfWidth, 2);
    const int k30 = BuildGaussKernel(30).HalfWidth;
    EXPECT_GT(k30, 80);
    EXPECT_LE(k30, 100);
    for (double rho : {0.1, 0.7, 1.0, 5.0, 20.0, 30.0, 500.0}) {
        const TGaussKernel k = BuildGaussKernel(rho);
        double sum = 0;
        for (int m = -k.HalfWidth; m <= k.HalfWidth; ++m) {
            sum += k[m];
            EXPECT_EQ(k[m], k[-m]) << rho;
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << rho;
    }
}

TEST(GaussianBlur, ImpulseGivesHandComputedValues) {
    // Radius 1 (K = 2): weights 0.054, 0.242, 0.399 renormalised over -2..2 to
    // 0.0545, 0.2442, 0.4026; a single 255 spreads to trunc(255 w).
    TRaster r(5, 1, clBlack);
    r.Pixel(2, 0)[1] = 255;
    GaussianBlur(r, 1.0);
    const int expected[5] = {13, 62, 102, 62, 13};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(r.Pixel(x, 0)[1], expected[x]) << x;
        EXPECT_EQ(r.Pixel(x, 0)[0], 0);
        EXPECT_EQ(r.Pixel(x, 0)[2], 0);
    }
    // In two dimensions the column pass works on the row pass's truncated bytes:
    // trunc(102 * 0.4026) = 41 at the centre.
    TRaster sq(5, 5, clBlack);
    sq.Pixel(2, 2)[2] = 255;
    GaussianBlur(sq, 1.0);
    EXPECT_EQ(sq.Pixel(2, 2)[2], 41);
    EXPECT_EQ(sq.Pixel(2, 1)[2], sq.Pixel(1, 2)[2]);
}

TEST(GaussianBlur, TinyRadiusAndEdgesClampToTheBorderPixel) {
    // Radius 0.1: the outer weights are about 2e-22 and the picture comes back unchanged.
    TRaster r = Noise(7, 5, 1);
    const TRaster before = r;
    GaussianBlur(r, 0.1);
    EXPECT_EQ(r, before);
    // A one-pixel raster reads itself at every tap.
    TRaster one(1, 1, RGB(200, 100, 7));
    GaussianBlur(one, 20);
    const auto* p = one.Pixel(0, 0);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], (c == 0 ? 7 : c == 1 ? 100 : 200), 1);
}

TEST(GaussianBlur, UniformRasterStaysUniformOrOneLower) {
    for (double rho : {0.5, 3.0, 17.0}) {
        TRaster r(40, 9, RGB(255, 128, 1));
        GaussianBlur(r, rho);
        const TColor first = r.GetColor(0, 0);
        EXPECT_GE(GetRValue(first), 254);
        EXPECT_GE(GetGValue(first), 127);
        EXPECT_GE(GetBValue(first), 0);
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) ASSERT_EQ(r.GetColor(x, y), first) << rho;
    }
}

TEST(GaussianBlur, NoKernelForRadiusZeroOrLessLeavesTheRaster) {
    const TRaster before = Noise(9, 4, 2);
    for (double rho : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        TRaster r = before;
        GaussianBlur(r, rho);
        EXPECT_EQ(r, before);
    }
    TRaster empty;
    GaussianBlur(empty, 5);
    EXPECT_TRUE(empty.Empty());
}

TEST(GaussianBlur, RefusesAByteMap) {
    TByteMap map(4, 4, 9);
    try {
        GaussianBlur(map, 2);
        FAIL() << "no error";
    } catch (const ELumivraError& e) {
        EXPECT_STREQ(e.what(), "GBlur может работать только с 24-битными изображениями");
    }
}

// The fast blur (folded kernels, vector lanes, column blocks, threads) must give exactly
// the bytes of the line-by-line definition, for shapes that hit every path: one pixel,
// single rows and columns, widths that are not a multiple of the column block, kernels
// wider than the raster, and a raster big enough to be split among threads.
TEST(GaussianBlur, FastPathsMatchTheDefinitionExactly) {
    struct Case {
        int w, h;
        double rho;
    };
    const Case cases[] = {{1, 1, 5},    {1, 9, 2},     {13, 1, 2},    {5, 3, 0.1},   {37, 29, 0.5},
                          {37, 29, 1},  {33, 17, 2.5}, {70, 45, 5},   {19, 23, 30},  {50, 40, 150},
                          {64, 3, 0.3}, {300, 310, 7}, {41, 260, 20}, {333, 300, 1.7}};
    unsigned seed = 10;
    for (const Case& c : cases) {
        const TRaster src = Noise(c.w, c.h, seed++);
        TRaster fast = src;
        GaussianBlur(fast, c.rho);
        EXPECT_EQ(fast, ReferenceBlur(src, c.rho)) << c.w << "x" << c.h << " radius " << c.rho;
    }
    // Flat areas put the sums right at integers, where any rounding slip shows.
    TRaster steps(120, 90);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) steps.SetColor(x, y, x < 60 ? RGB(255, 1, 77) : RGB(3, 254, 128));
    for (double rho : {0.4, 2.0, 9.0}) {
        TRaster fast = steps;
        GaussianBlur(fast, rho);
        EXPECT_EQ(fast, ReferenceBlur(steps, rho)) << rho;
    }
}

TEST(GaussianBlur, DrawsNothingFromTheGenerator) {
    SetRandSeed(1234);
    TRaster r = Noise(20, 20, 3);
    GaussianBlur(r, 3);
    EXPECT_EQ(GetRandSeed(), 1234u);
}
