/*
 * Carries out selection, crop and fill commands on a document. A command records first, while the
 * old state is still there, then changes the picture and ends in Finish when pixels may have
 * changed or FinishSelection when only the mask has. For the dialogs, SelectionSource or
 * ColorRangeSelection produces a separate mask, ModifySelectionMask works on a copy, and
 * ApplySelectionResult writes the outcome back to the document.
 */
#include "core/picture/SelectionCommands.h"

#include <algorithm>
#include <cstring>

#include "core/pixels/MaskOps.h"
#include "core/pixels/Transform.h"

namespace lumivra {

namespace {

// After a change of the pixels (and possibly the size and the selection).
void Finish(TPicSheet& doc) {
    doc.Changed();
    doc.SelectionChanged();
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

// After a change of the selection only: the picture itself is not modified.
void FinishSelection(TPicSheet& doc) {
    doc.SelectionChanged();
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

} // namespace

void SelectAllCommand(TPicSheet& doc) {
    doc.RecordAction("Select All", true);
    if (doc.Pic.LayerCount() == 0) return;
    const TLayer& layer = doc.Pic.CurrentLayer();
    doc.Pic.Selection().SelectRect({0, 0, layer.Width(), layer.Height()});
    FinishSelection(doc);
}

void SelectNoneCommand(TPicSheet& doc) {
    doc.RecordAction("Select None", true);
    doc.Pic.Selection().Clear();
    FinishSelection(doc);
}

void InvertSelectionCommand(TPicSheet& doc) {
    doc.RecordAction("Invert Selection", true);
    TSelection& sel = doc.Pic.Selection();
    sel.Invert();
    // Inverting an empty selection sets every byte, which is then dropped again, so with nothing
    // selected the command leaves nothing selected.
    if (sel.MaskFull()) sel.Clear();
    FinishSelection(doc);
}

void CropSelectionCommand(TPicSheet& doc) {
    doc.RecordAction("Crop Selection", false);
    if (doc.Pic.LayerCount() == 0) return;
    // Held by value: once layer 0 is cropped, the next Selection() call may resize the mask and
    // wipe it.
    const TRect r = doc.Pic.Selection().BoundingRect();
    if (!r.IsEmpty()) {
        TLayerStack& layers = doc.Pic.Layers;
        const int current = layers.CurrentIndex();
        for (int i = 0; i < layers.Count(); ++i) {
            layers.SetCurrentIndex(i);
            // A layer the rectangle misses keeps its pixels.
            Crop(layers.Current().Bitmap, r);
        }
        // The loop moved the current index to reach each layer, so the user's layer is put back.
        layers.SetCurrentIndex(current);
    }
    // Needed even though a new size empties the mask: when the size did not change, the old
    // selection would survive.
    doc.Pic.Selection().Clear();
    Finish(doc);
}

void FillCommand(TPicSheet& doc, TColor colour) {
    doc.RecordAction("Fill", false);
    if (doc.Pic.LayerCount() == 0) return;
    TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
    const TSelection& sel = doc.Pic.Selection();
    // Layer pixels beyond the mask read as 0 from Get, so with a selection they stay unfilled.
    const bool masked = doc.Pic.HasSelection();
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (!masked || sel.Get(x, y) != 0) {
                b.Colour.SetColor(x, y, colour);
                b.Alpha.Set(x, y, 255);
            }
    Finish(doc);
}

TByteMap SelectionSource(const TPicture& picture) {
    const TByteMap& mask = picture.Selection().Mask();
    TByteMap out(mask.Width(), mask.Height());
    const std::uint8_t* s = mask.Data();
    std::uint8_t* d = out.Data();
    for (std::size_t i = 0; i < mask.SizeBytes(); ++i) d[i] = s[i] ? 255 : 0;
    return out;
}

TByteMap ModifySelectionMask(const TByteMap& source, bool grow, int n) {
    TByteMap out = source;
    if (grow)
        GrowMask(out, n);
    else
        ContractMask(out, n);
    return out;
}

TByteMap ColorRangeSelection(const TPicture& picture, const std::vector<TColor>& colours, int range) {
    if (picture.LayerCount() == 0) return {};
    return ColorRangeMask(picture.CurrentLayer().Bitmap.Colour, colours, range);
}

void ApplySelectionResult(TPicSheet& doc, const TByteMap& result) {
    TSelection& sel = doc.Pic.Selection();
    TByteMap& mask = sel.Mask();
    const int w = std::min(mask.Width(), result.Width());
    const int h = std::min(mask.Height(), result.Height());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = result.Row(y);
        std::uint8_t* d = mask.Row(y);
        for (int x = 0; x < w; ++x) d[x] = s[x] ? 255 : 0;
    }
    // The bytes were written directly, which leaves the flag stale until this call.
    sel.UpdateFromMask();
    FinishSelection(doc);
}

} // namespace lumivra
