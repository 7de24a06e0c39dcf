// The painting engines at working sizes: a 1000-dab stroke with a 100 x 100 tip on a 4K
// layer in each brush mode, and the gradient fill of a 24-megapixel layer in each kind.
// A mouse at 60 events a second leaves about 16 ms a move; at spacing 5 a fast move of
// 100 pixels is 20 dabs, so a dab must stay well below a millisecond.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/engines/GradientFill.h"
#include "core/engines/ZenthBrush.h"
#include "core/engines/ZenthCurve.h"

using namespace lumivra;

namespace {

TRaster SoftTipPicture() {
    TRaster pic(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const double d = std::hypot(x - 99.5, y - 99.5) / 100.0;
            const int level = d >= 1 ? 255 : int(255 * d);
            pic.SetColor(x, y, RGB(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
        }
    return pic;
}

TLayerBitmap Layer4K() {
    TLayerBitmap layer(3840, 2160, RGB(90, 140, 200), 0);
    for (int y = 0; y < layer.Height(); y += 7)
        for (int x = 0; x < layer.Width(); x += 5) layer.Colour.SetColor(x, y, RGB(std::uint8_t(x), std::uint8_t(y), 0));
    return layer;
}

void BM_BrushStroke(benchmark::State& state, const char* mode) {
    TZenthBrush brush;
    brush.Width = brush.Height = 100;
    brush.Spacing = 3;
    brush.Mode = mode;
    brush.Gradient.Stops = {{255, 0, 0, 255, 0}, {0, 0, 255, 255, 100}};
    brush.PrepareFromPicture(SoftTipPicture());
    TLayerBitmap layer = Layer4K();
    // 1000 dabs at spacing 3: a 3000-pixel zigzag across the layer in 100-pixel moves.
    for (auto _ : state) {
        TPoint a{200, 200};
        for (int i = 0; i < 30; ++i) {
            const TPoint b{200 + 100 * (i + 1), i % 2 ? 200 : 300};
            brush.Stroke(layer, a, {b.X, b.Y});
            a = b;
        }
        benchmark::DoNotOptimize(layer.Colour.Data());
    }
    state.counters["dabs"] = 1000;
}
BENCHMARK_CAPTURE(BM_BrushStroke, Color, "Color")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushStroke, Gradient, "Gradient")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushStroke, Blur, "Blur")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BrushStroke, Sharpen, "Sharpen")->Unit(benchmark::kMillisecond);

void BM_BrushPrepare(benchmark::State& state) {
    TZenthBrush brush;
    brush.PrepareFromPicture(SoftTipPicture());
    for (auto _ : state) {
        brush.Width = brush.Height = 37 + int(state.iterations() % 100);
        brush.RebuildTip();
    }
}
BENCHMARK(BM_BrushPrepare)->Unit(benchmark::kMicrosecond);

void BM_DrawGradient(benchmark::State& state, TGradientKind kind) {
    TZenthGradient g;
    g.Stops = {{255, 0, 0, 255, 0}, {0, 255, 0, 128, 50}, {0, 0, 255, 255, 100}};
    TLayerBitmap layer(6000, 4000, clWhite, 0);
    for (auto _ : state) {
        DrawGradient(layer, g, kind, {1000, 800}, {5000, 3000}, 255);
        benchmark::DoNotOptimize(layer.Colour.Data());
    }
}
BENCHMARK_CAPTURE(BM_DrawGradient, Linear, TGradientKind::Linear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGradient, Radial, TGradientKind::Radial)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawGradient, Angular, TGradientKind::Angular)->Unit(benchmark::kMillisecond);

void BM_ApplyCurve(benchmark::State& state) {
    TZenthCurve c;
    c.AddPoint(64, 40);
    c.AddPoint(192, 215);
    TRaster r(6000, 4000, RGB(10, 120, 240));
    for (auto _ : state) {
        ApplyCurve(r, c, TCurveChannel::RGB);
        benchmark::DoNotOptimize(r.Data());
    }
}
BENCHMARK(BM_ApplyCurve)->Unit(benchmark::kMillisecond);

} // namespace
