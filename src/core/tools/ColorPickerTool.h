#pragma once
// "ColorPicker": on release, the colour of the current layer's pixel under the pointer
// becomes the foreground colour, and the brush takes it for its tip. A release outside the
// layer picks nothing.
#include "core/tools/Tool.h"

namespace lumivra {

class TColorPickerTool : public ITool {
public:
    void Release(TToolContext& c, const TToolEvent& e) override;
    TToolCursor Cursor() const override { return TToolCursor::Cross; }
};

} // namespace lumivra
