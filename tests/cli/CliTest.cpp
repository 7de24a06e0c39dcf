/*
 * Checks the program's general behaviour through Cli, by exit code and by output with stderr
 * merged in. Code 0 comes with a result, 2 with a command line that cannot be used, and 1 with a
 * value refused while the command runs. The tests share no files or state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include "CliRun.h"

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

TEST(Cli, HelpAndVersion) {
    auto r = Cli("--help");
    EXPECT_EQ(r.Code, 0);
    EXPECT_NE(r.Out.find("Usage: lumivra-cli"), std::string::npos);
    EXPECT_NE(r.Out.find("colour"), std::string::npos);
    r = Cli("--version");
    EXPECT_EQ(r.Code, 0);
    EXPECT_NE(r.Out.find("lumivra-cli "), std::string::npos);
}

TEST(Cli, UnknownArgumentsGiveUsageAndExitCode2) {
    // The empty string runs the program with no arguments at all.
    for (const char* args : {"--frobnicate", "nosuchcommand", ""}) {
        const auto r = Cli(args);
        EXPECT_EQ(r.Code, 2) << args;
        EXPECT_NE(r.Out.find("Usage"), std::string::npos) << args;
    }
    const auto r = Cli("colour");
    EXPECT_EQ(r.Code, 2);
}

TEST(Cli, ColourShowsEveryForm) {
    const auto r = Cli("colour 255,0,0");
    EXPECT_EQ(r.Code, 0);
    // CMYK and HSB parts run to 255, not to 100 percent.
    EXPECT_NE(r.Out.find("CMYK: 0,255,255,0"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("HEX: #ff0000"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("HSB: 0,255,255"), std::string::npos) << r.Out;
}

TEST(Cli, ErrorsExit1WithTheMessage) {
    const auto r = Cli("colour 1.5,0,0");
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Out.find("'1.5' is not a valid integer value"), std::string::npos) << r.Out;
}
