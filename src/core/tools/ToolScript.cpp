/*
 * Plays a list of points through a document's tool as one left-button drag, using the same mouse
 * calls in sequence: press, moves, release, then the chosen finish.
 */
#include "core/tools/ToolScript.h"

#include "core/Errors.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"

namespace lumivra {

void RunToolScript(TPicSheet& doc, IToolHost& host, const TToolScript& s) {
    if (s.Points.empty()) throw ELumivraError("A tool needs at least one point");
    TToolOptions& o = host.Options();
    o.CurrentTool = s.Tool;
    if (!s.Shape.empty()) o.SelectionShape = s.Shape;
    TDocumentTools& tools = ToolsOf(doc, &host);
    doc.SetTool(s.Tool);
    // Button flags from the script are dropped; the moves below add the left button themselves.
    const TShiftState keys = s.Keys & kKeyFlags;
    tools.MouseDown(doc, TMouseButton::Left, keys, s.Points.front());
    // Four points give a press at 0, moves to 1, 2 and 3, and a release at 3; a single point gives
    // a click without moves.
    for (std::size_t i = 1; i + 1 < s.Points.size(); ++i) tools.MouseMove(doc, keys | ssLeft, s.Points[i]);
    // The pointer reaches the last point with the button still held, then lets go there.
    if (s.Points.size() > 1) tools.MouseMove(doc, keys | ssLeft, s.Points.back());
    tools.MouseUp(doc, TMouseButton::Left, keys, s.Points.back());
    switch (s.Finish) {
    case TToolFinish::None: break;
    case TToolFinish::ChangeTool:
        o.CurrentTool = kNoToolName;
        doc.SetTool(kNoToolName);
        break;
    case TToolFinish::DoubleClick: tools.DoubleClick(doc, TMouseButton::Left, keys, s.Points.back()); break;
    }
    // The host belongs to the caller, so the document's tools must not keep pointing to it.
    tools.SetHost(nullptr);
}

} // namespace lumivra
