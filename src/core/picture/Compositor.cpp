#include "core/picture/Compositor.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/picture/BlendModes.h"

namespace lumivra {

namespace {

std::atomic<int> GCompositeThreads{0};

void CompositeRows(const TLayerStack& layers, const TRect& area, int y0, int y1, std::uint32_t* dst,
                   std::ptrdiff_t dstStride, std::uint32_t bg) {
    const int width = area.Width();
    // Only what lies over the picture (layer 0's size) is composited.
    const int picW = layers.Count() ? layers[0].Width() : 0, picH = layers.Count() ? layers[0].Height() : 0;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = dst + std::ptrdiff_t(y - area.Top) * dstStride;
        std::fill(row, row + width, bg);
        if (y < 0 || y >= picH) continue;
        for (int i = 0; i < layers.Count(); ++i) {
            const TLayer& l = layers[i];
            if (!l.Visible || l.Opacity <= 0 || l.Bitmap.Empty()) continue;
            if (y < l.PosY || y >= l.PosY + l.Height()) continue;
            const int x0 = std::max({area.Left, l.PosX, 0}), x1 = std::min({area.Right, l.PosX + l.Width(), picW});
            if (x0 >= x1) continue;
            const int lx = x0 - l.PosX, ly = y - l.PosY;
            BlendRow(l.BlendMode, l.Opacity, l.Bitmap.Colour.Pixel(lx, ly), l.Bitmap.Alpha.Pixel(lx, ly),
                     row + (x0 - area.Left), x1 - x0);
        }
    }
}

} // namespace

void SetCompositeThreads(int threads) { GCompositeThreads = std::max(0, threads); }

void CompositeRect(const TLayerStack& layers, const TRect& area, std::uint32_t* dst, std::ptrdiff_t dstStride,
                   TColor background) {
    if (area.IsEmpty() || !dst) return;
    const std::uint32_t bg = 0xFF000000u | ColorToPacked(background);
    int threads = GCompositeThreads.load();
    if (threads == 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const long long pixels = (long long)area.Width() * area.Height();
    // Small areas are not worth a thread.
    threads = int(std::min<long long>(threads, std::max<long long>(1, pixels / (256 * 1024))));
    threads = std::min(threads, area.Height());
    if (threads <= 1) {
        CompositeRows(layers, area, area.Top, area.Bottom, dst, dstStride, bg);
        return;
    }
    std::vector<std::thread> pool;
    const int rows = area.Height();
    for (int t = 1; t < threads; ++t) {
        const int y0 = area.Top + rows * t / threads, y1 = area.Top + rows * (t + 1) / threads;
        pool.emplace_back(CompositeRows, std::cref(layers), area, y0, y1, dst, dstStride, bg);
    }
    CompositeRows(layers, area, area.Top, area.Top + rows / threads, dst, dstStride, bg);
    for (auto& th : pool) th.join();
}

TLayerBitmap FlattenForSaving(const TLayerStack& layers) { return FlattenVisible(layers); }

} // namespace lumivra
