/*
 * Checks the plugins command: the exact tab-separated listing of built Windows test modules, and
 * empty output when a folder holds none. The listing test needs LUMIVRA_MINGW_PLUGIN_DIR at
 * compile time and is skipped without it; the other makes its own empty folder.
 */
#include <gtest/gtest.h>

#include "CliRun.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

TEST(PluginsCli, ListsEveryRecordTabSeparated) {
#ifndef LUMIVRA_MINGW_PLUGIN_DIR
    GTEST_SKIP() << "mingw-w64 not found: no Windows test modules were built";
#else
    const std::string dir = LUMIVRA_MINGW_PLUGIN_DIR;
    const auto r = Cli("plugins '" + dir + "/i686'", false);
    EXPECT_EQ(r.Code, 0);
    const std::string file = dir + "/i686/Mingw Filter.8bf";
    // One module gives two records, and an empty field keeps its tab so the columns stay in place.
    EXPECT_EQ(r.Out, "0\t0\tLumivra Tests\tMingw Invert\tPluginMain\t1024\t08\t" + file + "\n" +
                     "1\t4\t\tSecond\tFormatMain\t0\t00\t" + file + "\n");
    // Sub-folders are walked: both architectures' modules.
    const auto all = Cli("plugins '" + dir + "'", false);
    EXPECT_EQ(all.Code, 0);
    EXPECT_NE(all.Out.find("\n1\t4\t"), std::string::npos) << all.Out;
#endif
}

TEST(PluginsCli, NothingFoundIsNotAnError) {
    const std::string empty = (std::filesystem::temp_directory_path() / "lumivra-no-plugins-here").string();
    std::filesystem::create_directories(empty);
    auto r = Cli("plugins '" + empty + "'", false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "");
    // A folder that does not exist counts as empty; only leaving the argument out is an error,
    // code 2.
    r = Cli("plugins '" + empty + "/missing'", false);
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, "");
    std::filesystem::remove_all(empty);
    EXPECT_EQ(Cli("plugins 2>/dev/null", false).Code, 2);
}
