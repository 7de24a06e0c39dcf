// The selection tools driven as the mouse would: press, moves, release on a document.
#include <gtest/gtest.h>

#include "core/picture/DocumentTable.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/LassoTool.h"
#include "core/tools/PolygonLassoTool.h"
#include "core/tools/SelectionShapes.h"
#include "core/tools/ToolScript.h"

using namespace lumivra;

namespace {

struct TAnswerYes : TSilentDocumentHost {
    bool Confirm(const std::string&) override { return true; }
};

struct TYesHost : TSilentDocumentHost {
    std::vector<std::string> Questions;
    bool Answer = true;
    bool Confirm(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
};

struct Tools : ::testing::Test {
    TYesHost DocHost;
    THeadlessToolHost Host;
    TPicSheet Doc{&DocHost};

    void SetUp() override {
        Doc.Pic = TPicture(200, 150);
        Doc.Open = true;
        Doc.RecordAction("start", false);
    }
    void Run(const std::string& tool, std::vector<TPoint> points, TShiftState keys = 0,
             TToolFinish finish = TToolFinish::None, const std::string& shape = "") {
        RunToolScript(Doc, Host, {tool, shape, keys, std::move(points), finish});
    }
    int Selected() const {
        int n = 0;
        const TByteMap& m = Doc.Pic.Selection().Mask();
        for (int y = 0; y < m.Height(); ++y)
            for (int x = 0; x < m.Width(); ++x) n += m.Row(y)[x] != 0;
        return n;
    }
    TRect Bounds() const { return Doc.Pic.Selection().BoundingRect(); }
    std::vector<std::string> NewEntries(int from) const {
        std::vector<std::string> out;
        for (int i = from; i < Doc.History.Count(); ++i) out.push_back(Doc.History.Entry(i).Name);
        return out;
    }
};

} // namespace

TEST_F(Tools, RectangleTypeShapesSelectTheirPixels) {
    struct TCase {
        const char* Shape;
        TPoint From, To;
        TRect Want;  // bounding rectangle
        int Count;
    } cases[] = {
        {"Rectangle", {10, 10}, {30, 20}, {10, 10, 30, 20}, 200},
        {"Rectangle", {30, 20}, {10, 10}, {10, 10, 30, 20}, 200},  // dragged up and left
        {"HLine", {10, 10}, {30, 40}, {10, 10, 30, 11}, 20},        // the end pixel is not drawn
        {"VLine", {10, 10}, {30, 40}, {10, 10, 11, 40}, 30},
        {"Oval", {10, 10}, {31, 21}, {10, 10, 31, 21}, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shape);
        const int before = Doc.History.Count();
        Run("Select", {c.From, c.To}, 0, TToolFinish::None, c.Shape);
        EXPECT_EQ(Bounds(), c.Want);
        if (c.Count >= 0) {
            EXPECT_EQ(Selected(), c.Count);
        }
        EXPECT_TRUE(Doc.Pic.HasSelection());
        EXPECT_EQ(NewEntries(before), std::vector<std::string>{"Selection"});
        EXPECT_TRUE(Doc.History.Entry(before).IsSelection);
    }
    // The ellipse leaves its bounding box's corners out.
    EXPECT_FALSE(Doc.Pic.Selection().IsSelected(10, 10));
    EXPECT_TRUE(Doc.Pic.Selection().IsSelected(20, 15));
}

TEST_F(Tools, ZeroSizeClickClearsAndFixedSizeWins) {
    Run("Select", {{10, 10}, {60, 60}});
    ASSERT_TRUE(Doc.Pic.HasSelection());
    Run("Select", {{40, 40}});
    EXPECT_FALSE(Doc.Pic.HasSelection());
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(Host.ToolOptions.SelectionWidth, 0);
    EXPECT_EQ(Host.ToolOptions.SelectionHeight, 0);

    // With a fixed size of 50 x 20 a short drag selects exactly that from the press point.
    Host.ToolOptions.FixedWidth = 50;
    Host.ToolOptions.FixedHeight = 20;
    Run("Select", {{5, 7}, {8, 9}});
    EXPECT_EQ(Bounds(), (TRect{5, 7, 55, 27}));
    EXPECT_EQ(Selected(), 1000);
    // A click selects the fixed size too.
    Run("Select", {{100, 100}});
    EXPECT_EQ(Bounds(), (TRect{100, 100, 150, 120}));
}

TEST_F(Tools, KeysAtReleaseCombine) {
    struct TCase {
        const char* Name;
        TShiftState Keys;
        int Count;           // after a first 20 x 20 square at (0, 0) and a second at (10, 0)
        bool SecondCorner;   // (25, 5) selected
        bool FirstCorner;    // (2, 2) selected
    } cases[] = {
        {"none replaces", 0, 400, true, false},
        {"Shift adds", ssShift, 600, true, true},
        {"Alt subtracts", ssAlt, 200, false, true},
        {"Ctrl keeps", ssCtrl, 400, false, true},
        {"Shift+Alt keeps", ssShift | ssAlt, 400, false, true},
        {"Shift+Ctrl keeps", ssShift | ssCtrl, 400, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Run("Select", {{0, 0}, {20, 20}});
        Run("Select", {{10, 0}, {30, 20}}, c.Keys);
        EXPECT_EQ(Selected(), c.Count);
        EXPECT_EQ(Doc.Pic.Selection().IsSelected(25, 5), c.SecondCorner);
        EXPECT_EQ(Doc.Pic.Selection().IsSelected(2, 2), c.FirstCorner);
    }
}

TEST_F(Tools, PreviewFollowsThePointerEvenWithAFixedSize) {
    Host.ToolOptions.FixedWidth = 50;
    Host.ToolOptions.FixedHeight = 20;
    TDocumentTools& tools = ToolsOf(Doc, &Host);
    Doc.SetTool("Select");
    tools.MouseDown(Doc, TMouseButton::Left, 0, {10, 10});
    tools.MouseMove(Doc, ssLeft, {14, 90});
    EXPECT_TRUE(tools.HasOverlay(Doc));
    EXPECT_EQ(Host.ToolOptions.SelectionWidth, 50);
    EXPECT_EQ(Host.ToolOptions.SelectionHeight, 20);
    TRaster buffer(1, 1);  // the overlay is drawn over view pixels; here check the state only
    tools.MouseUp(Doc, TMouseButton::Left, 0, {14, 90});
    EXPECT_FALSE(tools.HasOverlay(Doc));
    EXPECT_EQ(Bounds(), (TRect{10, 10, 60, 30}));
}

TEST_F(Tools, OnlyTheLeftButtonPressesAndReleases) {
    TDocumentTools& tools = ToolsOf(Doc, &Host);
    Doc.SetTool("Select");
    const int before = Doc.History.Count();
    for (TMouseButton b : {TMouseButton::Right, TMouseButton::Middle}) {
        tools.MouseDown(Doc, b, 0, {10, 10});
        tools.MouseMove(Doc, ssRight | ssMiddle, {40, 40});
        tools.MouseUp(Doc, b, 0, {40, 40});
    }
    EXPECT_EQ(Doc.History.Count(), before);
    EXPECT_FALSE(Doc.Pic.HasSelection());
    // A tool name without a tool ("Selection" after a refresh without documents) does nothing.
    Doc.SetTool(kNoToolName);
    tools.MouseDown(Doc, TMouseButton::Left, 0, {10, 10});
    tools.MouseUp(Doc, TMouseButton::Left, 0, {40, 40});
    EXPECT_EQ(Doc.History.Count(), before);
}

TEST_F(Tools, LassoAroundASquareKeepsItsLeftAndTopOutline) {
    const int before = Doc.History.Count();
    Run("Lasso", {{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    EXPECT_EQ(NewEntries(before), std::vector<std::string>{"Lasso"});
    // The outline ran over columns 10..30 and rows 10..30; the right-most column and the
    // bottom row go, the left and top outline pixels stay.
    EXPECT_EQ(Bounds(), (TRect{10, 10, 30, 30}));
    EXPECT_EQ(Selected(), 400);
    EXPECT_TRUE(Doc.Pic.Selection().IsSelected(10, 10));
    EXPECT_FALSE(Doc.Pic.Selection().IsSelected(30, 20));
    EXPECT_FALSE(Doc.Pic.Selection().IsSelected(20, 30));
}

TEST_F(Tools, LassoStoresAtMost1025PointsAndStillSelectsAll) {
    // Twice round the same rectangle, one pixel a step.
    std::vector<TPoint> pts;
    for (int round = 0; round < 2; ++round) {
        for (int x = 10; x < 190; ++x) pts.push_back({x, 10});
        for (int y = 10; y < 140; ++y) pts.push_back({190, y});
        for (int x = 190; x > 10; --x) pts.push_back({x, 140});
        for (int y = 140; y > 10; --y) pts.push_back({10, y});
    }
    ASSERT_GT(pts.size(), 1025u);
    TDocumentTools& tools = ToolsOf(Doc, &Host);
    Doc.SetTool("Lasso");
    tools.MouseDown(Doc, TMouseButton::Left, 0, pts.front());
    for (std::size_t i = 1; i < pts.size(); ++i) tools.MouseMove(Doc, ssLeft, pts[i]);
    auto& lasso = static_cast<TLassoTool&>(tools.Current(Doc));
    EXPECT_EQ(lasso.Outline().size(), 1025u);
    tools.MouseUp(Doc, TMouseButton::Left, 0, pts.back());
    EXPECT_EQ(Bounds(), (TRect{10, 10, 190, 140}));
    EXPECT_EQ(Selected(), 180 * 130);
}

TEST_F(Tools, LassoAfterAZeroSizeRectangleClickStillSelects) {
    Run("Select", {{40, 40}});
    ASSERT_EQ(Host.ToolOptions.SelectionWidth, 0);
    Run("Lasso", {{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    EXPECT_EQ(Selected(), 400);
    // A lasso click encloses nothing and clears.
    Run("Lasso", {{50, 50}}, ssShift);
    EXPECT_FALSE(Doc.Pic.HasSelection());
}

TEST(LassoShape, ErosionFlagRunsThroughWholePasses) {
    // One row: black, white, white, black, white. Pass 1 (right to left) blackens the white
    // right after the black at x = 3; pass 2 goes column by column, and its flag carried from
    // column 0 (black) blackens column 1, from column 3 column 4.
    TRaster r(5, 1, clWhite);
    r.SetColor(0, 0, clBlack);
    r.SetColor(3, 0, clBlack);
    ErodeRightBottom(r);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(r.GetColor(x, 0), clBlack) << x;

    // Grey outline pixels count as not black: of a grey 2 x 2 block the right column and
    // the bottom row erode, the top-left pixel stays.
    TRaster g(4, 4, clBlack);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x) g.SetColor(x, y, kLassoGrey);
    ErodeRightBottom(g);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(g.GetColor(x, y), x == 1 && y == 1 ? kLassoGrey : clBlack) << x << "," << y;
}

TEST_F(Tools, PolygonLassoClosesAndRecordsTwoSelectionChanges) {
    struct TCase {
        const char* Name;
        std::vector<TPoint> Clicks;
        bool DoubleClick;
        int Count;
    } cases[] = {
        {"closed by a click near the first corner", {{10, 10}, {50, 10}, {50, 40}, {10, 40}, {12, 11}}, false, 41 * 31},
        {"closed by a double-click", {{10, 10}, {50, 10}, {50, 40}, {10, 40}}, true, 41 * 31},
        {"two corners are no polygon", {{10, 10}, {50, 10}}, true, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Doc.Pic.Selection().Clear();
        TDocumentTools& tools = ToolsOf(Doc, &Host);
        Doc.SetTool("PLasso");
        const int before = Doc.History.Count();
        for (const TPoint& p : c.Clicks) {
            tools.MouseDown(Doc, TMouseButton::Left, 0, p);
            tools.MouseUp(Doc, TMouseButton::Left, 0, p);
        }
        if (c.DoubleClick) tools.DoubleClick(Doc, TMouseButton::Left, 0, c.Clicks.back());
        EXPECT_EQ(Selected(), c.Count);
        const std::vector<std::string> want =
            c.Count ? std::vector<std::string>{"Selection Change", "Selection Change"} : std::vector<std::string>{};
        EXPECT_EQ(NewEntries(before), want);
        EXPECT_FALSE(tools.HasOverlay(Doc));
    }
}

TEST_F(Tools, PolygonLassoEscapeDropsIt) {
    TDocumentTools& tools = ToolsOf(Doc, &Host);
    Doc.SetTool("PLasso");
    const int before = Doc.History.Count();
    for (TPoint p : {TPoint{10, 10}, TPoint{50, 10}, TPoint{50, 40}}) {
        tools.MouseDown(Doc, TMouseButton::Left, 0, p);
        tools.MouseUp(Doc, TMouseButton::Left, 0, p);
    }
    EXPECT_TRUE(tools.HasOverlay(Doc));
    EXPECT_TRUE(tools.Key(Doc, ITool::TKey::Escape));
    EXPECT_FALSE(tools.HasOverlay(Doc));
    tools.DoubleClick(Doc, TMouseButton::Left, 0, {10, 40});
    EXPECT_EQ(Doc.History.Count(), before);
    EXPECT_FALSE(Doc.Pic.HasSelection());
}

TEST_F(Tools, MagicWandTakesTheConnectedAreaWithinTheTolerance) {
    // Left half 100 grey with a 110 grey stripe at x 40..49; an unconnected 100 grey island
    // at (150..159, 10..19) inside a black right half.
    TRaster& c = Doc.Pic.CurrentLayer().Bitmap.Colour;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) c.SetColor(x, y, x < 100 ? RGB(100, 100, 100) : clBlack);
    for (int y = 0; y < 150; ++y)
        for (int x = 40; x < 50; ++x) c.SetColor(x, y, RGB(100, 110, 100));
    for (int y = 10; y < 20; ++y)
        for (int x = 150; x < 160; ++x) c.SetColor(x, y, RGB(100, 100, 100));
    struct TCase {
        int Tolerance;
        int Count;
    } cases[] = {{5, 40 * 150}, {10, 100 * 150}, {0, 40 * 150}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Tolerance);
        Host.ToolOptions.MagicWandTolerance = k.Tolerance;
        const int before = Doc.History.Count();
        Run("MagicWand", {{5, 5}});
        EXPECT_EQ(Selected(), k.Count);
        EXPECT_FALSE(Doc.Pic.Selection().IsSelected(155, 15));  // same colour, not connected
        EXPECT_EQ(NewEntries(before), (std::vector<std::string>{"Selection Change", "Selection Change"}));
    }
    // Shift adds the island; Ctrl changes nothing and records nothing.
    Run("MagicWand", {{155, 15}}, ssShift);
    EXPECT_EQ(Selected(), 40 * 150 + 100);
    const int before = Doc.History.Count();
    Run("MagicWand", {{60, 60}}, ssCtrl);
    EXPECT_EQ(Doc.History.Count(), before);
    // Undo goes back through both entries to the selection before the click.
    Doc.Undo();
    Doc.Undo();
    EXPECT_EQ(Selected(), 40 * 150);
}

TEST_F(Tools, MoveDragsAnUnlockedLayerOnly) {
    TLayer top;
    top.Name = "top";
    top.Bitmap = TLayerBitmap(20, 20, clRed, 255);
    Doc.Pic.Layers.Append(std::move(top));
    const int before = Doc.History.Count();
    Run("Move", {{50, 50}, {55, 52}, {60, 57}});
    EXPECT_EQ(NewEntries(before), std::vector<std::string>{"Move"});
    EXPECT_EQ(Doc.Pic.CurrentLayer().PosX, 10);
    EXPECT_EQ(Doc.Pic.CurrentLayer().PosY, 7);
    Doc.Pic.CurrentLayer().Locked = true;
    Run("Move", {{50, 50}, {90, 90}});
    EXPECT_EQ(Doc.Pic.CurrentLayer().PosX, 10);
    EXPECT_EQ(Doc.History.Entry(Doc.History.Count() - 1).Name, "Move");
    Doc.Undo();
    Doc.Undo();
    EXPECT_EQ(Doc.Pic.CurrentLayer().PosX, 0);
}

TEST_F(Tools, ZoomClickInAndOutWithAlt) {
    Doc.SetZoom(100);
    Run("Zoom", {{10, 10}});
    EXPECT_EQ(Doc.Zoom(), 200);
    Run("Zoom", {{10, 10}}, ssAlt);
    Run("Zoom", {{10, 10}}, ssAlt);
    EXPECT_EQ(Doc.Zoom(), 50);
}

namespace {

// Remembers what the tools ask to repaint.
struct TRecordingHost : THeadlessToolHost {
    std::vector<TRect> Areas;
    int WholeView = 0;
    void InvalidateOverlay(const TRect& r) override { Areas.push_back(r); }
    void InvalidateView() override { ++WholeView; }
    TRect Union() const {
        TRect u = Areas.empty() ? TRect{} : Areas.front();
        for (const TRect& r : Areas)
            u = {std::min(u.Left, r.Left), std::min(u.Top, r.Top), std::max(u.Right, r.Right), std::max(u.Bottom, r.Bottom)};
        return u;
    }
};

} // namespace

TEST(ToolRepaint, ADragStepRepaintsOnlyAroundWhatChanged) {
    // Each tool is pressed and dragged on a large picture; one more step of the drag must ask
    // for a repaint near the changed geometry only, never for the whole view.
    struct TCase {
        const char* Tool;
        std::vector<TPoint> Before;  // press, then moves with the button held
        TPoint Step;
        TRect Within;                // the repainted area lies inside this
    } cases[] = {
        {"Select", {{100, 100}, {200, 150}}, {210, 160}, {98, 98, 213, 163}},
        {"Lasso", {{100, 100}, {200, 150}}, {210, 160}, {198, 148, 213, 163}},
        {"PLasso", {{100, 100}, {200, 150}}, {210, 160}, {198, 148, 213, 163}},
        {"Zoom", {{100, 100}, {200, 150}}, {210, 160}, {100, 100, 211, 161}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tool);
        TSilentDocumentHost docHost;
        TPicSheet doc(&docHost);
        doc.Pic = TPicture(3000, 2000);
        doc.Open = true;
        TRecordingHost host;
        TDocumentTools& tools = ToolsOf(doc, &host);
        doc.SetTool(c.Tool);
        tools.MouseDown(doc, TMouseButton::Left, 0, c.Before.front());
        for (std::size_t i = 1; i < c.Before.size(); ++i) tools.MouseMove(doc, ssLeft, c.Before[i]);
        host.Areas.clear();
        host.WholeView = 0;
        tools.MouseMove(doc, ssLeft, c.Step);
        ASSERT_FALSE(host.Areas.empty());
        EXPECT_EQ(host.WholeView, 0);
        const TRect u = host.Union();
        EXPECT_EQ(u.Intersect(c.Within), u) << u.Left << "," << u.Top << "-" << u.Right << "," << u.Bottom;
    }
}

TEST(ToolRepaint, CropEdgeDragRepaintsAroundTheRectangles) {
    TAnswerYes docHost;
    TPicSheet doc(&docHost);
    doc.Pic = TPicture(3000, 2000);
    doc.Open = true;
    TRecordingHost host;
    TDocumentTools& tools = ToolsOf(doc, &host);
    doc.SetTool("Crop");
    tools.MouseDown(doc, TMouseButton::Left, 0, {100, 100});
    tools.MouseMove(doc, ssLeft, {400, 300});
    tools.MouseUp(doc, TMouseButton::Left, 0, {400, 300});
    tools.MouseMove(doc, 0, {450, 200});  // right of the rectangle: zone 5
    host.Areas.clear();
    host.WholeView = 0;
    tools.MouseMove(doc, ssLeft, {420, 200});
    EXPECT_EQ(host.WholeView, 0);
    EXPECT_EQ(host.Union(), (TRect{99, 99, 421, 301}));
    // A hover that changes nothing repaints nothing.
    host.Areas.clear();
    tools.MouseMove(doc, 0, {200, 200});
    EXPECT_TRUE(host.Areas.empty());
}
