#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int code;
    std::string out;
};

// Runs lumivra-cli with the arguments; stdout and stderr together.
Result RunCli(const std::string& args) {
    const std::string cmd = std::string(LUMIVRA_CLI) + " " + args + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

} // namespace

TEST(Cli, HelpAndVersion) {
    auto r = RunCli("--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Usage: lumivra-cli"), std::string::npos);
    EXPECT_NE(r.out.find("colour"), std::string::npos);
    r = RunCli("--version");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("lumivra-cli "), std::string::npos);
}

TEST(Cli, UnknownArgumentsGiveUsageAndExitCode2) {
    for (const char* args : {"--frobnicate", "nosuchcommand", ""}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args;
    }
    const auto r = RunCli("colour");
    EXPECT_EQ(r.code, 2);
}

TEST(Cli, ColourShowsEveryForm) {
    const auto r = RunCli("colour 255,0,0");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("CMYK: 0,255,255,0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HEX: #ff0000"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("HSB: 0,255,255"), std::string::npos) << r.out;
}

TEST(Cli, ErrorsExit1WithTheMessage) {
    const auto r = RunCli("colour 1.5,0,0");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("'1.5' is not a valid integer value"), std::string::npos) << r.out;
}
