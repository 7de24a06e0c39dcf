// "text": writes a text into a picture with the Text tool, as a click (or a drawn path) and
// the text window would: the same tool, the same renderers and the editor's fonts.
//
//   lumivra-cli text IN OUT --at X,Y [--style Line|Arc|"Move up"|"Sine wave"] [--k K]
//                    [--font NAME] [--size N] [--bold] [--italic] [--underline]
//                    [--color RRGGBB] TEXT
//   lumivra-cli text IN OUT --path X,Y X,Y ... [font options] TEXT
//
// K is the text factor k (0..2, in steps of 0.02 as the options bar's "Text koeff" gives it,
// k = value / 50). A line feed in TEXT starts a new line. Each history entry is printed as
// "history: NAME".
#include <algorithm>
#include <iostream>
#include <optional>

#include "cli/CliCommand.h"
#include "cli/CliDrawing.h"
#include "core/engines/TextRender.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/PixelMath.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/TextTool.h"
#include "core/tools/ToolScript.h"
#include "render/OffscreenGui.h"
#include "render/QtFontProvider.h"

namespace {

using namespace lumivra;
using namespace lumivra::cli;

int RunText(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::optional<TPoint> at;
    std::vector<TPoint> path;
    std::optional<std::string> style;
    TFontSpec font;
    font.Size = 20;  // the text window's first size
    THeadlessToolHost host;
    host.Fore = clBlack;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw EUsageError(a + " needs a value");
            return args[++i];
        };
        if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(a);
        } else if (a == "--") {
            optionsEnd = true;
        } else if (a == "--at") {
            at = ParseXY(a, value());
        } else if (a == "--path") {
            while (i + 1 < args.size() && IsPointText(args[i + 1])) path.push_back(ParseXY(a, args[++i]));
            if (path.empty()) throw EUsageError("--path needs points X,Y");
        } else if (a == "--style") {
            style = value();
            const auto& all = TextStyles();
            if (*style == "Path" || std::find(all.begin(), all.end(), *style) == all.end())
                throw EUsageError("--style is Line, Arc, \"Move up\" or \"Sine wave\" (--path writes along a path), not \"" +
                                  *style + "\"");
        } else if (a == "--k") {
            host.ToolOptions.TextFactor = int(RoundEven(ParseReal(a, value(), 0, 2) * 50));
        } else if (a == "--font") {
            font.Name = value();
            if (font.Name.empty()) throw EUsageError("--font needs a font name");
        } else if (a == "--size") {
            font.Size = ParseWhole(a, value(), 1, 1000);
        } else if (a == "--bold") {
            font.Bold = true;
        } else if (a == "--italic") {
            font.Italic = true;
        } else if (a == "--underline") {
            font.Underline = true;
        } else if (a == "--color") {
            host.Fore = ParseRgb(a, value());
        } else {
            throw EUsageError("unknown option " + a);
        }
    }
    if (positional.size() != 3) throw EUsageError("expected IN OUT TEXT");
    if (at.has_value() == !path.empty()) throw EUsageError("give either --at X,Y or --path X,Y X,Y ...");
    if (!path.empty() && style) throw EUsageError("--style does not go with --path (the text follows the path)");
    if (path.size() > kTextPathEntries)
        throw EUsageError("--path takes at most " + std::to_string(kTextPathEntries) + " points");
    host.ToolOptions.TextStyle = path.empty() ? style.value_or("Line") : "Path";

    EnsureGuiApplication();
    TSilentDocumentHost docHost;
    TPicSheet doc(&docHost);
    LoadPictureDocument(doc, positional[0]);
    const int before = doc.History.Count();
    TToolScript script;
    script.Tool = "Text";
    script.Points = path.empty() ? std::vector<TPoint>{*at} : path;
    RunToolScript(doc, host, script);
    // What the text window does with the text once the click or the path has ended.
    ApplyText(doc, host.ToolOptions, host.Fore, TextWithLineBreaks(positional[2]), font, SystemFonts());
    PrintHistorySince(doc, before);
    SavePictureDocument(doc, positional[1]);
    return 0;
}

const TRegistration reg{
    {"text",
     "IN OUT (--at X,Y [--style Line|Arc|\"Move up\"|\"Sine wave\"] [--k K] | --path X,Y X,Y ...) [--font NAME] "
     "[--size N] [--bold] [--italic] [--underline] [--color RRGGBB] TEXT",
     "Write a text with the Text tool at a point (in a style bent by factor K, 0..2) or along a path", &RunText}};

} // namespace
