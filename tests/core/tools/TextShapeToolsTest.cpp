// The Text and Shape tools on a document without a view: their presses, paths and history
// entries, the text window's apply rule (the earlier rendering taken back, never more), and
// the shape stamp with its colour key, its size and its preview.
#include <gtest/gtest.h>

#include <vector>

#include "../engines/BlockFont.h"
#include "core/engines/ShapeProvider.h"
#include "core/engines/TextRender.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/OverlayCanvas.h"
#include "core/tools/ShapeTool.h"
#include "core/tools/TextTool.h"
#include "core/tools/ToolScript.h"

namespace lumivra {
namespace {

// Paints its placement in columns of the given colours, in turn.
struct TStripes : IVectorShape {
    // The list must hold at least one colour, since Draw takes the column number modulo its size.
    std::vector<TColor> Colours;
    std::string Name = "stripes";
    explicit TStripes(std::vector<TColor> c) : Colours(std::move(c)) {}
    const std::string& FileName() const override { return Name; }
    // A column's colour counts from the placement's left edge, not from the raster's. With a
    // placement starting at -4, the raster's column 0 is the fifth stripe, so a clipped shape
    // keeps its pattern.
    void Draw(TRaster& t, const TRect& p) const override {
        // Clipping to the raster first keeps the writes in bounds and x - p.Left at zero or more.
        const TRect a = p.Intersect({0, 0, t.Width(), t.Height()});
        for (int y = a.Top; y < a.Bottom; ++y)
            for (int x = a.Left; x < a.Right; ++x) t.SetColor(x, y, Colours[std::size_t(x - p.Left) % Colours.size()]);
    }
};

// DocHost comes before Doc because the sheet is built with its address, and members are
// constructed in the order they are declared.
struct ToolsFixture : ::testing::Test {
    TSilentDocumentHost DocHost;
    THeadlessToolHost Host;
    TPicSheet Doc{&DocHost};
    test::TBlockFont Font;

    void SetUp() override {
        Doc.Pic = TPicture(200, 150);
        Doc.Open = true;
        // Gives the history its first entry, which is why the lists of names below begin with
        // "start".
        Doc.RecordAction("start", false);
        // Hands the headless host to the sheet's tools. Tools() passes no host later, so this has
        // to come first.
        ToolsOf(Doc, &Host);
    }
    TDocumentTools& Tools() { return ToolsOf(Doc); }
    TLayerBitmap& Layer() { return Doc.Pic.CurrentLayer().Bitmap; }
    // Presses at the first point, moves through the others and releases at the last, so the last
    // point arrives twice: as a move and as the release. One point gives a press and a release
    // with no move between. The list must not be empty.
    void Drag(std::vector<TPoint> points) {
        Tools().MouseDown(Doc, TMouseButton::Left, 0, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) Tools().MouseMove(Doc, ssLeft, points[i]);
        Tools().MouseUp(Doc, TMouseButton::Left, 0, points.back());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        for (int i = 0; i < Doc.History.Count(); ++i) n.push_back(Doc.History.Entry(i).Name);
        return n;
    }
};

// --- Text

struct TextTool : ToolsFixture {
    std::vector<TPicSheet*> Shown;
    // The hook that was installed before the test, kept so that TearDown can put it back.
    TTextWindowHook Old;
    void SetUp() override {
        ToolsFixture::SetUp();
        Host.ToolOptions.CurrentTool = "Text";
        Doc.SetTool("Text");
        // The lambda holds this fixture's address, so it must not stay installed after the fixture
        // is gone.
        Old = SetTextWindowHook([this](TPicSheet& d) { Shown.push_back(&d); });
    }
    void TearDown() override { SetTextWindowHook(std::move(Old)); }
    void Apply(const std::string& text) { ApplyText(Doc, Host.ToolOptions, clBlack, text, TFontSpec{}, Font); }
    // The picture a single application of text gives on a fresh copy of the start.
    TLayerBitmap Expected(const std::string& text, TPoint click) {
        TLayerBitmap fresh(200, 150, clWhite, 255);
        // Reads style and factor from the current options, so a test that changes the style must
        // do so before calling this. It then compares against the new style.
        RenderStraightText(fresh, DecodeUtf8(text), TFontSpec{}, click, Host.ToolOptions.TextStyle,
                           TextFactorK(Host.ToolOptions.TextFactor), clBlack, Font);
        return fresh;
    }
};

// The press and 1100 moves offer 1101 points, more than the tool keeps. The whole drag leaves two
// "Text" entries and one request for the window.
TEST_F(TextTool, PressMovesAndReleaseRecordAndAskForTheWindow) {
    std::vector<TPoint> path{{10, 10}};
    // Stays inside the 200 x 150 picture: x runs from 10 to 109 and y from 10 to 65. Point 1024,
    // the last one kept, is (34, 61).
    for (int i = 1; i <= 1100; ++i) path.push_back({10 + i % 100, 10 + i / 20});
    Drag(path);
    EXPECT_EQ(Names(), (std::vector<std::string>{"start", "Text", "Text"}));
    const TTextTool& tool = TextToolOf(Doc);
    // An ASSERT, because the checks below index the path up to 1024.
    ASSERT_EQ(tool.Path().size(), kTextPathEntries);  // entries 0..1024; later points are not kept
    EXPECT_EQ(tool.Path()[0], (TPoint{10, 10}));
    EXPECT_EQ(tool.Path()[1024], path[1024]);
    EXPECT_EQ(tool.Click(), (TPoint{10, 10}));
    EXPECT_TRUE(tool.Placed());
    EXPECT_EQ(Shown, std::vector<TPicSheet*>{&Doc});
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));  // nothing drawn yet
}

TEST_F(TextTool, EmptyMemoRecordsAndDrawsNothing) {
    Drag({{20, 30}});
    // Counted after the drag, so that only an entry added by the empty application would show.
    const int entries = Doc.History.Count();
    Apply("");
    EXPECT_EQ(Doc.History.Count(), entries);
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
}

// A longer text covers the shorter one before it, but the comparison with a fresh "ABC" also
// catches strokes drawn twice. The history still has the drag's two entries: applying adds none.
TEST_F(TextTool, EachApplicationReplacesTheLastOne) {
    Drag({{20, 30}});
    Apply("A");
    Apply("AB");
    Apply("ABC");
    EXPECT_EQ(Names(), (std::vector<std::string>{"start", "Text", "Text"}));
    EXPECT_TRUE(Layer() == Expected("ABC", {20, 30}));
    // Undo takes the text away; the entry of the press holds the same picture.
    Doc.Undo();
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
}

TEST_F(TextTool, TakingBackNeverReachesEarlierWork) {
    // Something else first: a red pixel, recorded.
    Doc.RecordAction("Paint", false);
    // Far from the text at (20, 30), so the pixel can change only if more than the text is taken
    // back.
    Layer().Colour.SetColor(150, 140, clRed);
    Doc.Changed();
    Drag({{20, 30}});
    Apply("A");
    // Emptying the memo takes the text back; more key releases in the empty memo take nothing
    // more back, so the red pixel stays.
    for (int i = 0; i < 4; ++i) Apply("");
    EXPECT_EQ(Layer().Colour.GetColor(150, 140), clRed);
    // One right of and two below the click, a pixel the first letter covers. It is white once the
    // text is gone and is painted again by "Z" below.
    EXPECT_EQ(Layer().Colour.GetColor(21, 32), clWhite);
    Apply("Z");
    EXPECT_EQ(Layer().Colour.GetColor(150, 140), clRed);
    EXPECT_NE(Layer().Colour.GetColor(21, 32), clWhite);
    EXPECT_EQ(Names(), (std::vector<std::string>{"start", "Paint", "Text", "Text"}));
}

// The recorded selection separates the first text from the second, so "AB" needs an entry of its
// own: start, Text, Text, Selection, Text make five.
TEST_F(TextTool, TextStopsBeingEditableOnceSomethingElseIsRecorded) {
    Drag({{20, 30}});
    Apply("A");
    Doc.RecordAction("Selection", true);
    Apply("AB");  // drawn on top: the first text is not taken back
    EXPECT_EQ(Names().back(), "Text");
    EXPECT_EQ(Doc.History.Count(), 5);
    CancelText(Doc);  // takes back only the newest rendering
    EXPECT_TRUE(Layer() == Expected("A", {20, 30}));
}

// Cancelling restores the pixels but leaves both "Text" entries in the history. A second cancel
// changes nothing.
TEST_F(TextTool, CancelTakesTheTextBack) {
    Drag({{20, 30}});
    Apply("Hello");
    CancelText(Doc);
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
    CancelText(Doc);  // nothing more to take back
    EXPECT_EQ(Names(), (std::vector<std::string>{"start", "Text", "Text"}));
}

TEST_F(TextTool, ANewStyleRedrawsThePlacedTextInIt) {
    Drag({{20, 30}});
    Apply("Wavy text");
    Host.ToolOptions.TextStyle = "Sine wave";
    // No text is passed: the tool redraws the one it last applied, at the same click, and adds no
    // history entry.
    RestyleText(Doc, Host.ToolOptions, clBlack, Font);
    EXPECT_TRUE(Layer() == Expected("Wavy text", {20, 30}));
    EXPECT_EQ(Doc.History.Count(), 3);
}

// Leaving the tool and coming back is enough to drop the placement. Applying and restyling then
// both draw nothing and record nothing, so the count stays at the three entries from before.
TEST_F(TextTool, AChangeOfToolEndsThePlacement) {
    Drag({{20, 30}});
    Doc.SetTool("Select");
    Doc.SetTool("Text");
    Apply("A");
    RestyleText(Doc, Host.ToolOptions, clBlack, Font);
    EXPECT_FALSE(TextToolOf(Doc).Placed());
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
    EXPECT_EQ(Doc.History.Count(), 3);
}

TEST_F(TextTool, PathStyleFollowsThePathAndTwoPointsPlaceNothing) {
    Host.ToolOptions.TextStyle = "Path";
    Drag({{10, 100}, {150, 100}});
    Apply("Two");
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
    std::vector<TPoint> path;
    // Fifteen points, ten pixels apart, on a level line at y = 100.
    for (int x = 10; x <= 150; x += 10) path.push_back({x, 100});
    Drag(path);
    Apply("Path");
    // The same layout for the four letters of "Path" tells which vertex carries the first one, so
    // the test doesn't fix a position by hand.
    const auto placed = LayOutPathText(4, path);
    ASSERT_FALSE(placed.empty());
    const TPoint v = path[std::size_t(placed.front().Vertex)];
    // Letters stand on the path: five pixels above the vertex is ink, five below is still paper.
    EXPECT_EQ(Layer().Colour.GetColor(v.X, v.Y - 5), clBlack);
    EXPECT_EQ(Layer().Colour.GetColor(v.X, v.Y + 5), clWhite);
}

TEST_F(TextTool, LineBreaksOfTheWindow) {
    EXPECT_EQ(TextWithLineBreaks("a\nb"), "a\r\nb");
    // A pair that is already complete keeps its single carriage return; only the bare line feed
    // gains one.
    EXPECT_EQ(TextWithLineBreaks("a\r\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(TextWithLineBreaks("\n\n"), "\r\n\r\n");
}

TEST_F(TextTool, PathPreviewForTheLineAndPathStyles) {
    std::vector<std::uint32_t> words(60 * 60, 0xFF808080);
    for (const char* style : {"Line", "Path", "Arc"}) {
        // Back to grey for each style, or the line left by "Line" would make the later styles look
        // drawn.
        std::fill(words.begin(), words.end(), 0xFF808080);
        Host.ToolOptions.TextStyle = style;
        Tools().MouseDown(Doc, TMouseButton::Left, 0, {5, 5});
        Tools().MouseMove(Doc, ssLeft, {40, 5});
        TOverlayCanvas canvas(words.data(), 60, 60, 60, {0, 0});
        Tools().DrawOverlay(Doc, canvas);
        // (20, 5) lies on the level stretch from (5, 5) to (40, 5), so any colour but the grey
        // ground means the path was drawn there.
        const bool drawn = canvas.GetPixel(20, 5) != RGB(128, 128, 128);
        EXPECT_EQ(drawn, std::string(style) != "Arc") << style;
        Tools().MouseUp(Doc, TMouseButton::Left, 0, {40, 5});
        EXPECT_FALSE(Tools().HasOverlay(Doc));
    }
}

// --- Shape

struct ShapeTool : ToolsFixture {
    void SetUp() override {
        ToolsFixture::SetUp();
        Host.ToolOptions.CurrentTool = "Shape";
        Doc.SetTool("Shape");
        // Differs from every stripe colour used with it, so a painted pixel shows that the
        // foreground was taken and not the shape's own colour.
        Host.Fore = RGB(10, 20, 30);
    }
    void Use(std::vector<TColor> colours) { Host.ToolOptions.ShapePicture = std::make_shared<TStripes>(std::move(colours)); }
};

// The press is the lower right corner and the release the upper left, giving columns 40 to 99 and
// rows 60 to 99. The size stored in the options is positive, 60 x 40, whatever the direction.
TEST_F(ShapeTool, DraggedUpAndLeftLandsInTheRectangle) {
    Use({clBlack});
    Drag({{100, 100}, {70, 80}, {40, 60}});
    EXPECT_EQ(Names().back(), "Shape");
    EXPECT_EQ(Host.ToolOptions.SelectionWidth, 60);
    EXPECT_EQ(Host.ToolOptions.SelectionHeight, 40);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 40 && x < 100 && y >= 60 && y < 100;
            ASSERT_EQ(Layer().Colour.GetColor(x, y), inside ? RGB(10, 20, 30) : clWhite) << x << "," << y;
        }
    Doc.Undo();
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
}

TEST_F(ShapeTool, RedChannelAt255IsLeftOut) {
    // Columns in turn: white, red, yellow, magenta (all left out), black, blue, grey (painted).
    const std::vector<TColor> colours{clWhite, clRed, RGB(255, 255, 0), clMagenta, clBlack, clBlue, RGB(128, 128, 128)};
    // Alpha starts at 0, so the columns that were painted also show by their 255.
    TLayerBitmap layer(20, 4, RGB(1, 2, 3), 0);
    const TRect r = StampShape(layer, TStripes(colours), {0, 0}, {14, 4}, RGB(9, 9, 9));
    // The result bounds the painted pixels, not the rectangle asked for: it starts at column 4,
    // after the four stripes left out.
    EXPECT_EQ(r, (TRect{4, 0, 14, 4}));
    for (int x = 0; x < 20; ++x) {
        // Stripes repeat every seven columns, so columns 4 to 6 and 11 to 13 are painted.
        const bool painted = x < 14 && x % 7 >= 4;
        EXPECT_EQ(layer.Colour.GetColor(x, 2), painted ? RGB(9, 9, 9) : RGB(1, 2, 3)) << x;
        EXPECT_EQ(layer.Alpha.Get(x, 2), painted ? 255 : 0) << x;
    }
}

// The colour key looks at the shape's picture only. Magenta has red at 255 too, yet as the
// foreground it is painted.
TEST_F(ShapeTool, MagentaForegroundStillPaints) {
    TLayerBitmap layer(10, 10, clWhite, 255);
    StampShape(layer, TStripes({clBlack}), {2, 2}, {6, 6}, clMagenta);
    EXPECT_EQ(layer.Colour.GetColor(3, 3), clMagenta);
}

TEST_F(ShapeTool, ThePictureIsStretchedOneBeyondTheRectangle) {
    // Where the stamp asks the picture to go: (w + 1) x (h + 1) from the rectangle's corner, in
    // the pixels of the part of the rectangle that lies on the layer.
    struct TPlacements : IVectorShape {
        std::string Name = "placements";
        // Mutable because Draw is const and still has to note each placement.
        mutable std::vector<TRect> Seen;
        const std::string& FileName() const override { return Name; }
        void Draw(TRaster&, const TRect& p) const override { Seen.push_back(p); }
    } shape;
    TLayerBitmap layer(10, 10, clWhite, 255);
    StampShape(layer, shape, {6, 2}, {3, 8}, clBlue);     // 3 x 6 inside the layer
    StampShape(layer, shape, {-4, -2}, {2, 3}, clBlue);   // 6 x 5, its top-left part off the layer
    StampShape(layer, shape, {20, 20}, {30, 30}, clBlue);  // wholly off the layer: not drawn
    StampShape(layer, shape, {5, 5}, {5, 9}, clBlue);     // no width: not drawn
    ASSERT_EQ(shape.Seen.size(), 2u);
    // The corners sort to (3, 2) and (6, 8), so 3 x 6 grows to 4 x 7, counted from the corner
    // itself.
    EXPECT_EQ(shape.Seen[0], (TRect{0, 0, 4, 7}));
    // The visible part begins at the layer's (0, 0), so the corner stays at (-4, -2). 6 x 5 grows
    // to 7 x 6, which ends at (3, 4).
    EXPECT_EQ(shape.Seen[1], (TRect{-4, -2, 3, 4}));
}

TEST_F(ShapeTool, OutsideTheSelectionNothingChanges) {
    Use({clBlack});
    Doc.Pic.Selection().FillRect({0, 0, 70, 150}, 255);
    // The mask was filled directly, so the selection has to be brought up to date before the drag
    // uses it.
    Doc.Pic.Selection().UpdateFromMask();
    Drag({{40, 60}, {100, 100}});
    // The shape spans columns 40 to 99 and the selection ends after column 69, so these two
    // neighbours lie on either side of its edge.
    EXPECT_EQ(Layer().Colour.GetColor(69, 80), RGB(10, 20, 30));
    EXPECT_EQ(Layer().Colour.GetColor(70, 80), clWhite);
    EXPECT_EQ(Layer().Alpha.Get(70, 80), 255);
}

// No shape is set in the options here. The drag still records its entry, but the layer stays as it
// was.
TEST_F(ShapeTool, WithoutAShapeNothingIsDrawn) {
    Drag({{10, 10}, {50, 50}});
    EXPECT_EQ(Names().back(), "Shape");
    EXPECT_TRUE(Layer() == TLayerBitmap(200, 150, clWhite, 255));
}

TEST_F(ShapeTool, PreviewShowsTheShapeWithoutItsWhite) {
    // Counted from the left edge at column 6, even columns are black and odd ones white.
    Use({clBlack, clWhite});
    std::vector<std::uint32_t> words(40 * 40, 0xFF808080);
    Tools().MouseDown(Doc, TMouseButton::Left, 0, {20, 12});
    Tools().MouseMove(Doc, ssLeft, {6, 4});
    ASSERT_TRUE(Tools().HasOverlay(Doc));
    TOverlayCanvas canvas(words.data(), 40, 40, 40, {0, 0});
    Tools().DrawOverlay(Doc, canvas);
    // The preview shows the shape's own black, while the stamp would use the foreground (10, 20,
    // 30).
    EXPECT_EQ(canvas.GetPixel(6, 4), clBlack);
    EXPECT_EQ(canvas.GetPixel(7, 4), RGB(128, 128, 128));  // white: left out
    EXPECT_EQ(canvas.GetPixel(18, 11), clBlack);
    // Column 20 is an even stripe and would be black if the rectangle reached it.
    EXPECT_EQ(canvas.GetPixel(20, 12), RGB(128, 128, 128));  // the rectangle ends before the pointer
    EXPECT_EQ(canvas.GetPixel(5, 4), RGB(128, 128, 128));
    Tools().MouseUp(Doc, TMouseButton::Left, 0, {6, 4});
    EXPECT_FALSE(Tools().HasOverlay(Doc));
}

} // namespace
} // namespace lumivra
