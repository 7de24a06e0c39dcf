#pragma once
// The selection tools' items on the tool options bar: fixed width and height of the
// rectangle selection, and the magic wand's and the flood fill's tolerances.
class QToolBar;

namespace lumivra {

class TMainForm;

// Each item's action carries the options tag of the tools it belongs to (data() and the
// "OptionsTag" property): 0 the rectangle selection, 4 the magic wand, 10 the flood fill.
// Choosing a tool shows the items of its tag and hides the rest.
void BuildSelectionToolOptions(TMainForm& form, QToolBar* bar);

} // namespace lumivra
