// A filter plug-in for the host tests, built for the host's own architecture. Two entries:
//   ProbeMain   asks for the areas and planes the test configures, records what it gets
//               at the first Continue, then asks for nothing more.
//   InvertMain  inverts the picture in tiles of rows, writing its output in place.
// Both record the selectors they receive and can return a chosen code at a chosen selector.
#include <cstdlib>
#include <cstring>

#include "TestFilterPlugin.h"

using namespace lumivra;

namespace {

// Static storage, so every setting is zero until a test writes it through TestPluginState.
TTestPluginConfig gConfig;
// Builds up over calls: nothing in this module clears it. ContinueCount steers both the chosen
// failure and ProbeMain's first Continue, so a new run needs it back at zero.
TTestPluginLog gLog;

// Stores the x87 control word, which holds precision and rounding, so a test can see the state the
// host calls in. Other processors give 0.
std::uint16_t FpuWord() {
#if defined(__i386__) || defined(__x86_64__)
    std::uint16_t w = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(w));
    return w;
#else
    return 0;
#endif
}

int Clip(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Shared part of both entries; false when the selector's work is done (result set).
bool Common(std::int16_t selector, TFilterRecord* r, std::intptr_t* data, std::int16_t* result) {
    // Selectors after the 64th are not listed, but the Continue count below still goes on.
    if (gLog.SelectorCount < 64) gLog.Selectors[gLog.SelectorCount++] = selector;
    *result = 0;
    // Counted before the failure check, so FailAtContinue starts at 1: with 2, the first Continue
    // works and the second returns FailCode.
    if (selector == filterSelectorContinue) ++gLog.ContinueCount;
    if (selector == gConfig.FailSelector &&
        (selector != filterSelectorContinue || gLog.ContinueCount == gConfig.FailAtContinue)) {
        *result = gConfig.FailCode;
        return false;
    }
    if (selector == filterSelectorParameters) {
        // Both this and the data word are noted before they are overwritten below, so they show
        // what the host passed in.
        gLog.ParametersWereEmpty = r->parameters == nullptr;
        gLog.DataAtParameters = *data;
        gLog.FpuAtParameters = FpuWord();
        // A parameter handle as plug-ins make them: a master word holding the data's address.
        if (gConfig.OneBlockParameters) {
            // One allocation holds the master word and 16 data bytes right after it. The data has
            // no block of its own, so only the handle can be freed.
            void** handle = static_cast<void**>(std::calloc(1, sizeof(void*) + 16));
            *handle = handle + 1;
            r->parameters = handle;
        } else {
            // Here the master word and the 16 data bytes are two allocations, and each needs its
            // own free.
            void** handle = static_cast<void**>(std::calloc(1, sizeof(void*)));
            *handle = std::calloc(1, 16);
            r->parameters = handle;
        }
        *data = 12345;
        return false;
    }
    if (selector == filterSelectorAbout) {
        // For About the host passes a different, smaller record, so no filter field may be read
        // through r here.
        const auto* about = reinterpret_cast<const TAboutRecord*>(r);
        gLog.AboutSeenPlatformData = about->platformData && about->platformData->hwnd == nullptr;
        return false;
    }
    if (selector == filterSelectorStart) {
        gLog.FpuAtStart = FpuWord();
        if (gConfig.ClearAutoMask) r->autoMask = 0;
    }
    // The entry now does its own part. Start also gets here, after the shared notes above.
    return true;
}

void CallServices(TFilterRecord* r) {
    // A non-null start value, so the log shows whether the host writes the id when it is asked for
    // a negative size.
    TBufferID id = reinterpret_cast<TBufferID>(1);
    gLog.AllocNegativeResult = r->bufferProcs->allocateProc(-5, &id);
    gLog.AllocNegativeId = id;
    gLog.AllocResult = r->bufferProcs->allocateProc(100, &id);
    if (gLog.AllocResult == 0) {
        auto* p = static_cast<std::uint8_t*>(r->bufferProcs->lockProc(id, 0));
        // Tells whether the host uses the buffer's address as its id.
        gLog.LockGaveId = p == id;
        gLog.AllocZeroed = true;
        // Once a byte is not zero the flag stays false and no more bytes are read.
        for (int i = 0; i < 100; ++i) gLog.AllocZeroed = gLog.AllocZeroed && p[i] == 0;
        r->bufferProcs->unlockProc(id);
        r->bufferProcs->freeProc(id);
    }
    gLog.Space = r->bufferProcs->spaceProc();
    gLog.Abort = r->abortProc();
    r->progressProc(7, 9);

    TColorServicesInfo info{};
    info.infoSize = 1;
    info.selector = kColorServicesChooseColor;
    info.sourceSpace = 5;
    info.resultSpace = 6;
    // The reserved fields get a non-null address, so any change the host makes to them shows in
    // the copy logged after the call.
    info.reservedSourceSpaceInfo = &info;
    info.reservedResultSpaceInfo = &info;
    info.reserved = &info;
    // A Pascal string: the first byte is the length, 5, and the text follows.
    static const char prompt[] = "\x05Pick!";
    info.selectorParameter = const_cast<char*>(prompt);
    gLog.ColorResult = r->colorServices(&info);
    gLog.ColorInfo = info;

    // Two by two pixels of three bytes (red, green, blue), rows of 8 bytes.
    static const std::uint8_t pixels[16] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};
    TPSPixelMap map{};
    map.version = 1;
    map.bounds = {0, 0, 2, 2};
    map.imageMode = 3;
    // A sample is at y * 8 + x * 3 + plane. The green of the lower right pixel is at 8 + 3 + 1 =
    // 12, which holds 110; bytes 6 and 7 of each row are padding.
    map.rowBytes = 8;
    map.colBytes = 3;
    map.planeBytes = 1;
    map.baseAddr = const_cast<std::uint8_t*>(pixels);
    const TPSRect32 rect{0, 0, 2, 2};
    gLog.DisplayResult = r->displayPixels(&map, &rect, 5, 6, &gLog);
}

} // namespace

extern "C" {

// Hands out the live structures, not copies: a test sets the configuration before it calls an
// entry and reads the log afterwards.
__attribute__((visibility("default"))) void TestPluginState(TTestPluginConfig** config, TTestPluginLog** log) {
    *config = &gConfig;
    *log = &gLog;
}

__attribute__((visibility("default"))) void ProbeMain(std::int16_t selector, void* record, std::intptr_t* data,
                                                      std::int16_t* result) {
    auto* r = static_cast<TFilterRecord*>(record);
    if (!Common(selector, r, data, result)) return;
    if (selector == filterSelectorStart) {
        r->inRect = gConfig.InRect;
        r->inLoPlane = gConfig.InLo, r->inHiPlane = gConfig.InHi;
        r->inPreDummyPlanes = gConfig.InPre, r->inPostDummyPlanes = gConfig.InPost;
        r->inputRate = gConfig.InputRate;
        r->maskRect = gConfig.MaskRect;
        r->maskRate = gConfig.MaskRate;
        if (gConfig.CallServices) CallServices(r);
    } else if (selector == filterSelectorContinue && gLog.ContinueCount == 1) {
        gLog.InRowBytes = r->inRowBytes;
        gLog.InColumnBytes = r->inColumnBytes;
        gLog.InPlaneBytes = r->inPlaneBytes;
        gLog.MaskRowBytes = r->maskRowBytes;
        // Copies only when the host gave data and the requested length fits the log's array;
        // otherwise the bytes there stay as they were.
        if (r->inData && gConfig.InCopyBytes <= int(sizeof gLog.InBytes))
            std::memcpy(gLog.InBytes, r->inData, std::size_t(gConfig.InCopyBytes));
        if (r->maskData && gConfig.MaskCopyBytes <= int(sizeof gLog.MaskBytes))
            std::memcpy(gLog.MaskBytes, r->maskData, std::size_t(gConfig.MaskCopyBytes));
        // Empty rectangles tell the host that no more data is wanted, which ends the run of
        // Continue calls.
        r->inRect = r->maskRect = r->outRect = TVRect{};
    }
}

__attribute__((visibility("default"))) void InvertMain(std::int16_t selector, void* record, std::intptr_t* data,
                                                       std::int16_t* result) {
    auto* r = static_cast<TFilterRecord*>(record);
    if (!Common(selector, r, data, result)) return;
    const int h = r->imageSize.v, w = r->imageSize.h;
    // Zero or less means one tile of the full height.
    const int tile = gConfig.TileRows > 0 ? gConfig.TileRows : h;
    if (selector == filterSelectorStart) {
        r->outRect = {0, 0, std::int16_t(Clip(tile, 0, h)), std::int16_t(w)};
        // Planes count from 0, so 1 alone is green. Only the first tile can be limited this way;
        // Continue then asks for all three.
        r->outLoPlane = gConfig.GreenFirstTile ? 1 : 0;
        r->outHiPlane = gConfig.GreenFirstTile ? 1 : 2;
    } else if (selector == filterSelectorContinue) {
        // outRect still describes the tile just delivered, so it must be read before the next
        // request replaces it.
        const int rows = r->outRect.bottom - r->outRect.top;
        auto* out = static_cast<std::uint8_t*>(r->outData);
        // Inverts what the host put in the output buffer, over the full row length, padding
        // included.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < r->outRowBytes; ++x) out[y * r->outRowBytes + x] ^= 0xFF;
        r->outLoPlane = 0, r->outHiPlane = 2;
        // With 10 rows and tiles of 4, the requests are 0 to 4, 4 to 8 and 8 to 10; then the empty
        // rectangle ends the work.
        const int next = r->outRect.bottom;
        if (next >= h) r->outRect = TVRect{};
        else r->outRect = {std::int16_t(next), 0, std::int16_t(Clip(next + tile, 0, h)), std::int16_t(w)};
    }
}

} // extern "C"
