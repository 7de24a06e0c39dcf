/*
 * Answers questions about the mask and rewrites it, whole or in part. The flag FHasSelection is
 * kept beside the bytes, so a method that edits them either sets it directly or ends in
 * UpdateFromMask, which rescans the mask; FillRect does neither and leaves that to its caller, as
 * SelectRect shows. Edits are clipped to the mask, so rectangles and shapes may reach past it.
 */
#include "core/picture/Selection.h"

#include <algorithm>
#include <cstring>

namespace lumivra {

void TSelection::Resize(int width, int height) {
    FMask.SetSize(width, height);
    FHasSelection = false;
}

bool TSelection::MaskEmpty() const {
    const std::uint8_t* p = FMask.Data();
    const std::size_t n = FMask.SizeBytes();
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

bool TSelection::MaskFull() const {
    // Without this, a mask of no bytes would pass the loop and count as both empty and full.
    if (FMask.Empty()) return false;
    const std::uint8_t* p = FMask.Data();
    const std::size_t n = FMask.SizeBytes();
    for (std::size_t i = 0; i < n; ++i)
        if (!p[i]) return false;
    return true;
}

void TSelection::UpdateFromMask() { FHasSelection = !MaskEmpty(); }

TRect TSelection::BoundingRect() const {
    int left = Width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < Height(); ++y) {
        const std::uint8_t* row = FMask.Row(y);
        int first = -1;
        for (int x = 0; x < Width(); ++x)
            if (row[x]) {
                first = x;
                break;
            }
        if (first < 0) continue;
        int last = first;
        // Stops before first: if nothing else is set, last stays equal to first.
        for (int x = Width() - 1; x > first; --x)
            if (row[x]) {
                last = x;
                break;
            }
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return {};
    // A single set pixel at (3, 5) gives {3, 5, 4, 6}, a width and height of 1.
    return {left, top, right + 1, bottom + 1};
}

void TSelection::Clear() {
    FMask.FillBytes(0);
    FHasSelection = false;
}

void TSelection::SelectAll() {
    FMask.FillBytes(255);
    FHasSelection = !FMask.Empty();
}

void TSelection::FillRect(const TRect& r, std::uint8_t v) {
    const TRect c = r.Normalized().Intersect({0, 0, Width(), Height()});
    for (int y = c.Top; y < c.Bottom; ++y) std::memset(FMask.Row(y) + c.Left, v, std::size_t(c.Width()));
}

void TSelection::SelectRect(const TRect& r) {
    FMask.FillBytes(0);
    FillRect(r, 255);
    UpdateFromMask();
}

void TSelection::Invert() {
    std::uint8_t* p = FMask.Data();
    const std::size_t n = FMask.SizeBytes();
    for (std::size_t i = 0; i < n; ++i) p[i] = p[i] ? 0 : 255;
    UpdateFromMask();
}

void TSelection::CombineShape(const TRaster& shape, TSelectionCombine mode) {
    // Returns before the rescan, so the flag stays as it was even if it disagrees with the mask.
    if (mode == TSelectionCombine::Keep) return;
    // Mask pixels beyond the shape keep their value, even under Replace.
    const int w = std::min(Width(), shape.Width()), h = std::min(Height(), shape.Height());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* s = shape.Row(y);
        std::uint8_t* m = FMask.Row(y);
        for (int x = 0; x < w; ++x, s += 3) {
            const bool lit = s[0] | s[1] | s[2];
            switch (mode) {
            case TSelectionCombine::Replace: m[x] = lit ? 255 : 0; break;
            case TSelectionCombine::Add: if (lit) m[x] = 255; break;
            case TSelectionCombine::Subtract: if (lit) m[x] = 0; break;
            case TSelectionCombine::Keep: break;
            }
        }
    }
    UpdateFromMask();
}

} // namespace lumivra
