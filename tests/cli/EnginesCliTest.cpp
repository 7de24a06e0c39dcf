// lumivra-cli's gradient, curve and brush commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include "CliRun.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {


class EnginesCli : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test and process: CTest runs the tests of this fixture side by side.
        FDir = std::filesystem::temp_directory_path() /
               ("lumivra_engines_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(::getpid()));
        // Clears what a run that ended before TearDown may have left under the same process id.
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    // Quoted for the shell, so only for command lines; C++ file calls need the bare path from
    // FDir.
    std::string P(const char* name) const { return "'" + (FDir / name).string() + "'"; }
    std::filesystem::path FDir;
};

TEST_F(EnginesCli, GradientAndCurvePresetsRoundTrip) {
    // The stops are given as 0, 100, 40 and must be listed as 0, 40, 100: they come back ordered
    // by position.
    auto r = Cli("gradient-make " + P("g.grd") + " Dusk 0:255:102030 100:128:ffeedd 40:200:808080");
    ASSERT_EQ(r.Code, 0) << r.Out;
    r = Cli("gradient " + P("g.grd"));
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "Name: Dusk\nStops: 3\n0:255:102030\n40:200:808080\n100:128:ffeedd\n");

    r = Cli("curve-make " + P("c.crv") + " 0,0 128,200 255,255");
    ASSERT_EQ(r.Code, 0) << r.Out;
    r = Cli("curve " + P("c.crv"));
    EXPECT_EQ(r.Out, "Points: 3\n0,0\n128,200\n255,255\n");
}

TEST_F(EnginesCli, BadInputGivesMessagesAndExitCodes) {
    EXPECT_EQ(Cli("gradient-make " + P("g.grd") + " X 0:255:zz0000 100:255:000000").Code, 2);
    // The test never makes a.png, so code 2 means the unknown kind is refused before the input is
    // opened.
    EXPECT_EQ(Cli("gradient-fill a.png b.png spiral 0,0 1,1").Code, 2);
    EXPECT_EQ(Cli("curve-make " + P("c.crv") + " 1:2").Code, 2);
    std::FILE* f = std::fopen((FDir / "bad.grd").c_str(), "wb");
    // Four bytes in all, too few for a gradient. The H ends the hex escape because it is not a hex
    // digit.
    std::fputs("\x06\x05Hi", f);
    std::fclose(f);
    const auto r = Cli("gradient " + P("bad.grd"));
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Out.find("Stream read error"), std::string::npos) << r.Out;
    // A file that cannot be opened gives 1, like one with bad contents; 2 is kept for bad
    // arguments.
    EXPECT_EQ(Cli("curve " + P("missing.crv")).Code, 1);
}

} // namespace
