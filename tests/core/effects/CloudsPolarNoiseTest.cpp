#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/effects/GBlur2.h"
#include "core/effects/NoiseRemove.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"

using namespace lumivra;

namespace {

// Draws the generator forward n times from seed 0 and gives the seed reached.
std::uint32_t SeedAfter(int n) {
    SetRandSeed(0);
    for (int i = 0; i < n; ++i) Random(100);
    return GetRandSeed();
}

// Every pixel a different colour: x in red, y in green.
TRaster Numbered(int w, int h) {
    TRaster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) r.SetColor(x, y, RGB(std::uint8_t(x * 10 + 1), std::uint8_t(y * 10 + 1), 7));
    return r;
}

} // namespace

TEST(Clouds, OnePixelIsOneLeafFromFourDraws) {
    TRaster r(1, 1, clRed);
    SetRandSeed(0);
    std::vector<int> c;
    for (int i = 0; i < 4; ++i) c.push_back(int(Random(100)));
    const std::uint32_t after = GetRandSeed();
    SetRandSeed(0);
    Clouds(r, clBlack, clWhite);
    EXPECT_EQ(GetRandSeed(), after);
    // Between black and white each channel is a = round(mean of corners * 255).
    const float mean = (float(c[0]) / 100 + float(c[1]) / 100 + float(c[2]) / 100 + float(c[3]) / 100) / 4;
    const int a = int(RoundEvenF(mean * 255.0f));
    EXPECT_EQ(r.GetColor(0, 0), RGB(std::uint8_t(a), std::uint8_t(a), std::uint8_t(a)));
}

TEST(Clouds, TwoByOneSubdividesOnceAndTheLaterCellsWin) {
    SetRandSeed(0);
    float c[4];
    for (float& v : c) v = float(Random(100)) / 100.0f;
    const float d = (float(int(Random(100)) - 50) / 100.0f) * float((1.0 + 0.5) / 3.0 * 12.0);
    const float m = std::clamp((c[0] + c[1] + c[2] + c[3]) / 4.0f + d, 0.0f, 1.0f);
    const float e2 = (c[1] + c[2]) / 2, e3 = (c[2] + c[3]) / 2, e4 = (c[3] + c[0]) / 2;
    // The cells at y = 0.5 round to row 0 and are drawn last.
    const int left = int(RoundEvenF((e4 + m + e3 + c[3]) / 4.0f * 255.0f));
    const int right = int(RoundEvenF((m + e2 + c[2] + e3) / 4.0f * 255.0f));
    TRaster r(2, 1, clRed);
    SetRandSeed(0);
    Clouds(r, clWhite, clBlack);  // foreground white: channel = 255 - a (with the div rounding)
    auto channel = [](int a) { return std::uint8_t(((255 - a) * 255) / 255 + (a * 0) / 255); };
    EXPECT_EQ(r.GetColor(0, 0), RGB(channel(left), channel(left), channel(left)));
    EXPECT_EQ(r.GetColor(1, 0), RGB(channel(right), channel(right), channel(right)));
    EXPECT_EQ(GetRandSeed(), SeedAfter(5));
}

TEST(Clouds, CoversEveryPixelAndEqualColoursGiveThatColour) {
    // Both shares are truncated separately, so equal colours come back exactly for channels
    // 0 and 255 and at most one lower for the others.
    for (auto [w, h] : {std::pair{5, 3}, std::pair{17, 1}, std::pair{32, 32}}) {
        TRaster r(w, h, clRed);
        Clouds(r, RGB(0, 255, 0), RGB(0, 255, 0));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(r.GetColor(x, y), RGB(0, 255, 0)) << w << "x" << h;
        TRaster m(w, h, clRed);
        Clouds(m, RGB(10, 200, 30), RGB(10, 200, 30));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const TColor c = m.GetColor(x, y);
                ASSERT_TRUE(GetRValue(c) >= 9 && GetRValue(c) <= 10 && GetGValue(c) >= 199 && GetGValue(c) <= 200 &&
                            GetBValue(c) >= 29 && GetBValue(c) <= 30);
            }
    }
    // Grey levels between black and white, and not all one level.
    TRaster g(16, 16, clRed);
    Clouds(g, clBlack, clWhite);
    bool varied = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const TColor c = g.GetColor(x, y);
            ASSERT_EQ(GetRValue(c), GetGValue(c));
            ASSERT_EQ(GetGValue(c), GetBValue(c));
            varied = varied || c != g.GetColor(0, 0);
        }
    EXPECT_TRUE(varied);
}

TEST(PolarMaps, PolarToRectHandComputed) {
    // 4 x 4: theta = ((x - 2) / 4) 1.6 pi + pi / 2, rho = y / 2;
    // sx = 2 - round(cos theta rho), sy = 2 + round(sin theta rho).
    const TRaster src = Numbered(4, 4);
    TLayerBitmap bmp;
    bmp.Colour = src;
    bmp.Alpha.SetSize(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) bmp.Alpha.Set(x, y, std::uint8_t(x * 4 + y));
    PolarToRect(bmp);
    struct Case {
        int x, y, sx, sy;
    };
    const Case cases[] = {
        {0, 0, 2, 2},  // rho 0: the centre
        {3, 0, 2, 2},
        {2, 2, 2, 3},  // theta pi/2: straight down
        {0, 2, 1, 1},  // theta -0.3 pi: cos 0.59 -> 1, sin -0.81 -> -1
        {0, 3, 1, 1},  // rho 1.5: 0.88 -> 1, -1.21 -> -1
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bmp.Colour.GetColor(c.x, c.y), src.GetColor(c.sx, c.sy)) << c.x << "," << c.y;
        EXPECT_EQ(bmp.Alpha.Get(c.x, c.y), c.sx * 4 + c.sy) << c.x << "," << c.y;
    }
    // The raster form gives the same colours.
    TRaster r = src;
    PolarToRect(r);
    EXPECT_EQ(r, bmp.Colour);
}

TEST(PolarMaps, RectToPolarHandComputed) {
    // phi = atan2(dx / W, dy / H) 0.4 + pi / 2; sx = W - (round(cos phi (W div 2)) + W div 2);
    // sy = round(2 sqrt(dx^2 + dy^2)), both held inside the picture.
    const TRaster src = Numbered(4, 4);
    TRaster r = src;
    RectToPolar(r);
    EXPECT_EQ(r.GetColor(2, 2), src.GetColor(2, 0));  // centre: phi = pi/2, radius 0
    EXPECT_EQ(r.GetColor(0, 0), src.GetColor(0, 3));  // phi = 0.2 pi -> sx 0; sy 6 -> 3
    EXPECT_EQ(r.GetColor(2, 3), src.GetColor(2, 2));  // dx 0, dy 1: phi = pi/2; sy = 2
    // One pixel maps to itself.
    TRaster one(1, 1, RGB(1, 2, 3));
    RectToPolar(one);
    PolarToRect(one);
    EXPECT_EQ(one.GetColor(0, 0), RGB(1, 2, 3));
}

TEST(NoiseRemove, EdgeImageAndFilterHandComputed) {
    // Flat 90 with one 180 in the middle of a 3 x 3.
    TRaster pic(3, 3, RGB(90, 90, 90));
    pic.SetColor(1, 1, RGB(180, 180, 180));
    const TRaster edges = NoiseRemoveEdgeImage(pic);
    // Centre: its own weight is 0 and the others sum to 0 on a flat ring.
    EXPECT_EQ(edges.Pixel(1, 1)[0], 0);
    // Corner (0,0), border repeated: rows (90 90 90), (90 90 90), (90 90 180):
    // -90 + 0 + (90 - 90 + 180) = 90.
    EXPECT_EQ(edges.Pixel(0, 0)[0], 90);
    // Top middle: -90 + 0 + (90 - 180 + 90) = -90 -> 0.
    EXPECT_EQ(edges.Pixel(1, 0)[0], 0);

    std::vector<int> progress;
    const auto previous = SetProgressHook([&](int p) { progress.push_back(p); });
    const TRaster out = NoiseRemoveFilter(pic, edges, 40, 1);
    SetProgressHook(previous);
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
    // Centre: e = 0, so the 3 x 3 mean (8 * 90 + 180) / 9 = 100.
    EXPECT_EQ(out.Pixel(1, 1)[1], 100);
    // Top middle: e = 0, mean of rows 0, 0, 1 = 900 / 9 = 100.
    EXPECT_EQ(out.Pixel(1, 0)[1], 100);
    // Corner: e = 8100 div 40 = 202; round(53/255 * 100 + 202/255 * 90) = round(92.08) = 92.
    EXPECT_EQ(out.Pixel(0, 0)[1], 92);
}

TEST(NoiseRemove, StrongEdgesStayFlatAreasTakeTheirMeans) {
    // Left half dark, right half light: the edge image is strong along the border, so with
    // intensity 1 and radius 1 the border pixels keep their own values; flat areas are
    // their own mean and stay as they were.
    TRaster pic(8, 6, RGB(20, 20, 20));
    for (int y = 0; y < 6; ++y)
        for (int x = 4; x < 8; ++x) pic.SetColor(x, y, RGB(220, 220, 220));
    TRaster r = pic;
    AdvancedNoiseRemove(r, 1, 1);
    EXPECT_EQ(r.GetColor(1, 2), RGB(20, 20, 20));
    EXPECT_EQ(r.GetColor(6, 2), RGB(220, 220, 220));
    // Bad sizes are refused; odd parameters are held to the dialog's sense.
    EXPECT_THROW(NoiseRemoveFilter(pic, TRaster(2, 2), 5, 1), ELumivraError);
    TRaster odd = pic;
    AdvancedNoiseRemove(odd, -5, -5);
    EXPECT_EQ(odd.Width(), 8);
}
