/*
 * Checks resampling of rasters, byte maps and whole layers, along with quarter turns, flips,
 * cropping and canvas changes. Where a result is fixed by the pixels themselves, such as an
 * unchanged size or a turn undone, the tests ask for equality. Where rounding enters, they allow a
 * small difference from a slower calculation: ReferenceAxis run over rows and then columns for
 * Lanczos3, or a full Resample for thumbnails. Gradient supplies pictures whose pixels depend on
 * their position, so a mixed-up axis or a shifted row shows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "core/pixels/RasterOps.h"
#include "core/pixels/Resample.h"
#include "core/pixels/Transform.h"

using namespace lumivra;

namespace {
// Channel 0 rises from 0 to 255 across and channel 1 from 0 to 255 downwards: a width of 3 gives
// 0, 127, 255. The max(1, ...) keeps a side of one pixel from dividing by zero.
TRaster Gradient(int w, int h) {
    TRaster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = r.Pixel(x, y);
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            // The sum wraps at 256, so this channel jumps back about every 37 pixels across. That
            // makes it a harsher pattern than the two smooth ramps.
            p[2] = std::uint8_t((x * 7 + y * 13) & 0xFF);
        }
    return r;
}
// Bicubic stands last, at index 11. A new filter has to be added here by hand to be covered by the
// flat colour test.
const TResampleFilter kAll[] = {
    TResampleFilter::None,     TResampleFilter::Triangle, TResampleFilter::Hermite,    TResampleFilter::Bell,
    TResampleFilter::BSpline,  TResampleFilter::Lanczos3, TResampleFilter::Mitchell,   TResampleFilter::Nearest,
    TResampleFilter::Linear,   TResampleFilter::FastLinear, TResampleFilter::Bilinear, TResampleFilter::Bicubic,
};
}

TEST(Resample, FlatColourStaysFlatForEveryFilterAndScale) {
    const TLayerBitmap src(13, 7, RGB(200, 17, 90), 77);
    // A flat picture stays flat only if the weights of each output pixel still add up to one after
    // rounding, also at the borders. The sizes cover no change, one side growing while the other
    // shrinks, a single pixel, and growth both ways.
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
    // Bell, BSpline and Mitchell are left out because their kernels give neighbours at distance 1
    // some weight, so they soften a picture even at its own size.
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
    // Halving with a triangle weighs four neighbours 1/8, 3/8, 3/8, 1/8. On alternating pixels
    // that is one half for each colour, thus 127.5, and the tolerance of 2 leaves room for
    // rounding.
    Resample(checker, half, 4, 4, TResampleFilter::Triangle);
    // Inside, every output pixel averages as much black as white (the edges repeat their
    // border pixels, so they lean to one side).
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) EXPECT_NEAR(half.Pixel(x, y)[1], 128, 2) << x << "," << y;
    TRaster small(2, 1);
    small.SetColor(0, 0, clRed);
    small.SetColor(1, 0, clBlue);
    TRaster big;
    // Columns 0 and 1 repeat the red pixel, columns 2 and 3 the blue one, and both rows come from
    // the single source row. The checks sit on either side of the seam.
    Resample(small, big, 4, 2, TResampleFilter::Nearest);
    EXPECT_EQ(big.GetColor(1, 1), clRed);
    EXPECT_EQ(big.GetColor(2, 0), clBlue);
}

TEST(Resample, InPlaceAndZeroSizes) {
    TRaster r = Gradient(10, 10);
    // Source and target are the same object, so the pixels must not be lost when the target takes
    // its new size.
    Resample(r, r, 5, 20, TResampleFilter::Lanczos3);
    EXPECT_EQ(r.Width(), 5);
    EXPECT_EQ(r.Height(), 20);
    Resample(r, r, 0, 20, TResampleFilter::Lanczos3);
    EXPECT_TRUE(r.Empty());
    // Index 12 is one past the last filter and falls back to None.
    EXPECT_EQ(ResampleFilterAt(11), TResampleFilter::Bicubic);
    EXPECT_EQ(ResampleFilterAt(12), TResampleFilter::None);
}

TEST(Transform, QuarterTurnsAndFlips) {
    const TRaster src = Gradient(3, 2);
    TRaster r = src;
    // A positive count turns clockwise: pixel (x, y) of the 3 x 2 picture goes to (1 - y, x), so
    // (0, 1) lands on (0, 0).
    RotateQuarters(r, 1);
    ASSERT_EQ(r.Width(), 2);
    ASSERT_EQ(r.Height(), 3);
    EXPECT_EQ(r.GetColor(1, 0), src.GetColor(0, 0));  // top-left goes to top-right
    EXPECT_EQ(r.GetColor(0, 0), src.GetColor(0, 1));
    RotateQuarters(r, -1);
    EXPECT_EQ(r, src);
    RotateQuarters(r, 2);
    EXPECT_EQ(r.GetColor(0, 0), src.GetColor(2, 1));
    // Six quarters count as two, which completes the half turn made just before.
    RotateQuarters(r, 6);
    EXPECT_EQ(r, src);
    FlipHorizontal(r);
    EXPECT_EQ(r.GetColor(0, 1), src.GetColor(2, 1));
    // The first flip is undone here so that the vertical flip starts from the source again.
    FlipHorizontal(r);
    FlipVertical(r);
    EXPECT_EQ(r.GetColor(1, 0), src.GetColor(1, 1));
}

TEST(Transform, CropClipsAndCanvasKeepsTheTopLeft) {
    TLayerBitmap b(6, 4, clRed, 200);
    b.Colour.SetColor(2, 1, clBlue);
    // A rectangle wholly outside the layer is refused and the layer keeps its size.
    EXPECT_FALSE(Crop(b, {10, 10, 20, 20}));
    EXPECT_EQ(b.Width(), 6);
    // The rectangle is given as left, top, right, bottom. The right side is clipped from 100 to 6,
    // leaving 6 - 2 = 4 columns and 3 - 1 = 2 rows, and the blue pixel moves from (2, 1) to the
    // corner.
    EXPECT_TRUE(Crop(b, {2, 1, 100, 3}));
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Colour.GetColor(0, 0), clBlue);
    // The 4 x 2 layer keeps its place at the top left. Column 4 onwards and row 2 are new and take
    // the white colour and alpha 0.
    ResizeCanvas(b, 6, 3, clWhite, 0);
    EXPECT_EQ(b.Colour.GetColor(0, 0), clBlue);
    EXPECT_EQ(b.Alpha.Get(3, 1), 200);
    EXPECT_EQ(b.Colour.GetColor(5, 2), clWhite);
    EXPECT_EQ(b.Alpha.Get(5, 2), 0);
    EXPECT_EQ(b.Alpha.Get(4, 0), 0);
}

namespace {
// A straightforward separable Lanczos 3 in double precision, edges repeating their border
// pixels, as the fast resampler should compute it (up to its two roundings).
std::vector<double> ReferenceAxis(const std::vector<double>& line, int dstLen) {
    const int srcLen = int(line.size());
    // When shrinking, the kernel is stretched to take in all source pixels: 400 to 100 gives a
    // scale of 0.25 and a stretch of 4, so it reaches 12 pixels to each side.
    const double scale = double(dstLen) / srcLen, widen = scale < 1 ? 1 / scale : 1;
    auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(x * 3.14159265358979323846) / (x * 3.14159265358979323846); };
    std::vector<double> out(static_cast<std::size_t>(dstLen));
    for (int i = 0; i < dstLen; ++i) {
        // Pixel centres are aligned, not corners: at half size, output 0 lies at 0.5, midway
        // between source pixels 0 and 1.
        const double c = (i + 0.5) / scale - 0.5;
        double sum = 0, acc = 0;
        for (int j = int(std::ceil(c - 3 * widen)); j <= int(std::floor(c + 3 * widen)); ++j) {
            const double x = (j - c) / widen;
            const double w = std::fabs(x) < 3 ? sinc(x) * sinc(x / 3) : 0;
            sum += w;
            acc += w * line[std::size_t(std::clamp(j, 0, srcLen - 1))];
        }
        // Sampled Lanczos weights do not add up to exactly one, so the sum is divided out to keep
        // the brightness.
        out[std::size_t(i)] = acc / sum;
    }
    return out;
}
} // namespace

TEST(Resample, LargePicturesMatchAPlainReferenceWideningAndShrinking) {
    // Big enough that the work is split between threads and both orders of the passes run.
    const int sw = 400, sh = 300;
    TByteMap src(sw, sh);
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            src.Set(x, y, std::uint8_t(128 + 60 * std::sin(x * 0.05) * std::cos(y * 0.037) + 20 * std::sin((x + y) * 0.011)));
    for (auto [dw, dh] : {std::pair{900, 700}, std::pair{100, 75}, std::pair{1300, 60}, std::pair{60, 900}}) {
        TByteMap dst;
        Resample(src, dst, dw, dh, TResampleFilter::Lanczos3);
        ASSERT_EQ(dst.Width(), dw);
        // Reference: across, then down.
        std::vector<std::vector<double>> across(static_cast<std::size_t>(sh));
        for (int y = 0; y < sh; ++y) {
            std::vector<double> line(static_cast<std::size_t>(sw));
            for (int x = 0; x < sw; ++x) line[std::size_t(x)] = src.Get(x, y);
            across[std::size_t(y)] = ReferenceAxis(line, dw);
        }
        double total = 0;
        int worst = 0;
        for (int x = 0; x < dw; ++x) {
            std::vector<double> column(static_cast<std::size_t>(sh));
            for (int y = 0; y < sh; ++y) column[std::size_t(y)] = across[std::size_t(y)][std::size_t(x)];
            const std::vector<double> ref = ReferenceAxis(column, dh);
            for (int y = 0; y < dh; ++y) {
                // The reference stays in double precision through both passes and is rounded once
                // here, while the resampler under test rounds twice.
                const int d = std::abs(int(dst.Get(x, y)) - int(std::lround(ref[std::size_t(y)])));
                worst = std::max(worst, d);
                total += d;
            }
        }
        EXPECT_LE(worst, 2) << dw << "x" << dh;
        EXPECT_LT(total / (double(dw) * dh), 0.6) << dw << "x" << dh;
    }
}

TEST(ResampleThumbnail, BoxReduceAveragesWholeAndPartialBlocks) {
    // 5 x 3 with k = 2: blocks of 2 x 2, then the partial right column and bottom row.
    TLayerBitmap src(5, 3, RGB(0, 0, 0), 0);
    const int values[3][5] = {{0, 10, 20, 30, 40}, {2, 12, 22, 32, 42}, {100, 101, 102, 103, 255}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t v = std::uint8_t(values[y][x]);
            src.Colour.SetColor(x, y, RGB(v, v, v));
            src.Alpha.Row(y)[x] = v;
        }
    TLayerBitmap out;
    BoxReduce(src, out, 2);
    ASSERT_EQ(out.Width(), 3);
    ASSERT_EQ(out.Height(), 2);
    // Halves round up: (100+101)/2 = 100.5 gives 101 and (102+103)/2 = 102.5 gives 103. Partial
    // blocks divide by the pixels they really hold.
    const int expected[2][3] = {{6, 26, 41}, {101, 103, 255}};  // (0+10+2+12)/4 = 6, (40+42)/2 = 41 ...
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(GetRValue(out.Colour.GetColor(x, y)), expected[y][x]) << x << "," << y;
            EXPECT_EQ(out.Alpha.Row(y)[x], expected[y][x]) << x << "," << y;
        }
    // Blocks as large as the layer give its mean; sums of big blocks do not overflow.
    const TLayerBitmap white(3000, 2000, RGB(255, 255, 255), 255);
    // The block is taller than the layer, so the sum must be divided by the 3000 x 2000 pixels
    // present. Dividing by 3000 x 3000 would give 170, not 255.
    BoxReduce(white, out, 3000);
    EXPECT_EQ(out.Colour.GetColor(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(out.Alpha.Row(0)[0], 255);
}

TEST(ResampleThumbnail, MatchesTheFullResampleClosely) {
    TLayerBitmap src;
    src.Colour = Gradient(1800, 1200);
    src.Alpha = TByteMap(1800, 1200, 200);
    for (TResampleFilter f : {TResampleFilter::Triangle, TResampleFilter::Hermite, TResampleFilter::Lanczos3}) {
        TLayerBitmap fast, full;
        // The reduction is twentyfold. The outermost pixels are left out of the comparison below,
        // and inside a difference of 3 is accepted.
        ResampleThumbnail(src, fast, 90, 60, f);
        Resample(src, full, 90, 60, f);
        ASSERT_EQ(fast.Width(), 90);
        ASSERT_EQ(fast.Height(), 60);
        int worst = 0;
        // The blue channel of the fixture is a fine pattern: compare the smooth channels.
        for (int y = 1; y < 59; ++y)
            for (int x = 1; x < 89; ++x)
                for (int c = 0; c < 2; ++c)
                    worst = std::max(worst, std::abs(int(fast.Colour.Pixel(x, y)[c]) - int(full.Colour.Pixel(x, y)[c])));
        EXPECT_LE(worst, 3) << int(f);
        EXPECT_EQ(fast.Alpha.Row(30)[45], 200);
    }
    // Point filters and small reductions resample directly: identical results.
    for (auto [f, w, h] : {std::tuple{TResampleFilter::None, 90, 60}, {TResampleFilter::Bilinear, 90, 60},
                           {TResampleFilter::Hermite, 600, 400}}) {
        TLayerBitmap fast, full;
        ResampleThumbnail(src, fast, w, h, f);
        Resample(src, full, w, h, f);
        EXPECT_TRUE(fast.Colour == full.Colour) << int(f);
    }
}
