#include <gtest/gtest.h>

#include "core/picture/PicSheet.h"

using namespace lumivra;

namespace {

class History : public ::testing::Test {
protected:
    TPicSheet D;
    void SetUp() override {
        D.Pic = TPicture(6, 4);
        D.FileName = "/pics/photo.jpg";
        D.RecordAction("photo.jpg", false);
        D.Modified = false;
    }
    // A command: records its entry, then paints the whole current layer.
    void Command(const std::string& name, TColor c) {
        D.RecordAction(name, false);
        Paint(c);
    }
    void Paint(TColor c) {
        D.Pic.CurrentLayer().Bitmap.Colour.Fill(c);
        D.Changed();
    }
    // A brush stroke: painted first, recorded on release.
    void Stroke(TColor c) {
        D.PrepareStroke();
        D.Pic.CurrentLayer().Bitmap.Colour.SetColor(1, 1, c);
        D.Changed();
        D.RecordAction("Brush", false, TRecordTiming::AfterChange);
    }
    TColor At(int x = 0, int y = 0) const { return D.Pic.CurrentLayer().Bitmap.Colour.GetColor(x, y); }
};

} // namespace

TEST_F(History, JustOpenedHasOneEntryAndNothingToUndo) {
    EXPECT_EQ(D.History.Count(), 1);
    EXPECT_EQ(D.History.Entry(0).Name, "photo.jpg");
    EXPECT_FALSE(D.History.CanUndo());
    EXPECT_FALSE(D.History.CanRedo());
    EXPECT_EQ(D.History.UndoCaption(), "Undo");
    EXPECT_EQ(D.History.RedoCaption(), "Redo");
    D.Undo();
    EXPECT_EQ(D.History.Position(), 1);
}

TEST_F(History, RecordingAfterARestoreReplacesItAndDropsNewer) {
    Command("Blur", clRed);
    Command("Sharpen", clBlue);
    Command("Emboss", clLime);
    D.JumpTo(2);
    EXPECT_EQ(At(), clRed) << "entry 2 holds the picture before Sharpen";
    EXPECT_EQ(D.History.Position(), 2);
    EXPECT_TRUE(D.History.Stepped());
    D.RecordAction("Invert", false);
    ASSERT_EQ(D.History.Count(), 3);
    EXPECT_EQ(D.History.Entry(2).Name, "Invert");
    EXPECT_EQ(D.History.Position(), 3);
    EXPECT_FALSE(D.History.Stepped());

    D.JumpTo(0);
    EXPECT_EQ(At(), clWhite);
    D.RecordAction("Gamma", false);
    ASSERT_EQ(D.History.Count(), 2);
    EXPECT_EQ(D.History.Entry(0).Name, "photo.jpg") << "entry 0 is never replaced";
    EXPECT_EQ(D.History.Entry(1).Name, "Gamma");
    D.JumpTo(99);  // cut to the newest
    EXPECT_EQ(D.History.Position(), 1);
}

TEST_F(History, SelectionEntriesRestoreTheMaskOnly) {
    D.Pic.Selection().SelectRect({0, 0, 2, 2});
    D.RecordAction("Selection", true);  // entry 1: mask of the 2 x 2 square
    D.Pic.Selection().SelectRect({3, 3, 5, 4});
    Command("Fill", clRed);              // entry 2: layers, with the second selection
    Paint(clBlue);
    D.JumpTo(1);
    EXPECT_EQ(D.Pic.Selection().BoundingRect(), (TRect{0, 0, 2, 2}));
    EXPECT_EQ(At(), clWhite) << "layers come from entry 0";
    Command("Fill", clRed);  // replaces entry 1; entry 0 is the newest layers entry before it
    D.Pic.Selection().Clear();
    D.RecordAction("Select None", true);  // entry 2
    Command("Lens", clLime);              // entry 3
    D.Pic.Selection().SelectRect({4, 0, 6, 1});
    D.JumpTo(3);
    EXPECT_TRUE(D.Pic.Selection().MaskEmpty()) << "a layers entry re-applies the selection entry before it";
    EXPECT_EQ(At(), clRed);
}

TEST_F(History, ClearEmptiesTheHistoryAndTheNextEntryIsTheFirst) {
    Command("Blur", clRed);
    D.ClearHistory();
    EXPECT_EQ(D.History.Count(), 0);
    EXPECT_FALSE(D.History.CanUndo());
    EXPECT_FALSE(D.History.CanRedo());
    EXPECT_FALSE(D.History.FirstKept());
    D.JumpTo(0);  // nothing to restore
    EXPECT_EQ(At(), clRed);
    D.RecordAction("Blur", false);
    EXPECT_EQ(D.History.Position(), 1);
    EXPECT_TRUE(D.History.FirstKept());
}

TEST_F(History, LayersEntryBringsBackEveryLayerWithItsProperties) {
    TLayer top;
    top.Name = "Top";
    top.Bitmap = TLayerBitmap(3, 2, clRed, 77);
    top.PosX = -4;
    top.PosY = 9;
    top.Visible = false;
    top.Opacity = 12;
    top.BlendMode = 31;
    D.Pic.Layers.Append(top);
    D.Pic.Layers.Add();
    D.Pic.Layers.SetCurrentIndex(0);
    D.Pic.Layers[0].Locked = true;
    D.RecordAction("Layer Delete", false);
    D.Pic.Layers.Remove(1);
    D.Pic.Layers.Remove(1);
    D.Pic.Layers[0].Name = "Renamed";
    D.Changed();
    D.Undo();
    EXPECT_EQ(D.Pic.LayerCount(), 3);
    EXPECT_EQ(D.Pic.Layers.CurrentIndex(), 0) << "Undo returns to the layer that was current";
    D.Redo();
    EXPECT_EQ(D.Pic.LayerCount(), 1);
    D.JumpTo(1);
    ASSERT_EQ(D.Pic.LayerCount(), 3);
    EXPECT_EQ(D.Pic.Layers[0].Name, "Background");
    EXPECT_TRUE(D.Pic.Layers[0].Locked) << "the lock flag is not part of the copy";
    const TLayer& t = D.Pic.Layers[1];
    EXPECT_EQ(t.Name, "Top");
    EXPECT_EQ(t.PosX, -4);
    EXPECT_EQ(t.PosY, 9);
    EXPECT_FALSE(t.Visible);
    EXPECT_EQ(t.Opacity, 12);
    EXPECT_EQ(t.BlendMode, 31);
    EXPECT_EQ(t.Bitmap, top.Bitmap);
    EXPECT_EQ(D.Pic.Layers.CurrentIndex(), 2) << "the top layer becomes current";
}

TEST_F(History, CancelledDialogUndoStaysOnItsEntry) {
    Command("Blur", clRed);
    D.Modified = false;
    D.RecordAction("Effect", false);  // the dialog opens ...
    D.Undo();                         // ... and is cancelled
    EXPECT_EQ(D.History.Position(), 2);
    EXPECT_EQ(At(), clRed);
    EXPECT_FALSE(D.Modified) << "nothing changed";
    EXPECT_FALSE(D.History.CanRedo());
    D.RecordAction("Emboss", false);
    ASSERT_EQ(D.History.Count(), 3);
    EXPECT_EQ(D.History.Entry(2).Name, "Emboss");
}

TEST_F(History, UndoTakesBackTheCommandAndRedoBringsItBack) {
    Command("Blur", clRed);
    Command("Sharpen", clBlue);
    EXPECT_EQ(D.History.UndoCaption(), "Undo ");  // the name at the position: past the newest
    D.Undo();
    EXPECT_EQ(At(), clRed);
    EXPECT_EQ(D.History.Position(), 2);
    EXPECT_EQ(D.History.UndoCaption(), "Undo Sharpen");
    EXPECT_TRUE(D.History.CanRedo());
    D.Undo();
    EXPECT_EQ(At(), clWhite);
    EXPECT_EQ(D.History.Position(), 1);
    EXPECT_FALSE(D.History.CanUndo());
    EXPECT_EQ(D.History.RedoCaption(), "Redo Sharpen");
    D.Redo();
    EXPECT_EQ(At(), clRed);
    D.Redo();
    EXPECT_EQ(At(), clBlue);
    EXPECT_EQ(D.History.Position(), 3);
    EXPECT_FALSE(D.History.CanRedo());
    // And once more the whole way, after the redo.
    D.Undo();
    EXPECT_EQ(At(), clRed);
    D.Redo();
    EXPECT_EQ(At(), clBlue);
}

TEST_F(History, UndoTakesBackABrushStroke) {
    Command("Fill", clRed);
    Stroke(clBlue);  // prepared: the picture changed since "Fill" was recorded
    EXPECT_EQ(At(1, 1), clBlue);
    D.Undo();
    EXPECT_EQ(At(1, 1), clRed) << "only the stroke is taken back";
    EXPECT_EQ(At(0, 0), clRed);
    Stroke(clLime);  // nothing changed since the Undo: shares its pixels
    Stroke(clBlack);
    D.Undo();
    EXPECT_EQ(At(1, 1), clLime);
    D.Undo();
    EXPECT_EQ(At(1, 1), clRed);
    D.Redo();
    EXPECT_EQ(At(1, 1), clLime);
    D.Redo();
    EXPECT_EQ(At(1, 1), clBlack);
    EXPECT_FALSE(D.History.CanRedo());
}

TEST_F(History, RestoreOutsideSelectionPutsBackUnselectedPixels) {
    D.Pic.Selection().SelectRect({1, 1, 3, 3});
    D.RecordAction("Line", false);
    Paint(clRed);
    D.RestoreOutsideSelection();
    EXPECT_EQ(At(1, 1), clRed);
    EXPECT_EQ(At(2, 2), clRed);
    EXPECT_EQ(At(0, 0), clWhite);
    EXPECT_EQ(At(3, 1), clWhite);
    // Without a selection nothing happens.
    D.Pic.Selection().Clear();
    D.RecordAction("Line", false);
    Paint(clBlue);
    D.RestoreOutsideSelection();
    EXPECT_EQ(At(0, 0), clBlue);
}

TEST_F(History, JumpingBackAndForthNeverLosesAState) {
    // Entries: 0 "photo.jpg" and 1 "Blur" hold white, 2 "Sharpen" holds red; the live
    // picture (blue) is held by no entry.
    Command("Blur", clRed);
    Command("Sharpen", clBlue);
    enum TStep { Jump, UndoStep, RedoStep };
    struct TCase {
        TStep Step;
        int Entry;
        TColor Shows;
        int Position;
    } steps[] = {
        {Jump, 1, clWhite, 1},
        {Jump, 2, clBlue, 3},    // the newest entry, picked from an older one: the newest result
        {Jump, 2, clRed, 2},     // picked from the newest result: what the entry holds
        {Jump, 2, clBlue, 3},
        {Jump, 0, clWhite, 0},
        {RedoStep, 0, clWhite, 1},  // Redo after a jump runs on to the newest result too
        {RedoStep, 0, clRed, 2},
        {RedoStep, 0, clBlue, 3},
        {UndoStep, 0, clRed, 2},
        {Jump, 1, clWhite, 1},
        {Jump, 2, clBlue, 3},
        {UndoStep, 0, clRed, 2},
        {UndoStep, 0, clWhite, 1},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const TCase& c = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (c.Step == Jump) D.JumpTo(c.Entry);
        if (c.Step == UndoStep) D.Undo();
        if (c.Step == RedoStep) D.Redo();
        EXPECT_EQ(At(), c.Shows);
        EXPECT_EQ(D.History.Position(), c.Position);
    }
    ASSERT_EQ(D.History.Count(), 3) << "jumps record nothing";
    EXPECT_EQ(D.History.RedoCaption(), "Redo Sharpen");
}

TEST_F(History, JumpKeepsChangesThatRecordNothing) {
    // A brush stroke is held by its own entry; a change after it that records nothing (a
    // layer made half transparent, say) exists only in the live picture.
    Command("Fill", clRed);
    Stroke(clBlue);
    D.Pic.CurrentLayer().Opacity = 99;
    D.Changed();
    D.JumpTo(0);
    EXPECT_EQ(At(1, 1), clWhite);
    D.JumpTo(2);
    EXPECT_EQ(At(1, 1), clBlue);
    EXPECT_EQ(D.Pic.CurrentLayer().Opacity, 99);
    // A new command after the return is recorded at the end, with the newest result.
    Command("Invert", clLime);
    ASSERT_EQ(D.History.Count(), 4);
    D.Undo();
    EXPECT_EQ(At(1, 1), clBlue);
    EXPECT_EQ(D.Pic.CurrentLayer().Opacity, 99);
}

TEST_F(History, TreeNodesMapToEntries) {
    // Root "Actions" plus three entries: four nodes; the newest entry is the first child.
    EXPECT_EQ(THistory::EntryOfTreeNode(4, 0), 2);
    EXPECT_EQ(THistory::EntryOfTreeNode(4, 2), 0);
}

TEST_F(History, UndoOfASelectionKeepsTheCommandsBeforeIt) {
    Command("Blur", clRed);
    D.Pic.Selection().SelectRect({0, 0, 3, 3});
    D.RecordAction("Selection", true);  // holds the mask before the change: none
    D.Pic.Selection().SelectRect({1, 1, 2, 2});
    D.Modified = false;
    D.SelectionChanged();
    EXPECT_FALSE(D.Modified) << "a selection is not a change of the picture";
    D.Undo();
    EXPECT_EQ(At(), clRed) << "the Blur stays";
    EXPECT_EQ(D.Pic.Selection().BoundingRect(), (TRect{0, 0, 3, 3}));
    D.Undo();
    EXPECT_EQ(At(), clWhite);
    D.Redo();
    EXPECT_EQ(At(), clRed);
    EXPECT_EQ(D.Pic.Selection().BoundingRect(), (TRect{0, 0, 3, 3}));
    D.Redo();
    EXPECT_EQ(D.Pic.Selection().BoundingRect(), (TRect{1, 1, 2, 2}));
}

TEST_F(History, UndoOfACommandKeepsTheSelectionItRanIn) {
    D.RecordAction("Selection", true);
    D.Pic.Selection().SelectRect({2, 1, 4, 3});
    D.SelectionChanged();
    Command("Invert", clBlue);
    D.Undo();
    EXPECT_EQ(At(), clWhite);
    EXPECT_TRUE(D.Pic.HasSelection());
    EXPECT_EQ(D.Pic.Selection().BoundingRect(), (TRect{2, 1, 4, 3}));
    D.Redo();
    EXPECT_EQ(At(), clBlue);
    EXPECT_EQ(D.Pic.Selection().BoundingRect(), (TRect{2, 1, 4, 3}));
}

#include "core/picture/LayerCommands.h"

namespace {

// Everything Undo and Redo promise to bring back.
struct TState {
    std::vector<TLayer> Layers;
    int Current = 0;
    TByteMap Mask;
    bool HasSelection = false;

    static TState Of(const TPicture& p) {
        TState s;
        for (int i = 0; i < p.LayerCount(); ++i) s.Layers.push_back(p.Layers[i]);
        s.Current = p.Layers.CurrentIndex();
        s.Mask = p.Selection().Mask();
        s.HasSelection = p.HasSelection();
        return s;
    }
    bool operator==(const TState& o) const {
        if (Layers.size() != o.Layers.size() || Current != o.Current || HasSelection != o.HasSelection) return false;
        if (HasSelection && !(Mask == o.Mask)) return false;
        for (std::size_t i = 0; i < Layers.size(); ++i) {
            const TLayer &a = Layers[i], &b = o.Layers[i];
            if (a.Name != b.Name || a.PosX != b.PosX || a.PosY != b.PosY || a.Visible != b.Visible ||
                a.Opacity != b.Opacity || a.BlendMode != b.BlendMode || !(a.Bitmap == b.Bitmap))
                return false;
        }
        return true;
    }
};

// A deterministic sequence generator for the scenario below.
struct TDice {
    std::uint32_t Seed;
    int Next(int n) {
        Seed = Seed * 1103515245u + 12345u;
        return int((Seed >> 16) % std::uint32_t(n));
    }
};

// One user action that changes the picture (a cancelled dialog changes nothing and is
// mixed in without a state of its own).
void RandomAction(TPicSheet& d, TDice& dice) {
    const TColor colour = RGB(std::uint8_t(dice.Next(256)), std::uint8_t(dice.Next(256)), 7);
    const int kind = dice.Next(6);
    switch (kind) {
    case 0: {  // a command on the current layer
        d.RecordAction("Fill", false);
        TLayer& l = d.Pic.CurrentLayer();
        l.Bitmap.Colour.SetColor(dice.Next(l.Width()), dice.Next(l.Height()), colour);
        d.Changed();
        break;
    }
    case 1: {  // a selection
        d.RecordAction("Selection", true);
        const int x = dice.Next(5), y = dice.Next(3);
        d.Pic.Selection().SelectRect({x, y, x + 1 + dice.Next(3), y + 1 + dice.Next(2)});
        d.SelectionChanged();
        break;
    }
    case 2: {  // a brush stroke
        d.PrepareStroke();
        TLayer& l = d.Pic.CurrentLayer();
        l.Bitmap.Colour.SetColor(dice.Next(l.Width()), dice.Next(l.Height()), colour);
        d.Changed();
        d.RecordAction("Brush", false, TRecordTiming::AfterChange);
        break;
    }
    case 3: CreateTransparentLayer(d); break;
    case 4:
        if (d.Pic.LayerCount() > 1) DeleteLayer(d);
        else CreateWhiteLayer(d);
        break;
    default:  // a dialog cancelled, then a command
        d.RecordAction("Effect", false);
        d.Undo();
        d.RecordAction("Invert", false);
        d.Pic.CurrentLayer().Bitmap.Colour.SetColor(0, 0, colour);
        d.Changed();
        break;
    }
}

} // namespace

TEST_F(History, EveryUndoAndRedoStepReturnsExactly) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        TPicSheet d;
        d.Pic = TPicture(6, 4);
        d.RecordAction("photo.jpg", false);
        TDice dice{seed};
        std::vector<TState> states{TState::Of(d.Pic)};
        for (int i = 0; i < 8; ++i) {
            RandomAction(d, dice);
            states.push_back(TState::Of(d.Pic));
        }
        // Undo part of the way, then carry on from there: the undone states are gone.
        const int back = 1 + dice.Next(4);
        for (int i = 0; i < back; ++i) d.Undo();
        states.resize(states.size() - std::size_t(back));
        ASSERT_TRUE(TState::Of(d.Pic) == states.back()) << "seed " << seed;
        for (int i = 0; i < 5; ++i) {
            RandomAction(d, dice);
            states.push_back(TState::Of(d.Pic));
        }
        for (int i = int(states.size()) - 2; i >= 0; --i) {
            ASSERT_TRUE(d.History.CanUndo()) << "seed " << seed << " step " << i;
            d.Undo();
            ASSERT_TRUE(TState::Of(d.Pic) == states[std::size_t(i)]) << "seed " << seed << " undo to " << i;
        }
        EXPECT_FALSE(d.History.CanUndo());
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_TRUE(d.History.CanRedo()) << "seed " << seed << " step " << i;
            d.Redo();
            ASSERT_TRUE(TState::Of(d.Pic) == states[i]) << "seed " << seed << " redo to " << i;
        }
        EXPECT_FALSE(d.History.CanRedo());
    }
}
