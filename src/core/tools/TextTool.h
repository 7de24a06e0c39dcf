#pragma once
// "Text": a click places the text, a drag draws the path it follows in the "Path" style.
//
// Press records "Text" and starts the path at the pointer; moves add points (1025 at most);
// the release records "Text" again, marks the text as placed on this document and asks for
// the text window (SetTextWindowHook). While the drag lasts, the "Line" and "Path" styles
// show the path drawn so far.
//
// The text window then applies its text (ApplyText) at every key release and font change:
// the text it drew before is taken back with Undo, "Text" is recorded when there is text, and
// the text is rendered in the current style. The text stays editable that way only while it
// is the newest change of the picture: once something else was recorded, or the user undid
// it, a new application draws on top and takes nothing back. A change of tool ends the
// placement.
#include <functional>
#include <string>
#include <vector>

#include "core/engines/FontProvider.h"
#include "core/pixels/Geometry.h"
#include "core/tools/Tool.h"

namespace lumivra {

// The text path holds entries 0..1024.
inline constexpr std::size_t kTextPathEntries = 1025;

class TTextTool : public ITool {
public:
    bool Deactivate(TToolContext& c) override;
    void Press(TToolContext& c, const TToolEvent& e) override;
    void Move(TToolContext& c, const TToolEvent& e) override;
    void Release(TToolContext& c, const TToolEvent& e) override;
    bool HasOverlay() const override { return FDrag; }
    void DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) override;

    // The click point (current-layer pixels) and the path from it.
    TPoint Click() const { return FClick; }
    const std::vector<TPoint>& Path() const { return FPath; }
    bool Dragging() const { return FDrag; }
    // A click ended on this document and the tool has not changed since.
    bool Placed() const { return FPlaced; }
    // The document's text: what the last application rendered.
    const std::string& Text() const { return FText; }
    // The newest history entry is this placement's own "Text" (nothing recorded or undone since).
    bool TextIsNewest(const TPicSheet& doc) const;

private:
    friend void ApplyText(TPicSheet&, TToolOptions&, TColor, const std::string&, const TFontSpec&, IFontProvider&);
    friend void CancelText(TPicSheet&);
    friend void RestyleText(TPicSheet&, TToolOptions&, TColor, IFontProvider&);
    void MarkNewest(const TPicSheet& doc);
    void TakeBack(TPicSheet& doc);

    TPoint FClick;
    std::vector<TPoint> FPath;
    bool FDrag = false;
    bool FPlaced = false;
    std::string FText;
    int FOwnEntries = -1;  // the history's entry count right after this placement recorded
};

// The text tool of a document (made on first use).
TTextTool& TextToolOf(TPicSheet& doc);

// What the release asks for: the editor shows its text window for the document. Returns the
// hook it replaces; an empty hook shows nothing (runs without a window).
using TTextWindowHook = std::function<void(TPicSheet&)>;
TTextWindowHook SetTextWindowHook(TTextWindowHook hook);

// Line breaks as the text window's lines are rendered: every line feed not preceded by a
// carriage return gets one (the renderer starts a line at a carriage return).
std::string TextWithLineBreaks(const std::string& text);

// Applies the text window's text to the document where a text is placed (nothing otherwise):
// the previous rendering is taken back while it is the newest entry, the main window's text
// font becomes font, "Text" is recorded when the text is not empty, the document's text
// becomes text and it is rendered (RenderText).
void ApplyText(TPicSheet& doc, TToolOptions& options, TColor colour, const std::string& text, const TFontSpec& font,
               IFontProvider& fonts);
// The text window's Cancel: takes the rendering back while it is the newest entry.
void CancelText(TPicSheet& doc);
// A new text style or factor: the placed text, while it is the newest entry, is drawn again
// in it (Undo, "Text", render); otherwise nothing changes.
void RestyleText(TPicSheet& doc, TToolOptions& options, TColor colour, IFontProvider& fonts);
// Renders the document's text into the current layer in options' style, factor and font: the
// straight renderer for "Line", "Arc", "Move up" and "Sine wave", the path renderer for
// "Path". Only while the document's tool is "Text". Returns the picture area changed.
TRect RenderText(TPicSheet& doc, const TToolOptions& options, TColor colour, IFontProvider& fonts);

} // namespace lumivra
