#pragma once
// The items of the tool options bar ("Instrument properties"), each tagged with the options
// tag of its tools: fixed selection size, tolerances, the notes of tools without options and
// the zoom tool's zoom commands.
class QToolBar;

namespace lumivra {

class TMainForm;

// Each item's action carries the options tag of the tools it belongs to (data() and the
// "OptionsTag" property): 0 the rectangle selection, 4 the magic wand, 10 the flood fill.
// Choosing a tool shows the items of its tag and hides the rest.
void BuildToolOptionsBar(TMainForm& form, QToolBar* bar);

} // namespace lumivra
