/*
 * These functions copy, clear and paste pixels of a document's current layer, with the clip passed
 * in or returned as a bitmap. A changing command records its history entry, checks that there is
 * something to work on, edits the layer through the helpers at the top, and ends in Finish. The
 * selection steers the work twice: its bounding rectangle gives the place and size, and its mask
 * value then decides pixel by pixel. Copying alone leaves the document untouched, and cutting
 * builds on it.
 */
#include "core/picture/ClipboardOps.h"

#include <algorithm>
#include <cstring>

#include "core/pixels/Resample.h"

namespace lumivra {

namespace {

// Call this last, once the layer has its final pixels and size, because SelectionChanged compares
// the selection with the new size. Commands that return early skip it. A document may have no
// host, hence the test.
void Finish(TPicSheet& doc) {
    doc.Changed();
    doc.SelectionChanged();  // a new size empties the selection
    doc.UpdateCaption();
    if (doc.Host()) doc.Host()->RefreshMainWindow();
}

bool HasPicture(const std::optional<TLayerBitmap>& clip) { return clip && !clip->Empty(); }

// The part of the current layer the commands work on: the selection's bounding rectangle
// on the layer, or the whole layer without a selection.
TRect WorkArea(const TPicture& pic) {
    // The rectangle is in the layer's own pixels, so PosX and PosY play no part. On a 100 x 50
    // layer, a selection spanning x 80 to 120 and y 10 to 30 gives x 80 to 100 and y 10 to 30; one
    // wholly outside gives an empty rectangle, which callers must test for.
    const TLayer& layer = pic.CurrentLayer();
    const TRect whole{0, 0, layer.Width(), layer.Height()};
    if (!pic.HasSelection()) return whole;
    return pic.Selection().BoundingRect().Intersect(whole);
}

// Clears the pixels of area that the selection selects (all of area without a selection).
void ClearArea(TPicture& pic, const TRect& area, TColor background) {
    TLayerBitmap& b = pic.CurrentLayer().Bitmap;
    const TSelection& sel = pic.Selection();
    const bool masked = pic.HasSelection();
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if (!masked || sel.Get(x, y) != 0) {
                b.Alpha.Set(x, y, 0);
                b.Colour.SetColor(x, y, background);
            }
}

// Writes src with its top-left at (left, top) of the current layer: where the selection
// selects (everywhere without one), clipped to the layer. Alpha is limited by the mask value.
void PasteAt(TPicture& pic, const TLayerBitmap& src, int left, int top) {
    TLayerBitmap& b = pic.CurrentLayer().Bitmap;
    const TSelection& sel = pic.Selection();
    const bool masked = pic.HasSelection();
    // Clipping keeps the raw pixel pointers below inside both bitmaps. With left = -3 the
    // rectangle starts at 0, and r.Left - left = 3 skips the three source columns that fall off
    // the layer.
    const TRect r = TRect{left, top, left + src.Width(), top + src.Height()}.Intersect({0, 0, b.Width(), b.Height()});
    for (int y = r.Top; y < r.Bottom; ++y) {
        const std::uint8_t* sc = src.Colour.Pixel(r.Left - left, y - top);
        const std::uint8_t* sa = src.Alpha.Pixel(r.Left - left, y - top);
        std::uint8_t* dc = b.Colour.Pixel(r.Left, y);
        std::uint8_t* da = b.Alpha.Pixel(r.Left, y);
        for (int x = r.Left; x < r.Right; ++x, sc += 3, dc += 3, ++sa, ++da) {
            // Pasting overwrites rather than blends. Source alpha 200 under mask value 128 is
            // stored as 128, alpha 50 stays 50, and the colour is copied whole in both cases. Mask
            // value 0 leaves the old pixel alone.
            const std::uint8_t m = masked ? sel.Get(x, y) : 255;
            if (m == 0) continue;
            dc[0] = sc[0];
            dc[1] = sc[1];
            dc[2] = sc[2];
            *da = std::min(*sa, m);
        }
    }
}

// Only the bitmap is exchanged; the layer's name, offset, opacity and blend mode stay.
void ReplaceLayerPicture(TPicture& pic, const TLayerBitmap& clip) { pic.CurrentLayer().Bitmap = clip; }

// Paste into the current layer at the clip's size.
void PasteInto(TPicture& pic, const TLayerBitmap& clip) {
    if (pic.HasSelection()) {
        const TRect r = pic.Selection().BoundingRect();
        PasteAt(pic, clip, r.Left, r.Top);
    } else {
        ReplaceLayerPicture(pic, clip);
    }
}

} // namespace

TLayerBitmap CopyToClipboard(const TPicSheet& doc) {
    const TPicture& pic = doc.Pic;
    if (pic.LayerCount() == 0) return {};
    const TRect r = WorkArea(pic);
    if (r.IsEmpty()) return {};
    const TLayerBitmap& b = pic.CurrentLayer().Bitmap;
    TLayerBitmap out(r.Width(), r.Height());
    const TSelection& sel = pic.Selection();
    const bool masked = pic.HasSelection();
    for (int y = 0; y < r.Height(); ++y) {
        std::memcpy(out.Colour.Row(y), b.Colour.Pixel(r.Left, r.Top + y), std::size_t(r.Width()) * 3);
        std::memcpy(out.Alpha.Row(y), b.Alpha.Pixel(r.Left, r.Top + y), std::size_t(r.Width()));
        // The colour bytes are copied even where the mask is 0; only alpha is cleared. A partly
        // selected pixel, say mask value 40, keeps its full alpha here, unlike in PasteAt, which
        // limits it.
        if (masked) {
            std::uint8_t* a = out.Alpha.Row(y);
            for (int x = 0; x < r.Width(); ++x)
                if (sel.Get(r.Left + x, r.Top + y) == 0) a[x] = 0;
        }
    }
    return out;
}

TLayerBitmap CutToClipboard(TPicSheet& doc, TColor background) {
    doc.RecordAction("Cut", false);
    // The copy has to be taken before ClearArea wipes the same pixels.
    TLayerBitmap out = CopyToClipboard(doc);
    if (doc.Pic.LayerCount() == 0) return out;
    const TRect r = WorkArea(doc.Pic);
    if (!r.IsEmpty()) {
        ClearArea(doc.Pic, r, background);
        Finish(doc);
    }
    return out;
}

void DeleteSelection(TPicSheet& doc, TColor background) {
    doc.RecordAction("Delete", false);
    // Unlike Cut, which clears the whole layer when nothing is selected, this needs a selection.
    // The history entry is already made by then.
    if (doc.Pic.LayerCount() == 0 || !doc.Pic.HasSelection()) return;
    const TRect r = WorkArea(doc.Pic);
    if (r.IsEmpty()) return;
    ClearArea(doc.Pic, r, background);
    Finish(doc);
}

void PasteCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip) {
    doc.RecordAction("Paste", false);
    if (!HasPicture(clip) || doc.Pic.LayerCount() == 0) return;
    PasteInto(doc.Pic, *clip);
    Finish(doc);
}

void PasteInNewLayerCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip) {
    doc.RecordAction("Paste In New Layer", false);
    if (!HasPicture(clip) || doc.Pic.LayerCount() == 0) return;
    // PasteInto writes to whichever layer is current, so the new layer must be added, and made
    // current, first.
    doc.Pic.Layers.Add();
    PasteInto(doc.Pic, *clip);
    Finish(doc);
}

void PasteStretchedCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip) {
    doc.RecordAction("Paste Stretched", false);
    if (!HasPicture(clip) || doc.Pic.LayerCount() == 0) return;
    TPicture& pic = doc.Pic;
    TLayerBitmap stretched;
    if (pic.HasSelection()) {
        // The rectangle is not clipped to the layer before resampling, so the scale stays right
        // when the selection overhangs an edge; PasteAt does the clipping.
        const TRect r = pic.Selection().BoundingRect();
        Resample(*clip, stretched, r.Width(), r.Height(), TResampleFilter::Triangle);
        PasteAt(pic, stretched, r.Left, r.Top);
    } else {
        const TLayer& layer = pic.CurrentLayer();
        Resample(*clip, stretched, layer.Width(), layer.Height(), TResampleFilter::Triangle);
        ReplaceLayerPicture(pic, stretched);
    }
    Finish(doc);
}

void PasteAsNewPictureCommand(TPicSheet& doc, const std::optional<TLayerBitmap>& clip) {
    doc.RecordAction("Paste As New picture", false);
    if (!HasPicture(clip) || doc.Pic.LayerCount() == 0) return;
    // The selection is ignored here, so the clip arrives whole even when a mask is set.
    ReplaceLayerPicture(doc.Pic, *clip);
    Finish(doc);
}

} // namespace lumivra
