/*
 * Coordinate types held as plain values, with both operator== comparing field by field. Edges are
 * stored as given, so a TRect can be crossed and report a negative Width or Height; Normalized
 * returns a copy with the edges in order.
 */
#pragma once
// Integer points and rectangles. A rectangle covers Left..Right-1 and Top..Bottom-1.
#include <algorithm>

namespace lumivra {

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    TRect Normalized() const {
        return {std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right), std::max(Top, Bottom)};
    }
    TRect Intersect(const TRect& o) const {
        TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
        // Rectangles that miss each other or only touch become the all-zero rectangle: 0..4 and
        // 4..8 across give Left 4 and Right 4, which is empty.
        if (r.IsEmpty()) return {};
        return r;
    }
    bool operator==(const TRect&) const = default;
};

inline TRect Rect(int l, int t, int r, int b) { return {l, t, r, b}; }

} // namespace lumivra
