// Painting on a 24-megapixel picture (6000 x 4000) in a 1600 x 1000 view:
//  - a brush stroke of 200 dabs with a 100-pixel tip, through the Brush tool as the mouse
//    drives it (a press and 20 moves of 50 pixels at spacing 5), each move followed by the
//    view's update of the touched area (recompositing that rectangle and rendering the part
//    of the view that shows it); the release and its history entry are not timed;
//  - for scale, one recomposite of the whole picture, what a move would cost if the view
//    were refreshed whole;
//  - the Gradient tool's fill of the whole layer, on every core and on one (the bytes are
//    the same; the benchmark checks it once).
// Run: bench_app_paint (uses the offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <cmath>
#include <cstdio>

#include "app/document/ImageView.h"
#include "core/effects/EffectThreads.h"
#include "core/engines/GradientFill.h"
#include "core/engines/ZenthBrush.h"
#include "core/picture/Compositor.h"
#include "core/picture/PicSheet.h"
#include "core/tools/DocumentTools.h"

using namespace lumivra;

namespace {

constexpr int kW = 6000, kH = 4000;

TRaster RoundTipPicture() {
    TRaster pic(200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const double d = std::hypot(x - 99.5, y - 99.5) / 96.0;
            const int level = d <= 0.8 ? 0 : d >= 1 ? 255 : int(255 * (d - 0.8) / 0.2);
            pic.SetColor(x, y, RGB(std::uint8_t(level), std::uint8_t(level), std::uint8_t(level)));
        }
    return pic;
}

struct TPaintSetup {
    TPicSheet Doc;
    TImageView View;
    TZenthBrush Brush;
    THeadlessToolHost Host;
    QRect LastViewArea;
    QImage Buffer;

    TPaintSetup() {
        Doc.Pic = TPicture(kW, kH);
        TLayerBitmap& b = Doc.Pic.CurrentLayer().Bitmap;
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* row = b.Colour.Row(y);
            for (int x = 0; x < kW; ++x) {
                row[3 * x] = std::uint8_t(x);
                row[3 * x + 1] = std::uint8_t(y);
                row[3 * x + 2] = std::uint8_t(x ^ y);
            }
        }
        Doc.Open = true;
        Doc.RecordAction("bench", false);
        View.resize(1600 + View.verticalScrollBar()->sizeHint().width(),
                    1000 + View.horizontalScrollBar()->sizeHint().height());
        View.show();
        View.SetPicture(kW, kH, [this](const QRect& r, quint32* dst, int stride, const TCompositeBackground& bg) {
            CompositeRect(Doc.Pic.Layers, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, dst, stride, bg);
        });
        View.SetZoom(100);
        View.SetViewXY(0, 1500);
        // The view's update of what the tools report: the composite of that rectangle, then
        // the part of the viewport that shows it drawn (as the paint event would).
        Doc.OnChange = [this](const TRect& a) {
            View.InvalidatePicture(QRect(a.Left, a.Top, a.Width(), a.Height()));
            const QRect v(QPoint(View.XBmp2Scr(a.Left), View.YBmp2Scr(a.Top)),
                          QPoint(View.XBmp2Scr(a.Right), View.YBmp2Scr(a.Bottom)));
            const QRect shown = v & View.viewport()->rect();
            if (!shown.isEmpty()) View.RenderTo(Buffer, shown);
        };
        Brush.Width = Brush.Height = 100;
        Brush.Spacing = 5;
        Brush.Jitter = 0;
        Brush.Color = RGB(200, 40, 30);
        Brush.PrepareFromPicture(RoundTipPicture());
        Host.BrushEngine = &Brush;
        Host.ToolOptions.CurrentTool = "Brush";
        ToolsOf(Doc, &Host);
        Doc.SetTool("Brush");
    }
};

TPaintSetup& Setup() {
    static TPaintSetup* s = new TPaintSetup;
    return *s;
}

void BM_BrushStroke200Dabs(benchmark::State& state) {
    TPaintSetup& s = Setup();
    TDocumentTools& tools = ToolsOf(s.Doc);
    for (auto _ : state) {
        // 20 moves of 50 pixels at spacing 5: 200 dabs, plus the press's stamp.
        TPoint p{200, 2000};
        tools.MouseDown(s.Doc, TMouseButton::Left, 0, p);
        for (int i = 0; i < 20; ++i) {
            p = {p.X + 50, 2000 + (i % 2 ? 0 : 20)};
            tools.MouseMove(s.Doc, ssLeft, p);
        }
        state.PauseTiming();
        tools.MouseUp(s.Doc, TMouseButton::Left, 0, p);
        s.Doc.ClearHistory();  // each entry is a copy of the picture
        s.Doc.RecordAction("bench", false);
        state.ResumeTiming();
    }
    state.counters["dabs"] = 200;
}
BENCHMARK(BM_BrushStroke200Dabs)->Unit(benchmark::kMillisecond);

void BM_RecompositeWholePicture(benchmark::State& state) {
    TPaintSetup& s = Setup();
    for (auto _ : state) s.View.InvalidatePicture();
}
BENCHMARK(BM_RecompositeWholePicture)->Unit(benchmark::kMillisecond);

void GradientFill(benchmark::State& state, int threads) {
    TZenthGradient g;
    g.Stops = {{255, 0, 0, 255, 0}, {0, 255, 0, 128, 50}, {0, 0, 255, 255, 100}};
    TLayerBitmap layer(kW, kH, clWhite, 0);
    const int before = EffectThreadLimit().exchange(threads);
    for (auto _ : state) {
        DrawGradient(layer, g, TGradientKind::Linear, {1000, 800}, {5000, 3000}, 255);
        benchmark::DoNotOptimize(layer.Colour.Data());
    }
    EffectThreadLimit() = before;
}

void BM_DrawGradientThreaded(benchmark::State& state) { GradientFill(state, 0); }
void BM_DrawGradientOneThread(benchmark::State& state) { GradientFill(state, 1); }
BENCHMARK(BM_DrawGradientThreaded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGradientOneThread)->Unit(benchmark::kMillisecond);

// The threaded fill gives the bytes of the single-threaded one.
bool SameGradientBothWays() {
    TZenthGradient g;
    g.Stops = {{255, 0, 0, 255, 10}, {0, 255, 0, 128, 50}, {0, 0, 255, 255, 90}};
    TLayerBitmap a(kW, kH, RGB(20, 40, 60), 100), b = a;
    const int before = EffectThreadLimit().exchange(1);
    DrawGradient(a, g, TGradientKind::Angular, {3000, 2000}, {5000, 3000}, 200);
    EffectThreadLimit() = 0;
    DrawGradient(b, g, TGradientKind::Angular, {3000, 2000}, {5000, 3000}, 200);
    EffectThreadLimit() = before;
    return a == b;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("threaded gradient equals the one-thread fill: %s\n", SameGradientBothWays() ? "yes" : "NO");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
