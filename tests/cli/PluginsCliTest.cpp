#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

struct TOutput {
    int Code;
    std::string Out;
};

// Runs lumivra-cli; stdout only (stderr goes to the test's own).
TOutput RunCliStdout(const std::string& args) {
    const std::string cmd = std::string(LUMIVRA_CLI) + " " + args;
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

} // namespace

TEST(PluginsCli, ListsEveryRecordTabSeparated) {
#ifndef LUMIVRA_MINGW_PLUGIN_DIR
    GTEST_SKIP() << "mingw-w64 not found: no Windows test modules were built";
#else
    const std::string dir = LUMIVRA_MINGW_PLUGIN_DIR;
    const auto r = RunCliStdout("plugins '" + dir + "/i686'");
    EXPECT_EQ(r.Code, 0);
    const std::string file = dir + "/i686/Mingw Filter.8bf";
    EXPECT_EQ(r.Out, "0\t0\tLumivra Tests\tMingw Invert\tPluginMain\t1024\t08\t" + file + "\n" +
                     "1\t4\t\tSecond\tFormatMain\t0\t00\t" + file + "\n");
    // Sub-folders are walked: both architectures' modules.
    const auto all = RunCliStdout("plugins '" + dir + "'");
    EXPECT_EQ(all.Code, 0);
    EXPECT_NE(all.Out.find("\n1\t4\t"), std::string::npos) << all.Out;
#endif
}

TEST(PluginsCli, NothingFoundIsNotAnError) {
    const std::string empty = (std::filesystem::temp_directory_path() / "lumivra-no-plugins-here").string();
    std::filesystem::create_directories(empty);
    auto r = RunCliStdout("plugins '" + empty + "'");
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "");
    r = RunCliStdout("plugins '" + empty + "/missing'");
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "");
    std::filesystem::remove_all(empty);
    EXPECT_EQ(RunCliStdout("plugins 2>/dev/null").Code, 2);
}
