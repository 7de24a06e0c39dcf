// lumivra-cli's gradient, curve and brush commands.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int code;
    std::string out;
};

Result RunEngineCli(const std::string& args) {
    const std::string cmd = std::string(LUMIVRA_CLI) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class EnginesCli : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / "lumivra_engines_cli";
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override { std::filesystem::remove_all(FDir); }
    std::string P(const char* name) const { return "'" + (FDir / name).string() + "'"; }
    std::filesystem::path FDir;
};

TEST_F(EnginesCli, GradientAndCurvePresetsRoundTrip) {
    auto r = RunEngineCli("gradient-make " + P("g.grd") + " Dusk 0:255:102030 100:128:ffeedd 40:200:808080");
    ASSERT_EQ(r.code, 0) << r.out;
    r = RunEngineCli("gradient " + P("g.grd"));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Name: Dusk\nStops: 3\n0:255:102030\n40:200:808080\n100:128:ffeedd\n");

    r = RunEngineCli("curve-make " + P("c.crv") + " 0,0 128,200 255,255");
    ASSERT_EQ(r.code, 0) << r.out;
    r = RunEngineCli("curve " + P("c.crv"));
    EXPECT_EQ(r.out, "Points: 3\n0,0\n128,200\n255,255\n");
}

TEST_F(EnginesCli, BadInputGivesMessagesAndExitCodes) {
    EXPECT_EQ(RunEngineCli("gradient-make " + P("g.grd") + " X 0:255:zz0000 100:255:000000").code, 2);
    EXPECT_EQ(RunEngineCli("gradient-fill a.png b.png spiral 0,0 1,1").code, 2);
    EXPECT_EQ(RunEngineCli("curve-make " + P("c.crv") + " 1:2").code, 2);
    std::FILE* f = std::fopen((FDir / "bad.grd").c_str(), "wb");
    std::fputs("\x06\x05Hi", f);
    std::fclose(f);
    const auto r = RunEngineCli("gradient " + P("bad.grd"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("Stream read error"), std::string::npos) << r.out;
    EXPECT_EQ(RunEngineCli("curve " + P("missing.crv")).code, 1);
}

} // namespace
