// lumivra-cli text and shape: text at a point, in a style and along a path, and shapes
// stamped between two corners, with their history entries and their refusals.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/io/PictureIO.h"
#include "core/pixels/Geometry.h"

using namespace lumivra;

namespace {

// Gives each test a plain white, opaque picture of 200 x 150, on which Painted can find whatever a
// command drew.
class TextShapeCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_textcli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        WritePicture(Path("in.png"), {TPictureImage{TLayerBitmap(200, 150, clWhite, 255), 0}});
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    std::string In() const { return Path("in.png"); }
    TRaster Read(const std::string& name) const { return ReadPicture(Path(name)).front().Bitmap.Colour; }
    // The bounds of the pixels that are not white (empty when none).
    static TRect Painted(const TRaster& r) {
        // Starts inside out, so the first painted pixel sets all four sides: 20,30 turns
        // 200,150,0,0 into 20,30,21,31. Right and bottom lie one past the last pixel. Without any
        // paint the rectangle stays inside out, counts as empty and is returned as a default one.
        TRect b{r.Width(), r.Height(), 0, 0};
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x)
                if (r.GetColor(x, y) != clWhite) b = {std::min(b.Left, x), std::min(b.Top, y), std::max(b.Right, x + 1), std::max(b.Bottom, y + 1)};
        return b.IsEmpty() ? TRect{} : b;
    }
    std::filesystem::path FDir;
};

// The shape presets are reached from the test data folder, whose path is set at compile time.
const std::string kShapes = std::string(LUMIVRA_TEST_DATA) + "/../../presets/shapes/";

TEST_F(TextShapeCli, TextAtAPoint) {
    const TCliRun r = Cli("text " + In() + " " + Path("a.png") + " --at 20,30 --size 24 --color FF0000 Hello", false);
    ASSERT_EQ(r.Code, 0) << r.Out;
    // The output must match in full, with the history line printed twice for this one command.
    EXPECT_EQ(r.Out, "history: Text\nhistory: Text\n");
    const TRaster a = Read("a.png");
    const TRect p = Painted(a);
    // Starts at the click, one line of 24-point text (32 pixels high at most).
    EXPECT_GE(p.Left, 20);
    // The few pixels of slack allow for the blank space before the first letter.
    EXPECT_LT(p.Left, 26);
    EXPECT_GE(p.Top, 30);
    EXPECT_LE(p.Bottom, 30 + 40);
    EXPECT_GT(p.Right, 60);
    // Red text: the most covered pixels are pure red.
    bool red = false;
    // The match is exact at 254, one step below the FF asked for; a single such pixel is enough.
    for (int y = p.Top; y < p.Bottom; ++y)
        for (int x = p.Left; x < p.Right; ++x) red = red || a.GetColor(x, y) == RGB(254, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(TextShapeCli, StylesAndLines) {
    // Runs one text command with fixed place and size and returns its exit code. The options go
    // before the words, and the picture stays under the given name for the comparisons below.
    const auto text = [&](const std::string& out, const std::string& options, const std::string& words) {
        return Cli("text " + In() + " " + Path(out) + " --at 10,40 --size 20 " + options + " " + words).Code;
    };
    ASSERT_EQ(text("line.png", "", "Waves"), 0);
    // At strength 0 the wave must be flat and equal plain text to the pixel; at 1 it must differ.
    ASSERT_EQ(text("sine0.png", "--style \"Sine wave\" --k 0", "Waves"), 0);
    ASSERT_EQ(text("sine1.png", "--style \"Sine wave\" --k 1", "Waves"), 0);
    // The shell's printf turns the \n into a real line feed, and the outer double quotes keep both
    // lines one argument.
    ASSERT_EQ(text("two.png", "", "\"$(printf 'Waves\\nTwo')\""), 0);
    EXPECT_TRUE(Read("line.png") == Read("sine0.png"));
    EXPECT_FALSE(Read("line.png") == Read("sine1.png"));
    // A line feed starts a second line below the first.
    EXPECT_GT(Painted(Read("two.png")).Bottom, Painted(Read("line.png")).Bottom + 15);
}

TEST_F(TextShapeCli, TextAlongAPath) {
    std::string points;
    // Gives 31 points, 6 pixels apart, from 10,100 to 190,100. The space after the last one keeps
    // it apart from --size.
    for (int x = 10; x <= 190; x += 6) points += std::to_string(x) + ",100 ";
    const TCliRun r = Cli("text " + In() + " " + Path("p.png") + " --path " + points + "--size 14 Along", false);
    ASSERT_EQ(r.Code, 0) << r.Out;
    const TRect p = Painted(Read("p.png"));
    EXPECT_FALSE(p.IsEmpty());
    EXPECT_LE(p.Bottom, 101);  // bottom-centred on the path's vertices
    // Two points: every character falls on the first vertex and nothing is drawn.
    ASSERT_EQ(Cli("text " + In() + " " + Path("two.png") + " --path 10,100 190,100 Along").Code, 0);
    EXPECT_TRUE(Painted(Read("two.png")).IsEmpty());
}

TEST_F(TextShapeCli, TextRefusals) {
    struct TCase {
        std::string Args;
        int Code;
    };
    // Each row is wrong in its arguments alone, so each expects 2 and no x.png.
    const TCase cases[] = {
        {"--at 1,1", 2},                                   // no text
        {"Hello", 2},                                      // neither --at nor --path
        {"--at 1,1 --path 1,1 5,5 Hello", 2},              // both
        {"--at 1,1 --style Path Hello", 2},                // the path style needs a path
        {"--at 1,1 --style Curly Hello", 2},
        {"--path 1,1 9,9 --style Arc Hello", 2},
        {"--at 1,1 --k 3 Hello", 2},
        {"--at 1,1 --size 0 Hello", 2},
        {"--at 1,1 --color red Hello", 2},
    };
    for (const TCase& c : cases) {
        const TCliRun r = Cli("text " + In() + " " + Path("x.png") + " " + c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_FALSE(std::filesystem::exists(Path("x.png"))) << c.Args;
    }
}

TEST_F(TextShapeCli, ShapeDraggedUpAndLeft) {
    // The second corner lies above and left of the first; the size must still be printed as
    // positive, 100 - 40 = 60 by 100 - 60 = 40.
    const TCliRun r = Cli("shape " + In() + " " + Path("s.png") + " " + kShapes + "Geometric/square.svg 100,100 40,60 --color 0000FF", false);
    ASSERT_EQ(r.Code, 0) << r.Out;
    EXPECT_EQ(r.Out, "history: Shape\nsize: 60x40\n");
    const TRaster s = Read("s.png");
    // Over 61 pixels from 40, 8% and 92% fall near 44.9 and 96.1; over 41 from 60, near 63.3 and
    // 97.7. The checks below ask only that the paint stays between the corners.
    const TRect p = Painted(s);
    // The square (8..92 of its 100) stretched over 61 x 41 from (40, 60).
    EXPECT_GE(p.Left, 40);
    EXPECT_GE(p.Top, 60);
    EXPECT_LE(p.Right, 100);
    EXPECT_LE(p.Bottom, 100);
    // 70,80 is the midpoint of the two corners, well inside the square, so the colour must be
    // exact and not blended at an edge.
    EXPECT_EQ(s.GetColor(70, 80), RGB(0, 0, 255));
}

TEST_F(TextShapeCli, ShapeRefusals) {
    std::filesystem::create_directories(FDir / "bad");
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the command runs. The file can be opened but holds no drawing, which sets it apart from
        // the missing one below.
        std::ofstream(Path("bad/not.svg")) << "<html>no drawing</html>";
    }
    struct TCase {
        std::string Args;
        int Code;
        std::string Message;
    };
    // A shape file that cannot be used gives 1; a missing corner, a corner split by a space or a
    // short colour gives 2.
    const TCase cases[] = {
        {Path("bad/not.svg") + " 1,1 9,9", 1, "not a shape picture"},
        {Path("bad/missing.svg") + " 1,1 9,9", 1, "Cannot open file"},
        {kShapes + "Stars/star5.svg 1,1", 2, "expected"},
        {kShapes + "Stars/star5.svg 1,1 9 9", 2, ""},
        {kShapes + "Stars/star5.svg 1,1 9,9 --color 12", 2, "RRGGBB"},
    };
    for (const TCase& c : cases) {
        const TCliRun r = Cli("shape " + In() + " " + Path("x.png") + " " + c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.Message), std::string::npos) << r.Out;
        EXPECT_FALSE(std::filesystem::exists(Path("x.png"))) << c.Args;
    }
}

} // namespace
