/*
 * Draws lines, shapes, fills and bitmap copies onto a colour raster or a byte map that the caller
 * owns and must keep alive. The constructor sets one of the two target pointers, and the drawing
 * code branches on which one is set. Shapes end in Plot or HLine, which clip to the target, while
 * DrawPlane and StretchDraw clip a rectangle first and then write pixels directly. Lines start at
 * the stored pen position and move it, so consecutive LineTo calls join up. Copies from the target
 * onto itself go through a temporary.
 */
#include "core/pixels/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace lumivra {

TCanvas::TCanvas(TRaster& target) : FRaster(&target) {}
TCanvas::TCanvas(TByteMap& target) : FByteMap(&target) {}

int TCanvas::Width() const { return FRaster ? FRaster->Width() : FByteMap->Width(); }
int TCanvas::Height() const { return FRaster ? FRaster->Height() : FByteMap->Height(); }

TColor TCanvas::GetPixel(int x, int y) const {
    // The answer has its top byte set, which RGB never produces, so it cannot be mistaken for a
    // colour built by RGB.
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return kInvalidColor;
    if (FRaster) return FRaster->GetColor(x, y);
    const std::uint8_t v = FByteMap->Get(x, y);
    return RGB(v, v, v);
}

void TCanvas::SetPixel(int x, int y, TColor c) { Plot(x, y, c); }

void TCanvas::Plot(int x, int y, TColor c) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    if (FRaster)
        FRaster->SetColor(x, y, c);
    else
        FByteMap->Set(x, y, GetRValue(c));
}

void TCanvas::HLine(int x1, int x2, int y, TColor c) {
    if (y < 0 || y >= Height()) return;
    // Swapping comes before clipping. Afterwards x1 > x2 can only mean that the run lies wholly
    // outside: on a target 10 wide, 12..15 becomes 12..9 and is dropped.
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, Width() - 1);
    if (x1 > x2) return;
    if (FByteMap) {
        std::memset(FByteMap->Pixel(x1, y), GetRValue(c), std::size_t(x2 - x1 + 1));
        return;
    }
    std::uint8_t* p = FRaster->Pixel(x1, y);
    const std::uint8_t b = GetBValue(c), g = GetGValue(c), r = GetRValue(c);
    for (int x = x1; x <= x2; ++x, p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
}

void TCanvas::FillRect(const TRect& rect) {
    // Clipping here as well as in HLine keeps a huge rectangle from looping over rows outside the
    // target.
    const TRect r = rect.Normalized().Intersect({0, 0, Width(), Height()});
    for (int y = r.Top; y < r.Bottom; ++y) HLine(r.Left, r.Right - 1, y, BrushColor);
}

void TCanvas::MoveTo(int x, int y) { FPenPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
    if (PenWidth <= 1)
        ThinLine(FPenPos.X, FPenPos.Y, x, y, PenColor);
    else
        WideLine(FPenPos.X, FPenPos.Y, x, y, PenWidth, PenColor);
    // Set only after drawing, since both line routines take the old position as their start.
    FPenPos = {x, y};
}

// Bresenham from (x0, y0) towards (x1, y1), the end point left out.
void TCanvas::ThinLine(int x0, int y0, int x1, int y1, TColor c) {
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Steps along the longer axis, so there is one pixel per step and no gap. err starts at half
    // that length to centre the side steps: (0,0) to (4,2) colours (0,0), (1,0), (2,1) and (3,1).
    // Equal end points draw nothing.
    if (dx >= dy) {
        int err = dx / 2;
        int y = y0;
        for (int x = x0; x != x1; x += sx) {
            Plot(x, y, c);
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int err = dy / 2;
        int x = x0;
        for (int y = y0; y != y1; y += sy) {
            Plot(x, y, c);
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
}

// A wide pen covers every pixel whose centre lies within width/2 of the segment (round ends).
void TCanvas::WideLine(int x0, int y0, int x1, int y1, int width, TColor c) {
    // A pixel is tested by its distance to the nearest point of the segment. With width 3, r2 is
    // 2.25, so a single dot covers its diagonal neighbours (distance squared 2) but not the pixel
    // two away (4), giving a 3 x 3 block.
    const double r = width / 2.0;
    const int ir = int(std::ceil(r));
    const int top = std::max(std::min(y0, y1) - ir, 0);
    const int bottom = std::min(std::max(y0, y1) + ir, Height() - 1);
    const double vx = x1 - x0, vy = y1 - y0;
    const double len2 = vx * vx + vy * vy;
    const double r2 = r * r;
    for (int y = top; y <= bottom; ++y) {
        // No covered pixel found yet. A real x is never negative because left is held at 0 or
        // more.
        int first = -1, last = -2;
        const int left = std::max(std::min(x0, x1) - ir, 0);
        const int right = std::min(std::max(x0, x1) + ir, Width() - 1);
        for (int x = left; x <= right; ++x) {
            // t is the position of the pixel's projection along the segment. Clamping it to 0..1
            // makes the ends round; a segment of no length takes t = 0 and becomes a disc, where
            // ThinLine would draw nothing.
            double t = len2 > 0 ? ((x - x0) * vx + (y - y0) * vy) / len2 : 0.0;
            t = std::clamp(t, 0.0, 1.0);
            const double ddx = x - (x0 + t * vx), ddy = y - (y0 + t * vy);
            if (ddx * ddx + ddy * ddy <= r2) {
                if (first < 0) first = x;
                last = x;
            } else if (first >= 0) {
                break;  // the covered part of a row is one run
            }
        }
        if (first >= 0) HLine(first, last, y, c);
    }
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    // Moves the canvas's own pen position, which is left at the last point. A single point
    // therefore draws nothing but still moves the pen.
    MoveTo(points[0].X, points[0].Y);
    for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].X, points[i].Y);
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
    if (points.size() < 2) return;
    // The fill goes first so that the outline lies over it. Two points enclose no area and get the
    // outline alone.
    if (BrushStyle == TBrushStyle::Solid && points.size() >= 3) {
        int top = points[0].Y, bottom = points[0].Y;
        for (const auto& p : points) {
            top = std::min(top, p.Y);
            bottom = std::max(bottom, p.Y);
        }
        top = std::max(top, 0);
        bottom = std::min(bottom, Height() - 1);
        std::vector<double> xs;
        for (int y = top; y <= bottom; ++y) {
            // Alternate rule, sampled at the pixel centres of the row.
            const double cy = y + 0.5;
            xs.clear();
            for (std::size_t i = 0; i < points.size(); ++i) {
                const TPoint a = points[i], b = points[(i + 1) % points.size()];
                // Vertices have whole coordinates and cy ends in .5, so no vertex falls on the
                // sampled line and horizontal edges never count. A closed outline then crosses
                // each row an even number of times, and the sorted crossings pair up.
                if ((a.Y <= cy && b.Y > cy) || (b.Y <= cy && a.Y > cy))
                    xs.push_back(a.X + (cy - a.Y) * (b.X - a.X) / double(b.Y - a.Y));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                // Takes the pixels whose centres lie from the left crossing up to, but not
                // including, the right one. For the triangle (0,0), (4,0), (0,4), row 0 crosses at
                // 0 and 3.5 and fills x = 0..2, so shapes sharing an edge do not both fill a pixel
                // on it.
                const int x1 = int(std::ceil(xs[i] - 0.5));
                const int x2 = int(std::ceil(xs[i + 1] - 0.5)) - 1;
                // HLine swaps reversed ends, so an empty run such as 5..4 has to be dropped here
                // or it would colour two pixels.
                if (x1 <= x2) HLine(x1, x2, y, BrushColor);
            }
        }
    }
    std::vector<TPoint> closed(points);
    closed.push_back(points[0]);
    Polyline(closed);
    // The closing line leaves out its end point, which is the first point: draw it.
    if (PenWidth <= 1) Plot(points[0].X, points[0].Y, PenColor);
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
    const TRect n = TRect{l, t, r, b}.Normalized();
    if (n.IsEmpty()) return;
    if (BrushStyle == TBrushStyle::Solid) {
        // Inset by one pixel, the border that a thin pen draws. A rectangle up to two pixels wide
        // or high has no inside and is all outline.
        const TRect inner{n.Left + 1, n.Top + 1, n.Right - 1, n.Bottom - 1};
        if (!inner.IsEmpty()) FillRect(inner);
    }
    if (PenWidth <= 1) {
        HLine(n.Left, n.Right - 1, n.Top, PenColor);
        HLine(n.Left, n.Right - 1, n.Bottom - 1, PenColor);
        // The two horizontal runs already hold the corners, so the columns start and stop one row
        // short.
        for (int y = n.Top + 1; y < n.Bottom - 1; ++y) {
            Plot(n.Left, y, PenColor);
            Plot(n.Right - 1, y, PenColor);
        }
    } else {
        // Polyline moves the pen position. Restoring it keeps Rectangle from changing where the
        // next LineTo starts, as in the thin branch.
        const TPoint saved = FPenPos;
        Polyline({{n.Left, n.Top}, {n.Right - 1, n.Top}, {n.Right - 1, n.Bottom - 1}, {n.Left, n.Bottom - 1}, {n.Left, n.Top}});
        FPenPos = saved;
    }
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    const TRect n = TRect{l, t, r, b}.Normalized();
    if (n.IsEmpty()) return;
    const double cx = (n.Left + n.Right) / 2.0, cy = (n.Top + n.Bottom) / 2.0;
    const double ax = n.Width() / 2.0, ay = n.Height() / 2.0;
    // Pixel (x, y) is inside when its centre lies in the ellipse inscribed in the rectangle.
    auto spanOf = [&](int y, int& x1, int& x2) {
        // Solves the ellipse equation at the row's centre for the half width. In a 4 x 4 box, row
        // 0 has dy = -0.75 and half about 1.32, giving x = 1..2; row 1 has half about 1.94, giving
        // 0..3.
        const double dy = (y + 0.5 - cy) / ay;
        const double q = 1.0 - dy * dy;
        if (q < 0) return false;
        const double half = ax * std::sqrt(q);
        x1 = int(std::ceil(cx - half - 0.5));
        x2 = int(std::floor(cx + half - 0.5));
        x1 = std::max(x1, n.Left);
        x2 = std::min(x2, n.Right - 1);
        return x1 <= x2;
    };
    // A pixel is interior when the pixels up to the pen's width away in the four directions
    // are all inside too; the rest of the covered pixels are the outline.
    const int pw = std::max(PenWidth, 1);
    for (int y = n.Top; y < n.Bottom; ++y) {
        int x1, x2;
        if (!spanOf(y, x1, x2)) continue;
        // Starts from the row's own span less the pen width, then narrows by the rows above and
        // below. In the 4 x 4 case with a pen of 1, row 1 keeps 1..2 as interior and 0 and 3 as
        // outline.
        int ix1 = x1 + pw, ix2 = x2 - pw;
        for (int k = 1; k <= pw && ix1 <= ix2; ++k) {
            int ux1, ux2, dx1, dx2;
            if (y - k < n.Top || y + k >= n.Bottom || !spanOf(y - k, ux1, ux2) || !spanOf(y + k, dx1, dx2)) {
                // Marks the interior as empty: ix1 now lies past ix2, so the whole row is drawn
                // with the pen.
                ix1 = x2 + 1;
                break;
            }
            ix1 = std::max(ix1, std::max(ux1, dx1));
            ix2 = std::min(ix2, std::min(ux2, dx2));
        }
        if (ix1 <= ix2) {
            // A clear brush skips this run, so the old pixels inside the outline stay.
            if (BrushStyle == TBrushStyle::Solid) HLine(ix1, ix2, y, BrushColor);
            HLine(x1, ix1 - 1, y, PenColor);
            HLine(ix2 + 1, x2, y, PenColor);
        } else {
            HLine(x1, x2, y, PenColor);
        }
    }
}

// Copies one row of n pixels between planes of 3 or 1 bytes a pixel; a colour written to a
// byte map gives its red byte, a byte written to a raster gives a grey.
template <int From, int To>
static void CopyRow(const std::uint8_t* s, std::uint8_t* d, int n) {
    // memcpy needs rows that do not overlap, which is why DrawPlane copies a source that is its
    // own target before coming here.
    if constexpr (From == To) {
        std::memcpy(d, s, std::size_t(n) * From);
    } else if constexpr (From == 3) {
        for (int i = 0; i < n; ++i) d[i] = s[i * 3 + 2];
    } else {
        for (int i = 0; i < n; ++i) d[i * 3] = d[i * 3 + 1] = d[i * 3 + 2] = s[i];
    }
}

template <typename Plane>
void TCanvas::DrawPlane(int x, int y, const Plane& src) {
    if (src.Empty()) return;
    // Compared as untyped addresses because Plane may be the other pixel type than the pointer.
    // The copy has an address of its own, so the recursion goes one level deep.
    if (static_cast<const void*>(FRaster) == &src || static_cast<const void*>(FByteMap) == &src) {
        const Plane copy = src;
        DrawPlane(x, y, copy);
        return;
    }
    constexpr int N = Plane::kBytesPerPixel;
    const TRect r = TRect{x, y, x + src.Width(), y + src.Height()}.Intersect({0, 0, Width(), Height()});
    for (int yy = r.Top; yy < r.Bottom; ++yy) {
        // Skips what was clipped off the source: with x = -3 the target starts at column 0 and the
        // source at column 3.
        const std::uint8_t* s = src.Pixel(r.Left - x, yy - y);
        if (FRaster)
            CopyRow<N, 3>(s, FRaster->Pixel(r.Left, yy), r.Width());
        else
            CopyRow<N, 1>(s, FByteMap->Pixel(r.Left, yy), r.Width());
    }
}

void TCanvas::Draw(int x, int y, const TRaster& src) { DrawPlane(x, y, src); }
void TCanvas::Draw(int x, int y, const TByteMap& src) { DrawPlane(x, y, src); }

void TCanvas::StretchDraw(const TRect& rect, const TRaster& src) {
    if (src.Empty()) return;
    if (FRaster == &src) {
        const TRaster copy = src;
        StretchDraw(rect, copy);
        return;
    }
    const TRect n = rect.Normalized();
    if (n.IsEmpty()) return;
    const TRect clip = n.Intersect({0, 0, Width(), Height()});
    if (clip.IsEmpty()) return;
    const int dw = n.Width(), dh = n.Height();
    // Source columns are worked out once and reused for each row. They are measured from the
    // unclipped rectangle, so clipping does not shift the image. Stretching 3 columns to 6 gives
    // 0, 0, 1, 1, 2, 2; the 64-bit product keeps large sizes from overflowing.
    std::vector<int> mapX(std::size_t(clip.Width()));
    for (int x = clip.Left; x < clip.Right; ++x)
        mapX[std::size_t(x - clip.Left)] = int((std::int64_t(x - n.Left) * src.Width()) / dw);
    for (int y = clip.Top; y < clip.Bottom; ++y) {
        const int sy = int((std::int64_t(y - n.Top) * src.Height()) / dh);
        const std::uint8_t* s = src.Row(sy);
        for (int x = clip.Left; x < clip.Right; ++x) {
            const std::uint8_t* p = s + mapX[std::size_t(x - clip.Left)] * 3;
            if (FRaster) {
                std::uint8_t* d = FRaster->Pixel(x, y);
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            } else {
                FByteMap->Set(x, y, p[2]);
            }
        }
    }
}

void TCanvas::DrawTransparent(int x, int y, const TRaster& src, TColor transparent) {
    if (src.Empty()) return;
    if (FRaster == &src) {
        // Without the copy, later reads could meet pixels this call has already written.
        const TRaster copy = src;
        DrawTransparent(x, y, copy, transparent);
        return;
    }
    const TRect r = TRect{x, y, x + src.Width(), y + src.Height()}.Intersect({0, 0, Width(), Height()});
    for (int yy = r.Top; yy < r.Bottom; ++yy)
        for (int xx = r.Left; xx < r.Right; ++xx) {
            const TColor c = src.GetColor(xx - x, yy - y);
            if (c != transparent) Plot(xx, yy, c);
        }
}

void TCanvas::FloodFill(int x, int y, TColor colour, int tolerance) {
    const int w = Width(), h = Height();
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const TColor seed = GetPixel(x, y);
    // Compares with the seed and not with the neighbour, so a gradient cannot drift away: with a
    // seed level of 100 and a tolerance of 10, levels 90..110 belong.
    auto similar = [&](int px, int py) {
        const TColor c = GetPixel(px, py);
        return std::abs(int(GetRValue(c)) - int(GetRValue(seed))) <= tolerance &&
               std::abs(int(GetGValue(c)) - int(GetGValue(seed))) <= tolerance &&
               std::abs(int(GetBValue(c)) - int(GetBValue(seed))) <= tolerance;
    };
    // Decide membership against the original pixels, so a fill colour that is itself
    // similar to the seed cannot make the fill run forever.
    std::vector<std::uint8_t> done(std::size_t(w) * std::size_t(h), 0);
    std::vector<TPoint> stack{{x, y}};
    while (!stack.empty()) {
        const TPoint p = stack.back();
        stack.pop_back();
        int x1 = p.X;
        auto idx = [&](int px, int py) { return std::size_t(py) * std::size_t(w) + std::size_t(px); };
        // The same run can be pushed from more than one side, so a popped point may already be
        // done.
        if (done[idx(x1, p.Y)] || !similar(x1, p.Y)) continue;
        while (x1 > 0 && !done[idx(x1 - 1, p.Y)] && similar(x1 - 1, p.Y)) --x1;
        int x2 = p.X;
        while (x2 + 1 < w && !done[idx(x2 + 1, p.Y)] && similar(x2 + 1, p.Y)) ++x2;
        for (int xx = x1; xx <= x2; ++xx) done[idx(xx, p.Y)] = 1;
        for (int ny : {p.Y - 1, p.Y + 1}) {
            if (ny < 0 || ny >= h) continue;
            bool inRun = false;
            for (int xx = x1; xx <= x2; ++xx) {
                const bool ok = !done[idx(xx, ny)] && similar(xx, ny);
                // One point per run of similar pixels is enough, since the run is widened both
                // ways when popped. This keeps the stack small.
                if (ok && !inRun) stack.push_back({xx, ny});
                inRun = ok;
            }
        }
    }
    // Painting waits until the search has ended, because similar reads the live target.
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            if (done[std::size_t(yy) * std::size_t(w) + std::size_t(xx)]) Plot(xx, yy, colour);
}

} // namespace lumivra
