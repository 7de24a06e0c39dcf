/*
 * Runs a filter plug-in over a raster by filling a record, calling the plug-in's entry with one
 * selector after another and copying image areas to and from work buffers. Execute goes through
 * PrepareRun, SendParameters and RunFilter; RunFilter then alternates AdvanceStep, which serves
 * the rectangles the record asks for, with Continue until the plug-in leaves them empty. Output
 * travels one step behind: an area handed out is copied into FBuffer when the next one is
 * requested or when the loop ends. Callbacks arrive through per-slot procedures, and an event
 * handler's exception waits in FCallbackError until the plug-in returns.
 */
#include "core/plugins/PSFilterHost.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <utility>

#include "core/plugins/FpuControl.h"

namespace lumivra {

// CheckResult asks only for negative codes other than kResultUserCanceled, so cancelling has no
// text here.
std::string PluginResultMessage(int code) {
    switch (code) {
    case -19: return "Driver can't respond to Read call";
    case -20: return "Driver can't respond to Write call";
    case -23:
        return "Requested read/write permission doesn't match driver's open permission, or Attempt to open RAM "
               "serial Driver failed";
    case -34: return "Disk full";
    case -36: return "I/O error";
    case -39: return "End of file; no additional data in the format";
    case -43: return "File not found; Folder not found; Edition container not found; Target not found";
    case -45: return "File is locked";
    case -46: return "Volume is locked through software";
    case -50: return "Error in user parameter list";
    case -108: return "Ran out of memory [not enough room in heap zone]";
    case -109:
        return "GetHandleSize fails on baseText or substitutionText; NIL master pointer [handle was NIL in "
               "HandleZone or other]";
    case -111:
        return "Attempted to operate on a free block; GetHandleSize failson baseText or substitutionText "
               "[WhichZone failed (applied to free block)]";
    case -30900: return "The plug-in requires services not provided by this host.";
    case -30901: return "A requested property could not be found.";
    default: return "Unknown plug-in error.";
    }
}

// The interface passes the procedures no context. Each host takes one of a fixed number of
// slots, and each slot has its own set of procedures that reach the host in that slot, so
// a procedure always reaches the host that handed it out, from any thread.
namespace {

constexpr int kHostSlots = 16;
// An empty slot holds null. The constructor claims a slot by swapping null for its own address,
// and the destructor stores null again.
std::array<std::atomic<TPSFilterHost*>, kHostSlots> gHosts{};

// TSlotProcs fills these members by position, so their order must match the order in its Set.
struct TProcSet {
    TTestAbortProc Abort;
    TProgressProc Progress;
    TAdvanceStateProc Advance;
    TDisplayPixelsProc Display;
    TColorServicesProc ColorServices;
    TAllocateBufferProc Allocate;
    TLockBufferProc Lock;
    TUnlockBufferProc Unlock;
    TFreeBufferProc Free;
    TBufferSpaceProc Space;
};

} // namespace

// The work behind the procedures, once TSlotProcs has found the host. Exceptions from event
// handlers are caught in here, because they must not unwind through the plug-in's own frames.
struct TPSFilterHost::TCallbacks {
    static std::uint8_t TestAbort(TPSFilterHost& host) {
        bool abort = false;
        try {
            if (host.OnTestAbort) host.OnTestAbort(host, abort);
        } catch (...) {
            // CallPlugin rethrows the stored error; until then the plug-in is told to abort, so
            // that it can return early.
            host.StoreCallbackError();
            abort = true;
        }
        return abort ? 1 : 0;
    }
    static void Progress(TPSFilterHost& host, std::int32_t done, std::int32_t total) {
        host.RaiseProgress(done, total);
    }
    static std::int16_t Advance(TPSFilterHost& host) {
        try {
            host.AdvanceStep();
        } catch (...) {
            host.StoreCallbackError();
        }
        return 0;
    }
    static std::int16_t Display(TPSFilterHost& host, const TPSPixelMap* source, const TPSRect32* rect,
                                std::int32_t dstRow, std::int32_t dstCol, void* context) {
        if (!source || !rect || !source->baseAddr) return 0;
        // The sides are worked out in 64 bits, since the difference of two 32-bit coordinates can
        // overflow 32 bits.
        const std::int64_t w = std::int64_t(rect->right) - rect->left, h = std::int64_t(rect->bottom) - rect->top;
        if (w <= 0 || h <= 0) return 0;
        try {
            // The sides are capped before the narrowing to int, at one past the largest raster
            // side, so an oversized rectangle stays oversized instead of wrapping round to a
            // plausible size.
            TRaster bitmap(int(std::min<std::int64_t>(w, kMaxRasterSide + 1)),
                           int(std::min<std::int64_t>(h, kMaxRasterSide + 1)));
            const auto* base = static_cast<const std::uint8_t*>(source->baseAddr);
            for (int y = 0; y < bitmap.Height(); ++y)
                for (int x = 0; x < bitmap.Width(); ++x) {
                    // baseAddr is the sample at row 0, column 0 of the plug-in's map, so the
                    // rectangle's corner is added to x and y: with left 10 and colBytes 3, x = 2
                    // reads from byte 36 of its row.
                    const std::uint8_t* p = base + (std::int64_t(rect->top) + y) * source->rowBytes +
                                            (std::int64_t(rect->left) + x) * source->colBytes;
                    std::uint8_t* d = bitmap.Pixel(x, y);
                    d[0] = p[2], d[1] = p[1], d[2] = p[0];
                }
            host.FPlatform->DrawPixels(context, dstCol, dstRow, bitmap);
        } catch (...) {
            // A rectangle too large to draw draws nothing; a drawing failure is not the
            // plug-in's business.
        }
        return 0;
    }
    static std::int16_t ColorServices(TPSFilterHost& host, TColorServicesInfo* info) {
        if (!info) return 0;
        try {
            if (host.OnColorServices) host.OnColorServices(host, *info);
        } catch (...) {
            host.StoreCallbackError();
        }
        // Set after the handler has run, so whatever it left in these fields is replaced, while
        // the other fields keep what it wrote.
        info->infoSize = std::int32_t(sizeof(TColorServicesInfo));
        info->sourceSpace = 0;
        info->resultSpace = 0;
        info->reservedSourceSpaceInfo = nullptr;
        info->reservedResultSpaceInfo = nullptr;
        info->reserved = nullptr;
        return 0;
    }
    // The id handed out is the block's own address. It is cleared before anything can fail, so a
    // failed request leaves no old id behind.
    static std::int16_t Allocate(TPSFilterHost& host, std::int32_t size, TBufferID* id) {
        if (!id) return kResultNilHandle;
        *id = nullptr;
        if (size < 0) return kResultNilHandle;
        void* block = host.FPlatform->AllocBlock(std::size_t(size));
        if (!block) return kResultNilHandle;
        try {
            host.FBufferBlocks.insert(block);
        } catch (...) {
            // Free releases only recorded blocks, so one that could not be recorded has to go back
            // at once.
            host.FPlatform->FreeBlock(block);
            return kResultNilHandle;
        }
        *id = block;
        return 0;
    }
    // Blocks stay where they were allocated, so locking just hands the address back and unlocking
    // has nothing to undo.
    static void* Lock(TPSFilterHost&, TBufferID id, std::uint8_t) { return id; }
    static void Unlock(TPSFilterHost&, TBufferID) {}
    static void Free(TPSFilterHost& host, TBufferID id) {
        // Only ids this host handed out are released; anything else is ignored.
        if (host.FBufferBlocks.erase(id)) host.FPlatform->FreeBlock(id);
    }
    static std::int32_t Space(TPSFilterHost& host) {
        // The result is a signed 32-bit number, so 8 GiB of free memory is reported as 2147483647.
        return std::int32_t(std::clamp<std::int64_t>(host.FPlatform->AvailableSpace(), 0,
                                                     std::numeric_limits<std::int32_t>::max()));
    }
};

namespace {

// Each S gives separate functions with addresses of their own, which is how a call without context
// finds its host. When the slot is empty they do nothing, or return 0, null or kResultNilHandle.
template <int S> struct TSlotProcs {
    using C = TPSFilterHost::TCallbacks;
    static TPSFilterHost* Host() { return gHosts[S].load(std::memory_order_acquire); }
    static std::uint8_t Abort() { auto* h = Host(); return h ? C::TestAbort(*h) : 0; }
    static void Progress(std::int32_t done, std::int32_t total) { if (auto* h = Host()) C::Progress(*h, done, total); }
    static std::int16_t Advance() { auto* h = Host(); return h ? C::Advance(*h) : 0; }
    static std::int16_t Display(const TPSPixelMap* s, const TPSRect32* r, std::int32_t row, std::int32_t col, void* dc) {
        auto* h = Host();
        return h ? C::Display(*h, s, r, row, col, dc) : 0;
    }
    static std::int16_t ColorServices(TColorServicesInfo* info) { auto* h = Host(); return h ? C::ColorServices(*h, info) : 0; }
    static std::int16_t Allocate(std::int32_t size, TBufferID* id) {
        auto* h = Host();
        if (!h) {
            if (id) *id = nullptr;
            return kResultNilHandle;
        }
        return C::Allocate(*h, size, id);
    }
    static void* Lock(TBufferID id, std::uint8_t moveHigh) { auto* h = Host(); return h ? C::Lock(*h, id, moveHigh) : nullptr; }
    static void Unlock(TBufferID id) { if (auto* h = Host()) C::Unlock(*h, id); }
    static void Free(TBufferID id) { if (auto* h = Host()) C::Free(*h, id); }
    static std::int32_t Space() { auto* h = Host(); return h ? C::Space(*h) : 0; }

    static constexpr TProcSet Set{&Abort, &Progress, &Advance, &Display, &ColorServices,
                                  &Allocate, &Lock, &Unlock, &Free, &Space};
};

// Expands to one set for each index, so that kProcSets[i] holds the procedures that look in
// gHosts[i].
template <std::size_t... I> constexpr std::array<TProcSet, sizeof...(I)> MakeProcSets(std::index_sequence<I...>) {
    return {TSlotProcs<int(I)>::Set...};
}
constexpr auto kProcSets = MakeProcSets(std::make_index_sequence<kHostSlots>());

// Monitor: gamma 1.8, red, green and blue primaries, D65 white point, ambient 0.5.
constexpr std::array<TFixed, 10> kMonitor{0x0001CCCC, 0x0000A000, 0x00005709, 0x000047AE, 0x00009851,
                                          0x000027AE, 0x000011EB, 0x0000500D, 0x00005439, 0x00008000};
// The record holds the picture's sides as 16-bit numbers, so PrepareRun turns away anything
// larger.
constexpr std::int16_t kPluginMaxSide = std::numeric_limits<std::int16_t>::max();
// Largest work buffer one request may need; a larger request gets no data.
constexpr std::size_t kMaxWorkBuffer = std::size_t(1) << 30;

} // namespace

TPSFilterHost::TPSFilterHost(std::shared_ptr<TPluginPlatform> platform) : FPlatform(std::move(platform)) {
    if (!FPlatform) FPlatform = DefaultPluginPlatform();
    for (int i = 0; i < kHostSlots && FSlot < 0; ++i) {
        TPSFilterHost* none = nullptr;
        // The exchange succeeds only on an empty slot, so two hosts built at the same time on
        // different threads cannot take the same one. Setting FSlot also ends the loop.
        if (gHosts[std::size_t(i)].compare_exchange_strong(none, this, std::memory_order_acq_rel)) FSlot = i;
    }
    if (FSlot < 0) throw ELumivraError("Too many filter plug-in hosts are open.");
    const TProcSet& procs = kProcSets[std::size_t(FSlot)];
    FBufferProcs.bufferProcsVersion = kBufferProcsVersion;
    FBufferProcs.numBufferProcs = kBufferProcsCount;
    FBufferProcs.allocateProc = procs.Allocate;
    FBufferProcs.lockProc = procs.Lock;
    FBufferProcs.unlockProc = procs.Unlock;
    FBufferProcs.freeProc = procs.Free;
    FBufferProcs.spaceProc = procs.Space;
}

// The slot is given up last, so a procedure called while the module unloads still finds this host.
// A constructor that found no slot throws, and then this does not run, so FSlot is a valid index
// here.
TPSFilterHost::~TPSFilterHost() {
    DisposeParameters();
    UnloadPlugin();
    gHosts[std::size_t(FSlot)].store(nullptr, std::memory_order_release);
}

// UnloadPlugin clears FEntry first, so a failed load or a missing entry leaves it null and the
// result is false. A module loaded without its entry being found stays loaded until the next
// UnloadPlugin.
bool TPSFilterHost::LoadPlugin(const TPSPluginInfo& plugin) {
    UnloadPlugin();
    FPlugin = plugin;
    FData = 0;
    FModule = FPlatform->LoadModule(plugin.FileName);
    if (FModule && !plugin.EntryPoint.empty())
        FEntry = reinterpret_cast<TPluginEntryProc>(FPlatform->FindProc(FModule, plugin.EntryPoint));
    return FEntry != nullptr;
}

// FEntry points into the module, so it is cleared before the module is released. With no module
// loaded nothing is released.
void TPSFilterHost::UnloadPlugin() {
    FEntry = nullptr;
    if (FModule) FPlatform->ReleaseModule(FModule);
    FModule = nullptr;
}

// Keeps the first exception until it is rethrown and drops later ones. Call it only inside a catch
// block, where std::current_exception has something to return.
void TPSFilterHost::StoreCallbackError() {
    if (!FCallbackError) FCallbackError = std::current_exception();
}

void TPSFilterHost::RaiseProgress(std::int32_t done, std::int32_t total) {
    try {
        if (OnProgress) OnProgress(*this, done, total);
    } catch (...) {
        StoreCallbackError();
    }
}

std::int16_t TPSFilterHost::CallPlugin(std::int16_t selector) {
    if (!FEntry) return 1;
    std::int16_t result = 0;
    void* record = selector == filterSelectorAbout ? static_cast<void*>(&FAbout) : static_cast<void*>(&FRecord);
    // An error still waiting here would be lost, so code that raises events between two calls has
    // to check FCallbackError itself, as RunFilter does.
    FCallbackError = nullptr;
    FEntry(selector, record, &FData, &result);
    // The member is emptied before the throw, so the same error is not raised twice. A handler's
    // exception takes precedence over the plug-in's result code.
    if (FCallbackError) std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    return result;
}

bool TPSFilterHost::CheckResult(std::int16_t result) const {
    if (result == 0) return true;
    if (result > 0 || result == kResultUserCanceled) return false;
    throw EPluginError(result, PluginResultMessage(result));
}

// Frees the parameters handle the plug-in left in the record. A handle points to a master pointer,
// which points to the data; the data either follows the master pointer in the same block or has a
// block of its own. The field is cleared first, so a second call finds nothing to free.
void TPSFilterHost::DisposeParameters() {
    void** handle = FRecord.parameters;
    FRecord.parameters = nullptr;
    if (!handle) return;
    void* master = *handle;
    if (master == static_cast<void*>(handle + 1)) {
        FPlatform->FreeBlock(handle);  // handle and data in one block
        return;
    }
    if (master) {
        FBufferBlocks.erase(master);
        FPlatform->FreeBlock(master);
    }
    // The master block goes too when it holds no data address (an empty handle).
    FBufferBlocks.erase(handle);
    FPlatform->FreeBlock(handle);
}

// The old parameters are disposed of before the memset, which would wipe the only pointer to them.
// The casts to 16 bits lose nothing, because PrepareRun has checked both sides against
// kPluginMaxSide.
void TPSFilterHost::PrepareRecord() {
    DisposeParameters();
    std::memset(static_cast<void*>(&FRecord), 0, sizeof FRecord);
    const auto w = std::int16_t(FBuffer->Width()), h = std::int16_t(FBuffer->Height());
    TFilterRecord& r = FRecord;
    const TProcSet& procs = kProcSets[std::size_t(FSlot)];
    r.abortProc = procs.Abort;
    r.progressProc = procs.Progress;
    r.imageSize = {h, w};
    r.planes = 3;
    r.filterRect = {0, 0, h, w};
    r.maxSpace = std::int32_t(std::clamp<std::int64_t>(FPlatform->AvailableSpace(), 0,
                                                       std::numeric_limits<std::int32_t>::max()));
    r.haveMask = FMask ? 1 : 0;
    // Flags 1 bit 3 of filter case 2: the plug-in writes outside the selection itself.
    const bool masking = !(FPlugin.FilterCases[1].Flags1 & kFilterCaseWritesOutsideSelection);
    r.autoMask = r.autoMaskPad = masking ? 0xFF : 0;
    const std::uint8_t back[4]{255, 0, 0, 255}, fore[4]{0, 0, 255, 255};
    std::memcpy(r.backColor, back, 4);
    std::memcpy(r.foreColor, fore, 4);
    r.hostSig = FourCC("8BIM");
    r.imageMode = 3;  // RGB
    r.imageHRes = r.imageVRes = FixedFromInt(72);
    r.wholeSize = {h, w};
    std::copy(kMonitor.begin(), kMonitor.end(), r.monitor);
    // The record holds pointers into this object, here and for the buffer procedures and error
    // string, so it is usable only while the host exists.
    r.platformData = &FPlatformData;
    r.bufferProcs = &FBufferProcs;
    r.displayPixels = procs.Display;
    r.supportsDummyChannels = 1;
    r.supportsAlternateLayouts = 1;
    r.filterCase = 2;  // flat image with selection
    r.dummyPlaneValue = -1;
    r.advanceState = procs.Advance;
    r.cannotUndo = 1;
    r.supportsPadding = 1;
    r.colorServices = procs.ColorServices;
    r.inNonLayerPlanes = r.outNonLayerPlanes = r.absNonLayerPlanes = 3;
    r.inTileHeight = r.absTileHeight = r.outTileHeight = r.maskTileHeight = h;
    r.inTileWidth = r.absTileWidth = r.outTileWidth = r.maskTileWidth = w;
    r.errorString = FErrorString;
    r.depth = 8;
}

// The parameters handle a plug-in creates during Parameters stays in the record for RunFilter, and
// is freed by the next PrepareRecord or by the destructor.
bool TPSFilterHost::Execute() {
    if (!FBuffer) return false;
    PrepareRun();
    if (!SendParameters()) return false;
    return RunFilter();
}

void TPSFilterHost::PrepareRun() {
    if (!FBuffer) return;
    if (FBuffer->Width() > kPluginMaxSide || FBuffer->Height() > kPluginMaxSide)
        throw ESizeError("The picture is too large for a filter plug-in (at most 32767 x 32767 pixels).");
    PrepareRecord();
}

bool TPSFilterHost::SendParameters() {
    if (!FBuffer) return false;
    return CheckResult(CallPlugin(filterSelectorParameters));
}

bool TPSFilterHost::RunFilter() {
    if (!FBuffer) return false;
    TFpuControlScope fpu(kPluginFpuControlWord);
    // An area left over from a run that stopped early must not be written into this run's picture.
    FPending = {};
    if (!CheckResult(CallPlugin(filterSelectorPrepare))) return false;
    RaiseProgress(0, 1);
    // RaiseProgress only stores a handler's exception, and the next CallPlugin would clear it, so
    // it is rethrown here.
    if (FCallbackError) std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    if (!CheckResult(CallPlugin(filterSelectorStart))) return false;
    // The plug-in steers this loop: it sets the rectangles it wants next before it returns from
    // Start or Continue, and ends the loop by leaving all three empty.
    while (!(IsEmptyRect(FRecord.inRect) && IsEmptyRect(FRecord.outRect) && IsEmptyRect(FRecord.maskRect))) {
        AdvanceStep();
        if (!CheckResult(CallPlugin(filterSelectorContinue))) return false;
    }
    // The last output area is still in FOutWork, as no further request has pushed it out. It has
    // to reach FBuffer before ApplyAutoMask blends the result.
    WriteBackPending();
    RaiseProgress(1, 1);
    if (FCallbackError) std::rethrow_exception(std::exchange(FCallbackError, nullptr));
    if (!CheckResult(CallPlugin(filterSelectorFinish))) return false;
    // The Boolean byte as the plug-in left it (the host wrote 16 bits; a plug-in clearing
    // the flag clears its one byte).
    if (FRecord.autoMask) ApplyAutoMask();
    return true;
}

void TPSFilterHost::ShowAbout() {
    std::memset(static_cast<void*>(&FAbout), 0, sizeof FAbout);
    FAbout.platformData = &FPlatformData;
    // The returned flag is not needed: a positive result or a cancel ends quietly, and any other
    // negative result throws.
    CheckResult(CallPlugin(filterSelectorAbout));
}

// Clips the request to width and height and works out the buffer layout for it. Steps below 1
// become 1 and negative dummy counts become 0; hi below lo means no planes. False means the area
// is too big to serve, while an area clipped to nothing is still valid with size 0.
bool TPSFilterHost::MakeArea(const TVRect& request, int lo, int hi, int pre, int post, int step, int width,
                             int height, TPlaneArea& area) const {
    area = {};
    area.Top = std::max<int>(request.top, 0);
    area.Left = std::max<int>(request.left, 0);
    area.Bottom = std::min<int>(request.bottom, height);
    area.Right = std::min<int>(request.right, width);
    // A request outside the picture becomes empty instead of getting a negative size: with height
    // 100, top 120 and bottom 140 first give Bottom 100, which is then raised to 120.
    if (area.Bottom < area.Top) area.Bottom = area.Top;
    if (area.Right < area.Left) area.Right = area.Left;
    area.Lo = lo, area.Hi = hi, area.Step = std::max(step, 1);
    area.Pre = std::max(pre, 0), area.Post = std::max(post, 0);
    const int planes = hi >= lo ? hi - lo + 1 : 0;
    area.BytesPerPixel = planes + area.Pre + area.Post;
    // Rounded up so that a partial last step counts: Left 0, Right 5 and step 2 give (5 + 1) / 2 =
    // 3 columns, at 0, 2 and 4. With three planes and one dummy byte a pixel takes 4 bytes and a
    // row 12.
    const std::size_t columns = std::size_t((area.Right - area.Left + area.Step - 1) / area.Step);
    const std::size_t rows = std::size_t((area.Bottom - area.Top + area.Step - 1) / area.Step);
    area.RowBytes = columns * std::size_t(area.BytesPerPixel);
    area.Size = area.RowBytes * rows;
    area.Valid = area.Size <= kMaxWorkBuffer && area.RowBytes <= std::size_t(std::numeric_limits<std::int32_t>::max());
    return area.Valid;
}

std::uint8_t* TPSFilterHost::GrowBuffer(std::vector<std::uint8_t>& buffer, std::size_t size) {
    // At least a few bytes, so a request clipped away entirely still gets a valid address.
    size = std::max<std::size_t>(size, 16);
    // The buffer never shrinks, so later steps can reuse the memory. Growing may move it, which
    // makes addresses from earlier calls invalid.
    if (buffer.size() < size) buffer.resize(size);
    return buffer.data();
}

// Copies an area from the raster's blue, green, red order into the plug-in's plane order. Nothing
// is checked here: the area must lie inside source, and dest must hold a.Size bytes.
void TPSFilterHost::FillPlanes(const TRaster& source, const TPlaneArea& a, std::uint8_t* dest) {
    // The usual requests get loops of their own: all three planes interleaved, or one plane,
    // every pixel. The general loop below gives the same bytes.
    if (a.Step == 1 && a.Pre == 0 && a.Post == 0 && a.Lo == 0 && a.Hi == 2) {
        const int n = a.Right - a.Left;
        for (int y = a.Top; y < a.Bottom; ++y) {
            const std::uint8_t* p = source.Pixel(a.Left, y);
            std::uint8_t* d = dest + std::size_t(y - a.Top) * a.RowBytes;
            for (int x = 0; x < n; ++x, p += 3, d += 3) d[0] = p[2], d[1] = p[1], d[2] = p[0];
        }
        return;
    }
    if (a.Step == 1 && a.Pre == 0 && a.Post == 0 && a.Lo == a.Hi && a.Lo >= 0 && a.Lo <= 2) {
        // Plane 0, red, is the third byte of a raster pixel, so it gives channel 2, and plane 2
        // gives channel 0.
        const int n = a.Right - a.Left, channel = 2 - a.Lo;
        for (int y = a.Top; y < a.Bottom; ++y) {
            const std::uint8_t* p = source.Pixel(a.Left, y) + channel;
            std::uint8_t* d = dest + std::size_t(y - a.Top) * a.RowBytes;
            for (int x = 0; x < n; ++x, p += 3) d[x] = *p;
        }
        return;
    }
    // y counts picture rows and sy buffer rows: with step 2, picture rows 0, 2 and 4 land in
    // buffer rows 0, 1 and 2.
    for (int y = a.Top, sy = 0; y < a.Bottom; y += a.Step, ++sy) {
        std::uint8_t* d = dest + std::size_t(sy) * a.RowBytes;
        for (int x = a.Left; x < a.Right; x += a.Step) {
            const std::uint8_t* p = source.Pixel(x, y);  // bytes blue, green, red
            d += a.Pre;
            // Dummy bytes and planes outside 0 to 2 are stepped over without being written, so
            // they hold whatever the work buffer held before.
            for (int plane = a.Lo; plane <= a.Hi; ++plane, ++d)
                if (plane >= 0 && plane <= 2) *d = p[2 - plane];
            d += a.Post;
        }
    }
}

// Called by RunFilter before each Continue, and by the plug-in itself through its advance
// procedure. A rectangle left empty is not served, and its data fields stay as they were.
void TPSFilterHost::AdvanceStep() {
    if (OnAdvanceState) OnAdvanceState(*this);
    // Tested after the event, because the handler receives this host and may set other buffers.
    if (!FBuffer) return;
    TFilterRecord& r = FRecord;
    const int w = FBuffer->Width(), h = FBuffer->Height();
    if (!IsEmptyRect(r.inRect)) {
        // The rate is a 16.16 fixed-point number of which only the whole part is used: 0x00020000
        // gives step 2, and 0x00018000 gives 1. MakeArea raises 0 to 1.
        const int step = r.inputRate >> 16;
        TPlaneArea area;
        if (MakeArea(r.inRect, r.inLoPlane, r.inHiPlane, r.inPreDummyPlanes, r.inPostDummyPlanes, step,
                     std::min(w, FInBuffer->Width()), std::min(h, FInBuffer->Height()), area)) {
            std::uint8_t* data = GrowBuffer(FInWork, area.Size);
            FillPlanes(*FInBuffer, area, data);
            r.inData = data;
            r.inColumnBytes = area.BytesPerPixel;
            r.inPlaneBytes = 1;
            r.inRowBytes = std::int32_t(area.RowBytes);
        } else {
            r.inData = nullptr;
            r.inRowBytes = 0;
        }
    }
    if (!IsEmptyRect(r.outRect)) {
        // This has to come first: the new area reuses FOutWork and would overwrite the previous
        // output. It also lets a new area that overlaps the previous one start from the filtered
        // pixels.
        WriteBackPending();
        TPlaneArea area;
        if (MakeArea(r.outRect, r.outLoPlane, r.outHiPlane, r.outPreDummyPlanes, r.outPostDummyPlanes, 1, w, h,
                     area)) {
            std::uint8_t* data = GrowBuffer(FOutWork, area.Size);
            // The area starts with the picture's present bytes, so pixels the plug-in leaves alone
            // are written back unchanged.
            FillPlanes(*FBuffer, area, data);
            FPending = area;
            r.outData = data;
            r.outColumnBytes = area.BytesPerPixel;
            r.outPlaneBytes = 1;
            r.outRowBytes = std::int32_t(area.RowBytes);
        } else {
            r.outData = nullptr;
            r.outRowBytes = 0;
        }
    }
    if (!IsEmptyRect(r.maskRect)) {
        TPlaneArea area;
        if (FMask && MakeArea(r.maskRect, 0, 0, 0, 0, r.maskRate >> 16, std::min(w, FMask->Width()),
                              std::min(h, FMask->Height()), area)) {
            std::uint8_t* data = GrowBuffer(FMaskWork, area.Size);
            for (int y = area.Top, sy = 0; y < area.Bottom; y += area.Step, ++sy) {
                std::uint8_t* d = data + std::size_t(sy) * area.RowBytes;
                for (int x = area.Left; x < area.Right; x += area.Step) *d++ = FMask->Get(x, y);
            }
            r.maskData = data;
            r.maskRowBytes = std::int32_t(area.RowBytes);
        } else {
            r.maskData = nullptr;
            r.maskRowBytes = 0;
        }
    }
}

// Copies the last output area from FOutWork into FBuffer. Taking the area out of FPending means it
// is written once only, and a call with nothing pending does nothing.
void TPSFilterHost::WriteBackPending() {
    // The pending area keeps the layout it was handed out with, so a plug-in that asks for
    // other planes in its next request cannot make the write-back read past the buffer.
    const TPlaneArea a = std::exchange(FPending, TPlaneArea{});
    if (!a.Valid || !FBuffer || a.Bottom <= a.Top || a.Right <= a.Left) return;
    // FBuffer may have been exchanged for a smaller raster since the area was handed out; the area
    // is then dropped rather than written past the edge.
    if (a.Bottom > FBuffer->Height() || a.Right > FBuffer->Width() || FOutWork.size() < a.Size) return;
    if (a.Pre == 0 && a.Post == 0 && a.Lo == 0 && a.Hi == 2) {  // the usual layout, straight
        const int n = a.Right - a.Left;
        for (int y = a.Top; y < a.Bottom; ++y) {
            const std::uint8_t* s = FOutWork.data() + std::size_t(y - a.Top) * a.RowBytes;
            std::uint8_t* p = FBuffer->Pixel(a.Left, y);
            for (int x = 0; x < n; ++x, p += 3, s += 3) p[0] = s[2], p[1] = s[1], p[2] = s[0];
        }
        return;
    }
    // Output areas are made with step 1, so every pixel of the rectangle has its bytes in the
    // buffer. Dummy bytes and planes outside 0 to 2 are skipped, as in FillPlanes.
    for (int y = a.Top; y < a.Bottom; ++y) {
        const std::uint8_t* s = FOutWork.data() + std::size_t(y - a.Top) * a.RowBytes;
        for (int x = a.Left; x < a.Right; ++x) {
            std::uint8_t* p = FBuffer->Pixel(x, y);
            s += a.Pre;
            for (int plane = a.Lo; plane <= a.Hi; ++plane, ++s)
                if (plane >= 0 && plane <= 2) p[2 - plane] = *s;
            s += a.Post;
        }
    }
}

void TPSFilterHost::ApplyAutoMask() {
    if (!FMask || !FBuffer) return;
    // Only the part that all three share is blended; pixels beyond it keep their filtered values.
    const int w = std::min({FBuffer->Width(), FInBuffer->Width(), FMask->Width()});
    const int h = std::min({FBuffer->Height(), FInBuffer->Height(), FMask->Height()});
    // Weighted combine: the unfiltered pixel with weight 255 - m, the filtered one with m,
    // rounded to nearest; m = 255 keeps the filtered pixel, m = 0 restores the unfiltered.
    for (int y = 0; y < h; ++y) {
        std::uint8_t* out = FBuffer->Row(y);
        const std::uint8_t* in = FInBuffer->Row(y);
        const std::uint8_t* mask = FMask->Row(y);
        for (int x = 0; x < w; ++x) {
            const unsigned m = mask[x];
            if (m == 255) continue;
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = std::size_t(x) * 3 + std::size_t(c);
                // Adding 127 before the division does the rounding: filtered 200, unfiltered 100
                // and m = 128 give (25600 + 12700 + 127) / 255 = 150.
                out[i] = std::uint8_t((out[i] * m + in[i] * (255 - m) + 127) / 255);
            }
        }
    }
}

} // namespace lumivra
