/*
 * Checks conversions from RGB to HSV, CMYK, XYZ and L*a*b* and back, using known values first and
 * then sweeps over many colours. Results come back through reference arguments, and the tests pass
 * them straight into the reverse conversion. How closely a colour must return depends on the
 * space: CMYK and XYZ must be exact, while HSV and L*a*b* lose precision because they are stored
 * in whole bytes. L*a*b* is reached only by way of XYZ.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "core/pixels/ColourSpace.h"

using namespace lumivra;

TEST(ColourSpace, HsvKnownValues) {
    struct Case { int r, g, b, h, s, v; };
    // Hue spreads the full circle over 0 to 255, so green at a third of it is 85. For (10, 20, 30)
    // the value is 30, saturation is 20 / 30 x 255 = 170, and hue is (4 - 10 / 20) / 6 x 255 =
    // 148.75, giving 149. Greys have no hue and report 0.
    const Case cases[] = {
        {255, 0, 0, 0, 255, 255},     {0, 255, 0, 85, 255, 255},   {0, 0, 255, 170, 255, 255},
        {255, 255, 0, 43, 255, 255},  {0, 255, 255, 128, 255, 255}, {255, 0, 255, 212, 255, 255},
        {0, 0, 0, 0, 0, 0},           {128, 128, 128, 0, 0, 128},  {255, 255, 255, 0, 0, 255},
        {255, 128, 128, 0, 127, 255}, {10, 20, 30, 149, 170, 30},
    };
    for (const auto& c : cases) {
        int h, s, v;
        RgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(ColourSpace, HsvValueIsTheLargestByteAndRoundTripIsClose) {
    // 255 is a multiple of 15, so the sweep includes both ends of each channel.
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                int h, s, v, r2, g2, b2;
                RgbToHsv(r, g, b, h, s, v);
                ASSERT_EQ(v, std::max(r, std::max(g, b)));
                HsvToRgb(h, s, v, r2, g2, b2);
                // Hue and saturation are bytes, so the round trip loses a little.
                ASSERT_LE(std::abs(r - r2), 6) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(g - g2), 6) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(b - b2), 6) << r << "," << g << "," << b;
            }
}

TEST(ColourSpace, HsvToRgbSectorsAndTopHue) {
    int r, g, b;
    HsvToRgb(0, 255, 255, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{255, 0, 0}));
    HsvToRgb(255, 255, 255, r, g, b);  // 6 * h' = 6 wraps to 0
    EXPECT_EQ((std::array{r, g, b}), (std::array{255, 0, 0}));
    // 85 / 255 x 6 is exactly 2, the boundary between two sectors, where green must be full and
    // the others zero.
    HsvToRgb(85, 255, 255, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{0, 255, 0}));
    HsvToRgb(123, 0, 77, r, g, b);  // no saturation: grey of the value
    EXPECT_EQ((std::array{r, g, b}), (std::array{77, 77, 77}));
}

TEST(ColourSpace, CmykKnownValuesAndExactRoundTrip) {
    int c, m, y, k;
    RgbToCmyk(255, 0, 0, c, m, y, k);
    EXPECT_EQ((std::array{c, m, y, k}), (std::array{0, 255, 255, 0}));
    RgbToCmyk(0, 0, 0, c, m, y, k);
    EXPECT_EQ((std::array{c, m, y, k}), (std::array{0, 0, 0, 255}));
    // Black is 255 minus the largest channel, 55, and each ink is that largest channel minus its
    // own: 200 - 100, 200 - 150 and 200 - 200. Only subtraction is involved, which is why the
    // round trip below can be exact.
    RgbToCmyk(100, 150, 200, c, m, y, k);
    EXPECT_EQ((std::array{c, m, y, k}), (std::array{100, 50, 0, 55}));
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 7)
            for (int b = 0; b < 256; b += 11) {
                int r2, g2, b2;
                RgbToCmyk(r, g, b, c, m, y, k);
                CmykToRgb(c, m, y, k, r2, g2, b2);
                ASSERT_EQ((std::array{r, g, b}), (std::array{r2, g2, b2}));
            }
    int r, g, b;
    // Red would be 255 - 200 - 100 = -45 and is held at 0; the others are 255 - 100 = 155.
    CmykToRgb(200, 0, 0, 100, r, g, b);  // never below zero
    EXPECT_EQ((std::array{r, g, b}), (std::array{0, 155, 155}));
}

TEST(ColourSpace, XyzAndLabKnownValues) {
    double X, Y, Z;
    // White defines the scale: Y is 100, and the same point must map to L = 100 with a and b at 0.
    RgbToXyz(255, 255, 255, X, Y, Z);
    EXPECT_NEAR(X, 95.05, 0.01);
    EXPECT_NEAR(Y, 100.0, 0.01);
    EXPECT_NEAR(Z, 108.9, 0.01);
    std::uint8_t L, A, B;
    XyzToLab(X, Y, Z, L, A, B);
    EXPECT_EQ(L, 100);
    EXPECT_EQ(A, 0);
    EXPECT_EQ(B, 0);
    RgbToXyz(255, 0, 0, X, Y, Z);
    XyzToLab(X, Y, Z, L, A, B);
    EXPECT_EQ(L, 53);
    EXPECT_EQ(A, 80);
    EXPECT_EQ(B, 67);
    RgbToXyz(0, 0, 255, X, Y, Z);  // b* is negative: kept as a two's complement byte
    XyzToLab(X, Y, Z, L, A, B);
    EXPECT_EQ(L, 32);
    EXPECT_EQ(LabSigned(B), -108);
    // The raw byte is 148; code that reads it without LabSigned would take a strong blue for a
    // positive b.
    EXPECT_EQ(B, 256 - 108);
}

TEST(ColourSpace, LabSignedReadsBytesUpTo128AsPositive) {
    EXPECT_EQ(LabSigned(0), 0);
    EXPECT_EQ(LabSigned(127), 127);
    EXPECT_EQ(LabSigned(128), 128);  // -128 shows as 128
    // Subtracting 256 starts at 129: 129 - 256 = -127.
    EXPECT_EQ(LabSigned(129), -127);
    EXPECT_EQ(LabSigned(255), -1);
}

TEST(ColourSpace, XyzRoundTripIsExactAndGreysSurviveLab) {
    // The two matrices and the two curves are inverses up to their rounded constants.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                double X, Y, Z;
                RgbToXyz(r, g, b, X, Y, Z);
                int r2, g2, b2;
                XyzToRgb(X, Y, Z, r2, g2, b2);
                ASSERT_EQ((std::array{r, g, b}), (std::array{r2, g2, b2}));
            }
    // Whole-number L*a*b* is too coarse to bring saturated colours back exactly, but greys
    // (a = b = 0) come back within one step.
    for (int v = 0; v < 256; ++v) {
        double X, Y, Z;
        std::uint8_t L, A, B;
        RgbToXyz(v, v, v, X, Y, Z);
        // L has only 101 whole values for 256 greys, so some greys must share one and cannot all
        // return exactly.
        XyzToLab(X, Y, Z, L, A, B);
        ASSERT_EQ(A, 0) << v;
        ASSERT_EQ(B, 0) << v;
        LabToXyz(L, A, B, X, Y, Z);
        int r2, g2, b2;
        XyzToRgb(X, Y, Z, r2, g2, b2);
        ASSERT_LE(std::abs(r2 - v), 2) << v;
        ASSERT_LE(std::abs(g2 - v), 2) << v;
        ASSERT_LE(std::abs(b2 - v), 2) << v;
    }
}

TEST(ColourSpace, XyzToRgbClampsOutOfGamutValues) {
    int r, g, b;
    // These inputs lie beyond white and below black, so each channel must stop at 255 or 0.
    XyzToRgb(200, 200, 200, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{255, 255, 255}));
    XyzToRgb(-10, -10, -10, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{0, 0, 0}));
}
