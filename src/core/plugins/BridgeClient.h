#pragma once
// The editor's side of the plug-in bridge. A .8bf module is a Windows program: it runs in
// lumivra-8bf-bridge.exe (i686) or lumivra-8bf-bridge64.exe (x86-64) under Wine, in a Wine
// prefix of Lumivra's own. TBridgeFilterHost picks the bridge by the module's machine type,
// starts it on the first run and keeps it for later runs (a warm run pays no Wine start-up),
// sends the picture and the mask through a shared file and the requests through a pipe.
//
// Isolation: a plug-in that crashes, ends the process, garbles the pipe or stops answering
// ends only its bridge. The run then throws with a clear message, the caller's pixels are
// untouched, and the next run starts a new bridge. While the editor waits, OnWait is called
// about every 50 ms; a handler that throws (the user's Cancel, a time limit) ends the bridge
// and its exception goes to the caller.
//
// The app and lumivra-cli use this same code; no Qt here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/pixels/Raster.h"
#include "core/plugins/BridgeProtocol.h"
#include "core/plugins/PluginInfo.h"

namespace lumivra {

// A run that could not be done: no Wine, no bridge, a crash, a module that cannot load.
class EPluginRunError : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

// The user (or a time limit of the caller) stopped a run; the bridge was ended.
class EPluginCancelled : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

enum class EPluginMachine { Unknown, X86, X64 };

// The machine a Windows module was built for, from its PE header (Unknown for anything
// else, including damaged or truncated headers).
EPluginMachine ModuleMachine(std::span<const std::uint8_t> bytes);
EPluginMachine ReadModuleMachine(const std::string& path);

// The entry procedure to call in a module of that machine: a 64-bit module's "8664" entry
// when it has one, else the "wx86" entry.
std::string PluginEntryPoint(const TPSPluginInfo& plugin, EPluginMachine machine);

// The name Wine gives a file of this machine: its absolute path on drive Z:, with
// backslashes ("/home/a/b.8bf" -> "Z:\home\a\b.8bf").
std::string WinePath(const std::string& path);

// Folders: $XDG_DATA_HOME/lumivra (or ~/.local/share/lumivra), its "plugins" folder (the
// user's own filters) and its "wine" folder (Lumivra's Wine prefix); the folder of the
// running program. No trailing separator.
std::string UserDataFolder();
std::string UserPluginFolder();
std::string ExecutableFolder();

struct TBridgeSettings {
    // Where lumivra-8bf-bridge.exe and lumivra-8bf-bridge64.exe are.
    std::string BridgeFolder;
    // Lumivra's own Wine prefix, created on the first run.
    std::string WinePrefix;
    // The program that runs Windows programs: a path, or a name looked up in PATH.
    std::string Wine = "wine";
    // When not empty: the command of a bridge for this machine's own modules, used for every
    // module without Wine (tests).
    std::vector<std::string> NativeBridge;
};

// The settings the editor and the CLI use: bridges beside the program (or in
// ../lib/lumivra), the prefix in UserDataFolder()/wine. LUMIVRA_WINE_PREFIX and
// LUMIVRA_WINE override the prefix and the Wine program.
TBridgeSettings DefaultBridgeSettings();

// What the editor is waiting for.
enum class EBridgeWait {
    PreparingWine,  // the Wine prefix is being created (first run only)
    Starting,       // the bridge is starting
    Loading,        // the module is being loaded
    Dialog,         // the plug-in may be showing its own window
    Filtering,      // the plug-in is working
};

struct TBridgeEvents {
    // The plug-in's progress.
    std::function<void(std::int32_t done, std::int32_t total)> OnProgress;
    // The plug-in asks for colour services; the handler may change the info. The bridge
    // then normalises it as the filter host does.
    std::function<void(bridge::TColorExchange& info)> OnColorServices;
    // Called about every 50 ms while the editor waits; seconds since the current step
    // began. Throw to stop: the bridge is ended and the exception reaches the caller.
    std::function<void(EBridgeWait what, double seconds)> OnWait;
    // A one-time notice for the user (the Wine prefix is being created).
    std::function<void(const std::string& text)> OnNotice;
};

class TPluginBridge;
class TSharedPixelFile;

class TBridgeFilterHost {
public:
    explicit TBridgeFilterHost(TBridgeSettings settings = DefaultBridgeSettings());
    ~TBridgeFilterHost();
    TBridgeFilterHost(const TBridgeFilterHost&) = delete;
    TBridgeFilterHost& operator=(const TBridgeFilterHost&) = delete;

    TBridgeEvents Events;

    const TBridgeSettings& Settings() const { return FSettings; }

    // Runs one plug-in over colour, filtered in place, with mask (one byte a pixel of the
    // same size, 255 = selected). showDialog = false skips the Parameters selector (the
    // filter runs on its defaults). Returns true when colour now holds the plug-in's output
    // (the run went to its end, or the plug-in stopped it silently: a positive result or
    // its dialog cancelled); colour is not touched otherwise. Throws EPluginError for the
    // plug-in's error codes, EPluginRunError when the run could not be done (Wine missing,
    // module not loadable, crash, bridge gone) and EPluginCancelled, or whatever OnWait
    // threw, when the wait was stopped.
    bool Run(const TPSPluginInfo& plugin, TRaster& colour, const TByteMap& mask, bool showDialog);

    // Creates the Wine prefix when it does not exist yet (OnNotice tells the user first).
    // Throws EPluginRunError when Wine is missing or the prefix cannot be made.
    void EnsureWinePrefix();
    // Starts the bridge for a machine now, if it is not running (tests, lumivra-cli
    // plugin-setup). Throws as Run does.
    void StartBridge(EPluginMachine machine);
    // Ends every bridge.
    void Shutdown();
    // The process id of a machine's bridge, 0 when none runs.
    long BridgeProcessId(EPluginMachine machine) const;

private:
    TPluginBridge& BridgeFor(EPluginMachine machine);
    std::string FindWine() const;
    std::string FindWine64() const;

    TBridgeSettings FSettings;
    std::map<EPluginMachine, std::unique_ptr<TPluginBridge>> FBridges;
    std::unique_ptr<TSharedPixelFile> FShared;
};

// ApplyPlugin's pixel work on a layer: the layer's colour goes to the plug-in; the mask is
// 255 where the selection's byte is not 0 (soft edges count as selected) and 0 elsewhere,
// all 255 when there is no selection (selection == nullptr); mask bytes are taken at the
// layer's own pixel coordinates, and layer pixels outside the selection's size count as not
// selected. The output replaces the colour; the alpha channel stays exactly as it was.
// Returns and throws as TBridgeFilterHost::Run.
bool ApplyPluginToLayer(TBridgeFilterHost& host, const TPSPluginInfo& plugin, TLayerBitmap& layer,
                        const TByteMap* selection, bool showDialog);

// The mask ApplyPluginToLayer hands to the plug-in for a layer of width x height.
TByteMap PluginMask(int width, int height, const TByteMap* selection);

} // namespace lumivra
