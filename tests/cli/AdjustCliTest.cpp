// lumivra-cli adjust: the same table and document code the editor's menus run.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/effects/Adjustments.h"
#include "core/effects/Convolution.h"
#include "core/effects/LayerAdjust.h"
#include "core/io/PictureIO.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;

namespace {

// Gives each test an in.png in a directory of its own and keeps the same bitmap in FInput, so a
// test can work out the expected result in memory and compare it with what the program wrote.
class AdjustCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's files.
        // Tests in one process share the name, which works because TearDown removes the directory
        // each time.
        FDir = std::filesystem::temp_directory_path() / ("lumivra_adjustcli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        TLayerBitmap b(21, 15, clWhite);
        // The largest products are 16 * 12 = 192, 11 * 17 = 187 and 16 * 11 = 176, so no channel
        // wraps in the cast to a byte.
        for (int y = 3; y < 12; ++y)
            for (int x = 4; x < 17; ++x)
                b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 12), std::uint8_t(y * 17), std::uint8_t(255 - x * y)));
        b.Colour.SetColor(3, 3, RGB(200, 200, 200));  // light grey next to the white border
        FInput = b;
        WritePicture(Path("in.png"), {TPictureImage{b, 0}});
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    TLayerBitmap Read(const std::string& name) const { return ReadPicture(Path(name)).at(0).Bitmap; }
    // The text goes through a shell, so a command name with a space must bring its own quotes.
    TCliRun Adjust(const std::string& rest) { return Cli("adjust " + rest); }

    std::filesystem::path FDir;
    TLayerBitmap FInput;
};

} // namespace

TEST_F(AdjustCli, ListNamesEveryCommandWithItsValues) {
    const TCliRun r = Adjust("--list");
    ASSERT_EQ(r.Code, 0);
    // Walks the table itself, so a new entry is checked without a change here.
    for (const TAdjustment& a : Adjustments()) EXPECT_NE(r.Out.find(a.Caption), std::string::npos) << a.Caption;
    EXPECT_NE(r.Out.find("Palette.."), std::string::npos);
    EXPECT_NE(r.Out.find("Width=10"), std::string::npos);
}

// Names in any letter case, with or without the dots; values as given or by default.
TEST_F(AdjustCli, RunsTheTableEntry) {
    struct TCase {
        std::string Args;
        const char* Entry;
        TAdjustValues Values;
    } cases[] = {
        {"\"blur more\"", "Blur More", {}},
        {"Gamma", "Gamma..", {1.8}},
        {"Brightness/Contrast", "Brightness/Contrast..", {20, 10}},
        {"\"Median Filter\"", "Median Filter", {}},
        {"\"Auto Transparency\"", "Auto Transparency", {}},
        {"\"user filter..\"", "User Filter..", {0, 1, 0, 1, -4, 1, 0, 1, 0, 1}},
    };
    for (const TCase& c : cases) {
        std::string values;
        // std::to_string writes six decimals: 1.8 is passed as "1.800000" and 20 as "20.000000".
        // An empty list adds nothing, which leaves the defaults to the program.
        for (double v : c.Values) values += " " + std::to_string(v);
        const TCliRun r = Adjust(c.Args + " " + Path("in.png") + " " + Path("out.png") + values);
        ASSERT_EQ(r.Code, 0) << c.Args << ": " << r.Out;
        TLayerBitmap expect = FInput;
        // The in-process call gets the same list, empty ones included, so both ways must settle on
        // the same defaults.
        ApplyAdjustment(*FindAdjustment(c.Entry), expect, c.Values, {});
        EXPECT_EQ(Read("out.png"), expect) << c.Args;
    }
}

TEST_F(AdjustCli, PaletteCommands) {
    ASSERT_EQ(Adjust("\"Convert to Palette..\" " + Path("in.png") + " " + Path("p.png") + " 16").Code, 0);
    EXPECT_LE(CountColours(Read("p.png").Colour), 16);
    // 0 colours: nothing to reduce to, the picture is written unchanged.
    ASSERT_EQ(Adjust("\"Convert to Palette..\" " + Path("in.png") + " " + Path("z.png") + " 0").Code, 0);
    EXPECT_EQ(Read("z.png"), FInput);
    // "Palette.." prints a file's colour table; a true-colour file has none.
    TWriteOptions o;
    // Asks for a paletted file, so that there is a colour table to print. The one colour must come
    // out red first, as #123456.
    o.PngColours = 4;
    WritePicture(Path("four.png"), {TPictureImage{TLayerBitmap(4, 4, RGB(0x12, 0x34, 0x56)), 0}}, o);
    const TCliRun four = Adjust("Palette.. " + Path("four.png"));
    ASSERT_EQ(four.Code, 0);
    EXPECT_NE(four.Out.find("#123456"), std::string::npos) << four.Out;
    EXPECT_NE(Adjust("palette " + Path("in.png")).Out.find("0 colours"), std::string::npos);
}

// Exit code 2 stands for arguments that cannot be used, 1 for a proper command whose input file
// cannot be read.
TEST_F(AdjustCli, BadUsageAndBadFiles) {
    struct TCase {
        std::string Args;
        int Code;
    } cases[] = {
        {"nothing " + Path("in.png") + " " + Path("x.png"), 2},
        {"Blur " + Path("in.png") + " " + Path("x.png") + " 3", 2},   // takes no values
        {"Gamma " + Path("in.png") + " " + Path("x.png") + " abc", 2},
        {"Gamma " + Path("in.png"), 2},
        {"Clouds " + Path("in.png") + " " + Path("x.png") + " --fg red", 2},
        {"Blur " + Path("missing.png") + " " + Path("x.png"), 1},
    };
    for (const TCase& c : cases) {
        const TCliRun r = Adjust(c.Args);
        EXPECT_EQ(r.Code, c.Code) << c.Args << ": " << r.Out;
    }
    // One check after the loop serves all cases: a refused or failed command must not leave an
    // output file behind.
    EXPECT_FALSE(std::filesystem::exists(Path("x.png")));
}
