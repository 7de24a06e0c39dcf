#pragma once
// Runs a canvas tool on a document without a view, as a user's mouse would: a press at the
// first point, moves through the middle points with the button held, a release at the last
// point (the same point for a single one), then the tool's finishing step. The command line
// and the tests drive the tools through this.
#include <string>
#include <vector>

#include "core/pixels/Geometry.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TPicSheet;

// What ends a tool's work after the release.
enum class TToolFinish {
    None,         // the release completes it
    ChangeTool,   // the tool is changed (the crop asks "Apply Crop?")
    DoubleClick,  // a double-click at the last point (closes a polygon)
};

struct TToolScript {
    std::string Tool;           // a tool name of the registry
    std::string Shape;          // the selection shape for "Select" (empty keeps the host's)
    TShiftState Keys = 0;       // Shift, Alt, Ctrl held through the whole sequence
    std::vector<TPoint> Points; // picture pixels; at least one
    TToolFinish Finish = TToolFinish::None;
};

// Throws ELumivraError for an empty point list.
void RunToolScript(TPicSheet& doc, IToolHost& host, const TToolScript& script);

} // namespace lumivra
