/*
 * Checks the raster's memory layout and size limits, then the operations built on it: clamped
 * access, blending, rotation, colour counting, copying and flattening. Many checks read raw bytes,
 * so they rely on the blue, green, red order fixed by the first test. Rounding and writing into an
 * input are tested with values chosen to expose mistakes.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;

namespace {
TRaster Numbered(int w, int h) {
    TRaster r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = r.Pixel(x, y);
            // Each byte encodes the position, so a moved pixel shows where it came from. The
            // values fit a byte only for small sizes.
            p[0] = std::uint8_t(x * 10 + y);
            p[1] = std::uint8_t(100 + x);
            p[2] = std::uint8_t(200 + y);
        }
    return r;
}
}

TEST(Raster, LayoutIsBlueGreenRedInContiguousRows) {
    TRaster r(3, 2, RGB(10, 20, 30));
    // Three pixels of three bytes give 9: rows are not padded to a multiple of four.
    EXPECT_EQ(r.Stride(), 9u);
    EXPECT_EQ(r.Row(1) - r.Row(0), 9);
    const std::uint8_t* p = r.Pixel(2, 1);
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(r.GetColor(2, 1), RGB(10, 20, 30));
}

TEST(Raster, ImpossibleSizesAreRefusedWithAMessage) {
    TRaster r;
    EXPECT_THROW(r.SetSize(100000, 100000), ESizeError);
    EXPECT_THROW(r.SetSize(kMaxRasterSide + 1, 1), ESizeError);
    EXPECT_TRUE(r.Empty());
    // A zero side is accepted and gives an empty raster; only excessive sizes throw.
    r.SetSize(0, 5);
    EXPECT_TRUE(r.Empty());
    TLayerBitmap layer(4, 3, clRed, 128);
    EXPECT_EQ(layer.Alpha.Get(3, 2), 128);
    EXPECT_EQ(layer.Colour.GetColor(0, 0), clRed);
}

TEST(RasterOps, ClampedPixelAccess) {
    TRaster r = Numbered(4, 3);
    // Column -5 clamps to 0 and row 99 to 2, the last row.
    const auto p = GetPixelClamped(r, -5, 99);
    EXPECT_EQ(p[0], r.Pixel(0, 2)[0]);
    EXPECT_EQ(p[2], r.Pixel(0, 2)[2]);
    SetPixelClamped(r, 10, -1, 0x00112233);  // packed: blue in the low byte
    EXPECT_EQ(r.Pixel(3, 0)[0], 0x33);
    EXPECT_EQ(r.Pixel(3, 0)[1], 0x22);
    EXPECT_EQ(r.Pixel(3, 0)[2], 0x11);
}

TEST(RasterOps, BlendRoundsHalfToEvenAndMayWriteIntoAnInput) {
    // Large enough to take the table path as well as the direct one.
    for (int w : {2, 200}) {
        TRaster a(w, 200, RGB(0, 0, 10)), b(w, 200, RGB(255, 1, 13));
        TRaster dst;
        BlendRasters(a, b, dst, 0.5);
        EXPECT_EQ(dst.Width(), w);
        const std::uint8_t* p = dst.Pixel(1, 1);
        EXPECT_EQ(p[2], 128);  // 127.5 -> 128
        EXPECT_EQ(p[1], 0);    // 0.5 -> 0
        EXPECT_EQ(p[0], 12);   // 11.5 -> 12
        // The factor is the weight of the second raster: 0.25 x 255 = 63.75. The target is also
        // the first input, so each pixel must be read before it is overwritten.
        BlendRasters(a, b, a, 0.25);
        EXPECT_EQ(a.Pixel(0, 0)[2], 64);  // 63.75
        BlendRasters(a, b, b, 1.0);       // into b itself
        EXPECT_EQ(b.Pixel(0, 0)[2], 255);
    }
}

TEST(RasterOps, SmoothRotateByZeroIsIdentityAndQuarterTurnMovesPixels) {
    const TRaster src = Numbered(3, 3);
    TRaster dst(3, 3);
    SmoothRotate(src, dst, 1, 1, 0);
    EXPECT_EQ(dst, src);
    TRaster turned(3, 3);
    // The centre 1.5 is the middle of three pixels, so a quarter turn maps pixels exactly onto
    // pixels. Target (0, 0) takes source (0, 2), which is a clockwise turn.
    SmoothRotate(src, turned, 1.5, 1.5, 90);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            for (int k = 0; k < 3; ++k) EXPECT_EQ(turned.Pixel(x, y)[k], src.Pixel(y, 2 - x)[k]) << x << "," << y;
}

TEST(RasterOps, SmoothRotateKeepsUnmappedDestinationPixels) {
    const TRaster src(2, 2, clWhite);
    TRaster dst(8, 8, clRed);
    SmoothRotate(src, dst, 4, 4, 45);  // the centre is in destination pixels
    // The corners map outside the small source and so keep their red.
    EXPECT_EQ(dst.GetColor(0, 0), clRed);
    EXPECT_EQ(dst.GetColor(7, 7), clRed);
    EXPECT_EQ(dst.GetColor(4, 4), clWhite);
}

TEST(RasterOps, CountColours) {
    EXPECT_EQ(CountColours(TRaster(7, 5, RGB(1, 2, 3))), 1);
    TRaster r(16, 16);
    for (int i = 0; i < 256; ++i) r.Pixel(i % 16, i / 16)[0] = std::uint8_t(i);  // blue varies only
    EXPECT_EQ(CountColours(r), 256);
    r.Pixel(0, 0)[2] = 1;  // same blue, other red: a new colour replaces black
    EXPECT_EQ(CountColours(r), 256);
    // Pixel 1 loses its unique blue and becomes a copy of pixel 0, which brings the count down by
    // one.
    r.Pixel(1, 0)[0] = 0;  // now equal to pixel (0, 0)
    r.Pixel(1, 0)[2] = 1;
    EXPECT_EQ(CountColours(r), 255);
    EXPECT_EQ(CountColours(TRaster()), 0);
}

TEST(RasterOps, CopyAs24BitTakesSizeAndPixels) {
    // Alpha is 0 here, yet the colours must be copied unchanged.
    TLayerBitmap layer(5, 4, RGB(9, 8, 7), 0);
    TRaster dst(1, 1);
    CopyAs24Bit(dst, layer);
    EXPECT_EQ(dst, layer.Colour);
    TRaster other;
    CopyAs24Bit(other, dst);
    EXPECT_EQ(other, dst);
}

TEST(RasterOps, FlattenOverMixesThroughAlpha) {
    TLayerBitmap layer(3, 1, RGB(200, 100, 0), 255);
    layer.Alpha.Row(0)[1] = 128;
    layer.Alpha.Row(0)[2] = 0;
    const TRaster out = FlattenOver(layer, RGB(0, 0, 255));
    EXPECT_EQ(out.GetColor(0, 0), RGB(200, 100, 0));
    // The 127 rounds to nearest. Blue comes from the background: (255 x 127 + 127) / 255 is 127
    // after truncation.
    EXPECT_EQ(out.GetColor(1, 0), RGB(100, 50, 127));  // (200 x 128 + 127) / 255 = 100 ...
    EXPECT_EQ(out.GetColor(2, 0), RGB(0, 0, 255));
}
