// Filter plug-ins for the bridge tests, written against the published filter interface.
// Built as a Windows module for i686 and x86-64 (mingw-w64, PIPL resources in
// TestFilters.rc) that the tests run under Wine, and as a native shared library that the
// native test bridge runs. One entry per filter:
//   InvertMain  inverts every channel, the whole picture in one area
//   TilesMain   asks for one plane at a time in 37 x 23 tiles and writes each pixel's red
//               from its green, green from blue and blue from red
//   ColorMain   asks the host for a colour (colour services, choose a colour, starting
//               from 10, 20, 30) and paints the picture with the answer
//   CrashMain   writes the first band of rows, then writes through a null address
//   HangMain    never returns from Start
//   ErrorMain   writes the first band of rows, then fails with -30900
//   ExitMain    ends the process from Start
//   NoisyMain   prints to its standard output and error, then inverts like InvertMain
//   DialogMain  asks in a window of its own (Parameters) whether to invert; Cancel is the
//               user's cancel (-128). The native build has no window and always cancels.
// No state lives between runs except in the plug-in data word the host keeps.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/plugins/FilterRecord.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#define EXPORT extern "C" __declspec(dllexport)
#else
#include <unistd.h>

#include <cstdlib>
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

using namespace lumivra;

namespace {

constexpr int kTileW = 37, kTileH = 23;
constexpr int kBandRows = 8;

void AllPlanes(TFilterRecord* r, const TVRect& area) {
    r->inRect = r->outRect = area;
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = 2;
}

void Nothing(TFilterRecord* r) {
    r->inRect = r->outRect = r->maskRect = TVRect{0, 0, 0, 0};
}

// out = 255 - in over the requested area (rows of the out rectangle, three planes).
void InvertArea(TFilterRecord* r) {
    const int rows = r->outRect.bottom - r->outRect.top, cols = r->outRect.right - r->outRect.left;
    for (int y = 0; y < rows; ++y) {
        const auto* in = static_cast<const std::uint8_t*>(r->inData) + std::intptr_t(y) * r->inRowBytes;
        auto* out = static_cast<std::uint8_t*>(r->outData) + std::intptr_t(y) * r->outRowBytes;
        for (int i = 0; i < cols * 3; ++i) out[i] = std::uint8_t(255 - in[i]);
    }
}

TVRect Band(const TFilterRecord* r, int index) {
    TVRect b = r->filterRect;
    b.top = std::int16_t(r->filterRect.top + index * kBandRows);
    b.bottom = std::int16_t(b.top + kBandRows < r->filterRect.bottom ? b.top + kBandRows : r->filterRect.bottom);
    return b;
}

void EndProcess(int code) {
#ifdef _WIN32
    ExitProcess(UINT(code));
#else
    std::_Exit(code);
#endif
}

void SleepForever() {
    for (;;) {
#ifdef _WIN32
        Sleep(1000);
#else
        sleep(1);
#endif
    }
}

} // namespace

EXPORT void InvertMain(std::int16_t selector, void* record, std::intptr_t*, std::int16_t* result) {
    auto* r = static_cast<TFilterRecord*>(record);
    *result = 0;
    if (selector == filterSelectorStart) AllPlanes(r, r->filterRect);
    else if (selector == filterSelectorContinue) {
        InvertArea(r);
        Nothing(r);
    }
}

EXPORT void TilesMain(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    auto* r = static_cast<TFilterRecord*>(record);
    *result = 0;
    const int width = r->filterRect.right - r->filterRect.left, height = r->filterRect.bottom - r->filterRect.top;
    const int across = (width + kTileW - 1) / kTileW, down = (height + kTileH - 1) / kTileH;
    const int tiles = across * down;
    // The data word counts the requests made: plane by plane, tile by tile.
    auto request = [&](std::intptr_t n) {
        if (n >= std::intptr_t(tiles) * 3) {
            Nothing(r);
            return;
        }
        const int plane = int(n / tiles), tile = int(n % tiles);
        TVRect t;
        t.top = std::int16_t(r->filterRect.top + (tile / across) * kTileH);
        t.left = std::int16_t(r->filterRect.left + (tile % across) * kTileW);
        t.bottom = std::int16_t(t.top + kTileH);  // past the edge: the host clips
        t.right = std::int16_t(t.left + kTileW);
        r->inRect = r->outRect = t;
        r->inLoPlane = r->inHiPlane = std::int16_t((plane + 1) % 3);
        r->outLoPlane = r->outHiPlane = std::int16_t(plane);
        if (r->progressProc) r->progressProc(std::int32_t(n), tiles * 3);
    };
    if (selector == filterSelectorStart) {
        *data = 0;
        request(0);
    } else if (selector == filterSelectorContinue) {
        const int rows = (r->outRect.bottom < r->filterRect.bottom ? r->outRect.bottom : r->filterRect.bottom) -
                         r->outRect.top;
        const int cols = (r->outRect.right < r->filterRect.right ? r->outRect.right : r->filterRect.right) -
                         r->outRect.left;
        for (int y = 0; y < rows; ++y) {
            const auto* in = static_cast<const std::uint8_t*>(r->inData) + std::intptr_t(y) * r->inRowBytes;
            auto* out = static_cast<std::uint8_t*>(r->outData) + std::intptr_t(y) * r->outRowBytes;
            for (int x = 0; x < cols; ++x) out[x * r->outColumnBytes] = in[x * r->inColumnBytes];
        }
        request(++*data);
    }
}

EXPORT void ColorMain(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    auto* r = static_cast<TFilterRecord*>(record);
    *result = 0;
    if (selector == filterSelectorStart) {
        TColorServicesInfo info;
        std::memset(&info, 0, sizeof info);
        info.infoSize = std::int32_t(sizeof info);
        info.selector = kColorServicesChooseColor;
        info.colorComponents[0] = 10;
        info.colorComponents[1] = 20;
        info.colorComponents[2] = 30;
        if (r->colorServices && r->colorServices(&info) != 0) {
            *result = -30900;
            return;
        }
        // The chosen colour travels in the data word until Continue.
        *data = std::intptr_t((info.colorComponents[0] & 0xFF) | ((info.colorComponents[1] & 0xFF) << 8) |
                              ((info.colorComponents[2] & 0xFF) << 16));
        AllPlanes(r, r->filterRect);
    } else if (selector == filterSelectorContinue) {
        const int rows = r->outRect.bottom - r->outRect.top, cols = r->outRect.right - r->outRect.left;
        for (int y = 0; y < rows; ++y) {
            auto* out = static_cast<std::uint8_t*>(r->outData) + std::intptr_t(y) * r->outRowBytes;
            for (int x = 0; x < cols; ++x)
                for (int c = 0; c < 3; ++c) out[x * 3 + c] = std::uint8_t(*data >> (8 * c));
        }
        Nothing(r);
    }
}

// CrashMain and ErrorMain: band 0 is inverted and written back (the host writes an output
// area back when the next one is asked for); the second Continue fails.
static void FaultyRun(std::int16_t selector, TFilterRecord* r, std::intptr_t* data, std::int16_t* result,
                      bool crash) {
    *result = 0;
    if (selector == filterSelectorStart) {
        *data = 0;
        AllPlanes(r, Band(r, 0));
    } else if (selector == filterSelectorContinue) {
        if (*data == 0) {
            InvertArea(r);
            *data = 1;
            AllPlanes(r, Band(r, 1));
            return;
        }
        if (crash) {
            volatile std::uint8_t* nowhere = nullptr;
            *nowhere = 1;
        }
        *result = -30900;
    }
}

EXPORT void CrashMain(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    FaultyRun(selector, static_cast<TFilterRecord*>(record), data, result, true);
}

EXPORT void ErrorMain(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    FaultyRun(selector, static_cast<TFilterRecord*>(record), data, result, false);
}

EXPORT void HangMain(std::int16_t selector, void*, std::intptr_t*, std::int16_t* result) {
    *result = 0;
    if (selector == filterSelectorStart) SleepForever();
}

EXPORT void ExitMain(std::int16_t selector, void*, std::intptr_t*, std::int16_t* result) {
    *result = 0;
    if (selector == filterSelectorStart) EndProcess(7);
}

EXPORT void NoisyMain(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    if (selector == filterSelectorStart) {
        // What a careless plug-in does: chatter on the standard streams, through the C
        // library and straight to the handle.
        std::printf("LMVB noisy plug-in on stdout\n");
        std::fflush(stdout);
        std::fprintf(stderr, "noisy plug-in on stderr\n");
        static const char kRaw[] = "raw bytes on the standard output\n";
#ifdef _WIN32
        DWORD written = 0;
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kRaw, DWORD(sizeof kRaw - 1), &written, nullptr);
#else
        if (write(1, kRaw, sizeof kRaw - 1) < 0) *result = 0;
#endif
    }
    InvertMain(selector, record, data, result);
}

EXPORT void DialogMain(std::int16_t selector, void* record, std::intptr_t* data, std::int16_t* result) {
    *result = 0;
    if (selector == filterSelectorParameters) {
#ifdef _WIN32
        const int answer = MessageBoxA(nullptr, "Invert the picture?", "Test Dialog", MB_OKCANCEL | MB_ICONQUESTION);
        if (answer != IDOK) *result = kResultUserCanceled;
#else
        *result = kResultUserCanceled;
#endif
        return;
    }
    InvertMain(selector, record, data, result);
}
