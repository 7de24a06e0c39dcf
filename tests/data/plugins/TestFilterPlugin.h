#pragma once
// Shared between the native test plug-in (TestFilterPlugin.cpp, built as a shared library)
// and the host tests: what a test asks the plug-in to do, and what the plug-in saw.
// The tests open the library themselves as well, so these globals outlive each run's
// load and unload.
#include <cstdint>

#include "core/plugins/FilterRecord.h"

struct TTestPluginConfig {
    std::int16_t FailSelector = -1;  // the selector that returns FailCode (-1: none)
    std::int16_t FailCode = 0;
    std::int32_t FailAtContinue = 1;  // with FailSelector = Continue: which call (1-based)
    // ProbeMain: the requests made at Start.
    lumivra::TVRect InRect{}, MaskRect{};
    std::int16_t InLo = 0, InHi = 2, InPre = 0, InPost = 0;
    std::int32_t InputRate = 0, MaskRate = 0;
    std::int32_t InCopyBytes = 0, MaskCopyBytes = 0;  // bytes recorded from inData and maskData
    // InvertMain: rows per tile (0: the whole picture at once).
    std::int32_t TileRows = 0;
    bool GreenFirstTile = false;    // InvertMain: the first tile asks for plane 1 only
    bool ClearAutoMask = false;     // writes 0 to the autoMask byte at Start
    bool OneBlockParameters = false;  // parameter handle and data in one block
    bool CallServices = false;        // ProbeMain: exercise the callbacks at Start
};

struct TTestPluginLog {
    std::int32_t Selectors[64];
    std::int32_t SelectorCount;
    std::int32_t ContinueCount;
    std::int32_t AdvanceResults;
    bool ParametersWereEmpty;
    std::intptr_t DataAtParameters;
    std::uint16_t FpuAtStart;
    std::uint16_t FpuAtParameters;
    std::int32_t InRowBytes, InColumnBytes, InPlaneBytes, MaskRowBytes;
    std::uint8_t InBytes[1024];
    std::uint8_t MaskBytes[256];
    // Callback answers (ProbeMain with CallServices).
    std::int16_t AllocNegativeResult;
    void* AllocNegativeId;
    std::int16_t AllocResult;
    bool AllocZeroed;
    bool LockGaveId;
    std::int32_t Space;
    std::uint8_t Abort;
    std::int16_t ColorResult;
    lumivra::TColorServicesInfo ColorInfo;
    std::int16_t DisplayResult;
    bool AboutSeenPlatformData;  // About: the record's platform data holds no window
};

extern "C" {
using TTestPluginState = void (*)(TTestPluginConfig** config, TTestPluginLog** log);
}
