#include "core/picture/Compositor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/picture/BlendModes.h"

namespace lumivra {

namespace {

std::atomic<int> GCompositeThreads{0};

// Fills a row of words with the background: the colour, or the checkerboard row y.
void FillBackground(std::uint32_t* row, int x0, int width, int y, const TCompositeBackground& bg,
                    std::uint32_t colour) {
    if (!bg.Checker) {
        std::fill(row, row + width, colour);
        return;
    }
    // Floor division, so the squares continue evenly across negative coordinates.
    const auto cell = [](int v) { return v >= 0 ? v / kCheckerCell : (v - kCheckerCell + 1) / kCheckerCell; };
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

void SetCompositeThreads(int threads) { GCompositeThreads = std::max(0, threads); }

TRect PictureExtent(const TLayerStack& layers) {
    if (layers.Count() == 0) return {};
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
    const std::uint32_t bg = 0xFF000000u | ColorToPacked(background.Colour);
    int threads = GCompositeThreads.load();
    if (threads == 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const long long pixels = (long long)area.Width() * area.Height();
    // Small areas are not worth a thread.
    threads = int(std::min<long long>(threads, std::max<long long>(1, pixels / (256 * 1024))));
    threads = std::min(threads, area.Height());
    if (threads <= 1) {
        CompositeRows(layers, area, area.Top, area.Bottom, dst, dstStride, background, bg);
        return;
    }
    std::vector<std::thread> pool;
    const int rows = area.Height();
    for (int t = 1; t < threads; ++t) {
        const int y0 = area.Top + rows * t / threads, y1 = area.Top + rows * (t + 1) / threads;
        pool.emplace_back(CompositeRows, std::cref(layers), area, y0, y1, dst, dstStride, std::cref(background), bg);
    }
    CompositeRows(layers, area, area.Top, area.Top + rows / threads, dst, dstStride, background, bg);
    for (auto& th : pool) th.join();
}

TLayerBitmap FlattenForSaving(const TLayerStack& layers) { return FlattenVisible(layers); }

} // namespace lumivra
