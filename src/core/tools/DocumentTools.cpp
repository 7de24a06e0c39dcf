/*
 * Resolves the current tool by the document's ToolName, wraps document and host in a fresh context
 * and forwards the event, so a host set between two events serves the next one. Pointer handlers
 * return early when the picture has no layer, since tools go straight to the current layer.
 * ToolChanging must run while ToolName still names the old tool and ToolChanged once it names the
 * new one, because both look the tool up by that name.
 */
#include "core/tools/DocumentTools.h"

#include "core/tools/CropTool.h"
#include "core/tools/ToolRegistry.h"

namespace lumivra {

IToolHost& TDocumentTools::Host() { return FHost ? *FHost : FHeadless; }

ITool& TDocumentTools::Tool(TPicSheet&, const std::string& name) {
    auto it = FTools.find(name);
    // The map owns the tools through pointers, so a reference handed out stays valid when others
    // are added.
    if (it == FTools.end()) it = FTools.emplace(name, MakeTool(name)).first;
    return *it->second;
}

TCropTool* TDocumentTools::Crop() const {
    const auto it = FTools.find("Crop");
    return it == FTools.end() ? nullptr : static_cast<TCropTool*>(it->second.get());
}

TToolEvent TDocumentTools::MakeEvent(TPicSheet& doc, TShiftState shift, TPoint picture) const {
    TToolEvent e;
    e.PicPos = picture;
    e.Pos = picture;
    if (doc.Pic.LayerCount() > 0) {
        const TLayer& l = doc.Pic.CurrentLayer();
        // Layer pixels: picture point (30, 20) on a layer placed at (10, 5) becomes (20, 15).
        e.Pos = {picture.X - l.PosX, picture.Y - l.PosY};
    }
    e.Shift = shift;
    return e;
}

void TDocumentTools::MouseDown(TPicSheet& doc, TMouseButton button, TShiftState shift, TPoint picture) {
    if (button != TMouseButton::Left || doc.Pic.LayerCount() == 0) return;
    TToolContext c{doc, Host()};
    Current(doc).Press(c, MakeEvent(doc, shift | ssLeft, picture));
}

void TDocumentTools::MouseMove(TPicSheet& doc, TShiftState shift, TPoint picture) {
    if (doc.Pic.LayerCount() == 0) return;
    TToolContext c{doc, Host()};
    Current(doc).Move(c, MakeEvent(doc, shift, picture));
}

void TDocumentTools::MouseUp(TPicSheet& doc, TMouseButton button, TShiftState shift, TPoint picture) {
    if (button != TMouseButton::Left || doc.Pic.LayerCount() == 0) return;
    TToolContext c{doc, Host()};
    // The left flag is taken out because the button is up by now; a tool that tests it in Release
    // has to put it back.
    Current(doc).Release(c, MakeEvent(doc, shift & ~ssLeft, picture));
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

void TDocumentTools::DoubleClick(TPicSheet& doc, TMouseButton button, TShiftState shift, TPoint picture) {
    if (button != TMouseButton::Left || doc.Pic.LayerCount() == 0) return;
    TToolContext c{doc, Host()};
    Current(doc).DoubleClick(c, MakeEvent(doc, shift | ssDouble, picture));
}

bool TDocumentTools::Key(TPicSheet& doc, ITool::TKey key) {
    TToolContext c{doc, Host()};
    return Current(doc).Key(c, key);
}

bool TDocumentTools::HasOverlay(TPicSheet& doc) { return Current(doc).HasOverlay(); }

void TDocumentTools::DrawOverlay(TPicSheet& doc, TOverlayCanvas& canvas) {
    ITool& t = Current(doc);
    if (!t.HasOverlay() || doc.Pic.LayerCount() == 0) return;
    TToolContext c{doc, Host()};
    t.DrawOverlay(c, canvas);
}

bool TDocumentTools::ToolChanging(TPicSheet& doc, const std::string&) {
    // Only a tool that was made can have work in progress.
    const auto it = FTools.find(doc.ToolName);
    if (it == FTools.end()) return true;
    TToolContext c{doc, Host()};
    return it->second->Deactivate(c);
}

void TDocumentTools::ToolChanged(TPicSheet& doc) {
    TToolContext c{doc, Host()};
    ITool& t = Current(doc);
    t.Activate(c);
    Host().SetCursor(t.Cursor());
    Host().InvalidateView();
}

bool TDocumentTools::HoldsZoom() const {
    // Asks every tool made so far, not just the current one.
    for (const auto& [name, tool] : FTools)
        if (tool->HoldsZoom()) return true;
    return false;
}

TDocumentTools& ToolsOf(TPicSheet& doc, IToolHost* host) {
    if (!doc.Tools) doc.Tools = std::make_unique<TDocumentTools>(host);
    // The cast relies on Tools having been attached here and so being a TDocumentTools.
    auto& tools = static_cast<TDocumentTools&>(*doc.Tools);
    if (host) tools.SetHost(host);
    return tools;
}

} // namespace lumivra
