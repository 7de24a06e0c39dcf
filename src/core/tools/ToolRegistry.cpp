/*
 * Holds the fixed table of palette tools and answers lookups in it by image index, name or
 * caption. Each lookup walks the rows from the top and returns the first match, so row order
 * matters where a value repeats. MakeTool goes from a name to its row and on to the row's factory.
 */
#include "core/tools/ToolRegistry.h"

#include "core/tools/CropTool.h"
#include "core/tools/LassoTool.h"
#include "core/tools/MagicWandTool.h"
#include "core/tools/MoveTool.h"
#include "core/tools/PolygonLassoTool.h"
#include "core/tools/SelectTool.h"
#include "core/tools/ZoomTool.h"

namespace lumivra {

namespace {

// Gives each tool class a plain function with the same signature, so that its address can be
// stored in the constant table.
template <typename T>
std::unique_ptr<ITool> Make() {
    return std::make_unique<T>();
}

// A tool that ignores the mouse: names without a tool of their own yet, and "Selection".
class TIdleTool : public ITool {
public:
    TToolCursor Cursor() const override { return TToolCursor::Arrow; }
};

using M = TViewMouseMode;

// The painting tools (Text, Brush, Shape, Line, Paint, Gradient, ColorPicker, Pencil) get
// their factories with their own files.
constexpr TToolRow kRows[] = {
    {"Rectangle Selection", 42, "Select", "Rectangle", 0, M::None, &Make<TSelectTool>},
    {"Oval Selection", 61, "Select", "Oval", 0, M::None, &Make<TSelectTool>},
    {"Horizontal Line Selection", 62, "Select", "HLine", 0, M::None, &Make<TSelectTool>},
    {"Vertical Line Selection", 63, "Select", "VLine", 0, M::None, &Make<TSelectTool>},
    {"Freehand Lasso", 43, "Lasso", "", 1, M::None, &Make<TLassoTool>},
    {"Poligonal Lasso", 57, "PLasso", "", 2, M::PolygonSelection, &Make<TPolygonLassoTool>},
    {"Move", 64, "Move", "", 3, M::LayerMoving, &Make<TMoveTool>},
    {"Magicwand", 44, "MagicWand", "", 4, M::MagicWandSelection, &Make<TMagicWandTool>},
    {"Crop", 45, "Crop", "", 5, M::None, &Make<TCropTool>},
    {"Text", 49, "Text", "", 6, M::None, nullptr},
    {"Brush", 48, "Brush", "", 7, M::None, nullptr},
    {"Shape", 50, "Shape", "", 8, M::None, nullptr},
    {"Line", 51, "Line", "", 9, M::None, nullptr},
    {"Flood fill", 52, "Paint", "", 10, M::None, nullptr},
    {"Gradient", 53, "Gradient", "", 11, M::None, nullptr},
    {"Color Picker", 54, "ColorPicker", "", 12, M::None, nullptr},
    {"Zoom", 55, "Zoom", "", 13, M::ZoomRectangle, &Make<TZoomTool>},
    {"Pencil", 47, "Pencil", "", 14, M::None, nullptr},
};

} // namespace

std::span<const TToolRow> ToolRows() { return kRows; }

// The pointer leads into the static table: it stays valid for the whole run and the caller must
// not delete it.
const TToolRow* FindToolRow(int imageIndex) {
    for (const TToolRow& r : kRows)
        if (r.ImageIndex == imageIndex) return &r;
    return nullptr;
}

// The four selection rows share the name "Select", so the oval and line rows cannot be reached
// this way; use the image index or caption for those.
const TToolRow* FindToolRowByName(const std::string& name) {
    for (const TToolRow& r : kRows)
        if (name == r.Name) return &r;
    return nullptr;
}

// Captions and names are not interchangeable: "Flood fill" is the caption of the tool named
// "Paint". The match is exact, including case.
const TToolRow* FindToolRowByCaption(const std::string& caption) {
    for (const TToolRow& r : kRows)
        if (caption == r.Caption) return &r;
    return nullptr;
}

std::unique_ptr<ITool> MakeTool(const std::string& name) {
    const TToolRow* row = FindToolRowByName(name);
    if (row && row->Make) return row->Make();
    // Callers get a usable object even for an unknown name, so they need no null check.
    return std::make_unique<TIdleTool>();
}

} // namespace lumivra
