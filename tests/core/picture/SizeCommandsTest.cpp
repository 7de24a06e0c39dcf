/*
 * Checks the commands that change picture size, canvas size and layer orientation, along with the
 * number parsing that feeds them. Text becomes a pixel count through the parsers, a placement
 * becomes an offset through CanvasOffset, and both then go into a command that edits a TPicSheet.
 * The tests read back the layers, the current index and the history, so a command must get its
 * side effects right as well as its pixels. Several tests run commands in sequence on one sheet,
 * so later expectations depend on the sizes left by earlier steps.
 */
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "core/picture/SizeCommands.h"

using namespace lumivra;

namespace {

// The newest entry has the highest index, so the history must hold at least one entry when this is
// called.
std::string LastEntry(const TPicSheet& doc) { return doc.History.Entry(doc.History.Count() - 1).Name; }

} // namespace

TEST(SizeCommands, TextValuesAndPercents) {
    EXPECT_EQ(SizeTextValue("50"), 50);
    // A comma makes the whole text invalid and gives 0, whereas LeadingInteger below stops at the
    // comma and keeps the digits before it.
    EXPECT_EQ(SizeTextValue("12,5"), 0);
    EXPECT_EQ(SizeTextValue(""), 0);
    EXPECT_EQ(SizeTextValue("-5"), 0);
    EXPECT_EQ(SizeTextValue("12345678901"), 0);  // eleven characters
    EXPECT_EQ(SizeTextValue("0000000042"), 42);
    EXPECT_EQ(PercentOf(50, 400), 200);
    EXPECT_EQ(PercentOf(50, 301), 150);  // 150.5 rounds to even
    EXPECT_EQ(PercentOf(50, 303), 152);  // 151.5 rounds to even

    EXPECT_EQ(LeadingInteger("120px"), 120);
    EXPECT_EQ(LeadingInteger("-7"), -7);
    EXPECT_EQ(LeadingInteger("+3,5"), 3);
    EXPECT_EQ(LeadingInteger(""), 0);
    EXPECT_EQ(LeadingInteger("abc"), 0);
    // Too many digits saturate at the largest 32-bit signed value instead of wrapping.
    EXPECT_EQ(LeadingInteger("99999999999999999999999"), 2147483647);
    // The flag says whether the first number is a percentage of the third: 125 % of 400 is 500.
    // Results below 1 are raised to 1 in both modes.
    EXPECT_EQ(CanvasSide(0, false, 400), 1);
    EXPECT_EQ(CanvasSide(-20, false, 400), 1);
    EXPECT_EQ(CanvasSide(125, true, 400), 500);
    EXPECT_EQ(CanvasSide(0, true, 400), 1);
}

TEST(SizeCommands, ResizeAllOrCurrentLayer) {
    TPicSheet doc;
    doc.Pic = TPicture(400, 300);
    doc.Pic.Layers.Add();
    doc.Pic.Layers.Add();
    doc.Pic.Layers.SetCurrentIndex(1);
    // With the last argument false only the current layer, index 1, is resampled, so the layers
    // may then differ in size.
    ASSERT_TRUE(ResizeCommand(doc, PercentOf(50, 400), PercentOf(50, 300), TResampleFilter::Lanczos3, false));
    EXPECT_EQ(LastEntry(doc), "Resize");
    EXPECT_EQ(doc.Pic.Layers[1].Width(), 200);
    EXPECT_EQ(doc.Pic.Layers[1].Height(), 150);
    EXPECT_EQ(doc.Pic.Layers[0].Width(), 400);
    EXPECT_EQ(doc.Pic.Layers[2].Width(), 400);
    // White stays white, opaque stays opaque.
    EXPECT_EQ(doc.Pic.Layers[1].Bitmap.Colour.GetColor(0, 0), clWhite);
    // (199, 149) is the last pixel of the 200 x 150 layer, where a filter reaching past the edge
    // could lower the alpha.
    EXPECT_EQ(doc.Pic.Layers[1].Bitmap.Alpha.Get(199, 149), 255);

    // With true every layer gets the new size, whatever size it had: layer 1 grows from 200 x 150,
    // the others from 400 x 300.
    ASSERT_TRUE(ResizeCommand(doc, 800, 600, TResampleFilter::Bicubic, true));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.Pic.Layers[i].Width(), 800);
        EXPECT_EQ(doc.Pic.Layers[i].Height(), 600);
    }
    EXPECT_EQ(doc.Pic.Layers.CurrentIndex(), 1);
}

TEST(SizeCommands, ZeroSizeRecordsButChangesNothing) {
    TPicSheet doc;
    doc.Pic = TPicture(400, 300);
    const int entries = doc.History.Count();
    // The comma text yields width 0. The command reports false, yet still adds its history entry,
    // as the next check shows.
    EXPECT_FALSE(ResizeCommand(doc, SizeTextValue("12,5"), 300, TResampleFilter::Lanczos3, true));
    EXPECT_EQ(doc.History.Count(), entries + 1);
    EXPECT_EQ(doc.Pic.Width(), 400);
    EXPECT_FALSE(ResizeCommand(doc, PercentOf(0, 400), PercentOf(0, 300), TResampleFilter::None, true));
    EXPECT_EQ(doc.Pic.Width(), 400);
    // A size the program cannot hold is refused before anything changes.
    EXPECT_THROW(ResizeCommand(doc, 100000, 300, TResampleFilter::None, true), ESizeError);
    EXPECT_EQ(doc.Pic.Width(), 400);
}

TEST(SizeCommands, CanvasOffsets) {
    const TPoint keep{7, 9};
    struct TCase {
        TCanvasPosition Pos;
        TPoint Expected;
    };
    // From 400 x 300 to 501 x 241: dx = 101, dy = -59; halves truncate toward zero.
    const TCase cases[] = {
        {TCanvasPosition::LeftTop, {0, 0}},       {TCanvasPosition::MiddleTop, {50, 0}},
        {TCanvasPosition::RightTop, {101, 0}},    {TCanvasPosition::LeftCenter, {0, -29}},
        {TCanvasPosition::Center, {50, -29}},     {TCanvasPosition::RightCenter, {101, -29}},
        {TCanvasPosition::LeftBottom, {0, -59}},  {TCanvasPosition::MiddleBottom, {50, -59}},
        {TCanvasPosition::RightBottom, {101, -59}}, {TCanvasPosition::Manual, keep},
    };
    // Only Manual returns the point passed in. For Center, 101 / 2 gives 50 and -59 / 2 gives -29;
    // rounding down would give -30.
    for (const TCase& c : cases)
        EXPECT_EQ(CanvasOffset(c.Pos, 501, 241, 400, 300, keep), c.Expected) << CanvasPositionCaption(c.Pos);
    EXPECT_STREQ(CanvasPositionCaption(TCanvasPosition::Center), "center");
    EXPECT_STREQ(CanvasPositionCaption(TCanvasPosition::Manual), "manual");
}

TEST(SizeCommands, CanvasSizePlacesTheContentWithTransparentExpansion) {
    TPicSheet doc;
    doc.Pic = TPicture(400, 300);
    doc.Pic.Layers.Add();
    doc.Pic.Layers[1].Bitmap.Colour.Fill(clRed);
    doc.Pic.Layers.SetCurrentIndex(0);
    const TPoint off = CanvasOffset(TCanvasPosition::Center, 500, 300, 400, 300, {});
    // The canvas belongs to the whole picture, so both layers change although layer 0 is current.
    // The offset is (500 - 400) / 2 = 50 across and 0 down.
    CanvasSizeCommand(doc, 500, 300, clBlue, off.X, off.Y);
    EXPECT_EQ(LastEntry(doc), "Canvas Size");
    EXPECT_EQ(doc.Pic.Layers.CurrentIndex(), 0);
    for (int i = 0; i < 2; ++i) {
        const TLayerBitmap& b = doc.Pic.Layers[i].Bitmap;
        ASSERT_EQ(b.Width(), 500);
        ASSERT_EQ(b.Height(), 300);
        // Columns 0 to 49 and 450 to 499 are new. They hold the fill colour under zero alpha,
        // while 50 and 449 are the outermost old columns.
        for (int x : {0, 49, 450, 499}) {
            EXPECT_EQ(b.Colour.GetColor(x, 10), clBlue) << x;
            EXPECT_EQ(b.Alpha.Get(x, 10), 0) << x;
        }
        for (int x : {50, 449}) EXPECT_EQ(b.Alpha.Get(x, 10), 255) << x;
    }
    EXPECT_EQ(doc.Pic.Layers[1].Bitmap.Colour.GetColor(50, 0), clRed);

    // 400 -> 401 centred: the new column is on the right.
    TPicSheet doc2;
    doc2.Pic = TPicture(400, 300);
    doc2.Pic.CurrentLayer().Bitmap.Colour.SetColor(0, 0, clRed);
    // The difference of 1 halves to 0, so old pixels keep their positions and column 400 is the
    // added one.
    const TPoint off2 = CanvasOffset(TCanvasPosition::Center, 401, 300, 400, 300, {});
    CanvasSizeCommand(doc2, 401, 300, clWhite, off2.X, off2.Y);
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Alpha.Get(400, 0), 0);
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Alpha.Get(399, 0), 255);

    // Smaller, right bottom: the left and top parts are cut off.
    doc2.Pic.CurrentLayer().Bitmap.Colour.SetColor(400, 299, clLime);
    doc2.Pic.CurrentLayer().Bitmap.Colour.SetColor(350, 249, clBlue);
    // The offset is 100 - 401 = -301 and 100 - 300 = -200. The lime pixel moves from (400, 299) to
    // (99, 99) and the blue one from (350, 249) to (49, 49).
    const TPoint off3 = CanvasOffset(TCanvasPosition::RightBottom, 100, 100, 401, 300, {});
    CanvasSizeCommand(doc2, 100, 100, clWhite, off3.X, off3.Y);
    EXPECT_EQ(doc2.Pic.Width(), 100);
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Colour.GetColor(99, 99), clLime);
    EXPECT_EQ(doc2.Pic.CurrentLayer().Bitmap.Colour.GetColor(49, 49), clBlue);

    // Below 1 becomes 1; the picture can always be taken back.
    CanvasSizeCommand(doc2, 0, -5, clWhite, 0, 0);
    EXPECT_EQ(doc2.Pic.Width(), 1);
    EXPECT_EQ(doc2.Pic.Height(), 1);
    // One undo step restores the 100 x 100 picture, which the refused resize below must then leave
    // untouched.
    doc2.Undo();
    EXPECT_EQ(doc2.Pic.Width(), 100);
    EXPECT_THROW(CanvasSizeCommand(doc2, 70000, 10, clWhite, 0, 0), ESizeError);
    EXPECT_EQ(doc2.Pic.Width(), 100);
}

TEST(SizeCommands, RotateTheCurrentLayer) {
    TPicSheet doc;
    doc.Pic = TPicture(3, 2);
    doc.Pic.CurrentLayer().Bitmap.Colour.SetColor(0, 0, clRed);
    // The text becomes the history name; 1 is a quarter turn clockwise and -1 its reverse. A 3 x 2
    // layer turns into 2 x 3, and its top left pixel lands at top right, (1, 0).
    RotateLayerCommand(doc, "Rotate right", 1);
    EXPECT_EQ(LastEntry(doc), "Rotate right");
    EXPECT_EQ(doc.Pic.Width(), 2);
    EXPECT_EQ(doc.Pic.Height(), 3);
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap.Colour.GetColor(1, 0), clRed);  // clockwise
    RotateLayerCommand(doc, "Rotate left", -1);
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap.Colour.GetColor(0, 0), clRed);
}
