/*
 * Runs the selection commands and the mask functions behind them on small pictures whose results
 * can be counted by hand. Select all, none, invert, crop and fill go through the document and
 * record an entry. Growing, contracting and colour range only compute a new mask;
 * ApplySelectionResult then puts such a mask into the picture without touching the history. The
 * has-selection flag has to agree with the mask after each step, so the tests check both.
 */
#include <gtest/gtest.h>

#include "core/picture/SelectionCommands.h"

using namespace lumivra;

namespace {

// Counts nonzero mask bytes, so a partly selected pixel counts as one whole pixel.
int SelectedCount(const TPicture& pic) {
    int n = 0;
    const TByteMap& m = pic.Selection().Mask();
    for (std::size_t i = 0; i < m.SizeBytes(); ++i) n += m.Data()[i] != 0;
    return n;
}

// Needs at least one entry; with an empty history the index would be -1.
std::string LastEntry(const TPicSheet& doc) { return doc.History.Entry(doc.History.Count() - 1).Name; }

} // namespace

TEST(SelectionCommands, AllNoneInverseRecordSelectionEntries) {
    TPicSheet doc;
    doc.Pic = TPicture(40, 30);
    // The current layer is smaller than the picture: All selects only its rectangle.
    doc.Pic.Layers.Add();
    doc.Pic.CurrentLayer().Bitmap = TLayerBitmap(10, 5);
    // Cleared by hand so that the check after the command shows that selecting leaves it false.
    doc.Modified = false;
    const auto selectionVersion = doc.SelectionVersion();
    SelectAllCommand(doc);
    EXPECT_EQ(LastEntry(doc), "Select All");
    EXPECT_GT(doc.SelectionVersion(), selectionVersion);
    EXPECT_FALSE(doc.Modified);  // selecting does not change the picture
    EXPECT_TRUE(doc.History.Entry(doc.History.Count() - 1).IsSelection);
    EXPECT_TRUE(doc.Pic.HasSelection());
    EXPECT_EQ(doc.Pic.Selection().BoundingRect(), (TRect{0, 0, 10, 5}));
    // The layer's 10 x 5 rectangle, not the 1200 pixels of the picture.
    EXPECT_EQ(SelectedCount(doc.Pic), 50);

    InvertSelectionCommand(doc);
    EXPECT_EQ(LastEntry(doc), "Invert Selection");
    // Inverting works on the whole picture: 1200 - 50 = 1150 pixels, including those the current
    // layer does not cover. Pixel (10, 0), just right of the old rectangle, is the nearest of
    // them.
    EXPECT_EQ(SelectedCount(doc.Pic), 40 * 30 - 50);
    EXPECT_FALSE(doc.Pic.Selection().IsSelected(3, 3));
    EXPECT_TRUE(doc.Pic.Selection().IsSelected(10, 0));

    SelectNoneCommand(doc);
    EXPECT_EQ(LastEntry(doc), "Select None");
    EXPECT_FALSE(doc.Pic.HasSelection());
    EXPECT_EQ(SelectedCount(doc.Pic), 0);

    // Inverting an empty selection gives a full mask, which is dropped.
    InvertSelectionCommand(doc);
    EXPECT_FALSE(doc.Pic.HasSelection());
    EXPECT_EQ(SelectedCount(doc.Pic), 0);

    doc.Undo();  // back before that inversion: still nothing selected
    EXPECT_FALSE(doc.Pic.HasSelection());
}

TEST(SelectionCommands, CropSelectionCropsEveryLayerAndKeepsTheCurrentOne) {
    TPicSheet doc;
    doc.Pic = TPicture(20, 10);
    doc.Pic.Layers[0].Bitmap.Colour.SetColor(5, 3, clRed);
    doc.Pic.Layers.Add();
    doc.Pic.Layers.Add();
    doc.Pic.Layers[1].Bitmap.Colour.SetColor(6, 4, clBlue);
    // The middle of three layers, so that keeping the current index cannot be confused with a
    // reset to the first or last one.
    doc.Pic.Layers.SetCurrentIndex(1);
    // The exclusive edges give a size of 9 - 5 = 4 by 8 - 3 = 5. Cropping subtracts (5, 3) from
    // each position, so red moves to (0, 0) and blue from (6, 4) to (1, 1).
    doc.Pic.Selection().SelectRect({5, 3, 9, 8});
    CropSelectionCommand(doc);
    EXPECT_EQ(LastEntry(doc), "Crop Selection");
    // Cropping changes pixels, so unlike the entries of the commands above this one is not marked
    // as a selection entry.
    EXPECT_FALSE(doc.History.Entry(doc.History.Count() - 1).IsSelection);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.Pic.Layers[i].Width(), 4);
        EXPECT_EQ(doc.Pic.Layers[i].Height(), 5);
    }
    EXPECT_EQ(doc.Pic.Layers[0].Bitmap.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(doc.Pic.Layers[1].Bitmap.Colour.GetColor(1, 1), clBlue);
    EXPECT_EQ(doc.Pic.Layers.CurrentIndex(), 1);
    // The selection is used up by the crop, which is what makes the second call below run without
    // one.
    EXPECT_FALSE(doc.Pic.HasSelection());
    EXPECT_EQ(doc.Pic.Width(), 4);

    // Without a selection the entry is recorded and nothing is cropped.
    const int entries = doc.History.Count();
    CropSelectionCommand(doc);
    EXPECT_EQ(doc.History.Count(), entries + 1);
    EXPECT_EQ(doc.Pic.Width(), 4);
    EXPECT_EQ(doc.Pic.Height(), 5);
}

TEST(SelectionCommands, GrowAndContractBySquares) {
    TByteMap one(9, 9);
    one.Set(4, 4, 255);
    // Growing by n turns one pixel into a square with sides of 2n + 1: for n = 1, columns and rows
    // 3 to 5.
    const TByteMap grown = ModifySelectionMask(one, true, 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(grown.Get(x, y), (x >= 3 && x <= 5 && y >= 3 && y <= 5) ? 255 : 0) << x << "," << y;
    const TByteMap back = ModifySelectionMask(grown, false, 1);
    EXPECT_EQ(back, one);  // contracting the 3 x 3 square leaves its centre
    // Squares are clipped at the border: a pixel in the corner grows into a 3 x 3 corner
    // block, and contracting never eats in from outside the bitmap.
    TByteMap corner(5, 5);
    corner.Set(0, 0, 255);
    const TByteMap g2 = ModifySelectionMask(corner, true, 2);
    EXPECT_EQ(g2.Get(2, 2), 255);
    // Growing by 2 from column 0 reaches column 2, so column 3 stays empty.
    EXPECT_EQ(g2.Get(3, 0), 0);
    TByteMap full(5, 5, 255);
    EXPECT_EQ(ModifySelectionMask(full, false, 3), full);
}

TEST(SelectionCommands, ModifyAppliesTheResultWithoutRecording) {
    TPicSheet doc;
    doc.Pic = TPicture(9, 9);
    doc.Pic.Selection().FillRect({4, 4, 5, 5}, 255);
    // FillRect wrote the mask bytes directly, so the flag is brought in line with them here.
    doc.Pic.Selection().UpdateFromMask();
    const TByteMap source = SelectionSource(doc.Pic);
    const int entries = doc.History.Count();
    ApplySelectionResult(doc, ModifySelectionMask(source, true, 1));
    // The caller decides when to record; applying a result several times adds no entries.
    EXPECT_EQ(doc.History.Count(), entries);
    EXPECT_EQ(SelectedCount(doc.Pic), 9);
    EXPECT_EQ(doc.Pic.Selection().BoundingRect(), (TRect{3, 3, 6, 6}));
    // Contracting everything away leaves no selection.
    ApplySelectionResult(doc, ModifySelectionMask(SelectionSource(doc.Pic), false, 2));
    // With a distance of 2 a pixel survives only if the 5 x 5 square around it is selected. The 3
    // x 3 block has no such pixel, and the flag must drop along with the mask.
    EXPECT_FALSE(doc.Pic.HasSelection());
}

TEST(SelectionCommands, ColorRangeSelectsCloserThanTheRange) {
    TPicture pic(4, 1);
    TRaster& c = pic.CurrentLayer().Bitmap.Colour;
    c.SetColor(0, 0, RGB(0, 0, 0));
    c.SetColor(1, 0, RGB(1, 0, 0));
    c.SetColor(2, 0, RGB(200, 10, 10));
    c.SetColor(3, 0, RGB(0, 0, 0));
    struct TCase {
        std::vector<TColor> Colours;
        // An exclusive limit: a pixel is selected when its distance to one of the colours is below
        // this, so 1 means an exact match and 0 matches nothing.
        int Range;
        std::vector<int> Selected;
    };
    const TCase cases[] = {
        {{clBlack}, 1, {255, 0, 0, 255}},              // exactly pure black
        {{clBlack}, 0, {0, 0, 0, 0}},                  // range 0 selects nothing
        {{clBlack}, 2, {255, 255, 0, 255}},            // distance 1 < 2
        {{}, 255, {0, 0, 0, 0}},                       // no colour in use
        {{RGB(205, 10, 10), clBlack}, 6, {255, 255, 255, 255}},  // any colour counts
        {{RGB(205, 10, 10)}, 5, {0, 0, 0, 0}},         // |200 - 205| = 5 is not below 5
    };
    for (const TCase& t : cases) {
        const TByteMap m = ColorRangeSelection(pic, t.Colours, t.Range);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(m.Get(x, 0), t.Selected[std::size_t(x)]) << "range " << t.Range << " x " << x;
    }
}

TEST(SelectionCommands, FillInsideTheSelectionOrEverywhere) {
    TPicSheet doc;
    doc.Pic = TPicture(6, 4);
    // Starts fully transparent, so the test can see that filling also raises alpha to 255 and does
    // so only inside the selection.
    doc.Pic.CurrentLayer().Bitmap.Alpha.FillBytes(0);
    doc.Pic.Selection().SelectRect({1, 1, 3, 2});
    FillCommand(doc, clRed);
    EXPECT_EQ(LastEntry(doc), "Fill");
    // This reference is read again after the second fill, so it relies on the command changing the
    // layer's bitmap in place.
    const TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
    EXPECT_EQ(b.Colour.GetColor(2, 1), clRed);
    EXPECT_EQ(b.Alpha.Get(2, 1), 255);
    // Column 3 is the exclusive right edge of the selection, the first pixel the fill must leave
    // alone.
    EXPECT_EQ(b.Colour.GetColor(3, 1), clWhite);
    EXPECT_EQ(b.Alpha.Get(3, 1), 0);
    doc.Pic.Selection().Clear();
    FillCommand(doc, clBlue);
    // With no selection the whole layer is filled, both colour and alpha.
    EXPECT_EQ(b, TLayerBitmap(6, 4, clBlue, 255));
}
