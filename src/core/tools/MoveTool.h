#pragma once
// "Move": a press records "Move"; dragging with the left button moves the current layer's
// offset by the pointer's travel in picture pixels. A locked layer does not move.
#include "core/tools/Tool.h"

namespace lumivra {

class TMoveTool : public ITool {
public:
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    TToolCursor Cursor() const override { return TToolCursor::SizeAll; }

private:
    bool FDragging = false;
    TPoint FLast;  // picture pixels
};

} // namespace lumivra
