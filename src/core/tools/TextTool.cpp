/*
 * Places text on the current layer and redraws it as its content, font or style changes. A press
 * and its moves collect the click point and path, and the release records a history entry,
 * remembers the entry count and calls the window hook. From then on ApplyText and RestyleText work
 * in one order: undo the previous rendering, record a new entry, mark it, render. The remembered
 * count ties these steps together, since it decides whether an undo would hit this placement's own
 * text or somebody else's change.
 */
#include "core/tools/TextTool.h"

#include <algorithm>

#include "core/engines/TextRender.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"
#include "core/tools/OverlayCanvas.h"

namespace lumivra {

namespace {

TTextWindowHook& WindowHook() {
    static TTextWindowHook hook;
    return hook;
}

// The far edges get 2 because they are exclusive: one point at (5, 5) gives (4, 4, 7, 7), the
// pixel with a border of one around it.
TRect Around(TPoint a, TPoint b) {
    return {std::min(a.X, b.X) - 1, std::min(a.Y, b.Y) - 1, std::max(a.X, b.X) + 2, std::max(a.Y, b.Y) + 2};
}

bool ShowsPath(const std::string& style) { return style == "Line" || style == "Path"; }

void InvalidatePath(TToolContext& c, const std::vector<TPoint>& path) {
    if (path.empty()) return;
    TRect r = Around(path.front(), path.front());
    for (const TPoint& p : path) {
        const TRect a = Around(p, p);
        r = {std::min(r.Left, a.Left), std::min(r.Top, a.Top), std::max(r.Right, a.Right), std::max(r.Bottom, a.Bottom)};
    }
    c.InvalidateLayerArea(r);
}

} // namespace

TTextWindowHook SetTextWindowHook(TTextWindowHook hook) {
    TTextWindowHook old = std::move(WindowHook());
    WindowHook() = std::move(hook);
    return old;
}

TTextTool& TextToolOf(TPicSheet& doc) { return static_cast<TTextTool&>(ToolsOf(doc).Tool(doc, "Text")); }

bool TTextTool::Deactivate(TToolContext& c) {
    if (FDrag) InvalidatePath(c, FPath);
    FDrag = false;
    // Clearing the placement makes later ApplyText calls return early; the text and path
    // themselves are kept.
    FPlaced = false;
    FOwnEntries = -1;
    return true;
}

void TTextTool::Press(TToolContext& c, const TToolEvent& e) {
    c.Doc.RecordAction("Text", false);
    TToolOptions& o = c.Options();
    o.StrokeInProgress = true;
    o.StartPoint = e.Pos;
    FClick = e.Pos;
    FPath.assign(1, e.Pos);
    FDrag = true;
    // A new place: what the window drew before stays on the picture as it is.
    FPlaced = false;
    FOwnEntries = -1;
}

void TTextTool::Move(TToolContext& c, const TToolEvent& e) {
    if (!FDrag) return;
    // When the path is full, further moves are dropped and the drag goes on. Press has put in the
    // first point, so back() below has an element to return.
    if (FPath.size() >= kTextPathEntries) return;
    const TPoint last = FPath.back();
    FPath.push_back(e.Pos);
    if (ShowsPath(c.Options().TextStyle)) c.InvalidateLayerArea(Around(last, e.Pos));
}

void TTextTool::Release(TToolContext& c, const TToolEvent&) {
    if (!FDrag) return;
    FDrag = false;
    if (ShowsPath(c.Options().TextStyle)) InvalidatePath(c, FPath);
    c.Doc.RecordAction("Text", false);
    FPlaced = true;
    // The mark must follow RecordAction so that the count includes the new entry, and both it and
    // FPlaced must be set before the hook runs, which may apply text at once.
    MarkNewest(c.Doc);
    if (WindowHook()) WindowHook()(c.Doc);
}

void TTextTool::DrawOverlay(TToolContext& c, TOverlayCanvas& canvas) {
    // The path as drawn so far, from the press point, inverted so that it shows on any picture.
    if (!ShowsPath(c.Options().TextStyle) || FPath.size() < 2) return;
    std::vector<TPoint> view;
    view.reserve(FPath.size());
    for (const TPoint& p : FPath) view.push_back(c.ToView(p));
    canvas.PenMode = TPenMode::Not;
    canvas.Polyline(view);
    canvas.PenMode = TPenMode::Copy;
}

void TTextTool::MarkNewest(const TPicSheet& doc) { FOwnEntries = doc.History.Count(); }

bool TTextTool::TextIsNewest(const TPicSheet& doc) const {
    // An equal count rules out a later recording, Stepped() an undo that leaves the count alone,
    // and the name an entry of another kind. The test for a count above 0 must stand before
    // Entry(), whose index would otherwise be -1.
    const THistory& h = doc.History;
    return FPlaced && FOwnEntries >= 0 && h.Count() == FOwnEntries && !h.Stepped() && h.Count() > 0 &&
           h.Entry(h.Count() - 1).Name == "Text";
}

void TTextTool::TakeBack(TPicSheet& doc) {
    if (!TextIsNewest(doc)) return;
    doc.Undo();
    // Dropping the mark makes a second call do nothing, so cancelling twice cannot undo an older
    // change.
    FOwnEntries = -1;
}

std::string TextWithLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "a\nb" becomes "a\r\nb", "a\r\nb" stays as it is, and "\n\n" becomes "\r\n\r\n", as the
        // second feed follows a feed and not a return.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// Records nothing in the history itself; ApplyText and RestyleText do that before they call it.
TRect RenderText(TPicSheet& doc, const TToolOptions& options, TColor colour, IFontProvider& fonts) {
    if (doc.ToolName != "Text" || doc.Pic.LayerCount() == 0) return {};
    TTextTool& tool = TextToolOf(doc);
    TLayer& layer = doc.Pic.CurrentLayer();
    const std::u32string text = DecodeUtf8(tool.Text());
    const TRect area = options.TextStyle == "Path"
                           ? RenderPathText(layer.Bitmap, text, options.TextFont, tool.Path(), colour, fonts)
                           : RenderStraightText(layer.Bitmap, text, options.TextFont, tool.Click(), options.TextStyle,
                                                TextFactorK(options.TextFactor), colour, fonts);
    if (area.IsEmpty()) return {};
    const TRect picture{area.Left + layer.PosX, area.Top + layer.PosY, area.Right + layer.PosX, area.Bottom + layer.PosY};
    doc.Changed(picture);
    return picture;
}

void ApplyText(TPicSheet& doc, TToolOptions& options, TColor colour, const std::string& text, const TFontSpec& font,
               IFontProvider& fonts) {
    if (doc.ToolName != "Text" || doc.Pic.LayerCount() == 0) return;
    TTextTool& tool = TextToolOf(doc);
    if (!tool.Placed()) return;
    // This comes before recording and rendering; otherwise each key release would draw the new
    // text over the old.
    tool.TakeBack(doc);
    options.TextFont = font;
    // With empty text nothing is recorded, so after a successful take-back the mark stays at -1
    // and the next application finds nothing to undo.
    if (!text.empty()) {
        doc.RecordAction("Text", false);
        tool.MarkNewest(doc);
    }
    // RenderText reads the text from the tool, so it must be stored first.
    tool.FText = text;
    RenderText(doc, options, colour, fonts);
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

// The placement itself survives, so a later ApplyText can still draw at the same point.
void CancelText(TPicSheet& doc) {
    if (doc.ToolName != "Text" || doc.Pic.LayerCount() == 0) return;
    TextToolOf(doc).TakeBack(doc);
}

void RestyleText(TPicSheet& doc, TToolOptions& options, TColor colour, IFontProvider& fonts) {
    if (doc.ToolName != "Text" || doc.Pic.LayerCount() == 0) return;
    TTextTool& tool = TextToolOf(doc);
    if (!tool.TextIsNewest(doc) || tool.Text().empty()) return;
    tool.TakeBack(doc);
    doc.RecordAction("Text", false);
    tool.MarkNewest(doc);
    RenderText(doc, options, colour, fonts);
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

} // namespace lumivra
