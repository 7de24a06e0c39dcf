#pragma once
// "MagicWand": a click selects the connected area of the current layer around the pixel whose
// colours lie within the main window's wand tolerance of it (pixel-exact), combined with the
// selection by the keys held. A change records "Selection Change" before and after it.
#include "core/tools/Tool.h"

namespace lumivra {

class TMagicWandTool : public ITool {
public:
    void Press(TToolContext& c, const TToolEvent& e) override;
};

} // namespace lumivra
