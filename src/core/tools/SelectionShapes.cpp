/*
 * Builds shapes as bitmaps or byte maps and merges them into the selection mask. The painters
 * clear or rework a raster supplied by the caller, in which any non-black pixel counts as covered;
 * ConnectedArea() returns its own map instead. Both kinds reach the mask through the Combine()
 * template, which writes mask bytes only. SelectionWritten() therefore has to follow, to bring the
 * selection's state in line with the mask and notify the document.
 */
#include "core/tools/SelectionShapes.h"

#include <algorithm>
#include <cstdlib>

#include "core/picture/PicSheet.h"
#include "core/pixels/Canvas.h"

namespace lumivra {

TSelectionCombine CombineModeFor(TShiftState keys) {
    // Bits outside kKeyFlags are ignored; Shift and Alt together match no case and give Keep.
    switch (keys & kKeyFlags) {
    case 0: return TSelectionCombine::Replace;
    case ssShift: return TSelectionCombine::Add;
    case ssAlt: return TSelectionCombine::Subtract;
    default: return TSelectionCombine::Keep;
    }
}

void PaintSelectionShape(TRaster& shape, const std::string& shapeName, TPoint s, int w, int h) {
    // An unknown shape name leaves the raster black, which under Replace clears the selection.
    shape.Fill(clBlack);
    TCanvas c(shape);
    c.PenColor = clWhite;
    c.BrushColor = clWhite;
    if (shapeName == "Rectangle") {
        // Normalized() handles drags to the left: start x 10 with w -4 becomes 6..10, covering 6
        // to 9.
        c.FillRect(TRect{s.X, s.Y, s.X + w, s.Y + h}.Normalized());
    } else if (shapeName == "Oval") {
        const TRect r = TRect{s.X, s.Y, s.X + w, s.Y + h}.Normalized();
        if (!r.IsEmpty()) c.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
    } else if (shapeName == "HLine") {
        c.MoveTo(s.X, s.Y);
        c.LineTo(s.X + w, s.Y);
    } else if (shapeName == "VLine") {
        c.MoveTo(s.X, s.Y);
        c.LineTo(s.X, s.Y + h);
    }
}

void ErodeRightBottom(TRaster& shape) {
    const int w = shape.Width(), h = shape.Height();
    // The flag's state before the first pixel: not after black (the first pixel, normally
    // outside the outline and black, sets it anyway).
    bool afterBlack = false;
    // Clearing a pixel also resets the flag, so each run loses just the first pixel visited. Right
    // to left, 0 255 255 255 0 becomes 0 255 255 0 0.
    auto visit = [&afterBlack](std::uint8_t* p) {
        if (afterBlack && p[0] != 0) {
            p[0] = p[1] = p[2] = 0;
            afterBlack = false;
        } else {
            afterBlack = p[0] == 0;
        }
    };
    for (int y = 0; y < h; ++y)
        for (int x = w - 1; x >= 0; --x) visit(shape.Pixel(x, y));
    // The second pass reads what the first one wrote, so swapping the passes can change the
    // corners.
    afterBlack = false;
    for (int x = 0; x < w; ++x)
        for (int y = h - 1; y >= 0; --y) visit(shape.Pixel(x, y));
}

void CloseLassoShape(TRaster& shape, TPoint last, TPoint first) {
    if (shape.Empty()) return;
    TCanvas c(shape);
    // The grey closes the gap in the outline that would let the fill leak inside. What remains of
    // it is not black, so it still counts as selected.
    c.PenColor = kLassoGrey;
    c.MoveTo(last.X, last.Y);
    c.LineTo(first.X, first.Y);
    // The white area around the outline, reached from the corner, becomes black.
    if (c.GetPixel(0, 0) == clWhite) c.FloodFill(0, 0, clBlack, 0);
    ErodeRightBottom(shape);
}

void PaintPolygonShape(TRaster& shape, const std::vector<TPoint>& points) {
    shape.Fill(clBlack);
    if (points.size() < 3) return;
    TCanvas c(shape);
    c.PenColor = clWhite;
    c.BrushColor = clWhite;
    c.Polygon(points);
}

TByteMap ConnectedArea(const TRaster& r, TPoint seed, int tolerance) {
    const int w = r.Width(), h = r.Height();
    TByteMap area(w, h);
    if (!r.Contains(seed.X, seed.Y)) return area;
    const std::uint8_t* s = r.Pixel(seed.X, seed.Y);
    // Pixels are compared with the seed's colour, not with their neighbour's, so a gradient cannot
    // drift past the tolerance.
    const int sb = s[0], sg = s[1], sr = s[2];
    auto similar = [&](int x, int y) {
        const std::uint8_t* p = r.Pixel(x, y);
        return std::abs(p[0] - sb) <= tolerance && std::abs(p[1] - sg) <= tolerance && std::abs(p[2] - sr) <= tolerance;
    };
    auto taken = [&](int x, int y) { return area.Row(y)[x] != 0; };
    std::vector<TPoint> stack{seed};
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        // Several runs can push the same neighbour; a point filled meanwhile is dropped here,
        // which also ends the loop.
        if (taken(p.X, p.Y) || !similar(p.X, p.Y)) continue;
        int x1 = p.X, x2 = p.X;
        while (x1 > 0 && !taken(x1 - 1, p.Y) && similar(x1 - 1, p.Y)) --x1;
        while (x2 + 1 < w && !taken(x2 + 1, p.Y) && similar(x2 + 1, p.Y)) ++x2;
        std::fill(area.Row(p.Y) + x1, area.Row(p.Y) + x2 + 1, std::uint8_t(255));
        for (int ny : {p.Y - 1, p.Y + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            for (int x = x1; x <= x2; ++x) {
                const bool ok = !taken(x, ny) && similar(x, ny);
                // One point per run is enough, because it is widened both ways when popped. If 2,
                // 3, 6 and 7 match within 2..8, only 2 and 6 are pushed.
                if (ok && !inRun) stack.push_back({x, ny});
                inRun = ok;
            }
        }
    }
    return area;
}

namespace {

// lit(x, y) tells whether the shape covers (x, y); w x h is the shape's size.
template <typename Lit>
void Combine(TSelection& sel, int sw, int sh, TSelectionCombine mode, Lit lit) {
    if (mode == TSelectionCombine::Keep) return;
    TByteMap& m = sel.Mask();
    // Mask and shape may differ in size; only their common part is read, so neither is overrun.
    const int w = std::min(m.Width(), sw), h = std::min(m.Height(), sh);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = m.Row(y);
        for (int x = 0; x < w; ++x) {
            const bool on = lit(x, y);
            switch (mode) {
            case TSelectionCombine::Replace: d[x] = on ? 255 : 0; break;
            case TSelectionCombine::Add: if (on) d[x] = 255; break;
            case TSelectionCombine::Subtract: if (on) d[x] = 0; break;
            case TSelectionCombine::Keep: break;
            }
        }
    }
    // Replace also empties the part of the mask the shape does not reach.
    if (mode == TSelectionCombine::Replace)
        for (int y = 0; y < m.Height(); ++y)
            for (int x = (y < h ? w : 0); x < m.Width(); ++x) m.Row(y)[x] = 0;
}

} // namespace

void CombineShapeBitmap(TSelection& sel, const TRaster& shape, TSelectionCombine mode) {
    Combine(sel, shape.Width(), shape.Height(), mode, [&shape](int x, int y) {
        // Any non-zero channel counts, so grey outline pixels select as fully as white ones.
        const std::uint8_t* p = shape.Pixel(x, y);
        return (p[0] | p[1] | p[2]) != 0;
    });
}

void CombineArea(TSelection& sel, const TByteMap& area, TSelectionCombine mode) {
    Combine(sel, area.Width(), area.Height(), mode, [&area](int x, int y) { return area.Row(y)[x] != 0; });
}

void SelectionWritten(TPicSheet& doc) {
    // The state is updated first, so whatever reacts to SelectionChanged() already finds it
    // matching the mask.
    doc.Pic.Selection().UpdateFromMask();
    doc.SelectionChanged();
}

} // namespace lumivra
