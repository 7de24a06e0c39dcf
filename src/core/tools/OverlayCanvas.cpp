#include "core/tools/OverlayCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumivra {

namespace {

std::uint32_t ToWord(TColor c) {
    return 0xFF000000u | (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// The pixels of a line from (x0, y0) towards (x1, y1), end point excluded (Bresenham).
void LinePoints(int x0, int y0, int x1, int y1, std::vector<TPoint>& out) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        out.push_back({x0, y0});
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The outline of the ellipse inscribed in l..r-1 x t..b-1 (midpoint algorithm, both radii
// possibly half-integers), and for each row the span strictly inside the outline.
struct TEllipsePixels {
    std::vector<TPoint> Outline;
    std::vector<std::pair<int, std::pair<int, int>>> Inside;  // y, [x0, x1)
};

TEllipsePixels EllipsePixels(int l, int t, int r, int b) {
    TEllipsePixels e;
    const int w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return e;
    // For each row, the columns covered by the filled ellipse: centre (cx, cy), radii
    // (a, b) measured between pixel centres.
    const double a = (w - 1) / 2.0, bb = (h - 1) / 2.0;
    const double cx = l + a, cy = t + bb;
    std::vector<int> x0(h), x1(h);  // covered columns [x0, x1] per row
    for (int i = 0; i < h; ++i) {
        const double y = t + i;
        double half = 0;
        if (bb > 0) {
            const double q = 1.0 - ((y - cy) / (bb + 0.5)) * ((y - cy) / (bb + 0.5));
            half = q > 0 ? (a + 0.5) * std::sqrt(q) : 0;
        } else {
            half = a + 0.5;
        }
        int lo = int(std::ceil(cx - half - 1e-9)), hi = int(std::floor(cx + half + 1e-9));
        lo = std::max(lo, l);
        hi = std::min(hi, r - 1);
        if (hi < lo) lo = hi = int(std::lround(cx));
        x0[i] = lo;
        x1[i] = hi;
    }
    // Outline: per row the pixels that are covered and have an uncovered 4-neighbour.
    for (int i = 0; i < h; ++i) {
        const int y = t + i;
        auto covered = [&](int row, int x) { return row >= 0 && row < h && x >= x0[row] && x <= x1[row]; };
        int insideStart = -1;
        for (int x = x0[i]; x <= x1[i]; ++x) {
            const bool edge = !covered(i - 1, x) || !covered(i + 1, x) || x == x0[i] || x == x1[i];
            if (edge) {
                if (insideStart >= 0) e.Inside.push_back({y, {insideStart, x}});
                insideStart = -1;
                e.Outline.push_back({x, y});
            } else if (insideStart < 0) {
                insideStart = x;
            }
        }
    }
    return e;
}

} // namespace

TOverlayCanvas::TOverlayCanvas(std::uint32_t* words, int width, int height, int strideWords, TPoint origin)
    : FWords(words), FWidth(std::max(0, width)), FHeight(std::max(0, height)), FStride(strideWords), FOrigin(origin) {}

TColor TOverlayCanvas::GetPixel(int x, int y) const {
    if (!Inside(x, y)) return kInvalid;
    const std::uint32_t w = FWords[std::size_t(y - FOrigin.Y) * std::size_t(FStride) + (x - FOrigin.X)];
    return RGB(std::uint8_t(w >> 16), std::uint8_t(w >> 8), std::uint8_t(w));
}

void TOverlayCanvas::Apply(int x, int y, TPenMode mode, TColor c) {
    if (!Inside(x, y)) return;
    std::uint32_t* w = Word(x, y);
    if (mode == TPenMode::Not)
        *w ^= 0x00FFFFFFu;
    else
        *w = (*w & 0xFF000000u) | (ToWord(c) & 0x00FFFFFFu);
}

void TOverlayCanvas::Span(int x0, int x1, int y, TPenMode mode, TColor c) {
    if (y < FOrigin.Y || y >= FOrigin.Y + FHeight) return;
    x0 = std::max(x0, FOrigin.X);
    x1 = std::min(x1, FOrigin.X + FWidth);
    for (int x = x0; x < x1; ++x) Apply(x, y, mode, c);
}

void TOverlayCanvas::PlotSet(std::vector<TPoint>& pts, TPenMode mode, TColor c) {
    // Each pixel once, whatever the figure's overlaps, so "not" inverts exactly once.
    std::sort(pts.begin(), pts.end(), [](TPoint p, TPoint q) { return p.Y != q.Y ? p.Y < q.Y : p.X < q.X; });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    for (const TPoint& p : pts) Apply(p.X, p.Y, mode, c);
}

void TOverlayCanvas::PenPixel(int x, int y) { Apply(x, y, PenMode, PenColor); }

void TOverlayCanvas::Line(int x0, int y0, int x1, int y1) {
    std::vector<TPoint> pts;
    LinePoints(x0, y0, x1, y1, pts);
    PlotSet(pts, PenMode, PenColor);
}

void TOverlayCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    // Each segment is a line of its own, as the drawing interface does: a pixel where
    // segments meet or cross is drawn once per segment.
    for (std::size_t i = 1; i < points.size(); ++i) Line(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
}

void TOverlayCanvas::Rectangle(int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    if (r - l <= 0 || b - t <= 0) return;
    // Clip to what can be seen (plus one pixel) so a huge rectangle costs only the buffer.
    const TRect vis = Bounds();
    const int cl = std::max(l, vis.Left - 1), cr = std::min(r, vis.Right + 1);
    const int ct = std::max(t, vis.Top - 1), cb = std::min(b, vis.Bottom + 1);
    if (cl >= cr || ct >= cb) return;
    // Inside first, then the outline (disjoint from it).
    if (BrushStyle == TOverlayBrush::Solid)
        for (int y = std::max(t + 1, ct); y < std::min(b - 1, cb); ++y) Span(std::max(l + 1, cl), std::min(r - 1, cr), y, PenMode, BrushColor);
    if (t >= ct) Span(cl, cr, t, PenMode, PenColor);
    if (b - 1 != t && b - 1 < cb) Span(cl, cr, b - 1, PenMode, PenColor);
    for (int y = std::max(t + 1, ct); y < std::min(b - 1, cb); ++y) {
        if (l >= cl) Apply(l, y, PenMode, PenColor);
        if (r - 1 != l && r - 1 < cr) Apply(r - 1, y, PenMode, PenColor);
    }
}

void TOverlayCanvas::Ellipse(int l, int t, int r, int b) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    TEllipsePixels e = EllipsePixels(l, t, r, b);
    if (BrushStyle == TOverlayBrush::Solid)
        for (const auto& [y, span] : e.Inside) Span(span.first, span.second, y, PenMode, BrushColor);
    PlotSet(e.Outline, PenMode, PenColor);
}

void TOverlayCanvas::InvertOutside(const TRect& r0) {
    const TRect r = r0.Normalized();
    for (int y = FOrigin.Y; y < FOrigin.Y + FHeight; ++y) {
        if (y < r.Top || y >= r.Bottom) {
            Span(FOrigin.X, FOrigin.X + FWidth, y, TPenMode::Not, 0);
            continue;
        }
        Span(FOrigin.X, std::min(r.Left, FOrigin.X + FWidth), y, TPenMode::Not, 0);
        Span(std::max(r.Right, FOrigin.X), FOrigin.X + FWidth, y, TPenMode::Not, 0);
    }
}

} // namespace lumivra
