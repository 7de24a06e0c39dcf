#include <gtest/gtest.h>

#include "core/pixels/RasterOps.h"
#include "core/pixels/Resample.h"
#include "core/pixels/Transform.h"

using namespace lumivra;

namespace {
TRaster Gradient(int w, int h) {
    TRaster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = r.Pixel(x, y);
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = std::uint8_t((x * 7 + y * 13) & 0xFF);
        }
    return r;
}
const TResampleFilter kAll[] = {
    TResampleFilter::None,     TResampleFilter::Triangle, TResampleFilter::Hermite,    TResampleFilter::Bell,
    TResampleFilter::BSpline,  TResampleFilter::Lanczos3, TResampleFilter::Mitchell,   TResampleFilter::Nearest,
    TResampleFilter::Linear,   TResampleFilter::FastLinear, TResampleFilter::Bilinear, TResampleFilter::Bicubic,
};
}

TEST(Resample, FlatColourStaysFlatForEveryFilterAndScale) {
    const TLayerBitmap src(13, 7, RGB(200, 17, 90), 77);
    for (TResampleFilter f : kAll)
        for (auto [w, h] : {std::pair{13, 7}, {40, 3}, {1, 1}, {5, 29}, {200, 100}}) {
            TLayerBitmap dst;
            Resample(src, dst, w, h, f);
            ASSERT_EQ(dst.Width(), w);
            ASSERT_EQ(dst.Height(), h);
            EXPECT_EQ(CountColours(dst.Colour), 1) << int(f) << " " << w << "x" << h;
            EXPECT_EQ(dst.Colour.GetColor(w - 1, h - 1), RGB(200, 17, 90)) << int(f);
            EXPECT_EQ(dst.Alpha.Get(0, h - 1), 77) << int(f);
        }
}

TEST(Resample, InterpolatingFiltersKeepTheSizeUnchanged) {
    const TRaster src = Gradient(9, 6);
    for (TResampleFilter f : {TResampleFilter::None, TResampleFilter::Triangle, TResampleFilter::Hermite,
                              TResampleFilter::Lanczos3, TResampleFilter::Nearest, TResampleFilter::Linear,
                              TResampleFilter::FastLinear, TResampleFilter::Bilinear, TResampleFilter::Bicubic}) {
        TRaster dst;
        Resample(src, dst, 9, 6, f);
        EXPECT_EQ(dst, src) << int(f);
    }
}

TEST(Resample, DownscalingAveragesAndUpscalingByNearestRepeats) {
    TRaster checker(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) checker.SetColor(x, y, (x + y) % 2 ? clWhite : clBlack);
    TRaster half;
    Resample(checker, half, 4, 4, TResampleFilter::Triangle);
    // Inside, every output pixel averages as much black as white (the edges repeat their
    // border pixels, so they lean to one side).
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) EXPECT_NEAR(half.Pixel(x, y)[1], 128, 2) << x << "," << y;
    TRaster small(2, 1);
    small.SetColor(0, 0, clRed);
    small.SetColor(1, 0, clBlue);
    TRaster big;
    Resample(small, big, 4, 2, TResampleFilter::Nearest);
    EXPECT_EQ(big.GetColor(1, 1), clRed);
    EXPECT_EQ(big.GetColor(2, 0), clBlue);
}

TEST(Resample, InPlaceAndZeroSizes) {
    TRaster r = Gradient(10, 10);
    Resample(r, r, 5, 20, TResampleFilter::Lanczos3);
    EXPECT_EQ(r.Width(), 5);
    EXPECT_EQ(r.Height(), 20);
    Resample(r, r, 0, 20, TResampleFilter::Lanczos3);
    EXPECT_TRUE(r.Empty());
    EXPECT_EQ(ResampleFilterAt(11), TResampleFilter::Bicubic);
    EXPECT_EQ(ResampleFilterAt(12), TResampleFilter::None);
}

TEST(Transform, QuarterTurnsAndFlips) {
    const TRaster src = Gradient(3, 2);
    TRaster r = src;
    RotateQuarters(r, 1);
    ASSERT_EQ(r.Width(), 2);
    ASSERT_EQ(r.Height(), 3);
    EXPECT_EQ(r.GetColor(1, 0), src.GetColor(0, 0));  // top-left goes to top-right
    EXPECT_EQ(r.GetColor(0, 0), src.GetColor(0, 1));
    RotateQuarters(r, -1);
    EXPECT_EQ(r, src);
    RotateQuarters(r, 2);
    EXPECT_EQ(r.GetColor(0, 0), src.GetColor(2, 1));
    RotateQuarters(r, 6);
    EXPECT_EQ(r, src);
    FlipHorizontal(r);
    EXPECT_EQ(r.GetColor(0, 1), src.GetColor(2, 1));
    FlipHorizontal(r);
    FlipVertical(r);
    EXPECT_EQ(r.GetColor(1, 0), src.GetColor(1, 1));
}

TEST(Transform, CropClipsAndCanvasKeepsTheTopLeft) {
    TLayerBitmap b(6, 4, clRed, 200);
    b.Colour.SetColor(2, 1, clBlue);
    EXPECT_FALSE(Crop(b, {10, 10, 20, 20}));
    EXPECT_EQ(b.Width(), 6);
    EXPECT_TRUE(Crop(b, {2, 1, 100, 3}));
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Colour.GetColor(0, 0), clBlue);
    ResizeCanvas(b, 6, 3, clWhite, 0);
    EXPECT_EQ(b.Colour.GetColor(0, 0), clBlue);
    EXPECT_EQ(b.Alpha.Get(3, 1), 200);
    EXPECT_EQ(b.Colour.GetColor(5, 2), clWhite);
    EXPECT_EQ(b.Alpha.Get(5, 2), 0);
    EXPECT_EQ(b.Alpha.Get(4, 0), 0);
}
