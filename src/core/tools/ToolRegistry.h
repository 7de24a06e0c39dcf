#pragma once
// The table of canvas tools: one row per tool button of the palette, in the order of the
// tool table (caption, image index, tool name, selection shape, options tag, the view mode
// the tool stands for), and the factory that makes a document's instance of a tool.
#include <memory>
#include <span>
#include <string>

namespace lumivra {

class ITool;

// What the view did by itself for some tools in the original editor; here each is a tool of
// ours, the value only names it.
enum class TViewMouseMode { None, PolygonSelection, LayerMoving, MagicWandSelection, ZoomRectangle };

struct TToolRow {
    const char* Caption;     // the palette button's caption
    int ImageIndex;          // identifies the button
    const char* Name;        // the tool name ("Select", "Lasso", ...)
    const char* Shape;       // the selection shape of the four selection rows, else ""
    int OptionsTag;          // the "Instrument properties" items shown for the tool
    TViewMouseMode ViewMode;
    // Makes a document's instance of the tool; tools that do not act yet have none and
    // ignore the mouse.
    std::unique_ptr<ITool> (*Make)();
};

std::span<const TToolRow> ToolRows();
// The row of a button's image index, or nullptr (an unknown index does nothing).
const TToolRow* FindToolRow(int imageIndex);
// The first row of a tool name ("Select" gives the rectangle row), or nullptr.
const TToolRow* FindToolRowByName(const std::string& name);
const TToolRow* FindToolRowByCaption(const std::string& caption);
// A new instance of the named tool: an idle tool for names without a factory or unknown
// names ("Selection").
std::unique_ptr<ITool> MakeTool(const std::string& name);

} // namespace lumivra
