// lumivra-cli calc and tile, and the parameter columns of effect --list.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/effects/Calculations.h"
#include "core/effects/Tile.h"
#include "core/io/PictureIO.h"

using namespace lumivra;

namespace {

// Supplies an in.png whose colour and alpha both vary, with FInput as the copy from which the
// tests compute their expected pictures.
class CalcTileCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("lumivra_calctilecli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        TLayerBitmap b(10, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) {
                // Red runs from 150 to 195, so doubling it passes 255 in every column. The other
                // products stay in range, at most 5 * 40 = 200 and 9 * 5 = 45.
                b.Colour.SetColor(x, y, RGB(std::uint8_t(150 + 10 * x / 2), std::uint8_t(y * 40), std::uint8_t(x * y)));
                // Alpha falls from 255 to 174 across the picture, so a result that loses or
                // flattens it differs from the expected one.
                b.Alpha.Set(x, y, std::uint8_t(255 - x * 9));
            }
        FInput = b;
        WritePicture(Path("in.png"), {TPictureImage{b, 0}});
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }

    std::string Path(const std::string& name) const { return (FDir / name).string(); }
    TLayerBitmap Read(const std::string& name) const { return ReadPicture(Path(name)).at(0).Bitmap; }

    std::filesystem::path FDir;
    TLayerBitmap FInput;
};

} // namespace

TEST_F(CalcTileCli, CalcRunsTheMatrixOfTheDialog) {
    // Red doubled, alpha from half the green plus a quarter of the old alpha.
    const std::string m = "2,0,0,0, 0,1,0,0.5, 0,0,1,0, 0,0,0,0.25";
    std::string arg = m;
    // The matrix must be a single argument; with the spaces left in, the shell would split it.
    arg.erase(std::remove(arg.begin(), arg.end(), ' '), arg.end());
    const TCliRun r = Cli("calc " + Path("in.png") + " " + Path("out.png") + " " + arg);
    ASSERT_EQ(r.Code, 0) << r.Out;
    // The braces set all entries to zero, so only the non-zero ones are filled in below.
    TChannelMatrix matrix{};
    matrix[0][0] = 2;
    matrix[1][1] = 1;
    // The first index is the source channel and the second the target: green to alpha is item 1 *
    // 4 + 3 = 7 of the list, counted from 0.
    matrix[1][3] = 0.5;
    matrix[2][2] = 1;
    matrix[3][3] = 0.25;
    TLayerBitmap expect = FInput;
    TChannelSet c = SplitChannels(expect);
    ApplyChannelMatrix(c, matrix);
    MergeChannels(c, expect);
    EXPECT_EQ(Read("out.png"), expect);
    // A fixed number, independent of the library code that the comparison above uses on its
    // expected side. Clamping would give 255 here.
    EXPECT_EQ(GetRValue(Read("out.png").Colour.GetColor(0, 0)), 44);  // 300 modulo 256
}

TEST_F(CalcTileCli, CalcRefusesBadMatrices) {
    const std::string io = " " + Path("in.png") + " " + Path("out.png") + " ";
    // Three values, sixteen with the last one not a number, and seventeen: a surplus value is
    // refused, not ignored.
    for (const char* bad : {"1,0,0", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,x", "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1,0"}) {
        const TCliRun r = Cli("calc" + io + bad);
        EXPECT_EQ(r.Code, 2) << bad << ": " << r.Out;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.png")));
}

TEST_F(CalcTileCli, TileRepeatsAndMakesSeamless) {
    TCliRun r = Cli("tile " + Path("in.png") + " " + Path("out.png") + " 3 2");
    ASSERT_EQ(r.Code, 0) << r.Out;
    EXPECT_EQ(Read("out.png"), TileBitmap(FInput, 3, 2));

    r = Cli("tile " + Path("in.png") + " " + Path("seamless.png") + " 2 2 --seamless");
    ASSERT_EQ(r.Code, 0) << r.Out;
    TLayerBitmap expect = FInput;
    // TileLayer changes its bitmap in place, unlike TileBitmap, which returns the result; hence
    // the copy of FInput.
    TileLayer(expect, 2, 2, true);
    EXPECT_EQ(Read("seamless.png"), expect);

    // A zero count, a decimal comma, a word and a missing second count. "2,5" must not be read as
    // 2.
    for (const char* bad : {"0 2", "2,5 2", "2 x", "2"}) {
        r = Cli("tile " + Path("in.png") + " " + Path("bad.png") + " " + bad);
        EXPECT_EQ(r.Code, 2) << bad << ": " << r.Out;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("bad.png")));
}

TEST_F(CalcTileCli, EffectListShowsTheDialogParameters) {
    const TCliRun r = Cli("effect --list");
    ASSERT_EQ(r.Code, 0);
    // Tabs and the line end are part of each match, so a changed default, range, menu path or
    // extra column makes it fail.
    for (const char* line : {"GAUSSIANBLUR\tP1 Radius=1 (1..255)\tFilters|Blur/Sharpen|Gaussian Blur..\n",
                             "MOVE\tP1 Amount=5 (1..255), P2 Angle=0 (angle -179..179)\tFilters|Blur/Sharpen|Wind Blur..\n",
                             "HSB\tP1 Hue=128 (1..255), P2 Saturation=128 (1..255), P3 Brightness=128 (1..255)\t"
                             "Image|Adjust|Hue/Saturation/Lightness..\n",
                             "ANTIALIAS\tno parameters\n"})
        EXPECT_NE(r.Out.find(line), std::string::npos) << line;
}
