/*
 * Turns, flips, crops and re-canvases pixel planes by moving whole pixels, so no value is blended.
 * Each operation is written once as a template over the plane type, and the public overloads
 * forward to it. A layer goes through the same operation twice, Colour and then Alpha, which keeps
 * the two in step. Flips work in place; the others build a second plane and move it into r at the
 * end.
 */
#include "core/pixels/Transform.h"

#include <algorithm>
#include <cstring>

namespace lumivra {

namespace {

template <typename Plane>
void RotateAny(Plane& r, int quarters) {
    constexpr int N = Plane::kBytesPerPixel;
    // C++ remainders keep the sign of the dividend, so 4 is added before the second one: -1
    // becomes 3 and -4 becomes 0.
    const int q = ((quarters % 4) + 4) % 4;
    if (q == 0 || r.Empty()) return;
    const int w = r.Width(), h = r.Height();
    Plane out;
    if (q == 2) {
        out.SetSize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) std::memcpy(out.Pixel(w - 1 - x, h - 1 - y), r.Pixel(x, y), N);
    } else {
        // Width and height trade places. With w = 4, h = 3 and q = 1, pixel (0, 0) lands at (2, 0)
        // and (3, 2) at (0, 3).
        out.SetSize(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Clockwise: (x, y) -> (h-1-y, x); anticlockwise: (x, y) -> (y, w-1-x).
                std::uint8_t* d = q == 1 ? out.Pixel(h - 1 - y, x) : out.Pixel(y, w - 1 - x);
                std::memcpy(d, r.Pixel(x, y), N);
            }
    }
    r = std::move(out);
}

template <typename Plane>
void FlipHAny(Plane& r) {
    constexpr int N = Plane::kBytesPerPixel;
    for (int y = 0; y < r.Height(); ++y) {
        std::uint8_t* row = r.Row(y);
        for (int a = 0, b = r.Width() - 1; a < b; ++a, --b)
            for (int k = 0; k < N; ++k) std::swap(row[a * N + k], row[b * N + k]);
    }
}

template <typename Plane>
void FlipVAny(Plane& r) {
    for (int a = 0, b = r.Height() - 1; a < b; ++a, --b) std::swap_ranges(r.Row(a), r.Row(a) + r.Stride(), r.Row(b));
}

template <typename Plane>
bool CropAny(Plane& r, const TRect& rect) {
    const TRect c = rect.Normalized().Intersect({0, 0, r.Width(), r.Height()});
    if (c.IsEmpty()) return false;
    Plane out;
    out.SetSize(c.Width(), c.Height());
    for (int y = 0; y < c.Height(); ++y)
        std::memcpy(out.Row(y), r.Pixel(c.Left, c.Top + y), out.Stride());
    r = std::move(out);
    return true;
}

template <typename Plane, typename FillFn>
void ResizeCanvasAny(Plane& r, int w, int h, int dx, int dy, FillFn fill) {
    constexpr int N = Plane::kBytesPerPixel;
    Plane out;
    out.SetSize(w, h);
    if (out.Empty()) {
        r = std::move(out);
        return;
    }
    // Filling comes first, since it covers the whole canvas and would wipe out the copied pixels.
    fill(out);
    // c is the old picture's place on the new canvas. An old width of 4 with dx = -1 spans -1..3,
    // is cut to 0..3, and subtracting dx again reads from old column 1.
    const TRect c = TRect{dx, dy, dx + r.Width(), dy + r.Height()}.Intersect({0, 0, w, h});
    for (int y = c.Top; y < c.Bottom; ++y)
        std::memcpy(out.Pixel(c.Left, y), r.Pixel(c.Left - dx, y - dy), std::size_t(c.Width()) * N);
    r = std::move(out);
}

} // namespace

void RotateQuarters(TRaster& r, int q) { RotateAny(r, q); }
void RotateQuarters(TByteMap& r, int q) { RotateAny(r, q); }
void RotateQuarters(TLayerBitmap& b, int q) {
    RotateAny(b.Colour, q);
    RotateAny(b.Alpha, q);
}
void FlipHorizontal(TRaster& r) { FlipHAny(r); }
void FlipHorizontal(TByteMap& r) { FlipHAny(r); }
void FlipHorizontal(TLayerBitmap& b) {
    FlipHAny(b.Colour);
    FlipHAny(b.Alpha);
}
void FlipVertical(TRaster& r) { FlipVAny(r); }
void FlipVertical(TByteMap& r) { FlipVAny(r); }
void FlipVertical(TLayerBitmap& b) {
    FlipVAny(b.Colour);
    FlipVAny(b.Alpha);
}
bool Crop(TRaster& r, const TRect& rect) { return CropAny(r, rect); }
bool Crop(TByteMap& r, const TRect& rect) { return CropAny(r, rect); }
bool Crop(TLayerBitmap& b, const TRect& rect) {
    // Colour decides for both planes: on a miss, Alpha is not touched either.
    if (!CropAny(b.Colour, rect)) return false;
    CropAny(b.Alpha, rect);
    return true;
}
void ResizeCanvas(TRaster& r, int w, int h, TColor fill, int dx, int dy) {
    ResizeCanvasAny(r, w, h, dx, dy, [&](TRaster& o) { o.Fill(fill); });
}
void ResizeCanvas(TByteMap& r, int w, int h, std::uint8_t fill, int dx, int dy) {
    ResizeCanvasAny(r, w, h, dx, dy, [&](TByteMap& o) { o.FillBytes(fill); });
}
void ResizeCanvas(TLayerBitmap& b, int w, int h, TColor fill, std::uint8_t fillAlpha, int dx, int dy) {
    ResizeCanvas(b.Colour, w, h, fill, dx, dy);
    ResizeCanvas(b.Alpha, w, h, fillAlpha, dx, dy);
}

} // namespace lumivra
