// Memory the history holds on a 24-megapixel picture (6000 x 4000), through the real tools:
//  - twenty brush strokes of 100 pixels (a 30-pixel round tip, spacing 5) with the Brush
//    tool as the mouse drives it (press, two moves of 50 pixels, release: PrepareStroke at
//    the press, the "Brush" entry after the stroke), each in another place. Counters: the
//    history's bytes over the picture's bytes ("x_picture", goal at most 2) and the time
//    of one whole stroke, recording included;
//  - an effect on one layer of five: "Blur" recorded, a Gaussian blur of the current layer,
//    then the next command's entry. Counter: what the two entries added, in layers
//    ("layers_copied", goal 1).
// Run: bench_history_memory
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/effects/GBlur2.h"
#include "core/engines/ZenthBrush.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"

using namespace lumivra;

namespace {

constexpr int kW = 6000, kH = 4000;

void FillPattern(TLayerBitmap& b, int seed) {
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* row = b.Colour.Row(y);
        for (int x = 0; x < b.Width(); ++x) {
            row[3 * x] = std::uint8_t(x + seed);
            row[3 * x + 1] = std::uint8_t(y);
            row[3 * x + 2] = std::uint8_t(x ^ y);
        }
    }
}

TRaster RoundTipPicture() {
    TRaster pic(60, 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const double d = std::hypot(x - 29.5, y - 29.5) / 29.0;
            const int level = d <= 0.8 ? 0 : d >= 1 ? 255 : int(255 * (d - 0.8) / 0.2);
            pic.SetColor(x, y, RGB(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
        }
    return pic;
}

std::size_t PictureBytes(const TPicSheet& doc) {
    std::size_t n = 0;
    for (int i = 0; i < doc.Pic.LayerCount(); ++i)
        n += doc.Pic.Layers[i].Bitmap.Colour.SizeBytes() + doc.Pic.Layers[i].Bitmap.Alpha.SizeBytes();
    return n;
}

void BM_TwentyBrushStrokes(benchmark::State& state) {
    TPicSheet doc;
    doc.Pic = TPicture(kW, kH);
    FillPattern(doc.Pic.CurrentLayer().Bitmap, 0);
    doc.Open = true;
    doc.RecordAction("photo.jpg", false);
    TZenthBrush brush;
    brush.Width = brush.Height = 30;
    brush.Spacing = 5;
    brush.Jitter = 0;
    brush.Color = RGB(200, 40, 30);
    brush.PrepareFromPicture(RoundTipPicture());
    THeadlessToolHost host;
    host.BrushEngine = &brush;
    host.ToolOptions.CurrentTool = "Brush";
    TDocumentTools& tools = ToolsOf(doc, &host);
    doc.SetTool("Brush");
    int strokes = 0;
    for (auto _ : state) {
        if (strokes == 20) {
            state.PauseTiming();
            doc.ClearHistory();
            doc.RecordAction("photo.jpg", false);
            strokes = 0;
            state.ResumeTiming();
        }
        // Strokes spread over the picture, none touching another.
        TPoint p{300 + (strokes % 5) * 1100, 400 + (strokes / 5) * 900};
        tools.MouseDown(doc, TMouseButton::Left, 0, p);
        for (int i = 0; i < 2; ++i) {
            p = {p.X + 50, p.Y + 10};
            tools.MouseMove(doc, ssLeft, p);
        }
        tools.MouseUp(doc, TMouseButton::Left, 0, p);
        ++strokes;
    }
    // The figure that counts: the history after exactly twenty strokes.
    doc.ClearHistory();
    doc.RecordAction("photo.jpg", false);
    for (int s = 0; s < 20; ++s) {
        TPoint p{300 + (s % 5) * 1100, 400 + (s / 5) * 900};
        tools.MouseDown(doc, TMouseButton::Left, 0, p);
        for (int i = 0; i < 2; ++i) {
            p = {p.X + 50, p.Y + 10};
            tools.MouseMove(doc, ssLeft, p);
        }
        tools.MouseUp(doc, TMouseButton::Left, 0, p);
    }
    state.counters["entries"] = doc.History.Count();
    state.counters["history_MB"] = double(doc.History.SizeBytes()) / 1e6;
    state.counters["x_picture"] = double(doc.History.SizeBytes()) / double(PictureBytes(doc));
}
BENCHMARK(BM_TwentyBrushStrokes)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_EffectOnOneLayerOfFive(benchmark::State& state) {
    TPicSheet doc;
    doc.Pic = TPicture(kW, kH);
    for (int i = 1; i < 5; ++i) doc.Pic.Layers.Add(kW, kH);
    for (int i = 0; i < 5; ++i) FillPattern(doc.Pic.Layers[i].Bitmap, i * 40);
    doc.Pic.Layers.SetCurrentIndex(2);
    doc.Open = true;
    doc.RecordAction("photo.jpg", false);
    const std::size_t layerBytes = PictureBytes(doc) / 5;
    double copied = 0;
    for (auto _ : state) {
        const std::size_t before = doc.History.SizeBytes();
        doc.RecordAction("Blur", false);
        GaussianBlur(doc.Pic.CurrentLayer().Bitmap.Colour, 2.0);
        doc.Changed();
        doc.RecordAction("Invert", false);  // the next command's entry holds the blurred layer
        copied = double(doc.History.SizeBytes() - before) / double(layerBytes);
        state.PauseTiming();
        doc.ClearHistory();
        doc.RecordAction("photo.jpg", false);
        state.ResumeTiming();
    }
    state.counters["layers_copied"] = copied;
}
BENCHMARK(BM_EffectOnOneLayerOfFive)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
