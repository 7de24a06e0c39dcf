// The crop tool's states, zones, limits and its application when the tool changes.
#include <gtest/gtest.h>

#include "core/picture/PicSheet.h"
#include "core/tools/CropTool.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/ToolScript.h"

using namespace lumivra;

namespace {

// Keeps every question asked and replies with Answer, so a test picks yes or no before the tool
// changes and can check afterwards what was asked and how often.
struct TAnswerHost : TSilentDocumentHost {
    std::vector<std::string> Questions;
    bool Answer = true;
    bool Confirm(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }
};

struct Crop : ::testing::Test {
    TAnswerHost DocHost;
    THeadlessToolHost Host;
    TPicSheet Doc{&DocHost};
    TDocumentTools* Tools = nullptr;

    // The picture is 200 by 100, so x and y fit in a byte and no two pixels share a colour; after
    // a crop, a pixel's colour gives its old position.
    void SetUp() override {
        Doc.Pic = TPicture(200, 100);
        // Every pixel tells where it was: red = x, green = y.
        TRaster& c = Doc.Pic.CurrentLayer().Bitmap.Colour;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) c.SetColor(x, y, RGB(std::uint8_t(x), std::uint8_t(y), 0));
        Doc.Open = true;
        Doc.RecordAction("start", false);
        Tools = &ToolsOf(Doc, &Host);
        Doc.SetTool("Crop");
    }
    TCropTool& Tool() { return *Tools->Crop(); }
    // The move carries ssLeft because the tool tells dragging from hovering by the button state;
    // tests that need a hover call MouseMove themselves with 0.
    void Drag(TPoint from, TPoint to) {
        Tools->MouseDown(Doc, TMouseButton::Left, 0, from);
        Tools->MouseMove(Doc, ssLeft, to);
        Tools->MouseUp(Doc, TMouseButton::Left, 0, to);
    }
};

} // namespace

TEST_F(Crop, DraggedRectangleAppliedOnYes) {
    Drag({10, 10}, {110, 60});
    EXPECT_TRUE(Tool().Pending());
    EXPECT_TRUE(Tool().Drawn());
    EXPECT_EQ(Tool().Rect(), (TRect{10, 10, 110, 60}));
    // Leaving the tool is what asks the question and, on yes, crops; until then the drag has only
    // set the rectangle.
    Doc.SetTool("Move");
    EXPECT_EQ(DocHost.Questions, std::vector<std::string>{"Apply Crop?"});
    EXPECT_EQ(Doc.Pic.Width(), 100);
    EXPECT_EQ(Doc.Pic.Height(), 50);
    EXPECT_EQ(Doc.Pic.CurrentLayer().Bitmap.Colour.GetColor(0, 0), RGB(10, 10, 0));
    // The last pixel of the result comes from (10 + 99, 10 + 49) = (109, 59), which shows that
    // column 110 and row 60 are outside the crop.
    EXPECT_EQ(Doc.Pic.CurrentLayer().Bitmap.Colour.GetColor(99, 49), RGB(109, 59, 0));
    EXPECT_EQ(Doc.History.Entry(Doc.History.Count() - 1).Name, "Crop");
    EXPECT_FALSE(Tool().Pending());
    Doc.Undo();
    EXPECT_EQ(Doc.Pic.Width(), 200);
}

TEST_F(Crop, NoLeavesThePictureAndEndsTheCrop) {
    Drag({10, 10}, {110, 60});
    DocHost.Answer = false;
    // Counted after the drag, so the comparison below shows that answering no adds no history
    // entry.
    const int entries = Doc.History.Count();
    Doc.SetTool("Crop");  // choosing the crop tool again asks too
    EXPECT_EQ(DocHost.Questions.size(), 1u);
    EXPECT_EQ(Doc.Pic.Width(), 200);
    EXPECT_EQ(Doc.History.Count(), entries);
    EXPECT_FALSE(Tool().Pending());
    EXPECT_FALSE(Tool().Drawn());  // and a new rectangle can be drawn
    Drag({5, 5}, {50, 50});
    EXPECT_TRUE(Tool().Pending());
}

TEST_F(Crop, ZoomIsHeldWhilePending) {
    Doc.SetZoom(100);
    Drag({10, 10}, {110, 60});
    Doc.SetZoom(300);
    EXPECT_EQ(Doc.Zoom(), 100);
    // Answering no ends the pending crop without resizing the picture, and the same zoom request
    // that was ignored above then takes effect.
    DocHost.Answer = false;
    Doc.SetTool("Select");
    Doc.SetZoom(300);
    EXPECT_EQ(Doc.Zoom(), 300);
}

TEST_F(Crop, ZonesAreFoundByStrictComparisons) {
    // Zones count row by row from the top left, 0 to 8, with 4 inside. A coordinate equal to an
    // edge is on neither side of it, so x = 10, y = 40 and x = 50 in the last row of cases each
    // give -1.
    const TRect r{10, 10, 50, 40};
    struct TCase {
        TPoint P;
        int Zone;
        TToolCursor Cursor;
    } cases[] = {
        {{5, 5}, 0, TToolCursor::SizeNWSE},  {{20, 5}, 1, TToolCursor::SizeNS},   {{60, 5}, 2, TToolCursor::SizeNESW},
        {{5, 20}, 3, TToolCursor::SizeWE},   {{20, 20}, 4, TToolCursor::Arrow},   {{60, 20}, 5, TToolCursor::SizeWE},
        {{5, 45}, 6, TToolCursor::SizeNESW}, {{20, 45}, 7, TToolCursor::SizeNS},  {{60, 45}, 8, TToolCursor::SizeNWSE},
        {{10, 20}, -1, TToolCursor::Arrow},  {{20, 40}, -1, TToolCursor::Arrow},  {{50, 5}, -1, TToolCursor::Arrow},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TCropTool::ZoneOf(r, c.P), c.Zone) << c.P.X << "," << c.P.Y;
        // The cursor in the -1 cases is only a filler and is not compared.
        if (c.Zone >= 0) {
            EXPECT_EQ(TCropTool::ZoneCursor(c.Zone), c.Cursor) << c.Zone;
        }
    }
}

TEST_F(Crop, EdgesFollowTheirZoneAndStopAtTheLayer) {
    Drag({10, 10}, {110, 60});
    // Hover right of the rectangle (zone 5), then drag: the right edge follows, past the
    // layer's width it stops there.
    Tools->MouseMove(Doc, 0, {120, 30});
    // The hover picks the zone and the drag that follows keeps using it, so a move without a
    // button must come before each edge drag.
    EXPECT_EQ(Tool().Zone(), 5);
    Tools->MouseDown(Doc, TMouseButton::Left, 0, {120, 30});  // a press while drawn starts nothing new
    Tools->MouseMove(Doc, ssLeft, {150, 30});
    EXPECT_EQ(Tool().Rect(), (TRect{10, 10, 150, 60}));
    Tools->MouseMove(Doc, ssLeft, {260, 30});
    EXPECT_EQ(Tool().Rect().Right, 200);
    Tools->MouseUp(Doc, TMouseButton::Left, 0, {260, 30});
    // The top-left corner (zone 0), dragged outside the picture, stops at 0.
    Tools->MouseMove(Doc, 0, {5, 5});
    EXPECT_EQ(Tool().Zone(), 0);
    // No press comes before this move: the held button and the zone from the hover are enough to
    // drag the corner.
    Tools->MouseMove(Doc, ssLeft, {-20, -30});
    EXPECT_EQ(Tool().Rect(), (TRect{0, 0, 200, 60}));
    // Zone 4 (inside) moves nothing.
    Tools->MouseMove(Doc, 0, {100, 30});
    Tools->MouseMove(Doc, ssLeft, {90, 20});
    EXPECT_EQ(Tool().Rect(), (TRect{0, 0, 200, 60}));
}

TEST_F(Crop, CommandLineRunAppliesAsIfTheToolChanged) {
    // A separate document, so the fixture's picture and tool state play no part; DocHost still
    // answers yes by default. The crop spans the first and last points, 110 - 10 by 60 - 10, and
    // the middle point leaves no trace.
    TPicSheet doc(&DocHost);
    doc.Pic = TPicture(200, 100);
    RunToolScript(doc, Host, {"Crop", "", 0, {{10, 10}, {60, 30}, {110, 60}}, TToolFinish::ChangeTool});
    EXPECT_EQ(doc.Pic.Width(), 100);
    EXPECT_EQ(doc.Pic.Height(), 50);
}
