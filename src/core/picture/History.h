#pragma once
// The undo history of a picture: named entries, each a copy of either all layers or only
// the selection mask, recorded before a command changes the picture.
//
// Entry storage goes through THistoryBitmap: layers are kept in tiles, and every new copy is
// compared, tile by tile, with the newest copy the history already holds (the last one taken
// or restored), sharing each tile that did not change. An entry thus costs only the tiles its
// command changed; the behaviour below does not depend on it.
//
// Undo and Redo. Entries hold the state at the moment of recording: for nearly every
// command that is the state before the command; the brush and pencil record after their
// stroke (TRecordTiming::AfterChange). Undo returns to the picture as it was before the
// newest command not yet undone (its layers, current layer and selection), and Redo brings
// back exactly what the Undo took away. A few hidden extras in the entries make this exact
// (see THistoryRecord); JumpTo restores only what the entry itself holds.
//   - Undo at the newest end first keeps a copy of the live picture when it has changed
//     since the last recording (so Redo can bring it back), then restores the entry the
//     command recorded; a cancelled dialog's Undo thus finds its own entry, with the
//     position on it, and the next recording replaces it.
//   - For a stroke entry, "before" is a copy handed in by PrepareStroke (taken when the
//     stroke began) or, when the picture had not changed since the entry before it, that
//     entry's state.
// Jumps. Restore(k) puts back entry k exactly as the tree asks. JumpTo(k) is the tree's
// pick: it first keeps the live picture when it is not held by any entry (as Undo does), so
// that jumping never loses the newest result; picking the newest entry while the picture
// shows an older state brings that newest result back (from the newest result itself the
// newest entry restores what it holds, like every other entry). Captions and enabling: Undo is
// enabled when the position is at least 2, captioned "Undo " + the name of the entry at the
// position (empty past the newest); Redo is enabled when there is something to bring back
// and captioned "Redo " + the name of the entry after the position (or, for the newest
// command, that command's entry).
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/picture/Picture.h"

namespace lumivra {

// A stored copy of a layer's pixels (colour and alpha), kept in tiles of kTileSide x
// kTileSide pixels (smaller at the right and bottom edges). Tiles are immutable and shared:
// a copy taken with a base shares every tile whose pixels equal the base's tile at the same
// place, so entries that differ by a brush stroke share all but the tiles the stroke touched.
class THistoryBitmap {
public:
    static constexpr int kTileSide = 128;
    struct TTile;  // the colour rows, then the alpha rows, of one tile

    THistoryBitmap() = default;
    // A copy of bitmap; tiles equal to base's tiles at the same place are shared with base
    // (base may be null or of another size, then nothing is shared).
    explicit THistoryBitmap(const TLayerBitmap& bitmap, const THistoryBitmap* base = nullptr);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The whole bitmap, put together from its tiles.
    TLayerBitmap Bitmap() const;
    void RestoreInto(TLayerBitmap& target) const;
    // Bytes of pixels this copy refers to (tiles shared with other copies included).
    std::size_t SizeBytes() const;
    // Adds the tiles not yet in seen to bytes (the memory held by several copies at once).
    void CountUnique(std::unordered_set<const void*>& seen, std::size_t& bytes) const;
    // Whether both refer to the very same tiles.
    bool SharesAllWith(const THistoryBitmap& other) const { return FTiles == other.FTiles; }

private:
    int FWidth = 0;
    int FHeight = 0;
    std::vector<std::shared_ptr<const TTile>> FTiles;  // row by row
};

// The history's copy of one layer. Lock, mask-layer and selectable flags are not kept.
struct TLumivraLayer {
    std::string Name;
    int PosX = 0;
    int PosY = 0;
    bool Visible = true;
    int BlendMode = 0;
    int Opacity = 255;
    THistoryBitmap Bitmap;

    // base: a copy of the same layer taken before, whose unchanged tiles the new copy shares.
    static TLumivraLayer Capture(const TLayer& layer, const TLumivraLayer* base = nullptr);
    // Copies name, position, visible flag, blend mode, opacity, pixels and alpha into layer.
    void RestoreInto(TLayer& layer) const;
};

enum class TRecordTiming {
    BeforeChange,  // recorded before the command changes the picture (nearly every command)
    AfterChange    // recorded after the change (the brush and pencil strokes)
};

struct THistoryRecord {
    std::string Name;
    bool IsSelection = false;
    std::optional<TByteMap> Mask;        // selection entries
    std::vector<TLumivraLayer> Layers;   // layers entries, index 0 = bottom
    int CurrentLayer = 0;                // layers entries
    bool HadSelection = false;
    TRecordTiming Timing = TRecordTiming::BeforeChange;
    // What Undo and Redo need beyond the entry's own copy, so that each step returns to
    // the picture exactly as it was before its command:
    //  - stroke entries: the layers as they were before the stroke, when known;
    //  - selection entries: the layers when the entry was recorded (shared with the
    //    previous state when they had not changed);
    //  - layers entries: the selection mask when the entry was recorded, if there was a
    //    selection.
    std::vector<TLumivraLayer> LayersBefore;
    std::shared_ptr<const TByteMap> MaskAt;

    std::size_t SizeBytes() const;
};

class THistory {
public:
    int Count() const { return int(FEntries.size()); }
    const THistoryRecord& Entry(int i) const { return *FEntries.at(std::size_t(i)); }
    int Position() const { return FPosition; }
    bool FirstKept() const { return FFirstKept; }
    bool Stepped() const { return FStepped; }

    // Records an entry of the picture (all layers, or only the selection mask). changed:
    // whether the layers changed since the last recording or restoring (when they did not,
    // a selection entry shares the layers of that state instead of copying them).
    void Record(const std::string& name, bool isSelection, const TPicture& picture,
                TRecordTiming timing = TRecordTiming::BeforeChange, bool changed = true);
    // Keeps the layers as they are before the stroke about to be painted; the next stroke
    // entry takes them as its "before" state. changed: whether the picture changed since
    // the last recording or restoring (when it did not, the copy shares that state's
    // pixels instead of copying them).
    void PrepareStroke(const TPicture& picture, bool changed = true);

    // Restores entry k (cut to the newest): the newest layers entry at or before k and the
    // newest selection entry at or before k. Position = k, stepped. No entries: nothing.
    void Restore(int k, TPicture& picture);
    // The tree's pick of entry k (see the comment at the top). changed: whether the picture
    // changed since the last recording or restoring.
    void JumpTo(int k, TPicture& picture, bool changed);

    bool CanUndo() const { return FPosition >= 2; }
    bool CanRedo() const;
    // changed: whether the picture changed since the last recording or restoring.
    void Undo(TPicture& picture, bool changed);
    void Redo(TPicture& picture);

    std::string UndoName() const;  // name of the entry at the position, or empty
    std::string RedoName() const;
    std::string UndoCaption() const { return CanUndo() ? "Undo " + UndoName() : "Undo"; }
    std::string RedoCaption() const { return CanRedo() ? "Redo " + RedoName() : "Redo"; }

    // Puts back, from the newest layers entry at or before position - 1, every pixel of the
    // current layer that the selection leaves unselected (when there is a selection).
    // Returns whether anything was done.
    bool RestoreOutsideSelection(TPicture& picture) const;

    void Clear();
    // The memory the entries hold together (tiles and masks shared by several counted once).
    std::size_t SizeBytes() const;

    // The history tree: k = number of tree nodes - node's index among the root's children - 2.
    static int EntryOfTreeNode(int nodeCount, int childIndex) { return nodeCount - childIndex - 2; }

private:
    void ApplyLayers(const std::vector<TLumivraLayer>& layers, TPicture& picture);
    void ApplySelection(const TByteMap& mask, bool hadSelection, TPicture& picture) const;
    void RestoreBefore(int k, TPicture& picture);  // the picture before command k
    void KeepTip(const TPicture& picture);          // FTip = the live picture
    // Copies of the picture's layers sharing unchanged tiles with FShareBase; the copies
    // become the new FShareBase.
    std::vector<TLumivraLayer> CaptureLayers(const TPicture& picture);
    bool HasBefore(int k) const;

    std::vector<std::unique_ptr<THistoryRecord>> FEntries;
    int FPosition = 0;
    bool FFirstKept = false;
    bool FStepped = false;
    // Where the picture stands for Undo/Redo: it shows the state before command FCursor
    // (FCursor == Count(): the live picture after every command).
    int FCursor = 0;
    // The live picture, kept by an Undo from the newest end so Redo can bring it back.
    std::unique_ptr<THistoryRecord> FTip;
    std::vector<TLumivraLayer> FPendingStroke;
    // The layers as of the last recording or restoring (shared with the entry they came
    // from); valid unless a selection entry was recorded since.
    std::vector<TLumivraLayer> FLiveBase;
    bool FLiveBaseValid = false;
    bool FHasPendingStroke = false;
    // The newest layers copied or restored: new copies share the tiles they have in common.
    std::vector<TLumivraLayer> FShareBase;
};

} // namespace lumivra
