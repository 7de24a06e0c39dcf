/*
 * Exercises the selection mask and the layer stack on their own first, then the layer commands
 * that work on a whole document. The direct tests involve no history, so they check only masks,
 * flags, indexes and pixels. The command tests check the layers and the history together, because
 * whether a command adds an entry is part of its contract. Most commands act on the current layer,
 * so the index left by one call decides what the next one changes, and the longer tests depend on
 * their order of calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/picture/LayerCommands.h"
#include "core/picture/PicSheet.h"
#include "core/picture/Selection.h"

using namespace lumivra;

namespace {

// A document with one white 8 x 6 "Background" layer and its first history entry.
struct TDocFixture {
    TPicSheet Doc;
    TDocFixture() {
        // The picture is in place before the entry is recorded. Tests using this fixture therefore
        // start with a history count of 1, and the first command's entry has index 1.
        Doc.Pic = TPicture(8, 6);
        Doc.FileName = "/pics/a.png";
        Doc.RecordAction("a.png", false);
    }
};

} // namespace

TEST(Selection, MaskFlagBoundsAndCombine) {
    TSelection s(10, 8);
    EXPECT_FALSE(s.HasSelection());
    EXPECT_TRUE(s.BoundingRect().IsEmpty());
    // Set writes a mask byte and nothing else. The flag is separate state that UpdateFromMask
    // derives from the mask, so code that writes single pixels has to call it before relying on
    // HasSelection.
    s.Set(3, 2, 255);
    EXPECT_FALSE(s.HasSelection()) << "writing the mask does not change the flag";
    s.UpdateFromMask();
    EXPECT_TRUE(s.HasSelection());
    // A faint value such as 9 still counts for the bounds. Right and bottom are exclusive: the
    // last marked pixel (7, 5) gives 8 and 6.
    s.Set(7, 5, 9);
    EXPECT_EQ(s.BoundingRect(), (TRect{3, 2, 8, 6}));

    // SelectRect replaces the earlier marks and clips to the mask, so the negative corner becomes
    // 0, 0 while the right and bottom edges stay at 2 and 3.
    s.SelectRect({-2, -2, 2, 3});
    EXPECT_EQ(s.BoundingRect(), (TRect{0, 0, 2, 3}));
    s.Invert();
    EXPECT_FALSE(s.IsSelected(1, 1));
    EXPECT_TRUE(s.IsSelected(9, 7));
    s.SelectAll();
    EXPECT_TRUE(s.MaskFull());
    // Clear resets both the mask and the flag, with no UpdateFromMask call needed.
    s.Clear();
    EXPECT_TRUE(s.MaskEmpty());
    EXPECT_FALSE(s.HasSelection());

    // Black is outside the shape. Mid grey and white are both inside it, and the checks on pixel
    // (1, 1) hold the grey one to the same result as white when adding, replacing and subtracting.
    TRaster shape(10, 8, clBlack);
    shape.SetColor(1, 1, RGB(128, 128, 128));
    shape.SetColor(2, 1, clWhite);
    s.Set(5, 5, 255);
    // Each mode works on its own copy, which starts with only (5, 5) marked. That pixel lies
    // outside the shape, so it shows what happens to the old selection: Add keeps it and Replace
    // drops it.
    TSelection add = s, sub = s, replace = s, keep = s;
    add.CombineShape(shape, TSelectionCombine::Add);
    EXPECT_TRUE(add.IsSelected(1, 1) && add.IsSelected(2, 1) && add.IsSelected(5, 5));
    replace.CombineShape(shape, TSelectionCombine::Replace);
    EXPECT_TRUE(replace.IsSelected(1, 1) && !replace.IsSelected(5, 5));
    // Subtract needs something to take away from, so everything is selected first. Only the
    // shape's pixels go, and (5, 5) stays.
    sub.SelectAll();
    sub.CombineShape(shape, TSelectionCombine::Subtract);
    EXPECT_TRUE(!sub.IsSelected(1, 1) && sub.IsSelected(5, 5));
    // Keep ignores the shape altogether, so the result must equal the untouched source.
    keep.CombineShape(shape, TSelectionCombine::Keep);
    EXPECT_EQ(keep, s);
}

TEST(LayerStack, RemoveMoveAndMaskLayers) {
    TLayerStack s;
    for (int i = 0; i < 4; ++i) s.Add(4, 4);
    EXPECT_EQ(s[3].Name, "Layer 3");
    // A mask layer belongs to the layer below it, and the stack has to treat the two as one block
    // when moving or removing.
    s[2].IsMask = true;  // belongs to layer 1
    s.SetCurrentIndex(1);
    // Layers 1 and 2 travel together, and the block ends with its top at index 3: the order 0 1 2
    // 3 becomes 0 3 1 2.
    ASSERT_TRUE(s.Move(1, 3));
    EXPECT_EQ(s[0].Name, "Layer 0");
    EXPECT_EQ(s[1].Name, "Layer 3");
    EXPECT_EQ(s[2].Name, "Layer 1");
    EXPECT_EQ(s[3].Name, "Layer 2");
    // The current index follows the layer and not the slot, so it goes from 1 to 2 along with
    // "Layer 1".
    EXPECT_EQ(s.CurrentIndex(), 2);
    // Valid indexes run from 0 to Count() - 1. With four layers, 4 is already out of range, and
    // the move is refused with false.
    EXPECT_FALSE(s.Move(0, 4));
    EXPECT_FALSE(s.Move(-1, 0));
    // Index 2 holds "Layer 1" and index 3 its mask, so one call takes the count from 4 to 2. The
    // current index was 2, now past the end, and falls back to the new top, 1.
    ASSERT_TRUE(s.Remove(2));  // its mask layer goes with it
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.CurrentIndex(), 1);
    ASSERT_TRUE(s.Remove(1));
    EXPECT_FALSE(s.Remove(0)) << "the last layer stays";
    EXPECT_EQ(s.Count(), 1);
}

TEST(LayerStack, MergeDrawsUpperOntoLowerKeepingLowerProperties) {
    TLayerStack s;
    s.Add(3, 1);
    s[0].Locked = true;
    s[0].Bitmap.Colour.Fill(RGB(100, 100, 100));
    TLayer up;
    up.Bitmap = TLayerBitmap(2, 1, RGB(200, 200, 200));
    // The upper layer is two pixels wide and starts at x = 2, so it covers x = 2 and x = 3 of a
    // lower layer that ends at x = 2. Merging must not widen the lower layer.
    up.PosX = 2;  // one pixel over the lower layer, one outside
    up.BlendMode = 4;  // Mul
    s.Append(std::move(up));
    ASSERT_TRUE(s.Merge(0, 1));
    ASSERT_EQ(s.Count(), 1);
    EXPECT_TRUE(s[0].Locked);
    EXPECT_EQ(s[0].Width(), 3);
    EXPECT_EQ(s[0].Bitmap.Colour.GetColor(1, 0), RGB(100, 100, 100));
    // Multiplying gives 100 * 200 / 255 = 78.4, stored as 78. Pixel 1 is not covered and keeps its
    // 100.
    EXPECT_EQ(s[0].Bitmap.Colour.GetColor(2, 0), RGB(78, 78, 78));
}

TEST(LayerCommands, CreateDeleteMoveFlattenRecordTheirNames) {
    TDocFixture f;
    TPicSheet& d = f.Doc;
    // The create commands return the index of the new layer and make it current, which is why the
    // moves below act on layer 2.
    EXPECT_EQ(CreateWhiteLayer(d), 1);
    EXPECT_EQ(d.Pic.Layers[1].Name, "Layer 1");
    EXPECT_EQ(d.Pic.Layers[1].Bitmap.Alpha.Get(0, 0), 255);
    EXPECT_EQ(CreateTransparentLayer(d), 2);
    EXPECT_EQ(d.Pic.Layers[2].Bitmap.Alpha.Get(7, 5), 0);
    EXPECT_EQ(d.Pic.Layers.CurrentIndex(), 2);
    MoveLayerUp(d);  // the top layer cannot go up; recorded anyway
    EXPECT_EQ(d.Pic.Layers[2].Name, "Layer 2");
    // "Layer 2" changes places with "Layer 1" and stays current at index 1, so the DeleteLayer
    // call that follows removes "Layer 2".
    MoveLayerDown(d);
    EXPECT_EQ(d.Pic.Layers[1].Name, "Layer 2");
    EXPECT_EQ(d.Pic.Layers.CurrentIndex(), 1);
    DeleteLayer(d);
    EXPECT_EQ(d.Pic.LayerCount(), 2);
    FlattenImage(d);
    EXPECT_EQ(d.Pic.LayerCount(), 1);
    EXPECT_EQ(d.Pic.Layers[0].Name, "Background");
    const char* names[] = {"a.png", "Create Layer", "create Layer", "Layers Move", "Layers Move", "Layer Delete",
                           "Flattern Image"};
    ASSERT_EQ(d.History.Count(), 7);
    // Names are compared exactly, including case: the white and the transparent layer commands
    // record entries that differ only in their first letter. The opening entry plus six commands
    // make seven.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(d.History.Entry(i).Name, names[i]);
    EXPECT_TRUE(d.Modified);
}

TEST(LayerCommands, RefusedDeleteAndMovesStillRecord) {
    // Deleting the only layer, moving the bottom layer down or the top layer up change
    // nothing, but each still records its entry (and so can be undone like any other).
    struct TCase {
        const char* What;
        int Layers;   // the current layer is the top one, or 0 after SetCurrentIndex below
        int Current;
        // A plain function pointer lets one loop run all three commands, since each takes just the
        // document.
        void (*Command)(TPicSheet&);
        const char* Name;
    };
    const TCase cases[] = {
        {"delete the only layer", 1, 0, DeleteLayer, "Layer Delete"},
        {"move the bottom layer down", 2, 0, MoveLayerDown, "Layers Move"},
        {"move the top layer up", 2, 1, MoveLayerUp, "Layers Move"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TDocFixture f;
        TPicSheet& d = f.Doc;
        while (d.Pic.LayerCount() < c.Layers) d.Pic.Layers.Add();
        // Set explicitly after the layers are added, so that each case starts from the index in
        // its table row.
        d.Pic.Layers.SetCurrentIndex(c.Current);
        std::vector<std::string> before;
        for (int i = 0; i < d.Pic.LayerCount(); ++i) before.push_back(d.Pic.Layers[i].Name);
        // The count before the command is also the index its new entry will get.
        const int entries = d.History.Count();
        c.Command(d);
        ASSERT_EQ(d.Pic.LayerCount(), c.Layers);
        for (int i = 0; i < c.Layers; ++i) EXPECT_EQ(d.Pic.Layers[i].Name, before[std::size_t(i)]);
        EXPECT_EQ(d.Pic.Layers.CurrentIndex(), c.Current);
        ASSERT_EQ(d.History.Count(), entries + 1);
        EXPECT_EQ(d.History.Entry(entries).Name, c.Name);
    }
}

TEST(LayerCommands, FlattenOneLayerOnlyRenames) {
    TDocFixture f;
    f.Doc.Pic.Layers[0].Name = "Photo";
    // A copy, not a reference, because the command works on the same layer that is compared
    // afterwards.
    const TLayerBitmap before = f.Doc.Pic.Layers[0].Bitmap;
    FlattenImage(f.Doc);
    EXPECT_EQ(f.Doc.Pic.Layers[0].Name, "Background");
    EXPECT_EQ(f.Doc.Pic.Layers[0].Bitmap, before);
}

TEST(LayerCommands, FlattenGivesOneVisibleLayerThatLooksLikeThePicture) {
    // A 4 x 1 picture: layer 0 red; layer 1 blue over pixels 1..2; layer 2 green from pixel 2 on.
    struct TCase {
        const char* What;
        bool Visible[3];
        int BaseOpacity;
        int Layer1Mode;
        // Colours are compared only where the alpha is above 0. The clWhite given for empty pixels
        // is a placeholder that is not checked.
        TColor Colour[4];   // after flattening, pixels 0..3
        int Alpha[4];
    };
    const TColor R = RGB(200, 0, 0), B = RGB(0, 0, 200), G = RGB(0, 200, 0);
    const TCase cases[] = {
        {"all shown", {true, true, true}, 255, 0, {R, B, G, G}, {255, 255, 255, 255}},
        {"bottom hidden", {false, true, true}, 255, 0, {clWhite, B, G, G}, {0, 255, 255, 255}},
        {"middle hidden", {true, false, true}, 255, 0, {R, R, G, G}, {255, 255, 255, 255}},
        {"all hidden", {false, false, false}, 255, 0, {clWhite, clWhite, clWhite, clWhite}, {0, 0, 0, 0}},
        {"bottom half opaque", {true, false, false}, 100, 0, {R, R, R, R}, {100, 100, 100, 100}},
        // "Mul" over nothing keeps its own colour; over the red layer it multiplies.
        {"blend mode over nothing", {false, true, false}, 255, 4, {clWhite, B, B, clWhite}, {0, 255, 255, 0}},
        {"blend mode over a layer", {true, true, false}, 255, 4, {R, RGB(0, 0, 0), RGB(0, 0, 0), R}, {255, 255, 255, 255}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TDocFixture f;
        TLayerStack& s = f.Doc.Pic.Layers;
        // Layer 0 swaps the fixture's 8 x 6 bitmap for a 4 x 1 one. The flattened layer must be 4
        // wide in every case, even when layer 0 is hidden.
        s[0].Bitmap = TLayerBitmap(4, 1, R, 255);
        // Opacity is folded into the pixels: a base opacity of 100 over alpha 255 gives alpha 100,
        // and the flattened layer's own opacity goes back to 255.
        s[0].Opacity = c.BaseOpacity;
        s[0].Locked = true;
        TLayer blue;
        blue.Bitmap = TLayerBitmap(2, 1, B, 255);
        blue.PosX = 1;
        blue.BlendMode = c.Layer1Mode;
        s.Append(blue);
        TLayer green;
        green.Bitmap = TLayerBitmap(3, 1, G, 255);
        // Three pixels from x = 2 cover 2, 3 and 4. The last one is outside and must be cut off.
        green.PosX = 2;  // reaches past the picture
        s.Append(green);
        for (int i = 0; i < 3; ++i) s[i].Visible = c.Visible[i];
        FlattenImage(f.Doc);
        ASSERT_EQ(s.Count(), 1);
        const TLayer& l = s[0];
        EXPECT_EQ(l.Name, "Background");
        EXPECT_TRUE(l.Visible) << "the flattened layer is shown";
        EXPECT_EQ(l.Opacity, 255);
        EXPECT_EQ(l.BlendMode, 0);
        // Lock state comes from the bottom layer, even in the cases where that layer is hidden.
        EXPECT_TRUE(l.Locked);
        ASSERT_EQ(l.Width(), 4);
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(int(l.Bitmap.Alpha.Get(x, 0)), c.Alpha[x]) << "x " << x;
            if (c.Alpha[x] > 0) {
                EXPECT_EQ(l.Bitmap.Colour.GetColor(x, 0), c.Colour[x]) << "x " << x;
            }
        }
        // Undo brings the layers back as they were.
        f.Doc.Undo();
        // The extra layers were added directly, with no entry of their own. Getting three back
        // shows that Undo returns to the state just before the command, not to the one-layer state
        // of the previous entry.
        ASSERT_EQ(s.Count(), 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s[i].Visible, c.Visible[i]);
    }
}

TEST(LayerCommands, LayerFromSelectionTakesTheBoundingRectangle) {
    TPicSheet d;
    d.Pic = TPicture(200, 100);
    d.Pic.Layers[0].Bitmap.Colour.SetColor(5, 7, clRed);
    d.Pic.Layers[0].PosX = 100;
    // The selection is in the current layer's own coordinates: its left edge 5 plus the layer's
    // offset 100 gives the new PosX of 105, and the red pixel at (5, 7) lands at (0, 0).
    d.Pic.Selection().SelectRect({5, 7, 15, 27});
    EXPECT_EQ(CreateLayerFromSelection(d), 1);
    const TLayer& l = d.Pic.Layers[1];
    EXPECT_EQ(l.Name, "Layer 1");
    EXPECT_EQ(l.Width(), 10);
    EXPECT_EQ(l.Height(), 20);
    EXPECT_EQ(l.PosX, 105);
    EXPECT_EQ(l.PosY, 7);
    EXPECT_EQ(l.Bitmap.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(d.Pic.Layers.CurrentIndex(), 1);
    EXPECT_EQ(d.History.Entry(0).Name, "Layer Create");

    d.Pic.Selection().Clear();  // no selection: the whole current layer and its offset
    // The layer made above is current now, so the copy takes its width 10 and offset 105, not the
    // 200 pixel width of layer 0.
    EXPECT_EQ(CreateLayerFromSelection(d), 2);
    EXPECT_EQ(d.Pic.Layers[2].Width(), 10);
    EXPECT_EQ(d.Pic.Layers[2].PosX, 105);
}

TEST(LayerCommands, PropertiesAndFlagsRecordNothing) {
    TDocFixture f;
    TPicSheet& d = f.Doc;
    // 300 is above the top opacity, and the layer must hold 255 afterwards.
    SetLayerOpacity(d, 300);
    EXPECT_EQ(d.Pic.CurrentLayer().Opacity, 255);
    SetLayerOpacity(d, 40);
    SetLayerBlendMode(d, 35);
    SetLayerLocked(d, true);
    SetLayerVisible(d, 0, false);
    // Sets name, opacity and blend mode in one call, overriding the 40 and 35 from before, but
    // leaves the lock alone.
    SetLayerProperties(d, "Sky", 12, 14);
    EXPECT_EQ(d.Pic.CurrentLayer().Name, "Sky");
    EXPECT_EQ(d.Pic.CurrentLayer().Opacity, 12);
    EXPECT_EQ(d.Pic.CurrentLayer().BlendMode, 14);
    EXPECT_TRUE(d.Pic.CurrentLayer().Locked);
    EXPECT_EQ(d.History.Count(), 1);
}
