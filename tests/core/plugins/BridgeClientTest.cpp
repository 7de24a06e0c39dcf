// The editor's bridge client against the bridge built for this machine (the same server
// as the Windows bridge, running the native build of the test filters), against fake
// bridges that misbehave, and the protocol and module helpers on their own. The Wine runs
// of the real bridges are in tests/wine.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/plugins/BridgeClient.h"
#include "core/plugins/BridgeProtocol.h"
#include "core/plugins/PSFilterHost.h"

using namespace lumivra;
using namespace lumivra::bridge;

namespace {

TBridgeSettings NativeSettings() {
    TBridgeSettings s;
    // In the sanitizer build a plug-in's crash is the operating system's to report (the
    // sanitizer would turn it into an exit), as it is for a plug-in of the real bridge.
    s.NativeBridge = {"/usr/bin/env", "ASAN_OPTIONS=handle_segv=0", LUMIVRA_TEST_BRIDGE};
    return s;
}

TPSPluginInfo Filter(const std::string& entry) {
    TPSPluginInfo p;
    p.FileName = LUMIVRA_TEST_FILTERS;
    p.EntryPoint = entry;
    // The name turns up in error messages: the crash test looks for "Test CrashMain" in quotes.
    p.Name = "Test " + entry;
    return p;
}

// A layer with a pattern in every channel and uneven alpha.
TLayerBitmap PatternLayer(int w, int h) {
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.Colour.Pixel(x, y);
            p[0] = std::uint8_t(x * 7 + y);       // blue
            p[1] = std::uint8_t(x * 3 + y * 5);   // green
            p[2] = std::uint8_t(200 - x - y * 2);  // red
            // Alpha is 0 at (0, 0) and wraps many times over the layer. ExpectFiltered asks for
            // the filtered colour at such transparent pixels too, so colour hidden by alpha must
            // not be skipped.
            b.Alpha.Set(x, y, std::uint8_t((x * 31 + y * 17) % 256));
        }
    return b;
}

// A selection with hard and soft values: the left half selected, 1 on column 1 of every
// row (a feathered edge), 0 elsewhere.
TByteMap SoftSelection(int w, int h) {
    TByteMap s(w, h);
    // For a width of 6 a row reads 255, 1, 255, 0, 0, 0. The weak value 1 sits among full ones to
    // show whether it is treated as selected.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s.Set(x, y, x < w / 2 ? (x == 1 ? 1 : 255) : 0);
    return s;
}

using TPixelRule = std::function<void(const std::uint8_t* in, std::uint8_t* out)>;

// Compares byte for byte. A null selection means the whole layer, and any non-zero value counts as
// fully selected, so a soft edge is not blended. A failed ASSERT returns from this helper only and
// the calling test carries on.
void ExpectFiltered(const TLayerBitmap& before, const TLayerBitmap& after, const TByteMap* selection,
                    const TPixelRule& rule) {
    ASSERT_EQ(after.Width(), before.Width());
    EXPECT_EQ(after.Alpha, before.Alpha) << "the alpha channel must come back exactly";
    for (int y = 0; y < before.Height(); ++y)
        for (int x = 0; x < before.Width(); ++x) {
            // The rule writes to a buffer of its own, so a rule that moves channels, such as
            // kRotate, reads untouched input.
            std::uint8_t want[3];
            const std::uint8_t* in = before.Colour.Pixel(x, y);
            const bool selected = !selection || selection->Get(x, y) != 0;
            if (selected) rule(in, want);
            else std::memcpy(want, in, 3);
            const std::uint8_t* got = after.Colour.Pixel(x, y);
            ASSERT_TRUE(std::memcmp(got, want, 3) == 0) << "pixel " << x << "," << y << " selected " << selected;
        }
}

// Applied twice it gives back the input, since 255 - (255 - v) = v. The test of the staying bridge
// relies on that.
const TPixelRule kInvert = [](const std::uint8_t* in, std::uint8_t* out) {
    for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(255 - in[c]);
};
// Red from green, green from blue, blue from red (bytes are blue, green, red).
const TPixelRule kRotate = [](const std::uint8_t* in, std::uint8_t* out) {
    out[2] = in[1];
    out[1] = in[0];
    out[0] = in[2];
};

} // namespace

// ------------------------------------------------------------------ protocol

TEST(BridgeProtocol, RequestsAndResultsRoundTrip) {
    TRunRequest q;
    // The accented letter is two UTF-8 bytes, which must come through unchanged together with the
    // backslashes.
    q.ModulePath = "Z:\\plug-ins\\Fil\xc3\xa9.8bf";
    q.EntryPoint = "PluginMain";
    q.Name = "Blur & Sharpen";
    q.FilterCases[1] = {1, 2, 8, 0};
    q.SharedPath = "Z:\\dev\\shm\\lumivra-x\\pixels";
    q.Width = 4000;
    q.Height = 3000;
    q.ShowDialog = false;
    // Encode yields the payload that DecodeRun takes as it is. The frame header is a separate
    // matter, checked through DecodeHeader below.
    const TRunRequest r = DecodeRun(Encode(q).Bytes());
    EXPECT_EQ(r.ModulePath, q.ModulePath);
    EXPECT_EQ(r.Name, q.Name);
    EXPECT_EQ(r.FilterCases, q.FilterCases);
    EXPECT_EQ(r.Width, 4000u);
    EXPECT_FALSE(r.ShowDialog);
    // The code is negative, so it must travel as a signed number.
    TRunResult res{ERunStatus::PluginError, -30900, "The plug-in requires services not provided by this host.", false};
    const TRunResult back = DecodeResult(Encode(res).Bytes());
    EXPECT_EQ(back.Status, ERunStatus::PluginError);
    EXPECT_EQ(back.Code, -30900);
    EXPECT_EQ(back.Message, res.Message);
}

TEST(BridgeProtocol, DamagedFramesAreRefused) {
    // Builds a frame header from its three words in their order on the wire: magic, type, length.
    // The copy relies on kFrameHeaderSize being no more than the 12 bytes written here.
    const auto header = [](std::uint32_t magic, std::uint32_t type, std::uint32_t length) {
        TWriter w;
        w.U32(magic);
        w.U32(type);
        w.U32(length);
        std::uint8_t b[kFrameHeaderSize];
        std::memcpy(b, w.Bytes().data(), kFrameHeaderSize);
        return DecodeHeader(b);
    };
    EXPECT_THROW(header(0x12345678, 1, 0), EProtocolError);
    // The limit itself is still accepted and one byte more is refused, whatever the type.
    EXPECT_THROW(header(kFrameMagic, 6, kMaxFramePayload + 1), EProtocolError);
    EXPECT_NO_THROW(header(kFrameMagic, 6, kMaxFramePayload));

    std::vector<std::uint8_t> run = Encode(TRunRequest{}).Bytes();
    // Payloads must match their fields exactly: a missing byte and a spare one are both errors. In
    // the string case four length bytes claim far more than the single letter that follows, so the
    // length has to be compared with what is left before it is used.
    struct TCase {
        const char* What;
        std::function<void()> Decode;
    } cases[] = {
        {"run cut short", [&] { DecodeRun({run.begin(), run.end() - 1}); }},
        {"run with a byte too many", [&] { auto b = run; b.push_back(0); DecodeRun(b); }},
        {"string longer than the payload", [&] { DecodeRun({0xFF, 0xFF, 0xFF, 0x7F, 'a'}); }},
        {"unknown run status", [&] { TWriter w; w.U32(99); w.I32(0); w.Str(""); w.U8(0); DecodeResult(w.Bytes()); }},
        {"unknown phase", [&] { TWriter w; w.U32(0); DecodePhase(w.Bytes()); }},
        {"empty colour reply", [&] { DecodeColor({}); }},
    };
    for (const TCase& c : cases) EXPECT_THROW(c.Decode(), EProtocolError) << c.What;
}

TEST(BridgeProtocol, SharedFileSizeHoldsColourAndMask) {
    // Four bytes per pixel, three for the colour and one for the mask: 4000 x 3000 x 4 =
    // 48,000,000. A side of zero gives no size at all.
    EXPECT_EQ(SharedFileSize(4000, 3000), std::optional<std::size_t>(48000000));
    EXPECT_FALSE(SharedFileSize(0, 10));
    EXPECT_FALSE(SharedFileSize(10, 0));
}

// ------------------------------------------------------------------ module facts

TEST(BridgeModules, MachineComesFromThePeHeader) {
    // Builds the least a module needs for its machine to be found: MZ at the start, the offset of
    // the PE header at 0x3C with its low byte first, and the machine word 4 bytes into that
    // header. The vector starts zeroed, which supplies the two zero bytes after PE.
    const auto module = [](std::uint16_t machine, std::uint32_t peAt = 0x80, std::size_t size = 0x100) {
        std::vector<std::uint8_t> b(size);
        if (size >= 2) b[0] = 'M', b[1] = 'Z';
        if (size >= 0x40)
            for (int i = 0; i < 4; ++i) b[0x3C + std::size_t(i)] = std::uint8_t(peAt >> (8 * i));
        // The header is written only where it fits. With an offset of 0xFC it would end at 0x102,
        // past the 0x100 bytes, so that case keeps an offset leading to a cut header.
        if (peAt + 6 <= size) {
            b[peAt] = 'P', b[peAt + 1] = 'E';
            b[peAt + 4] = std::uint8_t(machine), b[peAt + 5] = std::uint8_t(machine >> 8);
        }
        return b;
    };
    struct TCase {
        const char* What;
        std::vector<std::uint8_t> Bytes;
        EPluginMachine Want;
    } cases[] = {
        {"i386", module(0x014C), EPluginMachine::X86},
        {"x86-64", module(0x8664), EPluginMachine::X64},
        {"ARM64", module(0xAA64), EPluginMachine::Unknown},
        {"header offset past the end", module(0x014C, 0x4000), EPluginMachine::Unknown},
        {"header cut short", module(0x014C, 0xFC), EPluginMachine::Unknown},
        {"no DOS header", std::vector<std::uint8_t>(0x100, 0), EPluginMachine::Unknown},
        {"tiny file", module(0x014C, 0x80, 2), EPluginMachine::Unknown},
    };
    for (const TCase& c : cases) EXPECT_EQ(ModuleMachine(c.Bytes), c.Want) << c.What;
    // A file that cannot be opened gives Unknown and no exception.
    EXPECT_EQ(ReadModuleMachine("/nonexistent/filter.8bf"), EPluginMachine::Unknown);
}

TEST(BridgeModules, WinePathsLieOnDriveZ) {
    EXPECT_EQ(WinePath("/home/ann/filters/Blur.8bf"), "Z:\\home\\ann\\filters\\Blur.8bf");
    // The dot parts are folded away as the path is converted, so /tmp/a/../b/./c.8bf has no trace
    // of the folder a.
    EXPECT_EQ(WinePath("/tmp/a/../b/./c.8bf"), "Z:\\tmp\\b\\c.8bf");
    EXPECT_EQ(WinePath("/dev/shm/lumivra-1/pixels"), "Z:\\dev\\shm\\lumivra-1\\pixels");
    // Spaces and UTF-8 bytes pass through without quoting or recoding.
    EXPECT_EQ(WinePath("/Fil\xc3\xa9s/x y.8bf"), "Z:\\Fil\xc3\xa9s\\x y.8bf");
}

TEST(BridgeModules, PluginMaskCountsSoftEdgesAsSelected) {
    // No selection: everything; a selection: any non-zero byte is 255; pixels of a layer
    // larger than the selection are outside it.
    const TByteMap none = PluginMask(3, 2, nullptr);
    EXPECT_EQ(none, TByteMap(3, 2, 255));
    TByteMap sel(2, 2);
    sel.Set(0, 0, 1);
    sel.Set(1, 0, 128);
    sel.Set(0, 1, 255);
    // The selection is 2 x 2 and the layer 3 x 3, so column 2 and row 2 lie outside. The values 1,
    // 128 and 255 all become 255, while (1, 1) was never set and stays 0.
    const TByteMap mask = PluginMask(3, 3, &sel);
    const std::uint8_t want[3][3] = {{255, 255, 0}, {255, 0, 0}, {0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(mask.Get(x, y), want[y][x]) << x << "," << y;
}

// ------------------------------------------------------------------ runs through a bridge

TEST(BridgeClient, FiltersChangeExactlyTheSelectedColour) {
    struct TCase {
        const char* Entry;
        TPixelRule Rule;
        bool WithSelection;
    } cases[] = {
        {"InvertMain", kInvert, true},
        {"InvertMain", kInvert, false},
        {"TilesMain", kRotate, true},  // tiles of 37 x 23 and single planes over 80 x 50
        {"NoisyMain", kInvert, true},  // chatter on stdout does not reach the messages
    };
    // One host serves all the cases, so later ones also show that an earlier run left nothing
    // behind in the bridge.
    TBridgeFilterHost host(NativeSettings());
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Entry) + (c.WithSelection ? " with a selection" : " without a selection"));
        const TLayerBitmap before = PatternLayer(80, 50);
        const TByteMap selection = SoftSelection(80, 50);
        TLayerBitmap layer = before;
        EXPECT_TRUE(ApplyPluginToLayer(host, Filter(c.Entry), layer, c.WithSelection ? &selection : nullptr, true));
        ExpectFiltered(before, layer, c.WithSelection ? &selection : nullptr, c.Rule);
    }
}

TEST(BridgeClient, TheBridgeStaysForTheNextRun) {
    TBridgeFilterHost host(NativeSettings());
    // An id of 0 means that no bridge is running: creating the host starts none, the first run
    // does.
    EXPECT_EQ(host.BridgeProcessId(EPluginMachine::X86), 0);
    TLayerBitmap layer = PatternLayer(5, 4);
    ApplyPluginToLayer(host, Filter("InvertMain"), layer, nullptr, false);
    // The native bridge is kept under the X86 slot, which is why the tests ask for that machine
    // whatever they run on.
    const long pid = host.BridgeProcessId(EPluginMachine::X86);
    EXPECT_GT(pid, 0);
    ApplyPluginToLayer(host, Filter("InvertMain"), layer, nullptr, false);
    EXPECT_EQ(layer, PatternLayer(5, 4)) << "inverted twice";
    // The same id shows that the second run reached the process already running and not a new one.
    EXPECT_EQ(host.BridgeProcessId(EPluginMachine::X86), pid);
    host.Shutdown();
    EXPECT_EQ(host.BridgeProcessId(EPluginMachine::X86), 0);
}

TEST(BridgeClient, ColourServicesReachTheHandler) {
    TBridgeFilterHost host(NativeSettings());
    TLayerBitmap layer = PatternLayer(6, 3);
    // No handler: the info comes back as the plug-in sent it (10, 20, 30).
    ApplyPluginToLayer(host, Filter("ColorMain"), layer, nullptr, true);
    EXPECT_EQ(layer.Colour.GetColor(5, 2), RGB(10, 20, 30));
    std::vector<TColorExchange> asked;
    host.Events.OnColorServices = [&](TColorExchange& info) {
        // The request is copied before the handler changes it, so the checks below see what the
        // plug-in sent. The reply goes back through the same structure.
        asked.push_back(info);
        info.Components = {200, 100, 50, 0};
        info.SourceSpace = 7;  // the host puts the colour spaces back to RGB
    };
    const TByteMap selection = SoftSelection(6, 3);
    // Taken after the first run, so outside the selection the layer must keep the colour 10, 20,
    // 30 from that run.
    const TLayerBitmap before = layer;
    ApplyPluginToLayer(host, Filter("ColorMain"), layer, &selection, true);
    // The first run came before the handler was set, so one request is expected and not two.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Selector, kColorServicesChooseColor);
    EXPECT_EQ(asked[0].Components[0], 10);
    ExpectFiltered(before, layer, &selection, [](const std::uint8_t*, std::uint8_t* out) {
        // The reply 200, 100, 50 is in the order red, green, blue, while the pixel bytes are
        // stored blue first.
        out[2] = 200, out[1] = 100, out[0] = 50;
    });
}

TEST(BridgeClient, AFaultyPluginEndsOnlyItsRun) {
    struct TCase {
        const char* Entry;
        const char* Message;  // part of the message
        bool BridgeEnds;
    } cases[] = {
        {"CrashMain", "\"Test CrashMain\" crashed", true},
        {"ExitMain", "ended the plug-in bridge (exit code 7)", true},
        {"HangMain", "stopped by the test", true},
        {"ErrorMain", "The plug-in requires services not provided by this host.", false},
    };
    TBridgeFilterHost host(NativeSettings());
    // Throwing from OnWait is how a run is cancelled. The limit applies to the filtering phase
    // alone, so a slow start of the bridge is not mistaken for a hanging filter.
    host.Events.OnWait = [](EBridgeWait what, double seconds) {
        if (what == EBridgeWait::Filtering && seconds > 0.5) throw EPluginCancelled("stopped by the test");
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Entry);
        const TLayerBitmap before = PatternLayer(16, 40);  // several bands of rows
        TLayerBitmap layer = before;
        try {
            ApplyPluginToLayer(host, Filter(c.Entry), layer, nullptr, true);
            ADD_FAILURE() << "no error";
        } catch (const ELumivraError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(layer, before) << "the picture must not change, not even the rows written before the fault";
        // A crash, an exit and a cancelled run cost the bridge its process. An error code is an
        // ordinary answer, after which the same process stays in use.
        EXPECT_EQ(host.BridgeProcessId(EPluginMachine::X86) == 0, c.BridgeEnds);
        // The next run gets a working bridge.
        ApplyPluginToLayer(host, Filter("InvertMain"), layer, nullptr, true);
        ExpectFiltered(before, layer, nullptr, kInvert);
    }
}

TEST(BridgeClient, ErrorCodesKeepTheirCode) {
    TBridgeFilterHost host(NativeSettings());
    TLayerBitmap layer = PatternLayer(4, 20);
    try {
        ApplyPluginToLayer(host, Filter("ErrorMain"), layer, nullptr, false);
        FAIL() << "no error";
    } catch (const EPluginError& e) {
        // The plug-in's own number must survive the trip through the bridge. Another exception
        // type would not be caught here and would fail the test.
        EXPECT_EQ(e.Code(), -30900);
    }
}

TEST(BridgeClient, MissingModulesAndEntriesChangeNothing) {
    TBridgeFilterHost host(NativeSettings());
    const TLayerBitmap before = PatternLayer(4, 4);
    // The first plug-in names an entry missing from a module that exists, the second a module that
    // does not exist. Both must be reported as a failed run with the layer untouched.
    for (TPSPluginInfo plugin : {Filter("NoSuchEntry"), Filter("InvertMain")}) {
        if (plugin.EntryPoint == "InvertMain") plugin.FileName = "/nonexistent/filters.so";
        TLayerBitmap layer = before;
        EXPECT_THROW(ApplyPluginToLayer(host, plugin, layer, nullptr, true), EPluginRunError) << plugin.EntryPoint;
        EXPECT_EQ(layer, before);
    }
}

TEST(BridgeClient, BrokenBridgesGiveClearMessages) {
    // Shell commands stand in for the bridge. The sleep after each printf keeps the process alive,
    // so the bad bytes are what the client meets and not an early exit. The huge message carries
    // the right magic and type 1 but a length of 0x7FFFFFFF. With exec the sleep replaces the
    // shell, so ending that process leaves no child behind.
    struct TCase {
        const char* What;
        std::vector<std::string> Command;
        const char* Message;
    } cases[] = {
        {"leaves at once", {"/bin/true"}, "ended the plug-in bridge (exit code 0)"},
        {"cannot be started", {"/nonexistent/lumivra-bridge"}, "could not be started"},
        {"sends garbage", {"/bin/sh", "-c", "printf 'hello, this is not it'; sleep 5"}, "not a message"},
        {"announces a huge message", {"/bin/sh", "-c", "printf 'LMVB\\001\\000\\000\\000\\377\\377\\377\\177'; sleep 5"},
         "oversized"},
        {"never answers", {"/bin/sh", "-c", "exec sleep 30"}, "gave up waiting"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TBridgeSettings s;
        s.NativeBridge = c.Command;
        TBridgeFilterHost host(s);
        // Here waiting in any phase ends after half a second, since a fake bridge may never get as
        // far as filtering.
        host.Events.OnWait = [](EBridgeWait, double seconds) {
            if (seconds > 0.5) throw EPluginCancelled("gave up waiting");
        };
        const TLayerBitmap before = PatternLayer(3, 3);
        TLayerBitmap layer = before;
        try {
            ApplyPluginToLayer(host, Filter("InvertMain"), layer, nullptr, true);
            ADD_FAILURE() << "no error";
        } catch (const ELumivraError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(layer, before);
        // No broken bridge is kept for the next run.
        EXPECT_EQ(host.BridgeProcessId(EPluginMachine::X86), 0);
    }
}

TEST(BridgeClient, WithoutWineARunSaysHowToGetIt) {
    // No native bridge is set, so the host has to pick one by the module's machine and comes upon
    // the missing Wine.
    TBridgeSettings s;
    s.Wine = "/nonexistent/wine";
    s.WinePrefix = "/nonexistent/prefix";
    TBridgeFilterHost host(s);
    TLayerBitmap layer = PatternLayer(2, 2);
    TPSPluginInfo plugin = Filter("InvertMain");
    // A Windows module header, so that the host gets as far as choosing a bridge.
    const std::string module = ::testing::TempDir() + "lumivra-wine-check.8bf";
    {
        std::vector<std::uint8_t> b(0x100);
        // The offset at 0x3C points to 0x80, where PE stands, and the machine bytes 4C 01 read as
        // 0x014C, the 32-bit kind.
        b[0] = 'M', b[1] = 'Z', b[0x3C] = 0x80, b[0x80] = 'P', b[0x81] = 'E', b[0x84] = 0x4C, b[0x85] = 0x01;
        FILE* f = std::fopen(module.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(b.data(), 1, b.size(), f);
        // Closing the file flushes it, so the host finds the whole header when it reads the
        // module.
        std::fclose(f);
    }
    plugin.FileName = module;
    try {
        ApplyPluginToLayer(host, plugin, layer, nullptr, true);
        FAIL() << "no error";
    } catch (const EPluginRunError& e) {
        EXPECT_NE(std::string(e.what()).find("need Wine"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("apt install wine"), std::string::npos) << e.what();
    }
    std::remove(module.c_str());
}

TEST(BridgeModules, SixtyFourBitModulesUseTheir8664Entry) {
    TPSPluginInfo info;
    // Builds a resource with a single property: ten leading bytes ending in the count, then four
    // words and the padded value. The parameter type accepts a key of four letters and its closing
    // zero, so another length does not compile.
    auto prop = [](const char (&key)[5], const std::string& value) {
        std::vector<std::uint8_t> b(value.begin(), value.end());
        // Pads with zeros to a multiple of 4 and leaves at least one to end the string: 6 letters
        // give (6 + 4) & ~3 = 8 bytes, and 4 letters also give 8.
        b.resize((value.size() + 4) & ~std::size_t(3), 0);
        std::vector<std::uint8_t> p{1, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // prefix, version, count 1
        const std::uint32_t words[4] = {0x3842494D, FourCC(key), 0,
                                        std::uint32_t(b.size())};
        for (std::uint32_t w : words)
            for (int i = 0; i < 4; ++i) p.push_back(std::uint8_t(w >> (8 * i)));
        p.insert(p.end(), b.begin(), b.end());
        return p;
    };
    // Both resources are read into the same info, so the second must add to the first and not
    // reset it.
    ParsePipl(prop("8664", "Main64"), info);
    ParsePipl(prop("wx86", "Main32"), info);
    EXPECT_EQ(info.EntryPoint64, "Main64");
    EXPECT_EQ(info.Present, 1u << pkEntryPoint) << "8664 is no key of the table";
    EXPECT_EQ(PluginEntryPoint(info, EPluginMachine::X64), "Main64");
    EXPECT_EQ(PluginEntryPoint(info, EPluginMachine::X86), "Main32");
    // With no 64-bit entry of its own, a 64-bit module falls back to the ordinary entry point.
    info.EntryPoint64.clear();
    EXPECT_EQ(PluginEntryPoint(info, EPluginMachine::X64), "Main32");
}
