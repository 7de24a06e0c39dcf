/*
 * Stores a picture's states as entries that share unchanged pixel tiles, and puts them back for
 * undo, redo and jumps. Record appends an entry after dropping those past the position, and its
 * layers pass through CaptureLayers, which shares tiles with the last copy taken or restored. Undo
 * and Redo move FCursor and let RestoreBefore rebuild the picture before that command, while
 * Restore puts back what the entries themselves hold. FTip keeps the live picture when an Undo or
 * a jump leaves it changed, so it has to be captured before any restoring. PrepareStroke has to
 * run before a stroke paints, and the matching Record after it.
 */
#include "core/picture/History.h"

#include <algorithm>
#include <cstring>

namespace lumivra {

// --- THistoryBitmap

struct THistoryBitmap::TTile {
    // A full 128 x 128 tile has 65536 bytes: 49152 of colour, then 16384 of alpha.
    std::size_t Size = 0;  // w * h * 4: the colour rows (3 bytes a pixel), then the alpha rows
    std::unique_ptr<std::uint8_t[]> Bytes;
};

namespace {

// Cuts a w x h bitmap into tiles numbered row by row, rounding the counts up so that the edges are
// covered. For 300 x 200, Across is 427 / 128 = 3 and Down is 327 / 128 = 2, so there are 6 tiles.
struct TTileGrid {
    int W, H, Across, Down;
    TTileGrid(int w, int h)
        : W(w), H(h), Across((w + THistoryBitmap::kTileSide - 1) / THistoryBitmap::kTileSide),
          Down((h + THistoryBitmap::kTileSide - 1) / THistoryBitmap::kTileSide) {}
    int Count() const { return Across * Down; }
    // Right and Bottom are exclusive and cut to the bitmap. In the 300 x 200 case tile 5 is column
    // 2, row 1: from (256, 128) to (300, 200), so 44 x 72 pixels.
    TRect Rect(int index) const {
        const int x = (index % Across) * THistoryBitmap::kTileSide, y = (index / Across) * THistoryBitmap::kTileSide;
        return {x, y, std::min(W, x + THistoryBitmap::kTileSide), std::min(H, y + THistoryBitmap::kTileSide)};
    }
};

// Whether the tile's bytes equal the bitmap's pixels in r.
bool TileEquals(const std::uint8_t* t, const TLayerBitmap& b, const TRect& r) {
    const std::size_t cw = std::size_t(r.Width()) * 3, aw = std::size_t(r.Width());
    for (int y = r.Top; y < r.Bottom; ++y, t += cw)
        if (std::memcmp(t, b.Colour.Pixel(r.Left, y), cw) != 0) return false;
    for (int y = r.Top; y < r.Bottom; ++y, t += aw)
        if (std::memcmp(t, b.Alpha.Pixel(r.Left, y), aw) != 0) return false;
    return true;
}

} // namespace

THistoryBitmap::THistoryBitmap(const TLayerBitmap& bitmap, const THistoryBitmap* base)
    : FWidth(bitmap.Width()), FHeight(bitmap.Height()) {
    // An empty bitmap is kept as 0 x 0 with no tiles; the grid of such a copy counts 0 tiles, so
    // restoring it only sizes the target.
    if (bitmap.Empty()) {
        FWidth = FHeight = 0;
        return;
    }
    const TTileGrid grid(FWidth, FHeight);
    FTiles.resize(std::size_t(grid.Count()));
    // Equal sizes mean equal grids, so index i names the same rectangle in both copies and is
    // valid in base's tile list.
    const bool compare = base && base->FWidth == FWidth && base->FHeight == FHeight;
    for (int i = 0; i < grid.Count(); ++i) {
        const TRect r = grid.Rect(i);
        if (compare) {
            const auto& old = base->FTiles[std::size_t(i)];
            if (TileEquals(old->Bytes.get(), bitmap, r)) {
                // Only the pointer is copied. This is sound because tiles are const once stored;
                // writing to one in place would change every entry that shares it.
                FTiles[std::size_t(i)] = old;
                continue;
            }
        }
        auto tile = std::make_shared<TTile>();
        tile->Size = std::size_t(r.Width()) * std::size_t(r.Height()) * 4;
        // The bytes start uninitialised; the two loops below fill them exactly, w * h * 3 of
        // colour and then w * h of alpha.
        tile->Bytes = std::make_unique_for_overwrite<std::uint8_t[]>(tile->Size);
        std::uint8_t* t = tile->Bytes.get();
        const std::size_t cw = std::size_t(r.Width()) * 3, aw = std::size_t(r.Width());
        for (int y = r.Top; y < r.Bottom; ++y, t += cw) std::memcpy(t, bitmap.Colour.Pixel(r.Left, y), cw);
        for (int y = r.Top; y < r.Bottom; ++y, t += aw) std::memcpy(t, bitmap.Alpha.Pixel(r.Left, y), aw);
        FTiles[std::size_t(i)] = std::move(tile);
    }
}

TLayerBitmap THistoryBitmap::Bitmap() const {
    TLayerBitmap b;
    RestoreInto(b);
    return b;
}

void THistoryBitmap::RestoreInto(TLayerBitmap& target) const {
    // A target that already has the right size keeps its buffers, since the tiles cover every
    // pixel and overwrite all of it.
    if (target.Width() != FWidth || target.Height() != FHeight) {
        target.Colour.SetSize(FWidth, FHeight);
        target.Alpha.SetSize(FWidth, FHeight);
    }
    const TTileGrid grid(FWidth, FHeight);
    for (int i = 0; i < grid.Count(); ++i) {
        const TRect r = grid.Rect(i);
        const std::uint8_t* t = FTiles[std::size_t(i)]->Bytes.get();
        const std::size_t cw = std::size_t(r.Width()) * 3, aw = std::size_t(r.Width());
        for (int y = r.Top; y < r.Bottom; ++y, t += cw) std::memcpy(target.Colour.Pixel(r.Left, y), t, cw);
        for (int y = r.Top; y < r.Bottom; ++y, t += aw) std::memcpy(target.Alpha.Pixel(r.Left, y), t, aw);
    }
}

std::size_t THistoryBitmap::SizeBytes() const { return std::size_t(FWidth) * std::size_t(FHeight) * 4; }

// Tiles are told apart by address, so one seen set must be passed through all the copies being
// summed, and they must stay alive meanwhile.
void THistoryBitmap::CountUnique(std::unordered_set<const void*>& seen, std::size_t& bytes) const {
    for (const auto& t : FTiles)
        if (seen.insert(t.get()).second) bytes += t->Size;
}

// --- TLumivraLayer

TLumivraLayer TLumivraLayer::Capture(const TLayer& layer, const TLumivraLayer* base) {
    TLumivraLayer c;
    c.Name = layer.Name;
    c.PosX = layer.PosX;
    c.PosY = layer.PosY;
    c.Visible = layer.Visible;
    c.BlendMode = layer.BlendMode;
    c.Opacity = layer.Opacity;
    c.Bitmap = THistoryBitmap(layer.Bitmap, base ? &base->Bitmap : nullptr);
    return c;
}

void TLumivraLayer::RestoreInto(TLayer& layer) const {
    layer.Name = Name;
    layer.PosX = PosX;
    layer.PosY = PosY;
    layer.Visible = Visible;
    layer.BlendMode = BlendMode;
    layer.Opacity = Opacity;
    Bitmap.RestoreInto(layer.Bitmap);
}

// Counts each layer in full even when its tiles are shared, so adding up several records gives
// more than the memory really held; THistory::SizeBytes counts shared tiles once.
std::size_t THistoryRecord::SizeBytes() const {
    std::size_t n = Mask ? Mask->SizeBytes() : 0;
    for (const auto& l : Layers) n += l.Bitmap.SizeBytes();
    for (const auto& l : LayersBefore) n += l.Bitmap.SizeBytes();
    if (MaskAt) n += MaskAt->SizeBytes();
    return n;
}

// --- THistory

namespace {

// Copies a mask into one of possibly another size, aligned at the top left. From 100 x 80 into 120
// x 60, the first 100 bytes of 60 rows are copied and columns 100 to 119 stay 0.
void CopyMaskOverlap(const TByteMap& from, TByteMap& to) {
    if (from.Width() == to.Width() && from.Height() == to.Height()) {
        // An empty map has nothing to copy, and its data pointer need not be valid for memcpy.
        if (to.SizeBytes()) std::memcpy(to.Data(), from.Data(), to.SizeBytes());
        return;
    }
    to.FillBytes(0);
    const int w = std::min(from.Width(), to.Width()), h = std::min(from.Height(), to.Height());
    for (int y = 0; y < h; ++y) std::memcpy(to.Row(y), from.Row(y), std::size_t(w));
}

} // namespace

// Copies all layers, bottom first. A badly matched base costs only memory, because a tile is
// shared only after its bytes compare equal.
std::vector<TLumivraLayer> THistory::CaptureLayers(const TPicture& picture) {
    std::vector<TLumivraLayer> out;
    out.reserve(std::size_t(picture.LayerCount()));
    for (int i = 0; i < picture.LayerCount(); ++i) {
        const TLayer& layer = picture.Layers[i];
        // The base copy of this layer: the one at the same index, or else (layers added,
        // deleted or moved since) the first one of the same size.
        const TLumivraLayer* base = nullptr;
        const auto fits = [&](const TLumivraLayer& l) {
            return l.Bitmap.Width() == layer.Width() && l.Bitmap.Height() == layer.Height();
        };
        if (std::size_t(i) < FShareBase.size() && fits(FShareBase[std::size_t(i)])) {
            base = &FShareBase[std::size_t(i)];
        } else {
            for (const auto& l : FShareBase)
                if (fits(l)) {
                    base = &l;
                    break;
                }
        }
        out.push_back(TLumivraLayer::Capture(layer, base));
    }
    // Replaced only after the loop, as base points into the old list. The assignment copies tile
    // pointers, not pixels.
    FShareBase = out;
    return out;
}

// The position decides what survives. With 6 entries and position 3, entries 0 to 2 stay, the new
// one becomes entry 3 and the position ends at 4. The very first recording finds position 0 with
// FFirstKept still false, so it becomes entry 0.
void THistory::Record(const std::string& name, bool isSelection, const TPicture& picture, TRecordTiming timing,
                      bool changed) {
    // 1. Entry 0, the picture as opened or created, is never replaced.
    if (FFirstKept && FPosition == 0) FPosition = 1;
    // 2. Entries after the position go; the new entry takes the slot at the position.
    const std::size_t keep = std::min<std::size_t>(FEntries.size(), std::size_t(FPosition));
    FEntries.resize(keep);
    auto entry = std::make_unique<THistoryRecord>();
    // 3. Name, kind and the copy.
    entry->Name = name;
    entry->IsSelection = isSelection;
    entry->Timing = timing;
    if (isSelection) {
        entry->Mask = picture.Selection().Mask();
        // With unchanged layers the state last recorded or restored is reused, which skips
        // comparing every tile. A caller that passes changed as false after a change would store
        // outdated layers here.
        entry->LayersBefore = !changed && FLiveBaseValid ? FLiveBase : CaptureLayers(picture);
        entry->CurrentLayer = picture.Layers.CurrentIndex();
        FLiveBase = entry->LayersBefore;
        FLiveBaseValid = true;
    } else {
        if (picture.HasSelection()) entry->MaskAt = std::make_shared<const TByteMap>(picture.Selection().Mask());
        entry->Layers = CaptureLayers(picture);
        FLiveBase = entry->Layers;
        FLiveBaseValid = true;
        entry->CurrentLayer = picture.Layers.CurrentIndex();
        // Only a stroke entry takes the prepared copy. Its own Layers already show the finished
        // stroke, so without this copy Undo has to fall back on the entry before.
        if (timing == TRecordTiming::AfterChange && FHasPendingStroke) entry->LayersBefore = std::move(FPendingStroke);
    }
    // 4. Whether a selection exists.
    entry->HadSelection = picture.HasSelection();
    FEntries.push_back(std::move(entry));
    // 5.
    if (FPosition == 0) FFirstKept = true;
    FPosition = Count();
    FStepped = false;
    FCursor = Count();
    // The kept picture stood for the state after the former newest command; with a new entry it
    // would be brought back in the wrong place. A prepared copy is likewise used for one recording
    // at most.
    FTip.reset();
    FPendingStroke.clear();
    FHasPendingStroke = false;
}

void THistory::PrepareStroke(const TPicture& picture, bool changed) {
    FPendingStroke = !changed && FLiveBaseValid ? FLiveBase : CaptureLayers(picture);
    FHasPendingStroke = true;
}

// Replaces the picture's layers and makes the restored copies the base for later sharing. An empty
// list leaves everything as it was. The current layer is not restored here; callers that need it
// set the index afterwards.
void THistory::ApplyLayers(const std::vector<TLumivraLayer>& layers, TPicture& picture) {
    if (layers.empty()) return;
    FLiveBase = layers;
    FShareBase = layers;
    FLiveBaseValid = true;
    TLayerStack& stack = picture.Layers;
    // RemoveAllButFirst and stack[0] below need a layer to work on; the 1 x 1 size is replaced
    // when its pixels are restored.
    if (stack.Count() == 0) stack.Add(1, 1);
    stack.RemoveAllButFirst();
    layers[0].RestoreInto(stack[0]);
    for (std::size_t i = 1; i < layers.size(); ++i) {
        TLayer layer;
        layers[i].RestoreInto(layer);
        stack.Append(std::move(layer));  // the layer added last becomes current
    }
}

// Without hadSelection only the mask bytes are copied and the selection is not updated from them.
void THistory::ApplySelection(const TByteMap& mask, bool hadSelection, TPicture& picture) const {
    TSelection& sel = picture.Selection();
    CopyMaskOverlap(mask, sel.Mask());
    if (hadSelection) sel.UpdateFromMask();
}

void THistory::Restore(int k, TPicture& picture) {
    if (FEntries.empty()) return;
    // 1.
    k = std::clamp(k, 0, Count() - 1);
    // 2. The newest layers entry and the newest selection entry at or before k.
    int layersAt = -1, selectionAt = -1;
    // Walks back until both kinds are found. With layers entries at 0 and 2 and selection entries
    // at 1 and 3, Restore(2) takes the layers of 2 and the mask of 1. The mask is applied last, so
    // it decides the selection.
    for (int i = k; i >= 0 && (layersAt < 0 || selectionAt < 0); --i) {
        if (Entry(i).IsSelection) {
            if (selectionAt < 0) selectionAt = i;
        } else if (layersAt < 0) {
            layersAt = i;
        }
    }
    // 3.-5.
    if (layersAt >= 0) {
        const THistoryRecord& e = Entry(layersAt);
        ApplyLayers(e.Layers, picture);
        if (e.HadSelection) picture.Selection().UpdateFromMask();
    }
    if (selectionAt >= 0) {
        const THistoryRecord& e = Entry(selectionAt);
        if (e.Mask) ApplySelection(*e.Mask, e.HadSelection, picture);
    }
    // 6.
    FPosition = k;
    FStepped = true;
    // A stroke entry shows the picture after its command, which is the state before command k + 1.
    // Undo from there therefore still finds the stroke itself to take back.
    FCursor = Entry(k).Timing == TRecordTiming::AfterChange ? k + 1 : k;
}

// Tells whether RestoreBefore has a state to show for k. For k == Count(), the state after the
// newest command, that needs the kept tip or a newest entry recorded after its change.
bool THistory::HasBefore(int k) const {
    if (k < 0 || k > Count()) return false;
    if (k < Count()) return true;
    if (FTip) return true;
    return !FEntries.empty() && FEntries.back()->Timing == TRecordTiming::AfterChange;
}

// Shows the picture as it was before command k, or after all commands when k is Count(). It
// changes the picture and the sharing bases; FCursor and FStepped are left to the callers.
void THistory::RestoreBefore(int k, TPicture& picture) {
    const int position = FPosition;
    // The selection as it was when entry e was recorded.
    const auto applyMaskAt = [&](const THistoryRecord& e) {
        TSelection& sel = picture.Selection();
        if (e.HadSelection && e.MaskAt) {
            CopyMaskOverlap(*e.MaskAt, sel.Mask());
            sel.SetHasSelectionFlag(true);
        } else {
            sel.Clear();
        }
    };
    // The picture exactly as it was when entry e was recorded (layers and selection).
    const auto applyRecorded = [&](const THistoryRecord& e) {
        if (e.IsSelection) {
            if (!e.LayersBefore.empty()) ApplyLayers(e.LayersBefore, picture);
            // Has to follow ApplyLayers, which leaves the layer appended last as the current one.
            picture.Layers.SetCurrentIndex(e.CurrentLayer);
            if (e.Mask) CopyMaskOverlap(*e.Mask, picture.Selection().Mask());
            picture.Selection().SetHasSelectionFlag(e.HadSelection);
        } else {
            ApplyLayers(e.Layers, picture);
            picture.Layers.SetCurrentIndex(e.CurrentLayer);
            applyMaskAt(e);
        }
    };
    // Handled first because Entry(Count()) would throw.
    if (k == Count()) {
        if (FTip) {
            ApplyLayers(FTip->Layers, picture);
            picture.Layers.SetCurrentIndex(FTip->CurrentLayer);
            if (FTip->Mask) CopyMaskOverlap(*FTip->Mask, picture.Selection().Mask());
            picture.Selection().SetHasSelectionFlag(FTip->HadSelection);
        } else if (!FEntries.empty()) {
            // Nothing changed after the newest entry: a stroke entry holds the picture as it is.
            applyRecorded(*FEntries.back());
        }
    } else if (const THistoryRecord& e = Entry(k); e.Timing == TRecordTiming::AfterChange) {
        // The entry's own Layers hold the finished stroke, so the copy made before it is used. The
        // current layer and the mask come from the moment of recording.
        if (!e.LayersBefore.empty()) {
            ApplyLayers(e.LayersBefore, picture);
            picture.Layers.SetCurrentIndex(e.CurrentLayer);
            applyMaskAt(e);
        } else if (k > 0) {
            // The stroke was not prepared: the state of the entry before is the nearest known.
            applyRecorded(Entry(k - 1));
        }
    } else {
        applyRecorded(e);
    }
    FPosition = position;
}

// With 3 entries and FCursor 2, Redo needs the state after the last command, so it is off when no
// tip was kept and the newest entry was recorded before its change.
bool THistory::CanRedo() const { return FStepped && FCursor < Count() && HasBefore(FCursor + 1); }

void THistory::KeepTip(const TPicture& picture) {
    FTip = std::make_unique<THistoryRecord>();
    FTip->Layers = CaptureLayers(picture);
    FTip->CurrentLayer = picture.Layers.CurrentIndex();
    FTip->Mask = picture.Selection().Mask();
    FTip->HadSelection = picture.HasSelection();
}

// From a changed live picture with 4 entries, JumpTo(3) keeps the tip and restores entry 3; a
// second JumpTo(3) finds FStepped set and brings the tip back.
void THistory::JumpTo(int k, TPicture& picture, bool changed) {
    if (FEntries.empty()) return;
    k = std::clamp(k, 0, Count() - 1);
    if (!FStepped) {
        // Leaving the live picture: keep it unless an entry holds it already (nothing changed
        // since the last recording, or it is the kept tip brought back before).
        if (changed) KeepTip(picture);
        // The live picture is what the newest entry stands for when the tree is picked again.
    } else if (k == Count() - 1 && HasBefore(Count())) {
        // Back to the newest result, exactly as Redo to the end would bring it.
        RestoreBefore(Count(), picture);
        FCursor = Count();
        FPosition = Count();
        FStepped = false;
        return;
    }
    Restore(k, picture);
}

// With 4 entries and nothing undone, successive calls show the states before commands 3, 2 and 1,
// then stop because the position is 1. KeepTip has to come before RestoreBefore, which overwrites
// the live layers.
void THistory::Undo(TPicture& picture, bool changed) {
    if (!CanUndo()) return;
    if (!FStepped) {
        FCursor = Count();
        // Keep the live picture, so that Redo can bring it back.
        if (changed) KeepTip(picture);
    }
    // Counts from FCursor, not FPosition: after Restore(3) on a stroke entry the cursor is 4 and
    // the position 3, so the target is 3, the picture before that stroke.
    const int target = std::max(1, FCursor - 1);
    RestoreBefore(target, picture);
    FCursor = target;
    FPosition = target;
    FStepped = true;
}

void THistory::Redo(TPicture& picture) {
    if (!CanRedo()) return;
    const int target = FCursor + 1;
    RestoreBefore(target, picture);
    FCursor = target;
    if (target == Count()) {
        FPosition = Count();
        // The picture is live again, but FTip stays, so another Undo without changes can still be
        // redone.
        FStepped = false;
    } else {
        FPosition = target;
        FStepped = true;
    }
}

std::string THistory::UndoName() const {
    return FPosition >= 0 && FPosition < Count() ? Entry(FPosition).Name : std::string();
}

// With 4 entries, position 2 gives the name of entry 3. Position 3 has no entry after it and gives
// entry 3 as well, provided Redo is possible.
std::string THistory::RedoName() const {
    if (FPosition + 1 < Count()) return Entry(FPosition + 1).Name;
    if (CanRedo() && !FEntries.empty()) return FEntries.back()->Name;
    return {};
}

// Undoes the effect of a change outside the selection by copying old pixels over the unselected
// ones. Pixels beyond the overlap of the old and the current layer are left alone.
bool THistory::RestoreOutsideSelection(TPicture& picture) const {
    if (!picture.HasSelection()) return false;
    const THistoryRecord* e = nullptr;
    // Right after a recording the position is Count(), so the search begins at the newest entry;
    // selection entries are passed over because their Layers are empty.
    for (int i = std::min(FPosition - 1, Count() - 1); i >= 0; --i)
        if (!Entry(i).IsSelection) {
            e = &Entry(i);
            break;
        }
    if (!e || e->CurrentLayer < 0 || e->CurrentLayer >= int(e->Layers.size())) return false;
    const TLayerBitmap from = e->Layers[std::size_t(e->CurrentLayer)].Bitmap.Bitmap();
    TLayerBitmap& to = picture.CurrentLayer().Bitmap;
    const TSelection& sel = picture.Selection();
    const int w = std::min(from.Width(), to.Width()), h = std::min(from.Height(), to.Height());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* sc = from.Colour.Row(y);
        const std::uint8_t* sa = from.Alpha.Row(y);
        std::uint8_t* dc = to.Colour.Row(y);
        std::uint8_t* da = to.Alpha.Row(y);
        for (int x = 0; x < w; ++x) {
            if (sel.IsSelected(x, y)) continue;
            std::memcpy(dc + 3 * x, sc + 3 * x, 3);
            da[x] = sa[x];
        }
    }
    return true;
}

void THistory::Clear() {
    while (!FEntries.empty()) FEntries.pop_back();  // newest to oldest
    FPosition = 0;
    FFirstKept = false;
    FStepped = false;
    FCursor = 0;
    // The tip, the pending stroke and both bases hold tile pointers too; any of them left filled
    // would keep pixel memory alive after the entries are gone.
    FTip.reset();
    FPendingStroke.clear();
    FHasPendingStroke = false;
    FLiveBase.clear();
    FLiveBaseValid = false;
    FShareBase.clear();
}

// Two entries of one 1000 x 1000 layer that differ in one full tile count 4000000 + 65536 bytes.
// The pending stroke and the sharing bases are not added.
std::size_t THistory::SizeBytes() const {
    std::unordered_set<const void*> seen;
    std::size_t n = 0;
    const auto count = [&](const THistoryRecord& e) {
        if (e.Mask) n += e.Mask->SizeBytes();
        // MaskAt is a shared pointer and is counted once by address, while each Mask is the
        // record's own copy and is added every time.
        if (e.MaskAt && seen.insert(e.MaskAt.get()).second) n += e.MaskAt->SizeBytes();
        for (const auto& l : e.Layers) l.Bitmap.CountUnique(seen, n);
        for (const auto& l : e.LayersBefore) l.Bitmap.CountUnique(seen, n);
    };
    if (FTip) count(*FTip);
    for (const auto& e : FEntries) count(*e);
    return n;
}

} // namespace lumivra
