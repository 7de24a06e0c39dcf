// "plugin-run": runs one filter of a .8bf module over image 0 of a picture through the Wine
// bridge, the editor's own code path (TBridgeFilterHost, ApplyPluginToLayer).
// "plugin-setup": makes the Wine prefix and starts the bridges once, to check them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/CliCommand.h"
#include "core/io/PictureIO.h"
#include "core/plugins/BridgeClient.h"
#include "core/plugins/PSFilterHost.h"
#include "core/plugins/PluginList.h"

namespace {

using namespace lumivra;

// Runs a plug-in filter on a picture from the command line, or only prepares and tests the Wine
// side of it. Both commands build a TBridgeFilterHost, give it the callbacks from
// CommandLineEvents before any call that may wait, use it and shut it down. For a run, the
// arguments, the module's records, the picture and the mask are all checked before the host
// exists, so such mistakes are reported without involving Wine. The output is written last, so an
// exception on the way leaves OUT untouched.
long ParseCount(const std::string& text, const char* what, long lo, long hi) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // An overflowing number comes back from strtol clamped to the limits of long, with errno set;
    // the other tests catch empty text, trailing characters and values outside lo to hi.
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        throw cli::EUsageError(std::string(what) + " expects a whole number from " + std::to_string(lo) + " to " +
                               std::to_string(hi) + ", not '" + text + "'");
    return v;
}

// The events of a run without a window: the prefix notice on stderr, and a time limit.
void CommandLineEvents(TBridgeFilterHost& host, long timeoutSeconds) {
    host.Events.OnNotice = [](const std::string& text) { std::fprintf(stderr, "lumivra-cli: %s\n", text.c_str()); };
    // The limit is captured by value because the host calls this after CommandLineEvents has
    // returned. Zero means no limit, and the comparison is strict: with 30, a wait of 30.0 seconds
    // goes on and one of 30.5 throws.
    host.Events.OnWait = [timeoutSeconds](EBridgeWait what, double seconds) {
        // Making the prefix and starting Wine are slow the first time, and not the plug-in's doing.
        if (timeoutSeconds > 0 && what != EBridgeWait::PreparingWine && what != EBridgeWait::Starting &&
            seconds > double(timeoutSeconds))
            throw EPluginCancelled("The filter plug-in did not answer within " + std::to_string(timeoutSeconds) +
                                   " seconds and was stopped. The picture was not changed.");
    };
}

// Selection from a mask picture: pixels that are neither black nor transparent are selected.
TByteMap MaskFromPicture(const TLayerBitmap& picture) {
    TByteMap mask(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const std::uint8_t* p = picture.Colour.Pixel(x, y);
            // The result is all or nothing: a channel value of 1 selects a pixel as fully as white
            // does, and so does an alpha of 1. Grey levels give no partial selection.
            mask.Set(x, y, (p[0] | p[1] | p[2]) && picture.Alpha.Get(x, y) ? 255 : 0);
        }
    return mask;
}

int RunPluginRun(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    long index = 0, timeout = 0;
    bool showDialog = true;
    std::string maskPath;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Taking a value also moves i past it, so the loop does not see it again as an argument.
        // The name a stays bound to the option itself, which keeps the error message right.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--index") index = ParseCount(value(), "--index", 0, 1000000);
        else if (a == "--mask") maskPath = value();
        else if (a == "--no-dialog") showDialog = false;
        else if (a == "--timeout") timeout = ParseCount(value(), "--timeout", 0, 86400);
        else if (a.size() > 1 && a[0] == '-') throw cli::EUsageError("unknown option " + a);
        else positional.push_back(a);
    }
    if (positional.size() != 3) throw cli::EUsageError("expected FILE.8bf IN OUT");
    const std::string& module = positional[0];

    TPSPluginList plugins;
    plugins.AddFile(module);
    if (plugins.Count() == 0) throw ELumivraError(module + " holds no filter plug-in (no PIPL resource was found).");
    // The parser's limit of 1000000 is only a rough bound; the real one is the module's record
    // count. The index cannot be negative here, so the cast does not wrap.
    if (std::size_t(index) >= plugins.Count())
        throw ELumivraError(module + " holds " + std::to_string(plugins.Count()) + " plug-in record(s); --index " +
                            std::to_string(index) + " is not one of them.");
    TPSPluginInfo plugin;
    plugins.GetInfo(std::size_t(index), plugin);

    std::vector<TPictureImage> images = ReadPicture(positional[1]);
    // Only image 0 goes on, but as a whole record, so its other fields reach the writer along with
    // the bitmap. On an empty list at() throws instead of reading past the end.
    std::vector<TPictureImage> out{std::move(images.at(0))};
    TByteMap selection;
    if (!maskPath.empty()) {
        const std::vector<TPictureImage> mask = ReadPicture(maskPath);
        const TLayerBitmap& m = mask.at(0).Bitmap;
        // MaskFromPicture makes a map of the mask's own size, so equal sizes are what lets each
        // mask pixel stand for the picture pixel at the same place.
        if (m.Width() != out[0].Bitmap.Width() || m.Height() != out[0].Bitmap.Height())
            throw ELumivraError("The mask is " + std::to_string(m.Width()) + " x " + std::to_string(m.Height()) +
                                " pixels and the picture " + std::to_string(out[0].Bitmap.Width()) + " x " +
                                std::to_string(out[0].Bitmap.Height()) + "; they must be the same size.");
        selection = MaskFromPicture(m);
    }

    TBridgeFilterHost host;
    CommandLineEvents(host, timeout);
    // A null pointer stands for no mask given; an entirely black mask is still passed, as a map of
    // zeros.
    ApplyPluginToLayer(host, plugin, out[0].Bitmap, maskPath.empty() ? nullptr : &selection, showDialog);
    host.Shutdown();
    WritePicture(positional[2], out);
    return 0;
}

int RunPluginSetup(const std::vector<std::string>& args) {
    long timeout = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A "--timeout" without a value falls through to the else branch and is reported as an
        // unexpected argument.
        if (args[i] == "--timeout" && i + 1 < args.size()) timeout = ParseCount(args[++i], "--timeout", 0, 86400);
        else throw cli::EUsageError("unexpected argument " + args[i]);
    }
    TBridgeFilterHost host;
    CommandLineEvents(host, timeout);
    host.EnsureWinePrefix();
    for (EPluginMachine machine : {EPluginMachine::X86, EPluginMachine::X64}) {
        // The line below is printed only once this call has returned, so an exception for the
        // 32-bit bridge ends the command before the 64-bit one is tried. The time limit does not
        // count the preparing and starting phases.
        host.StartBridge(machine);
        std::printf("%s bridge: running\n", machine == EPluginMachine::X86 ? "32-bit" : "64-bit");
    }
    std::printf("Wine prefix: %s\n", host.Settings().WinePrefix.c_str());
    host.Shutdown();
    return 0;
}

const cli::TRegistration runReg{
    {"plugin-run", "FILE.8bf IN OUT [--index N] [--mask MASK] [--no-dialog] [--timeout SECONDS]",
     "Run filter record N (default 0) of a .8bf module on image 0 of IN through the Wine bridge and write OUT; "
     "MASK selects its non-black pixels; --no-dialog runs the filter on its defaults without its window; "
     "--timeout stops a plug-in that does not answer",
     &RunPluginRun}};
const cli::TRegistration setupReg{
    {"plugin-setup", "[--timeout SECONDS]",
     "Create Lumivra's Wine prefix for filter plug-ins (LUMIVRA_WINE_PREFIX, default ~/.local/share/lumivra/wine) "
     "and check that both plug-in bridges start",
     &RunPluginSetup}};

} // namespace
