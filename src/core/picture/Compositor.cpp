/*
 * Layers are blended over a background into a caller's buffer, one row at a time. CompositeRect
 * splits the rows of the requested area among threads; each row is filled with the background
 * first and then receives the layers from index 0 upwards, cut to the layer, the area and the
 * picture's extent. The threads only read the layers and write separate rows, so the layers must
 * not change until the call returns.
 */
#include "core/picture/Compositor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/picture/BlendModes.h"
#include "core/pixels/ThreadPool.h"

namespace lumivra {

namespace {

// Fills a row of words with the background: the colour, or the checkerboard row y.
void FillBackground(std::uint32_t* row, int x0, int width, int y, const TCompositeBackground& bg,
                    std::uint32_t colour) {
    // With a plain colour the coordinates do not matter, and one fill does the row.
    if (!bg.Checker) {
        std::fill(row, row + width, colour);
        return;
    }
    // Floor division, so the squares continue evenly across negative coordinates.
    const auto cell = [](int v) { return v >= 0 ? v / kCheckerCell : (v - kCheckerCell + 1) / kCheckerCell; };
    // The row's square is constant, so only x is stepped. A row from x0 = 5 of width 10 is filled
    // in two runs, 5 to 8 and 8 to 15. For v = -1 the floor division gives -8 / 8 = -1, whereas
    // plain division would give 0 and make the square at the origin twice as wide.
    const int cy = cell(y);
    int x = x0;
    std::uint32_t* out = row;
    while (x < x0 + width) {
        const int cx = cell(x);
        const int end = std::min(x0 + width, (cx + 1) * kCheckerCell);
        std::fill(out, out + (end - x), ((cx + cy) & 1) ? kCheckerLight : kCheckerDark);
        out += end - x;
        x = end;
    }
}

// y0 and y1 are picture rows, not buffer rows; area.Top is subtracted to find the place in dst.
void CompositeRows(const TLayerStack& layers, const TRect& area, int y0, int y1, std::uint32_t* dst,
                   std::ptrdiff_t dstStride, const TCompositeBackground& background, std::uint32_t bg) {
    const int width = area.Width();
    // Only what lies over the picture's extent is composited.
    const TRect extent = PictureExtent(layers);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = dst + std::ptrdiff_t(y - area.Top) * dstStride;
        FillBackground(row, area.Left, width, y, background, bg);
        if (y < extent.Top || y >= extent.Bottom) continue;
        for (int i = 0; i < layers.Count(); ++i) {
            const TLayer& l = layers[i];
            if (!l.Visible || l.Opacity <= 0 || l.Bitmap.Empty()) continue;
            if (y < l.PosY || y >= l.PosY + l.Height()) continue;
            // The span is the overlap of area, layer and extent. For an area from x = 10, a layer
            // at PosX = -5 and extent.Left = 0, x0 is 10, the layer column is 15 and the buffer
            // column 0.
            const int x0 = std::max({area.Left, l.PosX, extent.Left});
            const int x1 = std::min({area.Right, l.PosX + l.Width(), extent.Right});
            if (x0 >= x1) continue;
            const int lx = x0 - l.PosX, ly = y - l.PosY;
            BlendRow(l.BlendMode, l.Opacity, l.Bitmap.Colour.Pixel(lx, ly), l.Bitmap.Alpha.Pixel(lx, ly),
                     row + (x0 - area.Left), x1 - x0);
        }
    }
}

} // namespace

// Negative counts become 0, which stands for the default.
void SetCompositeThreads(int threads) { ParallelThreadLimit() = std::max(0, threads); }

TRect PictureExtent(const TLayerStack& layers) {
    if (layers.Count() == 0) return {};
    // Left and Top stay 0, and layer 0 counts by size alone, without its offset. A 100 x 80 base
    // with a 30 x 40 layer at (90, -10) gives 120 x 80. Hidden layers count too.
    TRect r{0, 0, layers[0].Width(), layers[0].Height()};
    for (int i = 1; i < layers.Count(); ++i) {
        const TLayer& l = layers[i];
        if (l.Bitmap.Empty()) continue;
        r.Right = std::max(r.Right, l.PosX + l.Width());
        r.Bottom = std::max(r.Bottom, l.PosY + l.Height());
    }
    return r;
}

void CompositeRect(const TLayerStack& layers, const TRect& area, std::uint32_t* dst, std::ptrdiff_t dstStride,
                   TColor background) {
    TCompositeBackground bg;
    bg.Colour = background;
    CompositeRect(layers, area, dst, dstStride, bg);
}

void CompositeRect(const TLayerStack& layers, const TRect& area, std::uint32_t* dst, std::ptrdiff_t dstStride,
                   const TCompositeBackground& background) {
    if (area.IsEmpty() || !dst) return;
    // BlendRow keeps the alpha byte of dst, so the 0xFF set here is what makes the finished words
    // opaque.
    const std::uint32_t bg = 0xFF000000u | ColorToPacked(background.Colour);
    // Rows are composited independently: the bytes are the same for any split.
    std::int64_t perRow = std::int64_t(area.Width()) * 4;
    // An estimate of the bytes touched per row, for ParallelFor: a width of 100 with two visible
    // layers gives 400 + 800 = 1200.
    for (int i = 0; i < layers.Count(); ++i) perRow += std::int64_t(layers[i].Visible ? area.Width() * 4 : 0);
    // ParallelFor hands out rows counted from 0, so area.Top is added to get picture rows.
    ParallelFor(area.Height(), perRow, [&](int y0, int y1) {
        CompositeRows(layers, area, area.Top + y0, area.Top + y1, dst, dstStride, background, bg);
    });
}

TLayerBitmap FlattenForSaving(const TLayerStack& layers) { return FlattenVisible(layers); }

} // namespace lumivra
