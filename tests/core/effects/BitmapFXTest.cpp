#include <gtest/gtest.h>

#include "EffectTestSupport.h"

#include <cstdint>
#include <random>
#include <vector>

#include "core/effects/BitmapFX.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

// A raster from rows of (b, g, r) triples.
TRaster Make(int w, int h, const std::vector<std::array<int, 3>>& px) {
    TRaster r(w, h);
    for (int i = 0; i < w * h; ++i)
        for (int k = 0; k < 3; ++k) r.Data()[std::size_t(i) * 3 + k] = std::uint8_t(px[std::size_t(i)][std::size_t(k)]);
    return r;
}

std::array<int, 3> At(const TRaster& r, int x, int y) {
    const auto* p = r.Pixel(x, y);
    return {p[0], p[1], p[2]};
}

class Effects : public ::testing::Test {
protected:
    void SetUp() override { SetRandSeed(0); }
};

} // namespace

// --- dispatcher -------------------------------------------------------------------------

TEST_F(Effects, DispatcherKeysInTableOrder) {
    const auto keys = NamedEffectKeys();
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_EQ(keys.front(), "COLOR NOISE");
    EXPECT_EQ(keys[10], "GAUSSIANBLUR");
    EXPECT_EQ(keys[24], "HSB");
    EXPECT_EQ(keys.back(), "SEAMLESS");
}

TEST_F(Effects, DispatcherUpperCasesTheNameAndIgnoresUnknownNames) {
    const TRaster src = Noise(12, 9, 1);
    TRaster a = src, b = src, c = src, d = src;
    ApplyNamedEffect("Gaussianblur", a, 2);
    ApplyNamedEffect("GAUSSIANBLUR", b, 2);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, src);
    ApplyNamedEffect("Shake", c, 5, 5, 5, 5);
    EXPECT_EQ(c, src);
    ApplyNamedEffect("", d);
    EXPECT_EQ(d, src);
    // The menu's spellings reach their entries.
    TRaster e = src, f = src;
    ApplyNamedEffect("Color noise", e, 40);
    EXPECT_NE(e, src);
    ApplyNamedEffect("SplitLight", f, 1);
    EXPECT_NE(f, src);
}

TEST_F(Effects, DispatcherRoundsParametersTiesToEven) {
    // A pixel whose largest byte is 3: level 2.5 rounds to 2 (white), 3.5 to 4 (black).
    const TRaster src = Make(1, 1, {{3, 1, 0}});
    TRaster a = src, b = src, c = src;
    ApplyNamedEffect("threshold", a, 2.5);
    EXPECT_EQ(At(a, 0, 0), (std::array<int, 3>{255, 255, 255}));
    ApplyNamedEffect("threshold", b, 3.5);
    EXPECT_EQ(At(b, 0, 0), (std::array<int, 3>{0, 0, 0}));
    ApplyNamedEffect("threshold", c, 2.4999);
    EXPECT_EQ(At(c, 0, 0), (std::array<int, 3>{255, 255, 255}));
    // The Gaussian blur takes the radius as given, not rounded.
    const TRaster n = Noise(20, 20, 5);
    TRaster g1 = n, g2 = n;
    ApplyNamedEffect("GaussianBlur", g1, 1.4);
    GaussianBlur(g2, 1.4);
    EXPECT_EQ(g1, g2);
    // Odd parameters from a script cannot break anything.
    TRaster odd = n;
    for (const char* name : {"Posterize", "Simplify", "EqualColors", "Split Blur", "SplitLight", "Color Noise"})
        for (double p : {0.0, -1.0, -1e300, 1e300, 257.0}) ApplyNamedEffect(name, odd, p, p, p, p);
}

// --- noise --------------------------------------------------------------------------------

TEST_F(Effects, NoiseWithRangeOneChangesNothingButDrawsNumbers) {
    const TRaster src = Noise(5, 4, 2);
    TRaster a = src, b = src;
    ColorNoise(a, 1);
    EXPECT_EQ(a, src);
    EXPECT_NE(GetRandSeed(), 0u);
    MonoNoise(b, 1);
    EXPECT_EQ(b, src);
}

TEST_F(Effects, ColorNoiseDrawsPerByteMonoNoisePerPixel) {
    const TRaster src = Make(2, 1, {{100, 0, 250}, {7, 128, 200}});
    // Expected bytes from the generator's own sequence: colour noise draws bytes 0, 1, 2 of
    // each pixel in turn; mono noise one number per pixel.
    SetRandSeed(0);
    std::vector<int> draws;
    for (int i = 0; i < 6; ++i) draws.push_back(int(Random(60)));
    SetRandSeed(0);
    TRaster c = src;
    ColorNoise(c, 60);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(c.Data()[i], ClampByte(draws[std::size_t(i)] + src.Data()[i] - 30)) << i;
    SetRandSeed(0);
    TRaster m = src;
    MonoNoise(m, 60);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m.Data()[i], ClampByte(draws[std::size_t(i / 3)] + src.Data()[i] - 30)) << i;
    // The shared generator moves on: the same call again gives another picture.
    TRaster again = src;
    ColorNoise(again, 60);
    EXPECT_NE(again, c);
}

// --- tone ---------------------------------------------------------------------------------

TEST_F(Effects, PointOperationsHandComputed) {
    const TRaster src = Make(3, 1, {{100, 0, 255}, {10, 20, 31}, {1, 2, 3}});
    struct Case {
        const char* name;
        void (*run)(TRaster&);
        std::array<int, 3> p0, p1, p2;
    };
    const Case cases[] = {
        // v + (51 (255 - v)) div 255
        {"lightness 51", [](TRaster& r) { Lightness(r, 51); }, {131, 51, 255}, {59, 67, 75}, {51, 52, 53}},
        // v - (51 v) div 255
        {"darkness 51", [](TRaster& r) { Darkness(r, 51); }, {80, 0, 204}, {8, 16, 25}, {1, 2, 3}},
        {"negative", [](TRaster& r) { Negative(r); }, {155, 255, 0}, {245, 235, 224}, {254, 253, 252}},
        // largest byte > level
        {"threshold 30", [](TRaster& r) { Threshold(r, 30); }, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}},
        {"threshold 255", [](TRaster& r) { Threshold(r, 255); }, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // means 118, 20, 2: inverted where threshold < mean
        {"solarize 20", [](TRaster& r) { Solorize(r, r, 20); }, {155, 255, 0}, {10, 20, 31}, {1, 2, 3}},
        {"solarize 19", [](TRaster& r) { Solorize(r, r, 19); }, {155, 255, 0}, {245, 235, 224}, {1, 2, 3}},
        // min(255, 2 round(v / 2)): 255 / 2 = 127.5 -> 128 -> 256 -> 255; 1 / 2 -> 0; 3 / 2 -> 2
        {"posterize 2", [](TRaster& r) { Posterize(r, r, 2); }, {100, 0, 255}, {10, 20, 32}, {0, 2, 4}},
        // round(sin(v / 255 pi / 2) 255)
        {"split light 1", [](TRaster& r) { SplitLight(r, 1); }, {147, 0, 255}, {16, 31, 48}, {2, 3, 5}},
        {"split light 0", [](TRaster& r) { SplitLight(r, 0); }, {100, 0, 255}, {10, 20, 31}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TRaster r = src;
        c.run(r);
        EXPECT_EQ(At(r, 0, 0), c.p0) << c.name;
        EXPECT_EQ(At(r, 1, 0), c.p1) << c.name;
        EXPECT_EQ(At(r, 2, 0), c.p2) << c.name;
    }
}

TEST_F(Effects, SplitLightManyTimesEqualsRepeatedPasses) {
    const TRaster src = Noise(16, 16, 3);
    TRaster once = src;
    for (int i = 0; i < 9; ++i) SplitLight(once, 1);
    TRaster nine = src;
    SplitLight(nine, 9);
    EXPECT_EQ(once, nine);
    TRaster many = src;
    SplitLight(many, 2000000000);  // reaches its fixed point without two billion passes
    TRaster more = many;
    SplitLight(more, 1);
    EXPECT_EQ(more, many);
}

TEST_F(Effects, PosterizeFromTheDispatcherReadsTheRasterWritesTheCopy) {
    TRaster r = Make(1, 1, {{255, 129, 64}});
    ApplyNamedEffect("POSTERIZE", r, 64);  // 255/64 = 3.98 -> 4 -> 256 -> 255; 129 -> 128; 64 -> 64
    EXPECT_EQ(At(r, 0, 0), (std::array<int, 3>{255, 128, 64}));
}

TEST_F(Effects, RowProgressForToneEffects) {
    TRaster r(4, 3, clWhite);
    {
        TProgressLog log;
        Lightness(r, 10);
        EXPECT_EQ(log.Values, (std::vector<int>{0, 50, 100}));
    }
    TRaster one(5, 1, clWhite);
    TProgressLog log;
    Darkness(one, 10);
    EXPECT_EQ(log.Values, (std::vector<int>{100}));
}

// --- smoothing ----------------------------------------------------------------------------

TEST_F(Effects, AntialiasWorksInPlaceInRowOrder) {
    // 4 x 3, one channel shown (all three equal): the inner pixels (1,1) and (2,1).
    std::vector<std::array<int, 3>> px;
    const int v[12] = {0, 40, 80, 0, 100, 200, 12, 60, 0, 8, 16, 0};
    for (int i : v) px.push_back({i, i, i});
    TRaster r = Make(4, 3, px);
    Antialias(r);
    // (1,1) = (40 + 8 + 100 + 12) div 4 = 40; (2,1) uses the new (1,1): (80 + 16 + 40 + 60) div 4 = 49
    EXPECT_EQ(At(r, 1, 1)[0], 40);
    EXPECT_EQ(At(r, 2, 1)[0], 49);
    EXPECT_EQ(At(r, 0, 1)[0], 100);
    // Rasters narrower or lower than 3 pixels stay.
    const TRaster small = Noise(2, 2, 4);
    TRaster s = small;
    Antialias(s);
    EXPECT_EQ(s, small);
}

TEST_F(Effects, SplitBlurHandComputedAndSafeForLargeAmounts) {
    const TRaster src = Noise(5, 4, 5);
    TRaster zero = src;
    SplitBlur(zero, 0);
    EXPECT_EQ(zero, src);

    // Amount 1, pixel (2, 2): rows 1 and 3, columns 1 and 3 of the raster as it is then
    // (rows above already blurred).
    TRaster r = src;
    TRaster expect = src;
    for (int y = 0; y < 4; ++y) {
        const int u = y - 1 >= 0 ? y - 1 : y, d = y + 1 < 4 ? y + 1 : 4 - y;
        for (int x = 0; x < 5; ++x) {
            const int cl = x - 1 >= 0 ? x - 1 : x, cr = x + 1 < 5 ? x + 1 : 5 - x;
            for (int k = 0; k < 3; ++k)
                expect.Pixel(x, y)[k] = std::uint8_t((expect.Pixel(cl, u)[k] + expect.Pixel(cl, d)[k] +
                                                      expect.Pixel(cr, u)[k] + expect.Pixel(cr, d)[k]) / 4);
        }
    }
    SplitBlur(r, 1);
    EXPECT_EQ(r, expect);

    // Amounts at or past the size would read row H (column W) at y = 0 (x = 0): held at
    // the last row (column) instead.
    for (int a : {4, 5, 100, -3}) {
        TRaster big = src;
        SplitBlur(big, a);
        EXPECT_EQ(big.Width(), 5);
    }
}

TEST_F(Effects, SimplifyAtLevel255TurnsEverythingBlack) {
    TRaster r = Noise(30, 20, 6);
    Simplify(r, 255);
    for (std::size_t i = 0; i < r.SizeBytes(); ++i) ASSERT_EQ(r.Data()[i], 0);
    // Level 1: f = round(1024 / 255) = 4, every byte a multiple of 4.
    TRaster s = Noise(30, 20, 7);
    Simplify(s, 1);
    for (std::size_t i = 0; i < s.SizeBytes(); ++i) ASSERT_EQ(s.Data()[i] % 4, 0);
}

TEST_F(Effects, EqualColorsAveragesBlocksThenSharpensAgainstThem) {
    // 2 x 2 with n = 1: one block; acc starts at 100 and takes (p + acc) div 2 over
    // 100, 50, 200, 0 -> 100, 75, 137, 68.
    std::vector<std::array<int, 3>> px = {{100, 100, 100}, {50, 50, 50}, {200, 200, 200}, {0, 0, 0}};
    TRaster r = Make(2, 2, px);
    TRaster flat(2, 2, RGB(68, 68, 68));
    GaussianBlur(flat, 1);
    const int c = flat.Pixel(0, 0)[0];
    EqualColors(r, 1);
    EXPECT_EQ(At(r, 0, 0)[0], ClampByte(2 * 100 - c));
    EXPECT_EQ(At(r, 1, 0)[0], ClampByte(2 * 50 - c));
    EXPECT_EQ(At(r, 0, 1)[0], ClampByte(2 * 200 - c));
    EXPECT_EQ(At(r, 1, 1)[0], 0);
    // Block size 0 changes nothing.
    const TRaster n = Noise(7, 5, 8);
    TRaster z = n;
    EqualColors(z, 0);
    EXPECT_EQ(z, n);
}

TEST_F(Effects, RemoveNoiseBlendsOnlyWhereTheBlurIsClose) {
    // A flat area with one outlier: the outlier (far from its blur) stays; the flat pixels
    // next to it move a little towards their blur.
    TRaster r(9, 9, RGB(100, 100, 100));
    r.SetColor(4, 4, RGB(250, 250, 250));
    TRaster blurred = r;
    GaussianBlur(blurred, 4);
    TRaster out = r;
    RemoveNoise(out, 30);
    EXPECT_EQ(out.GetColor(4, 4), RGB(250, 250, 250));
    const float keepBlur = float(255 - 30) / 255.0f, keepOwn = float(30) / 255.0f;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            if (x == 4 && y == 4) continue;
            const int b = blurred.Pixel(x, y)[0];
            const int diff = 3 * std::abs(100 - b);
            const int want = diff < 30 ? int(RoundEven(double(keepBlur) * b + double(keepOwn) * 100)) : 100;
            ASSERT_EQ(out.Pixel(x, y)[0], want) << x << "," << y;
        }
    // Intensity 0 never blends.
    TRaster z = r;
    RemoveNoise(z, 0);
    EXPECT_EQ(z, r);
}

// --- colour -------------------------------------------------------------------------------

TEST_F(Effects, HueSaturationBrightnessSwapsRedAndBlue) {
    // A red pixel enters the conversion as blue (hue 170); brightness +10 adds to every byte.
    TRaster r = Make(1, 1, {{0, 0, 255}});
    HueSaturationBrightness(r, 128, 128, 138);
    EXPECT_EQ(At(r, 0, 0), (std::array<int, 3>{10, 10, 255}));
    // A positive hue offset of 85 takes that red to blue.
    TRaster h = Make(1, 1, {{0, 0, 255}});
    HueSaturationBrightness(h, 213, 128, 128);
    EXPECT_EQ(At(h, 0, 0), (std::array<int, 3>{255, 0, 0}));
    // A negative offset wraps round the wheel: hue 0 - 43 is 213.
    TRaster w = Make(1, 1, {{255, 0, 0}});
    HueSaturationBrightness(w, 85, 128, 128);
    EXPECT_EQ(At(w, 0, 0), (std::array<int, 3>{255, 0, 252}));
    // Saturation 0 (ds = -128) removes all colour.
    TRaster g = Make(1, 1, {{30, 90, 200}});
    HueSaturationBrightness(g, 128, 0, 128);
    EXPECT_EQ(At(g, 0, 0), (std::array<int, 3>{200, 200, 200}));
}

TEST_F(Effects, AverageColourRoundsTiesToEven) {
    TRaster r = Make(2, 1, {{0, 0, 1}, {255, 1, 2}});
    AverageColour(r);
    // 127.5 -> 128, 0.5 -> 0, 1.5 -> 2
    EXPECT_EQ(At(r, 0, 0), (std::array<int, 3>{128, 0, 2}));
    EXPECT_EQ(At(r, 1, 0), (std::array<int, 3>{128, 0, 2}));
}

TEST_F(Effects, AutoContrastStretchesEachChannelAndReportsByColumn) {
    // Channel 0 spans 50..150, channel 1 is flat, channel 2 spans 0..255 already.
    TRaster r = Make(2, 2, {{50, 9, 0}, {100, 9, 255}, {150, 9, 10}, {75, 9, 20}});
    TProgressLog log;
    AutoContrast(r);
    EXPECT_EQ(At(r, 1, 0), (std::array<int, 3>{128, 9, 255}));  // (100 - 50) 255 / 100 = 127.5 -> 128
    EXPECT_EQ(At(r, 0, 1), (std::array<int, 3>{255, 9, 10}));
    EXPECT_EQ(At(r, 1, 1), (std::array<int, 3>{64, 9, 20}));     // 63.75 -> 64
    // round(x / W 20) per column, then round(x / W 80) + 20.
    EXPECT_EQ(log.Values, (std::vector<int>{0, 10, 20, 60}));
}

TEST_F(Effects, ColorizeTakesTheColoursHue) {
    TRaster r = Make(2, 1, {{255, 0, 0}, {128, 128, 128}});  // blue, grey
    ColorizeToColour(r, clRed);
    EXPECT_EQ(At(r, 0, 0), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(At(r, 1, 0), (std::array<int, 3>{128, 128, 128}));  // no saturation to colour
}

TEST_F(Effects, FixRedEyesDarkensARedPupilInADarkRedRing) {
    // A bright red pupil in a dark red surround, on a grey face.
    TRaster r(40, 40, RGB(128, 128, 128));
    for (int y = 8; y < 33; ++y)
        for (int x = 8; x < 33; ++x) r.SetColor(x, y, RGB(120, 0, 0));
    r.SetColor(20, 20, RGB(255, 0, 0));
    const TRaster before = r;
    TProgressLog log;
    FixRedEyes(r);
    EXPECT_NE(r, before);
    // Pixels next to the pupil lose nearly all their colour (saturation 2 i) and half their value.
    int h, s, v;
    const auto p = r.Pixel(21, 20);
    RgbToHsv(p[2], p[1], p[0], h, s, v);
    EXPECT_LE(s, 40);
    EXPECT_LE(v, 128);
    ASSERT_GE(log.Values.size(), 3u);
    EXPECT_EQ(log.Values.front(), 0);
    EXPECT_EQ(log.Values[log.Values.size() - 2], 90);
    EXPECT_EQ(log.Values.back(), 100);

    // A picture without red comes back as it was.
    const TRaster plain = Noise(20, 20, 9);
    TRaster q = plain;
    for (std::size_t i = 0; i < q.SizeBytes(); i += 3) q.Data()[i + 2] = 0;
    const TRaster noRed = q;
    FixRedEyes(q);
    EXPECT_EQ(q, noRed);
}
