// The picture model's heavy paths against the cost of copying the same bytes.
//
//  Composite: a 3840 x 2160 picture of 10 layers (mixed blend modes, offsets, partial alpha)
//  into a 32-bit buffer, as the canvas widget redraws it; the bandwidth reference reads every
//  layer byte once and writes the buffer once.
//  Record: one history entry of a 24-megapixel picture of three layers; the reference copies
//  the same bytes with memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/picture/BlendModes.h"
#include "core/picture/Compositor.h"
#include "core/picture/History.h"

using namespace lumivra;

namespace {

constexpr int kW = 3840, kH = 2160;

// Layer 0 fills the picture; each later one is 200 x 100 pixels smaller than the one below and
// shifted by a further 37 x 23. Layer 9 is 2040 x 1260 at (333, 207) and ends at (2373, 1467), so
// no layer reaches outside the picture, while the number of layers to blend varies from place to
// place.
TLayerStack MakeStack() {
    TLayerStack s;
    const int modes[10] = {bmNormal, bmNormal, bmMul, bmScreen, bmOverlay, bmNormal, bmAdd, bmSoftLight, bmNormal, bmHue};
    for (int i = 0; i < 10; ++i) {
        TLayer l;
        const int w = i == 0 ? kW : kW - 200 * i, h = i == 0 ? kH : kH - 100 * i;
        l.Bitmap = TLayerBitmap(w, h, RGB(std::uint8_t(20 * i), std::uint8_t(255 - 20 * i), 128));
        // Only every seventh pixel of a row is altered, and only in its first channel, which is
        // enough to keep the layers from being one flat colour.
        for (int y = 0; y < h; y += 1)
            for (int x = 0; x < w; x += 7) l.Bitmap.Colour.Pixel(x, y)[0] = std::uint8_t(x ^ y);
        // Above the bottom layer, alpha alternates in bands of 64 rows: 180 for rows 0 to 63, 255
        // for rows 64 to 127, and so on. Both partial and full alpha are thus met within one
        // layer.
        if (i > 0)
            for (int y = 0; y < h; ++y) std::memset(l.Bitmap.Alpha.Row(y), (y & 64) ? 255 : 180, std::size_t(w));
        l.PosX = i * 37;
        l.PosY = i * 23;
        l.BlendMode = modes[i];
        // Layers 2, 5 and 8 get opacity 200, so layer opacity is combined with pixel alpha on one
        // Multiply and two Normal layers.
        l.Opacity = i % 3 == 2 ? 200 : 255;
        s.Append(std::move(l));
    }
    return s;
}

// The argument is the thread count, with 0 standing for all cores.
void BM_CompositeFull(benchmark::State& state) {
    const TLayerStack s = MakeStack();
    std::vector<std::uint32_t> buf(std::size_t(kW) * kH);
    SetCompositeThreads(int(state.range(0)));
    for (auto _ : state) {
        CompositeRect(s, {0, 0, kW, kH}, buf.data(), kW, RGB(255, 0, 255));
        benchmark::DoNotOptimize(buf.data());
    }
    // The thread count outlives this function, so it is put back to 0; BM_CompositeViewport sets
    // none itself and would otherwise inherit a single thread.
    SetCompositeThreads(0);
    state.SetLabel(state.range(0) == 0 ? "all cores" : std::to_string(state.range(0)) + " thread(s)");
}
// Wall-clock time is used because the CPU time reported by default is that of the main thread and
// would leave out work done on others.
BENCHMARK(BM_CompositeFull)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Only Normal layers (the common case).
void BM_CompositeFullNormal(benchmark::State& state) {
    // Sizes, offsets, alpha and opacity stay those of MakeStack, so the gap to BM_CompositeFull
    // with one thread comes from the blend modes.
    TLayerStack s = MakeStack();
    for (int i = 0; i < s.Count(); ++i) s[i].BlendMode = bmNormal;
    std::vector<std::uint32_t> buf(std::size_t(kW) * kH);
    SetCompositeThreads(1);
    for (auto _ : state) {
        CompositeRect(s, {0, 0, kW, kH}, buf.data(), kW, RGB(255, 0, 255));
        benchmark::DoNotOptimize(buf.data());
    }
    SetCompositeThreads(0);
}
BENCHMARK(BM_CompositeFullNormal)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1920 x 1080 window's worth at 100% zoom.
void BM_CompositeViewport(benchmark::State& state) {
    const TLayerStack s = MakeStack();
    std::vector<std::uint32_t> buf(std::size_t(1920) * 1080);
    for (auto _ : state) {
        // The rectangle is left, top, right, bottom in picture coordinates, while the buffer holds
        // just the window: its first pixel is picture point (900, 500) and its rows are 1920
        // pixels apart.
        CompositeRect(s, {900, 500, 900 + 1920, 500 + 1080}, buf.data(), 1920, RGB(255, 0, 255));
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_CompositeViewport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompositeBandwidthReference(benchmark::State& state) {
    const TLayerStack s = MakeStack();
    std::vector<std::uint32_t> buf(std::size_t(kW) * kH);
    // One row of the widest layer, 3840 x 3 = 11520 bytes; it must be no shorter than the longest
    // stride copied below.
    std::vector<std::uint8_t> sink(std::size_t(kW) * 3);
    for (auto _ : state) {
        // Every byte of every layer read once (copied into a row-sized sink) ...
        for (int i = 0; i < s.Count(); ++i) {
            const TLayerBitmap& b = s[i].Bitmap;
            for (int y = 0; y < b.Height(); ++y) {
                std::memcpy(sink.data(), b.Colour.Row(y), b.Colour.Stride());
                std::memcpy(sink.data(), b.Alpha.Row(y), b.Alpha.Stride());
                // Each row overwrites the last, so without this the compiler could drop the copies
                // as unused.
                benchmark::DoNotOptimize(sink.data());
            }
        }
        // ... and the buffer written once.
        std::memset(buf.data(), 0x7F, buf.size() * 4);
        benchmark::DoNotOptimize(buf.data());
    }
}
BENCHMARK(BM_CompositeBandwidthReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture starts with one layer of its own; the two appended here make the three that the byte
// counts below rely on.
TPicture MakePicture24() {
    TPicture p(6000, 4000);
    for (int i = 0; i < 2; ++i) {
        TLayer l;
        l.Bitmap = TLayerBitmap(6000, 4000, RGB(1, 2, 3));
        p.Layers.Append(std::move(l));
    }
    return p;
}

void BM_RecordHistoryEntry(benchmark::State& state) {
    const TPicture p = MakePicture24();
    for (auto _ : state) {
        // A new history on each pass means the entry is always the first one, with no earlier
        // entry to share anything with.
        THistory h;
        h.Record("Blur", false, p);
        benchmark::DoNotOptimize(h.SizeBytes());
        state.PauseTiming();
        h.Clear();  // releasing is not part of recording
        state.ResumeTiming();
    }
    // Three colour bytes and one alpha byte per pixel over three layers: 288,000,000 bytes an
    // entry. BM_RecordCopyReference reports the same amount, so the two rates compare directly;
    // change both along with MakePicture24.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 6000 * 4000 * 4 * 3);
}
BENCHMARK(BM_RecordHistoryEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecordCopyReference(benchmark::State& state) {
    const TPicture p = MakePicture24();
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> copies;
        for (int i = 0; i < p.LayerCount(); ++i) {
            const TLayerBitmap& b = p.Layers[i].Bitmap;
            // Allocation and the vector's zero fill fall inside the timed part, before the two
            // memcpy calls.
            std::vector<std::uint8_t> c(b.Colour.SizeBytes() + b.Alpha.SizeBytes());
            std::memcpy(c.data(), b.Colour.Data(), b.Colour.SizeBytes());
            std::memcpy(c.data() + b.Colour.SizeBytes(), b.Alpha.Data(), b.Alpha.SizeBytes());
            copies.push_back(std::move(c));
        }
        benchmark::DoNotOptimize(copies.data());
        state.PauseTiming();
        // Freed while the clock is stopped, to match the Clear in BM_RecordHistoryEntry.
        copies.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * 6000 * 4000 * 4 * 3);
}
BENCHMARK(BM_RecordCopyReference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {

// One 3840 x 2160 opaque layer of the given mode over the background, one thread.
void BM_CompositeMode(benchmark::State& state) {
    TLayerStack s;
    TLayer base;
    base.Bitmap = TLayerBitmap(kW, kH, RGB(90, 120, 150));
    s.Append(base);
    TLayer l;
    l.Bitmap = TLayerBitmap(kW, kH, RGB(200, 30, 60));
    // Here every pixel's first channel varies, unlike in MakeStack, so the mode is worked out on
    // changing colours.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) l.Bitmap.Colour.Pixel(x, y)[0] = std::uint8_t(x ^ y);
    l.BlendMode = int(state.range(0));
    s.Append(std::move(l));
    std::vector<std::uint32_t> buf(std::size_t(kW) * kH);
    SetCompositeThreads(1);
    for (auto _ : state) {
        CompositeRect(s, {0, 0, kW, kH}, buf.data(), kW, 0);
        benchmark::DoNotOptimize(buf.data());
    }
    SetCompositeThreads(0);
    // The mode number doubles as the index into the names, so the bm constants and that list must
    // keep the same order.
    state.SetLabel(BlendModeNames()[std::size_t(state.range(0))]);
}
BENCHMARK(BM_CompositeMode)->Arg(bmNormal)->Arg(bmMul)->Arg(bmSoftLight)->Arg(bmRed)->Arg(bmHue)->Arg(bmSaturation)
    ->Arg(bmColor)->Arg(bmLuminosity)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
