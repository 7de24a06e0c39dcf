/*
 * Runs the operations of one open document and tracks whether it changed since the history last
 * saw it. Changed and SelectionChanged raise two counters; RecordAction and HistoryApplied store
 * their values, and a later difference means an unrecorded edit. Pixel commands copy the rectangle
 * from GetWorkRect into a separate raster, work there and return it through WriteBackArea. That
 * rectangle is in layer pixels while Changed takes picture pixels, so the layer's offset is added
 * before reporting.
 */
#include "core/picture/PicSheet.h"

#include "core/pixels/RasterOps.h"

#include <algorithm>
#include <cstring>

#include "core/effects/BitmapFX.h"
#include "core/picture/DocumentTable.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

TPicSheet::TPicSheet(IDocumentHost* host) : FHost(host) {}

void TPicSheet::Changed() { Changed(Pic.Bounds()); }

void TPicSheet::Changed(const TRect& area) {
    // Raised before OnChange runs, so a handler that compares Version() sees the new number.
    ++FVersion;
    Modified = true;
    if (OnChange) OnChange(area);
}

int TPicSheet::CurrentLayerColourCount() const {
    const TRaster& r = Pic.CurrentLayer().Bitmap.Colour;
    TColourCountCache& c = FColourCount;
    // Making another layer current does not raise the version, so the raster's address and size
    // are part of the key. The initial width of -1 forces the first count.
    if (c.Version != FVersion || c.Pixels != r.Data() || c.Width != r.Width() || c.Height != r.Height()) {
        c = {FVersion, r.Data(), r.Width(), r.Height(), CountColours(r)};
    }
    return c.Count;
}

void TPicSheet::SelectionChanged() {
    ++FSelectionVersion;
    if (OnSelectionChange) OnSelectionChange();
}

// After the history put a state back: report it and remember it as the known state.
void TPicSheet::HistoryApplied(bool changedPicture) {
    if (changedPicture) {
        Changed();
        SelectionChanged();
    }
    // Stored after Changed() has raised the counters: going from 7 to 8, both must end at 8, or
    // the next Undo would take the restored state for a new edit.
    FVersionAtHistory = FVersion;
    FSelectionVersionAtHistory = FSelectionVersion;
    Refresh();
}

void TPicSheet::Refresh() {
    if (FHost) FHost->RefreshMainWindow();
}

// --- history

void TPicSheet::RecordAction(const std::string& name, bool isSelection, TRecordTiming timing) {
    // The last argument tells the history about picture edits made since the previous entry. The
    // counters are levelled afterwards, so the command's own Changed() makes them differ again.
    History.Record(name, isSelection, Pic, timing, FVersion != FVersionAtHistory);
    FVersionAtHistory = FVersion;
    FSelectionVersionAtHistory = FSelectionVersion;
    Refresh();
}

void TPicSheet::PrepareStroke() {
    History.PrepareStroke(Pic, FVersion != FVersionAtHistory);
}

void TPicSheet::Undo() {
    if (!History.CanUndo()) return;
    // Unlike RecordAction, this also counts selection changes.
    const bool changed = FVersion != FVersionAtHistory || FSelectionVersion != FSelectionVersionAtHistory;
    // Undo right after recording, with nothing changed (a cancelled dialog), finds the
    // picture exactly as the entry holds it: no change to report.
    const bool noop = !History.Stepped() && !changed &&
                      History.Entry(History.Count() - 1).Timing == TRecordTiming::BeforeChange;
    // noop is settled before this call, which may alter what the history reports about its
    // position.
    History.Undo(Pic, changed);
    HistoryApplied(!noop);
}

void TPicSheet::Redo() {
    if (!History.CanRedo()) return;
    History.Redo(Pic);
    HistoryApplied(true);
}

void TPicSheet::JumpTo(int k) {
    if (History.Count() == 0) return;
    const bool changed = FVersion != FVersionAtHistory || FSelectionVersion != FSelectionVersionAtHistory;
    History.JumpTo(k, Pic, changed);
    HistoryApplied(true);
}

void TPicSheet::ClearHistory() {
    History.Clear();
    HistoryApplied(false);
}

void TPicSheet::RestoreOutsideSelection() {
    if (History.RestoreOutsideSelection(Pic)) {
        const TLayer& l = Pic.CurrentLayer();
        Changed(l.Bounds());
    }
}

// --- view state

void TPicSheet::SetZoomDirect(double percent) {
    FZoom = percent;
    UpdateCaption();
}

void TPicSheet::SetZoom(double percent) {
    if (Tools && Tools->HoldsZoom()) return;
    percent = std::clamp(percent, kMinZoom, kMaxZoom);
    // Uses the limited percent and runs before SetZoomDirect, so caption listeners find filter and
    // zoom in step. Exactly 60 gives None.
    if (PreviewsQuality) ZoomFilter = percent >= 60.0 ? TZoomFilter::None : TZoomFilter::FastLinear;
    SetZoomDirect(percent);
}

std::string TPicSheet::Caption() const {
    return TDocumentTable::FileNameOnly(FileName) + "," + std::to_string(RoundEven(FZoom)) + "%";
}

void TPicSheet::UpdateCaption() {
    if (OnCaptionChange) OnCaptionChange();
}

void TPicSheet::SetTool(const std::string& toolName) {
    // ToolName still holds the old tool here, and a refusal leaves it so; ToolChanged below
    // already sees the new one.
    if (Tools && !Tools->ToolChanging(*this, toolName)) return;
    ToolName = toolName;
    if (Tools) Tools->ToolChanged(*this);
}

// --- work copies

TWorkRect TPicSheet::GetWorkRect() const {
    TWorkRect w;
    if (Pic.LayerCount() == 0) return w;
    const TLayer& layer = Pic.CurrentLayer();
    TRect r{0, 0, layer.Width(), layer.Height()};
    if (Pic.HasSelection()) r = Pic.Selection().BoundingRect().Intersect(r);
    if (r.IsEmpty()) return w;
    w.Left = r.Left;
    w.Top = r.Top;
    // TRect excludes its right and bottom, TWorkRect includes them: Left 10 and Width 5 give Right
    // 14.
    w.Right = r.Right - 1;
    w.Bottom = r.Bottom - 1;
    w.Width = r.Width();
    w.Height = r.Height();
    return w;
}

void TPicSheet::TakeWorkCopy() {
    const TWorkRect w = GetWorkRect();
    // Sized before the empty check, so an empty area does not leave an earlier copy's pixels
    // behind.
    WorkCopy.SetSize(w.Width, w.Height);
    if (w.Width == 0) return;
    const TRaster& src = Pic.CurrentLayer().Bitmap.Colour;
    for (int y = 0; y < w.Height; ++y)
        std::memcpy(WorkCopy.Row(y), src.Pixel(w.Left, w.Top + y), std::size_t(w.Width) * 3);
}

void WriteBackArea(TLayer& layer, const TWorkRect& area, const TRaster& src, const TSelection& selection) {
    const bool masked = selection.HasSelection();
    // The copy is cut to what area, src and layer share: an area 20 wide at Left 90 on a layer 100
    // wide writes 10 columns.
    const int w = std::min({area.Width, src.Width(), layer.Width() - area.Left});
    const int h = std::min({area.Height, src.Height(), layer.Height() - area.Top});
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = src.Row(y);
        std::uint8_t* d = layer.Bitmap.Colour.Pixel(area.Left, area.Top + y);
        if (!masked) {
            std::memcpy(d, s, std::size_t(w) * 3);
            continue;
        }
        for (int x = 0; x < w; ++x)
            if (selection.IsSelected(area.Left + x, area.Top + y)) std::memcpy(d + 3 * x, s + 3 * x, 3);
    }
}

void TPicSheet::PutWorkCopy() {
    // The area is worked out afresh, so the selection and current layer must be the same as at
    // TakeWorkCopy, or the pixels land elsewhere.
    const TWorkRect w = GetWorkRect();
    if (w.Width == 0) return;
    TLayer& layer = Pic.CurrentLayer();
    WriteBackArea(layer, w, WorkCopy, Pic.Selection());
    // Adds the layer's offset and makes the edges exclusive: PosX 20 with Left 10 and Right 14
    // reports 30 to 35.
    Changed({layer.PosX + w.Left, layer.PosY + w.Top, layer.PosX + w.Right + 1, layer.PosY + w.Bottom + 1});
}

// --- processing pass

TProcessingPass::TProcessingPass(TPicSheet& doc) : FDoc(doc), FArea(doc.GetWorkRect()) {
    FWork.SetSize(FArea.Width, FArea.Height);
    if (FArea.Width == 0) return;
    const TRaster& src = doc.Pic.CurrentLayer().Bitmap.Colour;
    for (int y = 0; y < FArea.Height; ++y)
        std::memcpy(FWork.Row(y), src.Pixel(FArea.Left, FArea.Top + y), std::size_t(FArea.Width) * 3);
}

void TProcessingPass::End() {
    if (FEnded) return;
    FEnded = true;
    if (FArea.Width == 0) return;
    // The area dates from construction but layer and selection are read now, so neither should
    // change while a pass is open.
    TLayer& layer = FDoc.Pic.CurrentLayer();
    WriteBackArea(layer, FArea, FWork, FDoc.Pic.Selection());
    FDoc.Changed({layer.PosX + FArea.Left, layer.PosY + FArea.Top, layer.PosX + FArea.Right + 1,
                  layer.PosY + FArea.Bottom + 1});
}

// --- auto correction

void TPicSheet::AutoCorrect() {
    // Recorded before the pass writes, and also when the working area turns out empty.
    RecordAction("Auto Correction", false);
    TProcessingPass pass(*this);
    if (!pass.Empty()) AutoContrast(pass.Work());
    pass.End();
    // The refresh inside RecordAction came before the pixels changed, so the window needs another.
    Refresh();
}

} // namespace lumivra
