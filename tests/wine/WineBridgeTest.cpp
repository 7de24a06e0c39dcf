// The test filters as Windows modules through the real bridges under Wine, in the Wine
// prefix the wine_prefix fixture made (LUMIVRA_WINE_PREFIX): lumivra-cli plugin-run in
// both architectures, and the editor's client for the other filters and the faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>
#include <unistd.h>

#include "CliRun.h"
#include "core/io/PictureIO.h"
#include "core/plugins/BridgeClient.h"
#include "core/plugins/PSFilterHost.h"
#include "core/plugins/PluginList.h"

using namespace lumivra;

namespace {

// The file name holds spaces, so the command lines below wrap the result in single quotes for the
// shell.
std::string Module(const std::string& arch) {
    return std::string(LUMIVRA_WINE_FILTER_DIR) + "/" + arch + "/Lumivra Test Filters.8bf";
}

// Reads the module's list afresh on each call. A bad index is recorded as a failure but does not
// stop the caller, which then gets a default TPSPluginInfo.
TPSPluginInfo Record(const std::string& arch, std::size_t index) {
    TPSPluginList list;
    list.AddFile(Module(arch));
    TPSPluginInfo info;
    EXPECT_TRUE(list.GetInfo(index, info)) << "record " << index << " of " << Module(arch);
    return info;
}

// Positions of the filters in the module's list, passed to Record and as --index, so the order
// here must match the order in which the list yields them.
enum { kInvert, kTiles, kColor, kCrash, kHang, kError, kExit, kNoisy };

// Gives each channel its own dependence on x and y, so swapped channels or shifted pixels show up.
// Values wrap at 256: pixel (3, 4) is 19, 36, 252 with alpha 24.
TLayerBitmap Pattern(int w, int h) {
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.Colour.Pixel(x, y);
            p[0] = std::uint8_t(x * 5 + y), p[1] = std::uint8_t(y * 9), p[2] = std::uint8_t(255 - x);
            // Columns 0 and 32 get alpha 0 (32 * 8 wraps), so the CLI test also requires the
            // colour of pixels with zero alpha to survive.
            b.Alpha.Set(x, y, std::uint8_t(x * 8));
        }
    return b;
}

// The directory has a fixed name and is not emptied, so files from an earlier run may still be
// there; the tests that look at an output remove it first where a stale one would mislead.
std::string Scratch(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() / "lumivra-wine-tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

TEST(WineBridge, CliInvertsTheMaskedPixelsInBothArchitectures) {
    const TLayerBitmap before = Pattern(33, 21);
    TLayerBitmap mask(33, 21, clBlack);
    // Selects columns 2 to 19 and rows 3 to 14. The check below expects a full inversion there, so
    // a mask value of 1 has to count as selected and not as a faint blend weight.
    for (int y = 3; y < 15; ++y)
        for (int x = 2; x < 20; ++x) mask.Colour.SetColor(x, y, RGB(1, 0, 0));  // barely not black
    const std::string in = Scratch("in.png"), maskFile = Scratch("mask.png");
    WritePicture(in, {TPictureImage{before, 0}});
    WritePicture(maskFile, {TPictureImage{mask, 0}});
    for (const char* arch : {"i686", "x86_64"}) {
        SCOPED_TRACE(arch);
        const std::string out = Scratch(std::string("out-") + arch + ".png");
        // Otherwise a picture left by an earlier run could pass for this run's result.
        std::remove(out.c_str());
        const auto r = Cli("plugin-run '" + Module(arch) + "' '" + in + "' '" + out + "' --mask '" + maskFile +
                           "' --no-dialog --timeout 60");
        ASSERT_EQ(r.Code, 0) << r.Out;
        const TLayerBitmap got = ReadPicture(out).at(0).Bitmap;
        EXPECT_EQ(got.Alpha, before.Alpha);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 33; ++x) {
                const bool selected = x >= 2 && x < 20 && y >= 3 && y < 15;
                for (int c = 0; c < 3; ++c) {
                    const int was = before.Colour.Pixel(x, y)[c];
                    // At (2, 3), the first selected pixel, 13, 27, 253 must become 242, 228, 2; at
                    // (1, 3) nothing may change.
                    ASSERT_EQ(got.Colour.Pixel(x, y)[c], selected ? 255 - was : was) << x << "," << y;
                }
            }
    }
}

TEST(WineBridge, CliErrorsLeaveNoOutput) {
    const std::string in = Scratch("err-in.png"), out = Scratch("err-out.png");
    // Twenty rows make more than one band of 8, so kError and kCrash fail only after rows 0 to 7
    // have been inverted and rows 8 to 15 asked for.
    WritePicture(in, {TPictureImage{Pattern(8, 20), 0}});
    // Message is a fragment looked for anywhere in the captured output. The hang case states its
    // limit twice, in Timeout and in the text, so change both together.
    struct TCase {
        int Index;
        const char* Message;
        int Timeout;  // seconds; a generous one where the filter is expected to answer
    } cases[] = {
        {kError, "The plug-in requires services not provided by this host.", 60},
        {kCrash, "crashed (access violation, exception C0000005", 60},
        {kHang, "did not answer within 3 seconds", 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        std::remove(out.c_str());
        const auto r = Cli("plugin-run '" + Module("i686") + "' '" + in + "' '" + out + "' --index " +
                           std::to_string(c.Index) + " --no-dialog --timeout " + std::to_string(c.Timeout));
        EXPECT_EQ(r.Code, 1) << r.Out;
        EXPECT_NE(r.Out.find(c.Message), std::string::npos) << r.Out;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(WineBridge, FiltersAndFaultsThroughOneHost) {
    // One host serves every run in this test, so the process ids compared below can show which
    // bridges lived on and which were replaced.
    TBridgeFilterHost host;
    // Throwing from the wait handler is how the hanging run gets stopped. The limit applies to
    // each run here, and its text is what the kHang case looks for.
    host.Events.OnWait = [](EBridgeWait what, double seconds) {
        if (what == EBridgeWait::Filtering && seconds > 3) throw EPluginCancelled("stopped by the test");
    };
    // Answers only when ColorMain's starting value 10 has arrived; otherwise the request stays
    // untouched and the colour check below fails.
    host.Events.OnColorServices = [](bridge::TColorExchange& info) {
        if (info.Selector == 0 && info.Components[0] == 10) info.Components = {7, 77, 177, 0};
    };
    const TLayerBitmap before = Pattern(50, 40);
    const TByteMap all(50, 40, 255);
    // colour is both source and result, so callers reset it from before.Colour ahead of a run.
    auto run = [&](const std::string& arch, int index, TRaster& colour) {
        return host.Run(Record(arch, std::size_t(index)), colour, all, false);
    };

    // Tiles: one plane at a time in tiles clipped at the edges.
    TRaster colour = before.Colour;
    // 50 x 40 in 37 x 23 tiles is 2 across and 2 down, so 12 requests over three planes; the
    // right-hand tiles reach to column 74 and the lower ones to row 46.
    ASSERT_TRUE(run("x86_64", kTiles, colour));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const std::uint8_t* a = before.Colour.Pixel(x, y);
            const std::uint8_t* b = colour.Pixel(x, y);
            // Pixel bytes run blue, green, red, so b[2] is the new red and must equal the old
            // green. Pixel (3, 4) goes from 19, 36, 252 to 252, 19, 36.
            ASSERT_TRUE(b[2] == a[1] && b[1] == a[0] && b[0] == a[2]) << x << "," << y;
        }
    EXPECT_GT(host.BridgeProcessId(EPluginMachine::X64), 0);

    // Colour services answered by the editor's handler.
    colour = before.Colour;
    ASSERT_TRUE(run("i686", kColor, colour));
    EXPECT_EQ(colour.GetColor(49, 39), RGB(7, 77, 177));

    // Chatter on the standard streams does not disturb the pipe.
    colour = before.Colour;
    ASSERT_TRUE(run("i686", kNoisy, colour));
    EXPECT_EQ(colour.Pixel(3, 4)[0], 255 - before.Colour.Pixel(3, 4)[0]);

    // Faults in either architecture: the picture stays, that architecture's bridge ends and a
    // new one serves the next run; the other architecture's bridge goes on.
    struct TCase {
        const char* Arch;
        int Index;
        const char* Message;
    } faults[] = {
        {"i686", kCrash, "crashed (access violation"},
        {"x86_64", kCrash, "crashed (access violation"},
        {"i686", kExit, "ended the plug-in bridge (exit code 7)"},
        {"x86_64", kExit, "ended the plug-in bridge (exit code 7)"},
        {"x86_64", kHang, "stopped by the test"},
    };
    for (const TCase& f : faults) {
        SCOPED_TRACE(std::string(f.Arch) + " " + f.Message);
        const bool x64 = std::string(f.Arch) == "x86_64";
        const EPluginMachine mine = x64 ? EPluginMachine::X64 : EPluginMachine::X86;
        const EPluginMachine other = x64 ? EPluginMachine::X86 : EPluginMachine::X64;
        // Runs above have used both architectures, and each case ends with a good run, so the
        // other bridge is expected to be alive here.
        const long otherPid = host.BridgeProcessId(other);
        colour = before.Colour;
        try {
            run(f.Arch, f.Index, colour);
            ADD_FAILURE() << "no error";
        } catch (const ELumivraError& e) {
            EXPECT_NE(std::string(e.what()).find(f.Message), std::string::npos) << e.what();
        }
        // The crash comes after the filter has inverted its first band, so this also shows that a
        // partial result is not handed back.
        EXPECT_EQ(colour, before.Colour);
        // Zero means no bridge is running. This has to be checked before the next run, which
        // starts a new one.
        EXPECT_EQ(host.BridgeProcessId(mine), 0);
        EXPECT_EQ(host.BridgeProcessId(other), otherPid);
        ASSERT_TRUE(run(f.Arch, kInvert, colour));
        EXPECT_EQ(colour.Pixel(0, 0)[1], 255 - before.Colour.Pixel(0, 0)[1]);
    }
}

// The bridge of an editor that is killed while a plug-in hangs does not linger.
TEST(WineBridge, AHangingBridgeEndsWithItsEditor) {
    const std::string in = Scratch("orphan-in.png"), out = Scratch("orphan-out.png");
    WritePicture(in, {TPictureImage{Pattern(4, 4), 0}});
    // The shell puts the CLI in the background, prints its process id and exits, so pclose returns
    // while the CLI runs on. The redirection keeps the CLI's own output out of the pipe that
    // fscanf reads.
    const std::string command = std::string(LUMIVRA_CLI) + " plugin-run '" + Module("i686") + "' '" + in + "' '" + out +
                                "' --index " + std::to_string(kHang) + " --no-dialog >/dev/null 2>&1 & echo $!";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    long cli = 0;
    ASSERT_EQ(std::fscanf(p, "%ld", &cli), 1);
    pclose(p);
    // The bridge is the CLI's child; wait until it is there and hanging.
    auto children = [](long parent) {
        std::vector<long> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::FILE* f = std::fopen((entry.path() / "stat").c_str(), "r");
            // A process may end between the listing and the open; skip it.
            if (!f) continue;
            char buf[512] = {};
            std::fread(buf, 1, sizeof buf - 1, f);
            std::fclose(f);
            // The command name sits in parentheses and may itself hold spaces or a bracket, so
            // parsing starts after the last one: "812 (a b) S 640" gives parent 640.
            const char* close = std::strrchr(buf, ')');
            long ppid = 0;
            if (close && std::sscanf(close + 2, "%*c %ld", &ppid) == 1 && ppid == parent) found.push_back(std::stol(name));
        }
        return found;
    };
    std::vector<long> bridge;
    // Polls every 100 ms, for about 20 seconds at most.
    for (int i = 0; i < 200 && bridge.empty(); ++i) {
        bridge = children(cli);
        if (bridge.empty()) usleep(100000);
    }
    ASSERT_EQ(bridge.size(), 1u);
    sleep(2);  // well into Start, where the filter never returns
    ASSERT_TRUE(std::filesystem::exists("/proc/" + std::to_string(bridge[0])));
    // SIGKILL cannot be caught, so the CLI gets no chance to end its bridge; the bridge has to go
    // by itself.
    kill(pid_t(cli), SIGKILL);
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(bridge[0]) + "/stat").c_str(), "r");
        // A zombie counts as gone, since it has ended and merely awaits its parent. Starting from
        // 'Z' gives the same answer when the process vanishes between open and read and the buffer
        // stays empty.
        char state = 'Z';
        if (f) {
            char buf[512] = {};
            std::fread(buf, 1, sizeof buf - 1, f);
            std::fclose(f);
            const char* close = std::strrchr(buf, ')');
            if (close) state = close[2];
        }
        gone = !f || state == 'Z';
        if (!gone) usleep(100000);
    }
    EXPECT_TRUE(gone) << "the bridge " << bridge[0] << " outlived its editor";
    // Keeps a failed test from leaving the hanging process behind.
    if (!gone) kill(pid_t(bridge[0]), SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(out));
}
