#pragma once
// The adjustment and filter commands of the Image and Filters menus, in one table: each
// with its menu caption, its history name, its values (name, default, range) and what it
// runs. The editor's menu handlers, its adjustment window and `lumivra-cli adjust` all go
// through this table, so a command does the same work wherever it is started.
//
// Scope of the work:
// - Work: the working area of the current layer (the selection's bounding rectangle, or the
//   whole layer) as a 24-bit raster, written back only where the selection selects; alpha
//   is not touched. Run sees a bitmap whose Colour is that raster and whose Alpha is empty.
// - Layer: the current layer's whole bitmap, colour and alpha (it may change size).
// - Document: the entry runs on the document itself (RunOnDocument) and, where it says
//   SelfRecording, records its own history entry.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/Raster.h"

namespace lumivra {

class TPicSheet;

enum class TAdjustScope { Work, Layer, Document };

struct TAdjustParam {
    TAdjustParam(std::string name, double def, double min, double max, int decimals = 0,
                 std::vector<std::string> choices = {})
        : Name(std::move(name)), Default(def), Min(min), Max(max), Decimals(decimals), Choices(std::move(choices)) {}
    std::string Name;
    double Default = 0;
    double Min = 0;
    double Max = 0;
    int Decimals = 0;  // digits after the point the window's controls show
    std::vector<std::string> Choices;  // when set, the value is an index into these names
};

// The main window's colours, which some commands use.
struct TAdjustContext {
    TColor Fore = clBlack;
    TColor Back = clWhite;
};

using TAdjustValues = std::vector<double>;

struct TAdjustment {
    std::string Caption;      // the menu caption ("Blur More", "Gamma..")
    std::string HistoryName;  // the history entry's name ("Blur", "Gamma")
    bool Page = false;        // opens a page of the adjustment window
    TAdjustScope Scope = TAdjustScope::Work;
    std::vector<TAdjustParam> Params;
    std::string Help;         // one line for `lumivra-cli adjust --list`
    // Work and Layer scopes.
    std::function<void(TLayerBitmap&, const TAdjustValues&, const TAdjustContext&)> Run;
    // Document scope: returns false when the command could not do its work.
    std::function<bool(TPicSheet&, const TAdjustValues&, const TAdjustContext&)> RunOnDocument;
    bool SelfRecording = false;
};

// Every entry, Image menu commands first, then the Filters menu's.
const std::vector<TAdjustment>& Adjustments();
// The entry whose caption matches name without regard to letter case or trailing dots
// ("blur more", "Gamma", "Convert to Palette.."); nullptr when none does.
const TAdjustment* FindAdjustment(std::string_view name);
// The values to use: given ones first (NaN or missing ones take the default), each held to
// its range.
TAdjustValues CompleteValues(const TAdjustment& a, const TAdjustValues& given = {});

// Runs a Work or Layer entry on a bitmap that stands for the whole working area (previews,
// tests). Document entries do nothing here.
void ApplyAdjustment(const TAdjustment& a, TLayerBitmap& bitmap, const TAdjustValues& values,
                     const TAdjustContext& context);
// Runs the entry on the document's current layer without recording anything. Returns false
// when the work could not be done: the working area is empty (the selection misses the
// current layer), or the entry's own document work refused.
bool ApplyAdjustmentToDocument(TPicSheet& doc, const TAdjustment& a, const TAdjustValues& values,
                               const TAdjustContext& context);
// The whole command: records the history name (or `historyName` when given, as the
// toolbar's "Invert" does), then applies. Returns ApplyAdjustmentToDocument's answer.
bool AdjustCommand(TPicSheet& doc, const TAdjustment& a, const TAdjustValues& values, const TAdjustContext& context,
                   const std::string* historyName = nullptr);

} // namespace lumivra
