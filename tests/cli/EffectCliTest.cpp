// lumivra-cli effect.
#include <gtest/gtest.h>

#include "CliRun.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "core/effects/BitmapFX.h"
#include "core/effects/NoiseRemove.h"
#include "core/io/PictureIO.h"

using namespace lumivra;

namespace {



// Keeps the same pixels in in.png and in FInput, so a test can run the command on the first, the
// library on the second, and compare. Paths go into the command line unquoted, which needs a
// temporary folder without spaces in its name.
class EffectCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart; tests within one process can reuse
        // the folder name in turn because TearDown removes it.
        FDir = std::filesystem::temp_directory_path() / ("lumivra_effectcli_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        // A small picture with varied colours and a graded alpha channel.
        TLayerBitmap b(9, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                // No channel wraps: at x = 8, y = 6 the colour is 224, 240, 152, and alpha has
                // fallen only to 175.
                b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 28), std::uint8_t(y * 40), std::uint8_t(200 - x * y)));
                b.Alpha.Set(x, y, std::uint8_t(255 - x * 10));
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

TEST_F(EffectCli, ListShowsTableKeysAndDirectEffects) {
    const TCliRun r = Cli("effect --list");
    EXPECT_EQ(r.Code, 0);
    // The search is case sensitive, so both the upper-case and the lower-case names must be
    // printed exactly as spelled here.
    for (const char* name : {"COLOR NOISE", "GAUSSIANBLUR", "SEAMLESS", "average", "negative", "autocontrast", "colorize",
                             "fixredeyes", "clouds", "polar2rect", "rect2polar", "noiseremove"})
        EXPECT_NE(r.Out.find(name), std::string::npos) << name;
}

TEST_F(EffectCli, NamedEffectKeepsAlphaAndMatchesTheLibrary) {
    const TCliRun r = Cli("effect Threshold " + Path("in.png") + " " + Path("out.png") + " 100.5");
    ASSERT_EQ(r.Code, 0) << r.Out;
    const TLayerBitmap out = Read("out.png");
    // Only the colour plane goes through the effect here; alpha is compared with the input's own.
    TRaster expect = FInput.Colour;
    Threshold(expect, 100);  // 100.5 rounds to the even 100
    EXPECT_EQ(out.Colour, expect);
    EXPECT_EQ(out.Alpha, FInput.Alpha);
}

TEST_F(EffectCli, GeneratorStartsAtSeedZeroOrTheGivenSeed) {
    // Quotes keep the two-word name one argument. The first two spellings must select the same
    // effect, and their equal results also show that a run without --seed starts from a fixed
    // state.
    ASSERT_EQ(Cli("effect \"Color noise\" " + Path("in.png") + " " + Path("a.png") + " 80").Code, 0);
    ASSERT_EQ(Cli("effect \"COLOR NOISE\" " + Path("in.png") + " " + Path("b.png") + " 80").Code, 0);
    ASSERT_EQ(Cli("effect \"color noise\" " + Path("in.png") + " " + Path("c.png") + " 80 --seed 7").Code, 0);
    TRaster expect = FInput.Colour;
    // Seed straight before the effect: a random number drawn in between would shift the sequence
    // and change the expected pixels.
    SetRandSeed(0);
    ColorNoise(expect, 80);
    EXPECT_EQ(Read("a.png").Colour, expect);
    EXPECT_EQ(Read("b.png").Colour, expect);
    EXPECT_NE(Read("c.png").Colour, expect);
}

TEST_F(EffectCli, DirectEffectsWithColours) {
    // With both colours black any cloud pattern is black, so the result can be known without a
    // seed. The leading # is optional, but it must be quoted where it starts a word, or the shell
    // drops the rest of the line as a comment.
    ASSERT_EQ(Cli("effect clouds " + Path("in.png") + " " + Path("c.png") + " --fg '#000000' --bg 000000").Code, 0);
    const TLayerBitmap c = Read("c.png");
    EXPECT_EQ(c.Colour, TRaster(9, 7, clBlack));
    EXPECT_EQ(c.Alpha, FInput.Alpha);

    ASSERT_EQ(Cli("effect Colorize " + Path("in.png") + " " + Path("z.png") + " --color '#00ff00'").Code, 0);
    TRaster z = FInput.Colour;
    ColorizeToColour(z, clLime);
    EXPECT_EQ(Read("z.png").Colour, z);

    // The polar maps move alpha with the colour.
    ASSERT_EQ(Cli("effect rect2polar " + Path("in.png") + " " + Path("p.png")).Code, 0);
    TLayerBitmap p = FInput;
    RectToPolar(p);
    EXPECT_EQ(Read("p.png"), p);

    // The two trailing numbers must reach the library in the order given, 10 and then 2.
    ASSERT_EQ(Cli("effect noiseremove " + Path("in.png") + " " + Path("n.png") + " 10 2").Code, 0);
    TRaster n = FInput.Colour;
    AdvancedNoiseRemove(n, 10, 2);
    EXPECT_EQ(Read("n.png").Colour, n);
}

TEST_F(EffectCli, BadUseGivesAMessageAndWritesNothing) {
    struct Case {
        std::string args;
        int code;
        const char* message;
    };
    // Code 2 marks a command line that cannot be used, code 1 an input that cannot be read.
    const Case cases[] = {
        {"effect negative " + Path("in.png"), 2, "expected NAME IN OUT"},
        {"effect Shake " + Path("in.png") + " " + Path("o.png"), 2, "unknown effect \"Shake\""},
        {"effect negative " + Path("in.png") + " " + Path("o.png") + " abc", 2, "must be a number"},
        {"effect colorize " + Path("in.png") + " " + Path("o.png") + " --color red", 2, "#rrggbb"},
        {"effect negative " + Path("in.png") + " " + Path("o.png") + " --seed -1", 2, "--seed"},
        {"effect negative " + Path("in.png") + " " + Path("o.png") + " --frob", 2, "unknown option --frob"},
        {"effect negative " + Path("missing.png") + " " + Path("o.png"), 1, "missing.png"},
    };
    // The rows share o.png, so its absence is checked after each run and a failure points at the
    // row that wrote it.
    for (const Case& c : cases) {
        const TCliRun r = Cli(c.args);
        EXPECT_EQ(r.Code, c.code) << c.args << "\n" << r.Out;
        EXPECT_NE(r.Out.find(c.message), std::string::npos) << c.args << "\n" << r.Out;
        EXPECT_FALSE(std::filesystem::exists(Path("o.png"))) << c.args;
    }
    // A negative number is a parameter, not an option.
    EXPECT_EQ(Cli("effect Lightness " + Path("in.png") + " " + Path("l.png") + " -20").Code, 0);
}

TEST_F(EffectCli, ProgressGoesToStandardError) {
    const TCliRun r = Cli("effect negative " + Path("in.png") + " " + Path("o.png") + " --progress");
    EXPECT_EQ(r.Code, 0);
    // Both ends of the run must be reported; the steps between them are left open.
    EXPECT_NE(r.Out.find("progress 0%"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("progress 100%"), std::string::npos) << r.Out;
}
