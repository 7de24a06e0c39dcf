#pragma once
// TPSFilterHost runs one filter plug-in over one picture: it fills the filter record, sends
// the selectors in order, answers the plug-in's callbacks, moves image areas between its
// buffers and the plug-in's planes, and turns result codes into messages.
//
// The host serves 8-bit RGB only: planes 0 red, 1 green, 2 blue, 72 dpi, the whole picture
// as the filter area, the selection as a byte mask. Buffer (filtered in place) and InBuffer
// (the unfiltered copy) are 24-bit rasters; Mask has one byte per pixel, 255 = selected.
//
// A run is LoadPlugin, Execute (or ShowAbout), UnloadPlugin. Everything happens on the
// calling thread; the plug-in's callbacks and the events they raise run inside its call.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Errors.h"
#include "core/pixels/Raster.h"
#include "core/plugins/FilterRecord.h"
#include "core/plugins/PluginInfo.h"
#include "core/plugins/PluginPlatform.h"

namespace lumivra {

// A plug-in's negative result code, with its message.
class EPluginError : public ELumivraError {
public:
    EPluginError(int code, const std::string& message) : ELumivraError(message), FCode(code) {}
    int Code() const { return FCode; }

private:
    int FCode;
};

// The message for a negative result code ("Unknown plug-in error." for codes not listed).
std::string PluginResultMessage(int code);

class TPSFilterHost;
using TProgressEvent = std::function<void(TPSFilterHost& sender, std::int32_t done, std::int32_t total)>;
using TTestAbortEvent = std::function<void(TPSFilterHost& sender, bool& abort)>;
using TNotifyEvent = std::function<void(TPSFilterHost& sender)>;
using TColorServicesEvent = std::function<void(TPSFilterHost& sender, TColorServicesInfo& info)>;

class TPSFilterHost {
public:
    explicit TPSFilterHost(std::shared_ptr<TPluginPlatform> platform = DefaultPluginPlatform());
    ~TPSFilterHost();
    TPSFilterHost(const TPSFilterHost&) = delete;
    TPSFilterHost& operator=(const TPSFilterHost&) = delete;

    // The owner's buffers. InBuffer starts as the host's own empty raster; setting nullptr
    // returns to it. Buffer and Mask stay the owner's; a null Mask means no selection.
    TRaster* InBuffer() const { return FInBuffer; }
    void SetInBuffer(TRaster* raster) { FInBuffer = raster ? raster : &FOwnInBuffer; }
    TRaster* Buffer() const { return FBuffer; }
    void SetBuffer(TRaster* raster) { FBuffer = raster; }
    TByteMap* Mask() const { return FMask; }
    void SetMask(TByteMap* mask) { FMask = mask; }

    TProgressEvent OnProgress;
    TTestAbortEvent OnTestAbort;
    TNotifyEvent OnAdvanceState;
    TColorServicesEvent OnColorServices;

    // Copies the record, sets the plug-in data word to 0, loads the module and finds its
    // entry. True when an entry procedure is known afterwards.
    bool LoadPlugin(const TPSPluginInfo& plugin);
    // Releases the module, when one is loaded.
    void UnloadPlugin();
    // Prepares the filter record, sends Parameters and, when that succeeds, RunFilter.
    // True when the run went to its end. Throws EPluginError for an error result (the
    // output written back before it stays in Buffer), ESizeError for a picture larger than
    // the interface's 16-bit coordinates can describe.
    bool Execute();
    // Execute in two steps, for a host that runs a plug-in without its dialog: PrepareRun
    // fills the filter record (throws ESizeError as Execute does), SendParameters sends
    // Parameters (true when the run may go on). Execute is PrepareRun, SendParameters and
    // RunFilter.
    void PrepareRun();
    bool SendParameters();
    // Prepare, Start, Continue as often as asked, Finish, then the automatic mask.
    bool RunFilter();
    // Sends About with the about record.
    void ShowAbout();
    // Sets the platform data's window handle to none.
    void ResetPlatformData() { FPlatformData.hwnd = nullptr; }

    // Calls the entry procedure with the selector. With no entry loaded nothing is called
    // and the result is 1: the run stops silently and Buffer stays as it is.
    std::int16_t CallPlugin(std::int16_t selector);
    // True for 0. False for a positive result or -128 (the plug-in has told the user, or
    // the user cancelled); throws EPluginError for any other negative result.
    bool CheckResult(std::int16_t result) const;

    // Inspection.
    const TFilterRecord& FilterRecord() const { return FRecord; }
    const TPSPluginInfo& CurrentPlugin() const { return FPlugin; }
    std::intptr_t PluginData() const { return FData; }
    bool HasEntry() const { return FEntry != nullptr; }
    const std::uint8_t* ErrorString() const { return FErrorString; }

    struct TCallbacks;  // the procedures handed to the plug-in

private:
    // One set of sample bytes handed to the plug-in: its clipped rectangle and layout.
    struct TPlaneArea {
        int Top = 0, Left = 0, Bottom = 0, Right = 0;  // clipped; empty when Bottom <= Top
        int Lo = 0, Hi = -1, Pre = 0, Post = 0, Step = 1;
        int BytesPerPixel = 0;
        std::size_t RowBytes = 0, Size = 0;
        bool Valid = false;
    };

    void PrepareRecord();
    void DisposeParameters();
    void AdvanceStep();
    void WriteBackPending();
    void ApplyAutoMask();
    bool MakeArea(const TVRect& request, int lo, int hi, int pre, int post, int step, int width, int height,
                  TPlaneArea& area) const;
    std::uint8_t* GrowBuffer(std::vector<std::uint8_t>& buffer, std::size_t size);
    void FillPlanes(const TRaster& source, const TPlaneArea& area, std::uint8_t* dest);
    void RaiseProgress(std::int32_t done, std::int32_t total);
    void StoreCallbackError();

    std::shared_ptr<TPluginPlatform> FPlatform;
    int FSlot = -1;

    TPlaneArea FPending;  // the output area of the previous advance step
    std::vector<std::uint8_t> FInWork, FOutWork, FMaskWork;
    TRaster FOwnInBuffer;
    TRaster* FInBuffer = &FOwnInBuffer;
    TRaster* FBuffer = nullptr;
    TByteMap* FMask = nullptr;

    TPSPluginInfo FPlugin;
    TFilterRecord FRecord{};
    TAboutRecord FAbout{};
    TBufferProcs FBufferProcs{};
    TPlatformData FPlatformData{};
    TPluginEntryProc FEntry = nullptr;
    void* FModule = nullptr;
    std::intptr_t FData = 0;
    std::uint8_t FErrorString[256]{};

    std::unordered_set<void*> FBufferBlocks;  // ids handed out by the allocate procedure
    std::exception_ptr FCallbackError;        // an event handler's exception, raised after the call
};

} // namespace lumivra
