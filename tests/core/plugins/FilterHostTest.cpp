/*
 * Runs TPSFilterHost against a real shared-library plug-in and checks both sides of the exchange:
 * what the host puts in the filter record and writes to the picture, and what the plug-in
 * received. A typical test sets fields in Config, calls Run to load, execute and unload, then
 * reads Log, Buffer or the record. Config and Log are memory inside the plug-in module, so they
 * stay readable only while the fixture holds its own handle to that module. The host works on the
 * fixture's rasters through pointers, so a test can change the picture or the mask by assigning to
 * those members before a run.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "TestFilterPlugin.h"
#include "core/plugins/FpuControl.h"
#include "core/plugins/PSFilterHost.h"

using namespace lumivra;

namespace {

// Records what the display procedure draws.
class TRecordingPlatform : public TNativePluginPlatform {
public:
    // Keeps its own copy of the bitmap, so the pixels can still be examined once the run is over.
    void DrawPixels(void* dc, int x, int y, const TRaster& bitmap) override {
        Context = dc, X = x, Y = y, Drawn = bitmap;
    }
    void* Context = nullptr;
    // -1 marks "not drawn yet", since column 0 and row 0 are valid positions.
    int X = -1, Y = -1;
    TRaster Drawn;
};

class FilterHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept open for the whole test, so the plug-in's globals outlive each run's unload.
        FLibrary = dlopen(LUMIVRA_TEST_PLUGIN, RTLD_NOW);
        ASSERT_NE(FLibrary, nullptr) << dlerror();
        auto state = reinterpret_cast<TTestPluginState>(dlsym(FLibrary, "TestPluginState"));
        ASSERT_NE(state, nullptr);
        // Receives the addresses of the module's own configuration and log. Both are then set to
        // defaults, so nothing from an earlier test carries over if the module stayed in memory.
        state(&Config, &Log);
        *Config = TTestPluginConfig{};
        *Log = TTestPluginLog{};
        // Picture is the untouched reference. InBuffer and Buffer start as equal copies of it, so
        // any difference between Buffer and Picture after a run is the run's doing.
        Picture = MakePicture(5, 5);
        InBuffer = Picture;
        Buffer = Picture;
        // 255 everywhere lets the filtered result through completely, so tests that aren't about
        // masking see the plug-in's plain output.
        Mask = TByteMap(5, 5, 255);
        // The host is given addresses, not values. Assigning a new raster to Buffer later needs no
        // second SetBuffer call.
        Host.SetInBuffer(&InBuffer);
        Host.SetBuffer(&Buffer);
        Host.SetMask(&Mask);
    }
    // Also runs when SetUp failed on an assertion, hence the null check. Config and Log must not
    // be touched after the close.
    void TearDown() override {
        if (FLibrary) dlclose(FLibrary);
    }

    // Gives neighbouring pixels and the three channels different values, so a swapped axis,
    // channel or offset shows up. Pixel (3, 2) is red 32, green 103, blue 202.
    static TRaster MakePicture(int w, int h) {
        TRaster r(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) r.SetColor(x, y, RGB(std::uint8_t(10 * x + y), std::uint8_t(100 + x), std::uint8_t(200 + y)));
        return r;
    }
    // Builds the expected result of InvertMain independently of the host, by flipping every bit of
    // a copy.
    static TRaster Inverted(const TRaster& r) {
        TRaster out = r;
        for (std::size_t i = 0; i < out.SizeBytes(); ++i) out.Data()[i] ^= 0xFF;
        return out;
    }

    // Names the same module that SetUp opened, so the host's load shares its globals and Config
    // reaches the plug-in that runs. The other fields keep their defaults.
    TPSPluginInfo Plugin(const char* entry) {
        TPSPluginInfo info;
        info.FileName = LUMIVRA_TEST_PLUGIN;
        info.EntryPoint = entry;
        return info;
    }
    // LoadPlugin, Execute, UnloadPlugin, as the owner runs a plug-in.
    bool Run(const char* entry) {
        // A failed load is recorded but doesn't stop the helper; Execute then has nothing to run
        // and returns false.
        EXPECT_TRUE(Host.LoadPlugin(Plugin(entry)));
        bool done = false;
        // Unloads on the error path too and rethrows, so a test can examine the exception and
        // still run the same host again.
        try {
            done = Host.Execute();
        } catch (...) {
            Host.UnloadPlugin();
            throw;
        }
        Host.UnloadPlugin();
        return done;
    }
    // Two pointers can't form a list of ints, so the braces select the range constructor and copy
    // the first SelectorCount entries.
    std::vector<int> Selectors() const { return {Log->Selectors, Log->Selectors + Log->SelectorCount}; }

    void* FLibrary = nullptr;
    TTestPluginConfig* Config = nullptr;
    TTestPluginLog* Log = nullptr;
    // Must stay declared before Host, because members are initialized in declaration order and
    // Host is constructed from it.
    std::shared_ptr<TRecordingPlatform> Platform = std::make_shared<TRecordingPlatform>();
    TPSFilterHost Host{Platform};
    TRaster Picture, InBuffer, Buffer;
    TByteMap Mask;
};

TEST_F(FilterHost, LoadPluginNeedsModuleAndEntry) {
    // The two ways to fail are tried separately: a good module with an unknown entry, then a known
    // entry in a module that doesn't exist.
    auto info = Plugin("NoSuchEntry");
    EXPECT_FALSE(Host.LoadPlugin(info));
    info = Plugin("ProbeMain");
    info.FileName = "/no/such/module.so";
    EXPECT_FALSE(Host.LoadPlugin(info));
    // Nothing loaded: the run leaves the picture alone and reports nothing.
    EXPECT_FALSE(Host.Execute());
    EXPECT_EQ(Buffer, Picture);
    // The earlier failures must not spoil the host for a later valid load.
    EXPECT_TRUE(Host.LoadPlugin(Plugin("ProbeMain")));
    EXPECT_EQ(Host.CurrentPlugin().EntryPoint, "ProbeMain");
    Host.UnloadPlugin();
    EXPECT_FALSE(Host.HasEntry());
}

TEST_F(FilterHost, RecordHoldsTheHostValues) {
    // Width and height differ here, so a record with the two exchanged fails. The assignments go
    // into the objects the host already points at.
    Buffer = InBuffer = MakePicture(7, 3);
    Mask = TByteMap(7, 3, 255);
    ASSERT_TRUE(Run("ProbeMain"));
    // The record belongs to the host and keeps its values after Run has unloaded the plug-in.
    const TFilterRecord& r = Host.FilterRecord();
    EXPECT_EQ(r.serialNumber, 0);
    EXPECT_EQ(r.imageSize.v, 3);
    EXPECT_EQ(r.imageSize.h, 7);
    EXPECT_EQ(r.wholeSize.v, 3);
    EXPECT_EQ(r.wholeSize.h, 7);
    EXPECT_EQ(r.planes, 3);
    EXPECT_EQ(r.filterRect.top, 0);
    EXPECT_EQ(r.filterRect.left, 0);
    EXPECT_EQ(r.filterRect.bottom, 3);
    EXPECT_EQ(r.filterRect.right, 7);
    EXPECT_EQ(r.hostSig, 0x3842494Du);
    EXPECT_EQ(r.imageMode, 3);
    // Fixed-point with 16 fraction bits, as in the transfer tests where 0x20000 is a rate of 2.0;
    // 0x00480000 is therefore 72.0.
    EXPECT_EQ(r.imageHRes, 0x00480000);
    EXPECT_EQ(r.imageVRes, 0x00480000);
    const TFixed monitor[10] = {0x0001CCCC, 0x0000A000, 0x00005709, 0x000047AE, 0x00009851,
                                0x000027AE, 0x000011EB, 0x0000500D, 0x00005439, 0x00008000};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(r.monitor[i], monitor[i]) << i;
    EXPECT_EQ((std::vector<int>{r.backColor[0], r.backColor[1], r.backColor[2], r.backColor[3]}),
              (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ((std::vector<int>{r.foreColor[0], r.foreColor[1], r.foreColor[2], r.foreColor[3]}),
              (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(r.haveMask, 1);
    EXPECT_EQ(r.autoMask, 0xFF);
    EXPECT_EQ(r.autoMaskPad, 0xFF);
    EXPECT_EQ(r.filterCase, 2);
    EXPECT_EQ(r.dummyPlaneValue, -1);
    EXPECT_EQ(r.supportsDummyChannels, 1);
    EXPECT_EQ(r.supportsAlternateLayouts, 1);
    EXPECT_EQ(r.supportsAbsolute, 0);
    EXPECT_EQ(r.cannotUndo, 1);
    EXPECT_EQ(r.supportsPadding, 1);
    EXPECT_EQ(r.inNonLayerPlanes, 3);
    EXPECT_EQ(r.outNonLayerPlanes, 3);
    EXPECT_EQ(r.absNonLayerPlanes, 3);
    // The suggested tile is as large as the picture: 3 rows high and 7 columns wide.
    EXPECT_EQ(r.inTileHeight, 3);
    EXPECT_EQ(r.maskTileWidth, 7);
    EXPECT_EQ(r.depth, 8);
    EXPECT_EQ(r.bufferSpace, 0);
    EXPECT_GT(r.maxSpace, 0);
    EXPECT_EQ(r.hostProc, nullptr);
    EXPECT_EQ(r.handleProcs, nullptr);
    EXPECT_EQ(r.errorString, Host.ErrorString());
    ASSERT_NE(r.platformData, nullptr);
    EXPECT_EQ(r.platformData->hwnd, nullptr);
    ASSERT_NE(r.bufferProcs, nullptr);
    EXPECT_EQ(r.bufferProcs->bufferProcsVersion, 2);
    EXPECT_EQ(r.bufferProcs->numBufferProcs, 5);
    EXPECT_NE(r.advanceState, nullptr);
    EXPECT_NE(r.displayPixels, nullptr);
    EXPECT_NE(r.colorServices, nullptr);

    // A plug-in that writes outside the selection (filter case 2, flags 1 bit 3) gets no
    // automatic mask; without a mask the record says so.
    auto info = Plugin("ProbeMain");
    // The array counts from 0, so filter case 2 is entry 1.
    info.FilterCases[1].Flags1 = 0x08;
    Host.SetMask(nullptr);
    ASSERT_TRUE(Host.LoadPlugin(info));
    ASSERT_TRUE(Host.Execute());
    EXPECT_EQ(Host.FilterRecord().autoMask, 0);
    EXPECT_EQ(Host.FilterRecord().haveMask, 0);
}

TEST_F(FilterHost, EmptyRectanglesGoStraightToFinish) {
    std::vector<std::pair<int, int>> progress;
    // Notes how many selectors the plug-in had received at each progress report, which places the
    // reports between the calls.
    std::vector<int> selectorsAtProgress;
    int advances = 0;
    Host.OnProgress = [&](TPSFilterHost&, std::int32_t done, std::int32_t total) {
        progress.emplace_back(done, total);
        selectorsAtProgress.push_back(Log->SelectorCount);
    };
    Host.OnAdvanceState = [&](TPSFilterHost&) { ++advances; };
    // The default configuration requests no rectangles, so there is nothing to transfer and no
    // Continue is sent.
    EXPECT_TRUE(Run("ProbeMain"));
    EXPECT_EQ(Selectors(), (std::vector<int>{filterSelectorParameters, filterSelectorPrepare, filterSelectorStart,
                                             filterSelectorFinish}));
    EXPECT_EQ(advances, 0);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));
    EXPECT_EQ(selectorsAtProgress, (std::vector<int>{2, 3}));  // after Prepare; after Start, before Finish
    EXPECT_EQ(Buffer, Picture);
}

TEST_F(FilterHost, ResultCodes) {
    struct Case {
        std::int16_t selector, code;
        const char* message;  // nullptr: the run stops without a message
    };
    // Codes -128 and 3 end the run with false and no exception. The others raise EPluginError,
    // which carries the original code even when, as for -30100 and -1, the text is the general
    // one.
    const Case cases[] = {
        {filterSelectorParameters, -128, nullptr},
        {filterSelectorPrepare, 3, nullptr},
        {filterSelectorParameters, -30100, "Unknown plug-in error."},
        {filterSelectorStart, -108, "Ran out of memory [not enough room in heap zone]"},
        {filterSelectorPrepare, -30900, "The plug-in requires services not provided by this host."},
        {filterSelectorFinish, -30901, "A requested property could not be found."},
        {filterSelectorStart, -111,
         "Attempted to operate on a free block; GetHandleSize failson baseText or substitutionText [WhichZone failed "
         "(applied to free block)]"},
        {filterSelectorStart, -1, "Unknown plug-in error."},
    };
    // Taken before any run: the control word must come back unchanged however the run ends, by a
    // false result or by an exception.
    const std::uint16_t fpu = GetFpuControlWord();
    for (const Case& c : cases) {
        *Log = TTestPluginLog{};
        // A failure at Finish can leave filtered pixels behind, so each case starts from a fresh
        // picture.
        Buffer = Picture;
        Config->FailSelector = c.selector;
        Config->FailCode = c.code;
        if (c.message) {
            try {
                Run("InvertMain");
                // Reached only if Run returned normally, which is itself the failure here.
                ADD_FAILURE() << c.code << " raised nothing";
            } catch (const EPluginError& e) {
                EXPECT_STREQ(e.what(), c.message);
                EXPECT_EQ(e.Code(), c.code);
            }
        } else {
            EXPECT_FALSE(Run("InvertMain")) << c.code;
        }
        // The run stopped at that selector: nothing after it was sent.
        EXPECT_EQ(Log->Selectors[Log->SelectorCount - 1], c.selector) << c.code;
        EXPECT_EQ(GetFpuControlWord(), fpu) << c.code;
        // By Finish the tiles have already been written back, so an untouched picture is required
        // only for failures at earlier selectors.
        if (c.selector != filterSelectorFinish) {
            EXPECT_EQ(Buffer, Picture) << c.code;
        }
    }
    // Cancelled at Parameters: nothing else was sent.
    Config->FailSelector = filterSelectorParameters;
    Config->FailCode = kResultUserCanceled;
    *Log = TTestPluginLog{};
    EXPECT_FALSE(Run("InvertMain"));
    EXPECT_EQ(Selectors(), std::vector<int>{filterSelectorParameters});
}

TEST_F(FilterHost, StopAtContinueKeepsTheOutputAlreadyReturned) {
    // Five rows in tiles of two give rows 0-1, 2-3 and 4. The first Continue completes rows 0-1
    // and they are written back; the second one fails, so rows 2-3 and 4 keep the original pixels.
    Config->TileRows = 2;
    Config->FailSelector = filterSelectorContinue;
    Config->FailAtContinue = 2;
    Config->FailCode = 3;
    // Rows 0 and 1 staying inverted under a zero mask therefore shows that masking is skipped when
    // a run is stopped.
    Mask.FillBytes(0);  // an automatic mask would restore everything
    EXPECT_FALSE(Run("InvertMain"));
    const TRaster inverted = Inverted(Picture);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Buffer.GetColor(x, y), (y < 2 ? inverted : Picture).GetColor(x, y)) << x << "," << y;
    EXPECT_EQ(Log->Selectors[Log->SelectorCount - 1], filterSelectorContinue);
}

TEST_F(FilterHost, TilesAreWrittenBackAndMasked) {
    const TRaster inverted = Inverted(Picture);
    int advances = 0;
    Host.OnAdvanceState = [&](TPSFilterHost&) { ++advances; };
    Config->TileRows = 2;
    EXPECT_TRUE(Run("InvertMain"));
    EXPECT_EQ(Buffer, inverted);  // mask all 255: the filtered picture stays
    // One advance and one Continue per tile: rows 0-1, 2-3 and 4.
    EXPECT_EQ(advances, 3);
    EXPECT_EQ(Log->ContinueCount, 3);

    // The previous run left Buffer inverted, and inverting it again would give the original
    // picture without any masking, so it has to be reset first.
    Buffer = Picture;
    Mask.FillBytes(0);
    EXPECT_TRUE(Run("InvertMain"));
    EXPECT_EQ(Buffer, Picture);  // mask all 0: the unfiltered picture, exactly

    // In between, weighted by the mask, rounded to nearest.
    Buffer = Picture;
    Mask.FillBytes(255);
    Mask.Set(1, 1, 128);
    Mask.Set(2, 2, 1);
    EXPECT_TRUE(Run("InvertMain"));
    for (auto [x, y] : {std::pair{1, 1}, std::pair{2, 2}}) {
        const unsigned m = Mask.Get(x, y);
        for (int c = 0; c < 3; ++c) {
            const unsigned u = Picture.Pixel(x, y)[c], f = inverted.Pixel(x, y)[c];
            // Adding 127 before dividing by 255 rounds to nearest. For blue at (1, 1), u is 201, f
            // is 54 and m is 128: (6912 + 25527 + 127) / 255 gives 127.
            EXPECT_EQ(Buffer.Pixel(x, y)[c], (f * m + u * (255 - m) + 127) / 255) << x << "," << y << " " << c;
        }
    }
    EXPECT_EQ(Buffer.GetColor(0, 0), inverted.GetColor(0, 0));

    // A plug-in that clears autoMask during its run gets no masking.
    Buffer = Picture;
    // The same zero mask restored everything above. Now the inverted picture must survive, so the
    // host has to honour the record's autoMask as the plug-in left it, not the value it first
    // stored.
    Mask.FillBytes(0);
    Config->ClearAutoMask = true;
    EXPECT_TRUE(Run("InvertMain"));
    EXPECT_EQ(Buffer, inverted);
}

TEST_F(FilterHost, WriteBackKeepsTheLayoutItWasHandedOutWith) {
    // The first tile carries green only; the plug-in asks for all three planes next. The
    // first tile goes back as green, not as three planes read from a one-plane buffer.
    Config->TileRows = 2;
    Config->GreenFirstTile = true;
    EXPECT_TRUE(Run("InvertMain"));
    const TRaster inverted = Inverted(Picture);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Only the green byte is flipped in the first two rows. Pixel (3, 1) goes from green
            // 103 to 152 while red 31 and blue 201 stay.
            const TColor want = y < 2 ? (Picture.GetColor(x, y) ^ 0x00FF00) : inverted.GetColor(x, y);
            EXPECT_EQ(Buffer.GetColor(x, y), want) << x << "," << y;
        }
}

TEST_F(FilterHost, AboutGetsTheAboutRecord) {
    ASSERT_TRUE(Host.LoadPlugin(Plugin("ProbeMain")));
    // About is a call of its own: it needs a loaded plug-in but no Execute, and no Parameters
    // selector comes before it.
    Host.ShowAbout();
    Host.UnloadPlugin();
    EXPECT_EQ(Selectors(), std::vector<int>{filterSelectorAbout});
    EXPECT_TRUE(Log->AboutSeenPlatformData);
}

TEST_F(FilterHost, PlaneTransfers) {
    // rect is top, left, bottom, right. Planes lo to hi are both included, with pre and post dummy
    // bytes around them, so columnBytes is pre + (hi - lo + 1) + post. For blue with one dummy
    // after it that is 2, and three columns make a row of 6.
    struct Case {
        const char* what;
        TVRect rect;
        std::int16_t lo, hi, pre, post;
        std::int32_t rate;
        int columnBytes, rowBytes;
        std::vector<std::pair<int, int>> samples;  // the pixels delivered, in order
    };
    // Lists the expected pixels row by row with x1 and y1 excluded. The step is the sampling rate,
    // so 0 to 5 by 2 gives 0, 2 and 4.
    auto all = [](int x0, int x1, int y0, int y1, int step) {
        std::vector<std::pair<int, int>> s;
        for (int y = y0; y < y1; y += step)
            for (int x = x0; x < x1; x += step) s.emplace_back(x, y);
        return s;
    };
    const Case cases[] = {
        {"green only", {0, 0, 5, 5}, 1, 1, 0, 0, 0, 1, 5, all(0, 5, 0, 5, 1)},
        {"RGB after one dummy", {0, 0, 5, 5}, 0, 2, 1, 0, 0, 4, 20, all(0, 5, 0, 5, 1)},
        {"blue with a dummy after", {1, 1, 3, 4}, 2, 2, 0, 1, 0, 2, 6, all(1, 4, 1, 3, 1)},
        {"rate 2.0 over 5 x 5", {0, 0, 5, 5}, 0, 2, 0, 0, 0x20000, 3, 9, all(0, 5, 0, 5, 2)},
        {"past the right edge", {0, 3, 2, 9}, 0, 2, 0, 0, 0, 3, 6, all(3, 5, 0, 2, 1)},
        {"past the top left corner", {-2, -3, 1, 1}, 0, 0, 0, 0, 0, 1, 1, all(0, 1, 0, 1, 1)},
    };
    for (const Case& c : cases) {
        *Log = TTestPluginLog{};
        // Every input field is set for each case, so no request inherits a value from the one
        // before it.
        Config->InRect = c.rect;
        Config->InLo = c.lo, Config->InHi = c.hi, Config->InPre = c.pre, Config->InPost = c.post;
        Config->InputRate = c.rate;
        // Samples times columnBytes over rowBytes is the number of rows, so this is the size of
        // the whole delivered block. At rate 2.0 it is 9 * 3 / 9 = 3 rows of 9 bytes, 27 in all.
        Config->InCopyBytes = c.rowBytes * int(c.samples.size() * std::size_t(c.columnBytes) / std::size_t(c.rowBytes));
        ASSERT_TRUE(Run("ProbeMain")) << c.what;
        EXPECT_EQ(Log->InColumnBytes, c.columnBytes) << c.what;
        EXPECT_EQ(Log->InPlaneBytes, 1) << c.what;
        EXPECT_EQ(Log->InRowBytes, c.rowBytes) << c.what;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            const auto [x, y] = c.samples[i];
            const std::uint8_t* px = Picture.Pixel(x, y);
            // Steps over the leading dummy bytes; their contents are not checked.
            const std::uint8_t* got = Log->InBytes + i * std::size_t(c.columnBytes) + std::size_t(c.pre);
            // Pixels are stored blue first while plane 0 is red, so plane p is found at byte 2 -
            // p.
            for (int plane = c.lo; plane <= c.hi; ++plane)
                EXPECT_EQ(got[plane - c.lo], px[2 - plane]) << c.what << " sample " << i << " plane " << plane;
        }
        // Requesting input alone must not change the output picture.
        EXPECT_EQ(Buffer, Picture) << c.what;
    }
}

TEST_F(FilterHost, RequestsBeyondThePictureAndItsPlanes) {
    // The whole 16-bit plane of coordinates, planes -2 to 4: clipped to the picture; the
    // bytes of planes the host does not have are left as they are (zero in a new buffer).
    Config->InRect = {-32768, -32768, 32767, 32767};
    Config->InLo = -2, Config->InHi = 4;
    Config->InCopyBytes = 5 * 5 * 7;
    ASSERT_TRUE(Run("ProbeMain"));
    EXPECT_EQ(Log->InColumnBytes, 7);
    EXPECT_EQ(Log->InRowBytes, 35);
    for (int i = 0; i < 25; ++i) {
        const std::uint8_t* px = Picture.Pixel(i % 5, i / 5);
        const std::uint8_t* got = Log->InBytes + i * 7;
        // Seven bytes per pixel: planes -2 and -1, then red, green and blue, then planes 3 and 4.
        EXPECT_EQ(std::vector<int>(got, got + 7), (std::vector<int>{0, 0, px[2], px[1], px[0], 0, 0})) << i;
    }
}

TEST_F(FilterHost, MaskTransfer) {
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) Mask.Set(x, y, std::uint8_t(x * 10 + y));
    // Sampling starts at the rectangle's own corner, not at the picture's. From top 1 at rate 2.0
    // it takes rows 1 and 3 and columns 0, 2 and 4, and since each value is x * 10 + y the first
    // row reads 1, 21, 41.
    Config->MaskRect = {1, 0, 5, 5};
    Config->MaskRate = 0x20000;
    Config->MaskCopyBytes = 6;
    ASSERT_TRUE(Run("ProbeMain"));
    EXPECT_EQ(Log->MaskRowBytes, 3);
    const std::vector<int> expected{1, 21, 41, 3, 23, 43};
    EXPECT_EQ(std::vector<int>(Log->MaskBytes, Log->MaskBytes + 6), expected);
}

TEST_F(FilterHost, Callbacks) {
    Config->CallServices = true;
    std::vector<std::pair<int, int>> progress;
    Host.OnProgress = [&](TPSFilterHost&, std::int32_t done, std::int32_t total) { progress.emplace_back(done, total); };
    // The answer is passed to the plug-in, which logs it as 1. It doesn't end the run by itself,
    // as Run still returns true below.
    Host.OnTestAbort = [](TPSFilterHost&, bool& abort) { abort = true; };
    const void* promptSeen = nullptr;
    Host.OnColorServices = [&](TPSFilterHost& sender, TColorServicesInfo& info) {
        EXPECT_EQ(&sender, &Host);
        // Kept only to compare addresses later: the plug-in must get back the same
        // selectorParameter pointer that the handler saw.
        promptSeen = info.selectorParameter;
        info.colorComponents[0] = 11, info.colorComponents[1] = 22, info.colorComponents[2] = 33;
        // These values must not reach the plug-in, which finds 0 in both fields, while the
        // components and the gamut flag do get through.
        info.sourceSpace = info.resultSpace = 4;
        info.resultGamutValid = 1;
    };
    ASSERT_TRUE(Run("ProbeMain"));
    EXPECT_EQ(Log->AllocNegativeResult, -109);
    EXPECT_EQ(Log->AllocNegativeId, nullptr);
    EXPECT_EQ(Log->AllocResult, 0);
    EXPECT_TRUE(Log->AllocZeroed);
    EXPECT_TRUE(Log->LockGaveId);
    EXPECT_GT(Log->Space, 0);
    EXPECT_EQ(Log->Abort, 1);
    // The middle pair is the plug-in's own report, passed on unchanged between the host's opening
    // (0, 1) and closing (1, 1).
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 1}, {7, 9}, {1, 1}}));

    const TColorServicesInfo& info = Log->ColorInfo;
    EXPECT_EQ(Log->ColorResult, 0);
    EXPECT_EQ(info.infoSize, std::int32_t(sizeof(TColorServicesInfo)));
    EXPECT_EQ(info.sourceSpace, 0);
    EXPECT_EQ(info.resultSpace, 0);
    EXPECT_EQ(info.reservedSourceSpaceInfo, nullptr);
    EXPECT_EQ(info.reservedResultSpaceInfo, nullptr);
    EXPECT_EQ(info.reserved, nullptr);
    EXPECT_EQ(info.colorComponents[0], 11);
    EXPECT_EQ(info.colorComponents[2], 33);
    EXPECT_EQ(info.resultGamutValid, 1);
    EXPECT_EQ(info.selectorParameter, promptSeen);
    EXPECT_NE(promptSeen, nullptr);

    // Display: a 2 x 2 map drawn with its corner at column 6, row 5.
    EXPECT_EQ(Log->DisplayResult, 0);
    // The context is an opaque pointer to the host. The log's address serves as a recognizable
    // value that must arrive unaltered.
    EXPECT_EQ(Platform->Context, static_cast<void*>(Log));
    EXPECT_EQ(Platform->X, 6);
    EXPECT_EQ(Platform->Y, 5);
    // Stops here if nothing was drawn, before pixels of an empty raster are read.
    ASSERT_EQ(Platform->Drawn.Width(), 2);
    ASSERT_EQ(Platform->Drawn.Height(), 2);
    EXPECT_EQ(Platform->Drawn.GetColor(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(Platform->Drawn.GetColor(1, 0), RGB(40, 50, 60));
    EXPECT_EQ(Platform->Drawn.GetColor(0, 1), RGB(70, 80, 90));
    EXPECT_EQ(Platform->Drawn.GetColor(1, 1), RGB(100, 110, 120));
}

TEST_F(FilterHost, EachRunStartsWithoutParametersOrData) {
    // Each mode runs twice, because only a second run can find leftovers of the first. Changing
    // mode also starts a run while the host still holds the parameters of the other kind.
    for (bool oneBlock : {false, true}) {
        Config->OneBlockParameters = oneBlock;
        for (int run = 0; run < 2; ++run) {
            *Log = TTestPluginLog{};
            ASSERT_TRUE(Run("ProbeMain"));
            EXPECT_TRUE(Log->ParametersWereEmpty) << oneBlock << run;
            EXPECT_EQ(Log->DataAtParameters, 0) << oneBlock << run;
            // The values remain readable after the run, so clearing them has to happen when the
            // next run starts, not when this one ends.
            EXPECT_EQ(Host.PluginData(), 12345);
            EXPECT_NE(Host.FilterRecord().parameters, nullptr);
        }
    }
    // The last block is released when the host goes (the sanitizer build sees leaks).
}

TEST_F(FilterHost, FloatingPointControlWordDuringTheRun) {
#if defined(__i386__) || defined(__x86_64__)
    // The plug-in must see its own control word during Start, and the caller must have this one
    // back afterwards.
    const std::uint16_t before = GetFpuControlWord();
    ASSERT_TRUE(Run("ProbeMain"));
    // Bit 6 of the control word is reserved and reads back as 1.
    EXPECT_EQ(Log->FpuAtStart & ~0x40, kPluginFpuControlWord);
    EXPECT_EQ(GetFpuControlWord(), before);
#else
    GTEST_SKIP() << "no x87 control word";
#endif
}

TEST_F(FilterHost, HandlerErrorsEndTheRunAfterThePluginReturns) {
    // The first progress report comes after Prepare has returned, so this error must prevent Start
    // from being sent.
    Host.OnProgress = [](TPSFilterHost&, std::int32_t, std::int32_t) { throw ELumivraError("stop here"); };
    try {
        Run("ProbeMain");
        ADD_FAILURE() << "no error";
    } catch (const ELumivraError& e) {
        EXPECT_STREQ(e.what(), "stop here");
    }
    EXPECT_EQ(Selectors(), (std::vector<int>{filterSelectorParameters, filterSelectorPrepare}));
}

TEST_F(FilterHost, PicturesBeyondTheInterfaceLimitsAreRefused) {
    // 40000 columns exceed 32767, the largest signed 16-bit coordinate. The size has to be
    // rejected before any selector is sent, which the empty log confirms.
    TRaster wide(40000, 1);
    Host.SetBuffer(&wide);
    ASSERT_TRUE(Host.LoadPlugin(Plugin("ProbeMain")));
    EXPECT_THROW(Host.Execute(), ESizeError);
    EXPECT_EQ(Log->SelectorCount, 0);
}

} // namespace
