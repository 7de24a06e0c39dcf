#pragma once
// The selection mask of a picture: one byte per picture pixel, 0 = not selected, any other
// value selected (the program writes 0 and 255).
//
// The has-selection flag is state of its own, as the editor keeps it: writing the mask
// directly does not change it until UpdateFromMask() re-derives it ("mask not empty").
// The operations below that build a whole new selection (SelectRect, SelectAll, Invert,
// CombineShape, Clear) update the flag themselves.
#include <cstdint>

#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

enum class TSelectionCombine { Replace, Add, Subtract, Keep };

class TSelection {
public:
    TSelection() = default;
    TSelection(int width, int height) { Resize(width, height); }

    int Width() const { return FMask.Width(); }
    int Height() const { return FMask.Height(); }

    // Resizes the mask to the picture's size; the selection becomes empty.
    void Resize(int width, int height);

    bool HasSelection() const { return FHasSelection; }
    // Re-derives the has-selection flag from the mask (true when any byte is not 0).
    void UpdateFromMask();
    // Sets the flag as it was at some earlier moment (the history's copy of the live picture).
    void SetHasSelectionFlag(bool v) { FHasSelection = v; }

    std::uint8_t Get(int x, int y) const { return FMask.Contains(x, y) ? FMask.Get(x, y) : 0; }
    // Writes one mask value; outside points are ignored. Does not touch the flag.
    void Set(int x, int y, std::uint8_t v) {
        if (FMask.Contains(x, y)) FMask.Set(x, y, v);
    }
    bool IsSelected(int x, int y) const { return Get(x, y) != 0; }

    // Direct access to the mask bytes (rows of Width() bytes).
    TByteMap& Mask() { return FMask; }
    const TByteMap& Mask() const { return FMask; }

    // Bounding rectangle of the non-zero mask bytes, right and bottom exclusive; empty
    // (all zero) when nothing is selected.
    TRect BoundingRect() const;
    bool MaskEmpty() const;
    bool MaskFull() const;

    void Clear();                      // every byte 0, no selection
    void SelectAll();                  // every byte 255
    void SelectRect(const TRect& r);   // exactly r (clipped) selected, the rest not
    void FillRect(const TRect& r, std::uint8_t v);  // writes v into r (clipped); flag untouched
    void Invert();                     // 0 <-> 255; flag re-derived

    // Combines a shape picture with the mask pixel by pixel (shape pixel (x, y) over mask
    // pixel (x, y)): where the shape is not black, Replace and Add select and Subtract
    // unselects; where it is black, Replace unselects and the others keep. Keep changes
    // nothing. The flag is re-derived.
    void CombineShape(const TRaster& shape, TSelectionCombine mode);

    bool operator==(const TSelection& o) const { return FHasSelection == o.FHasSelection && FMask == o.FMask; }

private:
    TByteMap FMask;
    bool FHasSelection = false;
};

} // namespace lumivra
