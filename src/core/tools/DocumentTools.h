#pragma once
// TDocumentTools: the tools of one document. It keeps one instance of each tool that was
// used on the document (so a crop rectangle or a polygon belongs to its picture), routes the
// mouse to the document's current tool only, and answers the document around tool and zoom
// changes (IDocumentTools).
//
// Dispatch: only the left button presses and releases; a press or release of another button
// does nothing at all. Moves go to the tool with or without a button held. A release ends
// with a refresh of the main window.
#include <map>
#include <memory>
#include <string>

#include "core/picture/PicSheet.h"
#include "core/tools/Tool.h"

namespace lumivra {

class TCropTool;

// A host for runs without a view: its own options and colours, an unzoomed view.
class THeadlessToolHost : public IToolHost {
public:
    TToolOptions ToolOptions;
    TColor Fore = clBlack;
    TColor Back = clWhite;
    TToolOptions& Options() override { return ToolOptions; }
    TColor Forecolor() const override { return Fore; }
    TColor Backcolor() const override { return Back; }
    void SetForecolor(TColor c) override { Fore = c; }
};

class TDocumentTools : public IDocumentTools {
public:
    explicit TDocumentTools(IToolHost* host) : FHost(host) {}

    // The host tools reach the editor through (nullptr: a headless host of its own).
    IToolHost& Host();
    void SetHost(IToolHost* host) { FHost = host; }

    // The document's instance of a tool by name (made on first use).
    ITool& Tool(TPicSheet& doc, const std::string& name);
    // The instance of the document's current tool (its ToolName).
    ITool& Current(TPicSheet& doc) { return Tool(doc, doc.ToolName); }
    // The crop tool of this document, when it was made.
    TCropTool* Crop() const;

    // --- the mouse, in picture pixels of the whole picture (layer 0 space)
    void MouseDown(TPicSheet& doc, TMouseButton button, TShiftState shift, TPoint picture);
    void MouseMove(TPicSheet& doc, TShiftState shift, TPoint picture);
    void MouseUp(TPicSheet& doc, TMouseButton button, TShiftState shift, TPoint picture);
    void DoubleClick(TPicSheet& doc, TMouseButton button, TShiftState shift, TPoint picture);
    bool Key(TPicSheet& doc, ITool::TKey key);
    // Draws the current tool's overlay (nothing when it has none).
    void DrawOverlay(TPicSheet& doc, TOverlayCanvas& canvas);
    bool HasOverlay(TPicSheet& doc);

    // --- IDocumentTools
    bool ToolChanging(TPicSheet& doc, const std::string& newTool) override;
    void ToolChanged(TPicSheet& doc) override;
    bool HoldsZoom() const override;

private:
    TToolEvent MakeEvent(TPicSheet& doc, TShiftState shift, TPoint picture) const;
    IToolHost* FHost;
    THeadlessToolHost FHeadless;
    std::map<std::string, std::unique_ptr<ITool>> FTools;
};

// The tools of a document, attached on first use. A host given here replaces the one the
// tools had (nullptr keeps it).
TDocumentTools& ToolsOf(TPicSheet& doc, IToolHost* host = nullptr);

} // namespace lumivra
