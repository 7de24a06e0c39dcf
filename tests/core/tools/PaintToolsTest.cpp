// The painting tools driven as the mouse would: pencil, line, flood fill, gradient, colour
// picker and brush on a document, with their history entries, the selection limit, the
// area they report for repainting, and their overlays.
#include <gtest/gtest.h>

#include <vector>

#include "core/engines/GradientFill.h"
#include "core/engines/ZenthBrush.h"
#include "core/engines/ZenthGradient.h"
#include "core/picture/DocumentTable.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"
#include "core/tools/BrushTool.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/OverlayCanvas.h"
#include "core/tools/ToolScript.h"

using namespace lumivra;

namespace {

constexpr TColor kPaper = RGB(200, 180, 160);
constexpr TColor kInk = RGB(10, 120, 240);

// A tip picture that paints fully everywhere (black), or only in a disc.
TRaster TipPicture(bool disc) {
    TRaster r(200, 200, disc ? clWhite : clBlack);
    if (disc)
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if ((x - 100) * (x - 100) + (y - 100) * (y - 100) < 90 * 90) r.SetColor(x, y, clBlack);
    return r;
}

struct PaintTools : ::testing::Test {
    TSilentDocumentHost DocHost;
    THeadlessToolHost Host;
    TZenthBrush Brush;
    TZenthGradient Gradient;
    TPicSheet Doc{&DocHost};
    std::vector<TRect> Reported;  // the areas the document reported as changed

    void SetUp() override {
        SetRandSeed(0);
        Doc.Pic = TPicture(120, 80);
        Doc.Pic.CurrentLayer().Bitmap = TLayerBitmap(120, 80, kPaper, 255);
        Doc.Open = true;
        Doc.RecordAction("start", false);
        Doc.OnChange = [this](const TRect& r) { Reported.push_back(r); };
        Host.Fore = kInk;
        Host.Alpha = 77;
        Brush.Width = Brush.Height = 9;
        Brush.Jitter = 0;
        Brush.PrepareFromPicture(TipPicture(false));
        Host.BrushEngine = &Brush;
        Gradient.Stops = {{255, 0, 0, 255, 0}, {0, 0, 255, 128, 100}};
        Host.GradientEngine = &Gradient;
    }
    void Run(const std::string& tool, std::vector<TPoint> points, TShiftState keys = 0) {
        RunToolScript(Doc, Host, {tool, "", keys, std::move(points), TToolFinish::None});
    }
    TLayerBitmap& Layer() { return Doc.Pic.CurrentLayer().Bitmap; }
    std::string LastEntry() const { return Doc.History.Entry(Doc.History.Count() - 1).Name; }
    // Pixels whose colour or alpha differ between two bitmaps of one size.
    static std::vector<TPoint> Differences(const TLayerBitmap& a, const TLayerBitmap& b) {
        std::vector<TPoint> out;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.Colour.GetColor(x, y) != b.Colour.GetColor(x, y) || a.Alpha.Get(x, y) != b.Alpha.Get(x, y))
                    out.push_back({x, y});
        return out;
    }
};

} // namespace

TEST_F(PaintTools, PencilDrawsOnePixelLinesWithTheirAlphaAndLeavesTheLastPointOpen) {
    struct TCase {
        const char* Name;
        std::vector<TPoint> Points;
        std::vector<TPoint> Painted;
    } cases[] = {
        {"a click", {{5, 5}}, {{5, 5}}},
        {"across", {{0, 0}, {4, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"two segments", {{2, 2}, {2, 4}, {4, 4}}, {{2, 2}, {2, 3}, {2, 4}, {3, 4}}},
        {"a diagonal", {{10, 10}, {13, 13}}, {{10, 10}, {11, 11}, {12, 12}}},
        {"staying in one pixel", {{7, 7}, {7, 7}, {7, 7}}, {{7, 7}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Layer() = TLayerBitmap(120, 80, kPaper, 255);
        const TLayerBitmap before = Layer();
        Run("Pencil", c.Points);
        const std::vector<TPoint> changed = Differences(before, Layer());
        EXPECT_EQ(changed.size(), c.Painted.size());
        for (TPoint p : c.Painted) {
            EXPECT_EQ(Layer().Colour.GetColor(p.X, p.Y), kInk) << p.X << "," << p.Y;
            EXPECT_EQ(Layer().Alpha.Get(p.X, p.Y), 77) << p.X << "," << p.Y;
        }
        EXPECT_EQ(LastEntry(), "Pencil");
        EXPECT_FALSE(Host.ToolOptions.StrokeInProgress);
    }
}

TEST_F(PaintTools, LineColoursItsPixelsButNotTheEndOne) {
    const int entries = Doc.History.Count();
    Run("Line", {{0, 0}, {6, 3}, {10, 0}});
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(Layer().Colour.GetColor(x, 0), kInk) << x;
        EXPECT_EQ(Layer().Alpha.Get(x, 0), 77) << x;
    }
    EXPECT_EQ(Layer().Colour.GetColor(10, 0), kPaper);
    EXPECT_EQ(Layer().Alpha.Get(10, 0), 255);
    EXPECT_EQ(Layer().Colour.GetColor(6, 3), kPaper);  // only the release point counts
    ASSERT_EQ(Doc.History.Count(), entries + 1);
    EXPECT_EQ(LastEntry(), "Line");
    // The entry holds the picture before the line: Undo takes the line away.
    Doc.Undo();
    EXPECT_EQ(Layer().Colour.GetColor(0, 0), kPaper);
}

TEST_F(PaintTools, FloodFillTakesTheConnectedAreaWithinTheTolerancePerChannel) {
    // Paper everywhere, a block 10 levels redder touching the paper area, a block 10 levels
    // greener, and an island of paper cut off by a black ring. The layer is half transparent.
    auto paint = [this] {
        Layer() = TLayerBitmap(120, 80, kPaper, 100);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x) Layer().Colour.SetColor(x, y, RGB(210, 180, 160));
        for (int y = 10; y < 20; ++y)
            for (int x = 30; x < 40; ++x) Layer().Colour.SetColor(x, y, RGB(200, 195, 160));
        for (int y = 50; y < 70; ++y)
            for (int x = 50; x < 70; ++x)
                Layer().Colour.SetColor(x, y, (y == 50 || y == 69 || x == 50 || x == 69) ? clBlack : kPaper);
    };
    struct TCase {
        int Tolerance;
        bool RedBlock, GreenBlock;
    } cases[] = {{0, false, false}, {9, false, false}, {10, true, false}, {15, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tolerance);
        paint();
        Host.ToolOptions.FillTolerance = c.Tolerance;
        Run("Paint", {{100, 5}});
        EXPECT_EQ(LastEntry(), "Paint");
        EXPECT_EQ(Layer().Colour.GetColor(0, 79), kInk);
        EXPECT_EQ(Layer().Alpha.Get(0, 79), 255);
        EXPECT_EQ(Layer().Colour.GetColor(15, 15) == kInk, c.RedBlock);
        EXPECT_EQ(Layer().Alpha.Get(15, 15) == 255, c.RedBlock);
        EXPECT_EQ(Layer().Colour.GetColor(35, 15) == kInk, c.GreenBlock);
        EXPECT_EQ(Layer().Colour.GetColor(60, 60), kPaper);  // the island is not connected
        EXPECT_EQ(Layer().Alpha.Get(60, 60), 100);
        EXPECT_EQ(Layer().Colour.GetColor(50, 50), clBlack);
    }
    // A click beside the layer fills nothing and records nothing.
    const int entries = Doc.History.Count();
    Run("Paint", {{-3, 5}});
    EXPECT_EQ(Doc.History.Count(), entries);
}

TEST_F(PaintTools, NothingChangesOutsideTheSelection) {
    struct TCase {
        const char* Tool;
        std::vector<TPoint> Points;
    } cases[] = {
        {"Pencil", {{5, 30}, {60, 30}, {110, 35}}},
        {"Line", {{5, 30}, {110, 35}}},
        {"Paint", {{30, 30}}},
        {"Gradient", {{5, 30}, {110, 35}}},
        {"Brush", {{5, 30}, {60, 30}, {110, 35}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tool);
        Layer() = TLayerBitmap(120, 80, kPaper, 255);
        Doc.Pic.Selection().SelectRect({20, 20, 80, 50});
        const TLayerBitmap before = Layer();
        Run(c.Tool, c.Points);
        int inside = 0;
        for (TPoint p : Differences(before, Layer())) {
            EXPECT_TRUE(Doc.Pic.Selection().IsSelected(p.X, p.Y)) << p.X << "," << p.Y;
            ++inside;
        }
        EXPECT_GT(inside, 0);
    }
}

TEST_F(PaintTools, UndoAfterTwoStrokesTakesBackOnlyTheSecond) {
    for (const char* tool : {"Pencil", "Brush"}) {
        SCOPED_TRACE(tool);
        const TLayerBitmap start = Layer();
        Host.Fore = clRed;
        Run(tool, {{10, 10}, {50, 10}});
        const TLayerBitmap afterFirst = Layer();
        Host.Fore = clBlue;
        Run(tool, {{10, 40}, {50, 40}});
        const TLayerBitmap afterSecond = Layer();
        ASSERT_FALSE(afterFirst == start);
        ASSERT_FALSE(afterSecond == afterFirst);
        EXPECT_EQ(LastEntry(), tool);
        Doc.Undo();
        EXPECT_TRUE(Layer() == afterFirst);
        Doc.Undo();
        EXPECT_TRUE(Layer() == start);
        Doc.Redo();
        EXPECT_TRUE(Layer() == afterFirst);
        Doc.Redo();
        EXPECT_TRUE(Layer() == afterSecond);
    }
}

TEST_F(PaintTools, RepaintedAreasCoverEveryPixelTheToolsChange) {
    // The view recomposites only what the tools report; a pixel changed outside it would stay
    // stale on the screen. A second layer with an offset checks the move to picture pixels.
    struct TCase {
        const char* Tool;
        const char* Mode;
        int Size, Jitter;
        std::vector<TPoint> Points;
    } cases[] = {
        {"Brush", "Color", 9, 0, {{20, 20}, {33, 27}, {60, 5}}},
        {"Brush", "Color", 31, 20, {{20, 20}, {33, 27}, {60, 45}, {61, 45}}},
        {"Brush", "Blur", 12, 6, {{20, 20}, {60, 40}}},
        {"Brush", "Sharpen", 7, 3, {{20, 20}, {60, 40}}},
        {"Pencil", "", 0, 0, {{3, 3}, {40, 30}, {2, 50}}},
        {"Line", "", 0, 0, {{3, 3}, {55, 44}}},
    };
    TLayer top;
    top.Name = "top";
    top.Bitmap = TLayerBitmap(100, 60, kPaper, 0);
    top.PosX = 15;
    top.PosY = 12;
    Doc.Pic.Layers.Append(std::move(top));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Tool) + " " + c.Mode + " " + std::to_string(c.Size));
        // Grey stripes, so that blurring and sharpening change something.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) Layer().Colour.SetColor(x, y, (x / 3) % 2 ? RGB(200, 200, 200) : RGB(60, 60, 60));
        if (*c.Mode) {
            Brush.Mode = c.Mode;
            Brush.Width = Brush.Height = c.Size;
            Brush.Jitter = std::uint8_t(c.Jitter);
            Brush.PrepareFromPicture(TipPicture(true));
        }
        const TLayerBitmap before = Layer();
        Reported.clear();
        Run(c.Tool, c.Points);
        const std::vector<TPoint> changed = Differences(before, Layer());
        ASSERT_FALSE(changed.empty());
        for (TPoint p : changed) {
            const int px = p.X + 15, py = p.Y + 12;
            bool covered = false;
            for (const TRect& r : Reported) covered = covered || r.Contains(px, py);
            EXPECT_TRUE(covered) << p.X << "," << p.Y;
        }
        // And only around the stroke: never the whole picture.
        for (const TRect& r : Reported) EXPECT_LT(r.Width() * r.Height(), 120 * 80 / 2);
    }
}

TEST_F(PaintTools, BrushStampsAtThePressAndStrokesAtTheSpacing) {
    Brush.Width = Brush.Height = 1;
    Brush.Spacing = 5;
    Brush.PrepareFromPicture(TipPicture(false));
    Run("Brush", {{10, 10}, {22, 10}});
    // The press stamps at 10; the move of 12 pixels stamps at 15, 20 and 22. A one-pixel tip
    // lies at (200 - 1) div 2 = 99 in the 200-pixel tip drawn from (x - 100, y - 100): one
    // pixel left of and above its centre.
    for (int x = 6; x < 25; ++x) {
        const bool dab = x == 9 || x == 14 || x == 19 || x == 21;
        EXPECT_EQ(Layer().Colour.GetColor(x, 9) == kInk, dab) << x;
    }
    EXPECT_EQ(LastEntry(), "Brush");
}

TEST_F(PaintTools, BrushMovesWithoutAPressPaintNothing) {
    // The button went down outside the view: moves with it held arrive without a press.
    TDocumentTools& tools = ToolsOf(Doc, &Host);
    Host.ToolOptions.CurrentTool = "Brush";
    Doc.SetTool("Brush");
    const TLayerBitmap before = Layer();
    const int entries = Doc.History.Count();
    tools.MouseMove(Doc, ssLeft, {10, 10});
    tools.MouseMove(Doc, ssLeft, {40, 10});
    EXPECT_TRUE(Layer() == before);
    // A stroke flag left set by another tool's press does not make them paint either.
    Host.ToolOptions.StrokeInProgress = true;
    tools.MouseMove(Doc, ssLeft, {40, 30});
    EXPECT_TRUE(Layer() == before);
    // After a press the stroke runs from the press point.
    tools.MouseDown(Doc, TMouseButton::Left, 0, {10, 50});
    tools.MouseMove(Doc, ssLeft, {30, 50});
    tools.MouseUp(Doc, TMouseButton::Left, 0, {30, 50});
    EXPECT_EQ(Layer().Colour.GetColor(20, 50), kInk);
    EXPECT_EQ(Layer().Colour.GetColor(40, 30), kPaper);
    EXPECT_EQ(Doc.History.Count(), entries + 1);
    tools.SetHost(nullptr);
}

TEST_F(PaintTools, BrushRaisesTheAlphaOfATransparentLayer) {
    Layer() = TLayerBitmap(120, 80, kPaper, 0);
    Brush.Width = Brush.Height = 20;
    Brush.PrepareFromPicture(TipPicture(true));
    Run("Brush", {{40, 40}});
    EXPECT_EQ(Layer().Alpha.Get(40, 40), Brush.Tip().Alpha.Get(100, 100));
    EXPECT_GT(Layer().Alpha.Get(40, 40), 200);
    EXPECT_EQ(Layer().Alpha.Get(10, 10), 0);
}

TEST_F(PaintTools, GradientFillsLikeTheEngineInEveryKind) {
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        Layer() = TLayerBitmap(120, 80, kPaper, 90);
        TLayerBitmap expected = Layer();
        DrawGradient(expected, Gradient, TGradientKind(kind), {20, 10}, {90, 60}, 77);
        Host.ToolOptions.GradientKind = kind;
        std::vector<int> progress;
        TProgressHook old = SetProgressHook([&](int p) { progress.push_back(p); });
        Run("Gradient", {{20, 10}, {50, 50}, {90, 60}});
        SetProgressHook(std::move(old));
        EXPECT_TRUE(Layer() == expected);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.back(), 100);
        EXPECT_EQ(LastEntry(), "Gradient");
        Doc.Undo();  // recorded at the press, before the fill
        EXPECT_TRUE(Layer() == TLayerBitmap(120, 80, kPaper, 90));
    }
}

TEST_F(PaintTools, ColorPickerSetsTheForegroundAndTheBrushTip) {
    Layer().Colour.SetColor(30, 20, RGB(250, 3, 7));
    Run("ColorPicker", {{5, 5}, {30, 20}});  // the release point counts
    EXPECT_EQ(Host.Fore, RGB(250, 3, 7));
    EXPECT_EQ(Brush.Color, RGB(250, 3, 7));
    EXPECT_EQ(Brush.Tip().Colour.GetColor(100, 100), RGB(250, 3, 7));
    // The next pencil stroke is in the picked colour.
    Run("Pencil", {{60, 60}, {65, 60}});
    EXPECT_EQ(Layer().Colour.GetColor(62, 60), RGB(250, 3, 7));
    // Beside the layer nothing is picked.
    Run("ColorPicker", {{500, 20}});
    EXPECT_EQ(Host.Fore, RGB(250, 3, 7));
}

namespace {

// A view at 400 %: picture pixel p is view pixel 4 p.
struct TZoomedHost : THeadlessToolHost {
    double Zoom() const override { return 400.0; }
    TPoint PictureToView(TPoint p) const override { return {p.X * 4, p.Y * 4}; }
};

} // namespace

TEST_F(PaintTools, LineAndGradientPreviewsAreInvertedLines) {
    struct TCase {
        const char* Tool;
        int Shift;  // the line runs through the zoomed pixels' centres, the gradient's does not
    } cases[] = {{"Line", 2}, {"Gradient", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Tool);
        TZoomedHost host;
        TDocumentTools& tools = ToolsOf(Doc, &host);
        host.ToolOptions.CurrentTool = c.Tool;
        Doc.SetTool(c.Tool);
        tools.MouseDown(Doc, TMouseButton::Left, 0, {2, 3});
        tools.MouseMove(Doc, ssLeft, {20, 3});
        ASSERT_TRUE(tools.HasOverlay(Doc));
        std::vector<std::uint32_t> buffer(100 * 30, 0xFF102030);
        TOverlayCanvas canvas(buffer.data(), 100, 30, 100, {0, 0});
        tools.DrawOverlay(Doc, canvas);
        const int y = 12 + c.Shift;
        EXPECT_EQ(buffer[std::size_t(y) * 100 + 8 + c.Shift], 0xFFEFDFCF);
        EXPECT_EQ(buffer[std::size_t(y) * 100 + 79 + c.Shift], 0xFFEFDFCF);
        EXPECT_EQ(buffer[std::size_t(y) * 100 + 80 + c.Shift], 0xFF102030);  // the end point is not drawn
        EXPECT_EQ(buffer[std::size_t(y + 1) * 100 + 40], 0xFF102030);
        tools.DrawOverlay(Doc, canvas);  // drawn twice: gone
        EXPECT_EQ(buffer[std::size_t(y) * 100 + 40], 0xFF102030);
        tools.MouseUp(Doc, TMouseButton::Left, 0, {20, 3});
        EXPECT_FALSE(tools.HasOverlay(Doc));
        tools.SetHost(nullptr);
    }
}
