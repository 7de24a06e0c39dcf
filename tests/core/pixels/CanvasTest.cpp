/*
 * Checks drawing through TCanvas, which keeps pen, brush and position as state and writes straight
 * into the raster or byte map it was built on. Each test sets that state, draws, and then reads
 * the target directly. The shared rule is that right and bottom edges and the end points of thin
 * lines are left out, so adjoining shapes do not overlap. Other tests cover clipping, copying
 * between surfaces and filling by colour similarity.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/pixels/Canvas.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;

namespace {
// The raster as text, one line per row: '#' for the given colour, '.' for anything else.
std::string Picture(const TRaster& r, TColor c) {
    std::string s;
    for (int y = 0; y < r.Height(); ++y) {
        // The comparison binds tighter than the conditional, and += applies last, so one character
        // is added per pixel.
        for (int x = 0; x < r.Width(); ++x) s += r.GetColor(x, y) == c ? '#' : '.';
        s += '\n';
    }
    return s;
}
}

TEST(Canvas, LineLeavesOutItsEndPoint) {
    TRaster r(12, 3, clWhite);
    TCanvas c(r);
    c.MoveTo(0, 0);
    c.LineTo(10, 0);
    for (int x = 0; x <= 9; ++x) EXPECT_EQ(r.GetColor(x, 0), clBlack) << x;
    EXPECT_EQ(r.GetColor(10, 0), clWhite);
    // The pen still moves to the undrawn end point, so a following LineTo starts there and draws
    // it.
    EXPECT_EQ(c.PenPos(), (TPoint{10, 0}));
    // Backwards and steep lines too.
    c.MoveTo(11, 2);
    // Direction matters: from 11 to 5 the line covers 11 down to 6, since the pixel left out is
    // the one at the end.
    c.LineTo(5, 2);
    EXPECT_EQ(r.GetColor(11, 2), clBlack);
    EXPECT_EQ(r.GetColor(6, 2), clBlack);
    EXPECT_EQ(r.GetColor(5, 2), clWhite);
}

TEST(Canvas, DiagonalLineAndPolyline) {
    TRaster r(5, 5, clWhite);
    TCanvas c(r);
    // The first segment draws (0, 0) to (3, 3). The corner (4, 4) comes from the second segment,
    // which goes up and stops at (4, 1).
    c.Polyline({{0, 0}, {4, 4}, {4, 0}});
    EXPECT_EQ(Picture(r, clBlack),
              "#....\n"
              ".#..#\n"
              "..#.#\n"
              "...##\n"
              "....#\n");
    EXPECT_EQ(r.GetColor(4, 0), clWhite);  // the last point is not drawn
}

TEST(Canvas, FillRectAndRectangleCoverLeftToRightMinusOne) {
    TRaster r(6, 5, clWhite);
    TCanvas c(r);
    c.BrushColor = clRed;
    // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2 are filled, with the brush
    // alone and no pen outline.
    c.FillRect({1, 1, 4, 3});
    EXPECT_EQ(Picture(r, clRed),
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n"
              "......\n");
    TRaster s(6, 5, clWhite);
    TCanvas d(s);
    d.PenColor = clBlue;
    d.BrushColor = clRed;
    d.Rectangle(0, 0, 5, 4);
    EXPECT_EQ(Picture(s, clBlue),
              "#####.\n"
              "#...#.\n"
              "#...#.\n"
              "#####.\n"
              "......\n");
    EXPECT_EQ(s.GetColor(2, 2), clRed);
    d.BrushStyle = TBrushStyle::Clear;
    d.PenColor = clLime;
    // The outline runs over columns and rows 1 to 3, which leaves (2, 2) as its only inner pixel.
    d.Rectangle(1, 1, 4, 4);
    EXPECT_EQ(s.GetColor(2, 2), clRed);  // a clear brush leaves the inside alone
}

TEST(Canvas, EllipseIsSymmetricInsideItsRectangle) {
    TRaster r(9, 7, clWhite);
    TCanvas c(r);
    c.PenColor = clBlack;
    c.BrushColor = clRed;
    c.Ellipse(0, 0, 9, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // The drawn area spans columns 0 to 8 and rows 0 to 6, so x mirrors to 8 - x and y to
            // 6 - y.
            EXPECT_EQ(r.GetColor(x, y), r.GetColor(8 - x, y)) << x << "," << y;
            EXPECT_EQ(r.GetColor(x, y), r.GetColor(x, 6 - y)) << x << "," << y;
        }
    EXPECT_EQ(r.GetColor(0, 0), clWhite);
    EXPECT_EQ(r.GetColor(4, 0), clBlack);
    EXPECT_EQ(r.GetColor(4, 3), clRed);
    EXPECT_EQ(r.GetColor(0, 3), clBlack);
}

TEST(Canvas, WidePenCoversTheWidth) {
    TRaster r(12, 7, clWhite);
    TCanvas c(r);
    c.PenWidth = 3;
    c.MoveTo(2, 3);
    c.LineTo(9, 3);
    // Width 3 centred on row 3 covers rows 2 to 4. Unlike the one-pixel pen, the wide pen also
    // covers the end column, 9.
    for (int x = 2; x <= 9; ++x)
        for (int y = 2; y <= 4; ++y) EXPECT_EQ(r.GetColor(x, y), clBlack) << x << "," << y;
    EXPECT_EQ(r.GetColor(5, 1), clWhite);
    EXPECT_EQ(r.GetColor(5, 5), clWhite);
}

TEST(Canvas, PixelsOutsideAreIgnoredAndReadAsInvalid) {
    TRaster r(2, 2, clWhite);
    TCanvas c(r);
    c.SetPixel(-1, 0, clBlack);
    c.SetPixel(2, 1, clBlack);
    // A single colour means that neither write changed a pixel of the white raster.
    EXPECT_EQ(CountColours(r), 1);
    EXPECT_EQ(c.GetPixel(5, 5), kInvalidColor);
    c.SetPixel(1, 1, clRed);
    EXPECT_EQ(c.GetPixel(1, 1), clRed);
    // Lines running off the raster are clipped, not wrapped.
    c.MoveTo(-10, 0);
    c.LineTo(10, 0);
    EXPECT_EQ(r.GetColor(0, 0), clBlack);
    EXPECT_EQ(r.GetColor(1, 0), clBlack);
    // In contiguous rows, a write running past column 1 of row 0 would land here.
    EXPECT_EQ(r.GetColor(0, 1), clWhite);
}

TEST(Canvas, DrawOntoItselfHandlesOverlap) {
    TRaster r(4, 1);
    for (int x = 0; x < 4; ++x) r.SetColor(x, 0, RGB(std::uint8_t(x), 0, 0));
    TCanvas c(r);
    // Source and target are the same memory. Copying left to right in place would smear the first
    // pixel into 0 0 0 0.
    c.Draw(1, 0, r);  // shift right by one: 0 0 1 2
    EXPECT_EQ(GetRValue(r.GetColor(0, 0)), 0);
    EXPECT_EQ(GetRValue(r.GetColor(1, 0)), 0);
    EXPECT_EQ(GetRValue(r.GetColor(2, 0)), 1);
    EXPECT_EQ(GetRValue(r.GetColor(3, 0)), 2);
    c.Draw(-2, 0, r);  // shift left by two: 1 2 1 2 (uncovered pixels keep theirs)
    EXPECT_EQ(GetRValue(r.GetColor(0, 0)), 1);
    EXPECT_EQ(GetRValue(r.GetColor(1, 0)), 2);
    EXPECT_EQ(GetRValue(r.GetColor(2, 0)), 1);
    EXPECT_EQ(GetRValue(r.GetColor(3, 0)), 2);
}

TEST(Canvas, StretchDrawSamplesNearestPixels) {
    TRaster src(2, 2);
    src.SetColor(0, 0, clRed);
    src.SetColor(1, 0, clLime);
    src.SetColor(0, 1, clBlue);
    src.SetColor(1, 1, clWhite);
    TRaster dst(5, 4, clBlack);
    TCanvas c(dst);
    // Each source pixel becomes a 2 x 2 block, so target columns 0 and 1 read source column 0.
    // Column 4 lies outside the rectangle and stays black.
    c.StretchDraw({0, 0, 4, 4}, src);
    EXPECT_EQ(dst.GetColor(0, 0), clRed);
    EXPECT_EQ(dst.GetColor(1, 1), clRed);
    EXPECT_EQ(dst.GetColor(2, 0), clLime);
    EXPECT_EQ(dst.GetColor(3, 3), clWhite);
    EXPECT_EQ(dst.GetColor(0, 3), clBlue);
    EXPECT_EQ(dst.GetColor(4, 0), clBlack);
}

TEST(Canvas, DrawTransparentSkipsTheKeyColour) {
    TRaster src(2, 1);
    src.SetColor(0, 0, clMagenta);
    src.SetColor(1, 0, clBlue);
    TRaster dst(3, 1, clWhite);
    TCanvas c(dst);
    c.DrawTransparent(1, 0, src, clMagenta);
    EXPECT_EQ(dst.GetColor(1, 0), clWhite);
    EXPECT_EQ(dst.GetColor(2, 0), clBlue);
}

TEST(Canvas, FloodFillFollowsConnectedSimilarColours) {
    TRaster r(5, 3, clWhite);
    r.SetColor(2, 0, clBlack);
    r.SetColor(2, 1, clBlack);
    r.SetColor(2, 2, clBlack);
    r.SetColor(1, 1, RGB(250, 250, 250));
    TCanvas c(r);
    // At tolerance 0 the off-white pixel (1, 1) is not filled, but the fill gets round it through
    // column 0 to reach (1, 2). The black column stops it going further right.
    c.FloodFill(0, 0, clRed, 0);
    EXPECT_EQ(Picture(r, clRed),
              "##...\n"
              "#....\n"
              "##...\n");
    TRaster s(5, 3, clWhite);
    s.SetColor(2, 0, clBlack);
    s.SetColor(2, 1, clBlack);
    s.SetColor(2, 2, clBlack);
    s.SetColor(1, 1, RGB(250, 250, 250));
    TCanvas d(s);
    // White and 250 differ by 5 in each channel, so the limit is inclusive and applies per
    // channel. Painted pixels still match the start colour, so a colour change alone cannot mark
    // where the fill has been.
    d.FloodFill(0, 0, RGB(252, 252, 252), 5);  // the fill colour is itself within tolerance
    EXPECT_EQ(Picture(s, RGB(252, 252, 252)),
              "##...\n"
              "##...\n"
              "##...\n");
    d.FloodFill(9, 9, clRed, 255);  // outside: nothing
    // White, black and the 252 grey remain.
    EXPECT_EQ(CountColours(s), 3);
}

TEST(Canvas, ByteMapCanvasWritesGreyLevels) {
    TByteMap alpha(4, 2, 0);
    TCanvas c(alpha);
    c.BrushColor = RGB(200, 200, 200);
    c.FillRect({0, 0, 2, 2});
    EXPECT_EQ(alpha.Get(1, 1), 200);
    EXPECT_EQ(alpha.Get(2, 1), 0);
    c.PenColor = RGB(255, 255, 255);
    c.MoveTo(0, 0);
    // The end point 4 is one past the last column, which is what makes the line cover column 3.
    c.LineTo(4, 0);
    EXPECT_EQ(alpha.Get(3, 0), 255);
    // A colour raster drawn onto a byte map gives its red bytes, and the other way round grey.
    c.Draw(2, 1, TRaster(2, 1, RGB(40, 50, 60)));
    EXPECT_EQ(alpha.Get(3, 1), 40);
    TRaster colour(2, 2, clBlue);
    // Column 0 of the byte map lands in column 1 of the raster, and its remaining columns are
    // clipped.
    TCanvas(colour).Draw(1, 0, alpha);  // alpha (0, 1) is 200
    EXPECT_EQ(colour.GetColor(1, 1), RGB(200, 200, 200));
    EXPECT_EQ(colour.GetColor(0, 1), clBlue);
}
