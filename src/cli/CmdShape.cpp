// "shape": stamps a shape file (SVG or Windows metafile) into a picture with the Shape tool,
// dragged from one corner to the other, in a colour: the same tool and the same shape
// drawing as the editor.
//
//   lumivra-cli shape IN OUT SHAPE X1,Y1 X2,Y2 [--color RRGGBB]
//
// Prints each history entry as "history: NAME" and the rectangle's size as
// "size: WIDTHxHEIGHT" (what becomes "iWidth" and "iHeight").
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliDrawing.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/ToolScript.h"
#include "render/OffscreenGui.h"
#include "render/QtShapeProvider.h"

namespace {

using namespace lumivra;
using namespace lumivra::cli;

int RunShape(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    THeadlessToolHost host;
    host.Fore = clBlack;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--color") {
            if (i + 1 >= args.size()) throw EUsageError(a + " needs a value");
            host.Fore = ParseRgb(a, args[++i]);
        } else if (a.size() > 1 && a[0] == '-' && !IsPointText(a)) {
            throw EUsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    if (positional.size() != 5) throw EUsageError("expected IN OUT SHAPE X1,Y1 X2,Y2");
    TToolScript script;
    script.Tool = "Shape";
    script.Points = {ParseXY("a corner", positional[3]), ParseXY("a corner", positional[4])};

    EnsureGuiApplication();
    host.ToolOptions.ShapePicture = SystemShapes().LoadShape(positional[2]);
    host.ToolOptions.CurrentShape = positional[2];
    TSilentDocumentHost docHost;
    TPicSheet doc(&docHost);
    LoadPictureDocument(doc, positional[0]);
    const int before = doc.History.Count();
    RunToolScript(doc, host, script);
    PrintHistorySince(doc, before);
    std::cout << "size: " << host.ToolOptions.SelectionWidth << "x" << host.ToolOptions.SelectionHeight << "\n";
    SavePictureDocument(doc, positional[1]);
    return 0;
}

const TRegistration reg{{"shape", "IN OUT SHAPE X1,Y1 X2,Y2 [--color RRGGBB]",
                         "Stamp a shape file (SVG or WMF) into the rectangle between two corners with the Shape tool",
                         &RunShape}};

} // namespace
