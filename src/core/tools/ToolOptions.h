#pragma once
// The tool state the main window shares with every document: which tool is in use, its
// options from the "Instrument properties" bar, and what the last press left behind.
#include <string>

#include "core/pixels/Geometry.h"

namespace lumivra {

// The name that stands for no tool at all (after a refresh found no document).
inline constexpr const char* kNoToolName = "Selection";

struct TToolOptions {
    std::string CurrentTool = "Select";        // a tool name of the registry, or kNoToolName
    std::string SelectionShape = "Rectangle";  // "Rectangle", "Oval", "HLine", "VLine"; empty for other tools
    bool StrokeInProgress = false;             // set by presses of several tools, cleared by some releases
    TPoint StartPoint;                         // picture pixels of the last press
    int SelectionWidth = 10;                   // size of the last rectangle-type selection ("iWidth")
    int SelectionHeight = 10;                  // ("iHeight")
    int FixedWidth = 0;                        // 0 = free
    int FixedHeight = 0;
    int MagicWandTolerance = 15;               // 0..255
    int FillTolerance = 0;                     // 0..255, the flood fill's
    int GradientKind = 0;                      // 0 linear, 1 radial, 2 angular
    std::string TextStyle = "Line";            // "Line", "Arc", "Move up", "Path", "Sine wave"
    int TextFactor = 50;                       // "Text koeff", 0..100 (k = value / 50)
    std::string CurrentShape;                  // the shape file picked in the shapes panel; empty = none
};

} // namespace lumivra
