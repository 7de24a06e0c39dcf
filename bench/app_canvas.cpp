// The canvas widget on a 3840 x 2160 picture of five layers, in a 1600 x 1000 view: redrawing
// the visible area at 100 % and at the fitted zoom, and scrolling by 50 pixels (the strip
// the scroll exposes). Run: bench_app_canvas (uses the offscreen platform).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include "app/document/ImageView.h"
#include "core/picture/Compositor.h"
#include "core/picture/Picture.h"

using namespace lumivra;

namespace {

// Times how the canvas widget renders a five-layer picture held in memory. The picture and the
// view are built on first use and shared by the benchmarks, and the view calls back into
// CompositeRect for the pixels it needs. Zoom and scroll position outlive a benchmark, so each one
// sets its zoom before its loop. The QApplication in main has to exist before the first benchmark
// runs, because that one creates the widget.
TPicture& FivePictures() {
    static TPicture pic = [] {
        TPicture p(3840, 2160);
        for (int i = 1; i < 5; ++i) {
            const int idx = p.Layers.Add(3840, 2160);
            TLayer& l = p.Layers[idx];
            l.Opacity = 160;
            // The added layers get modes 3, 6, 9 and 12, so no two of them share a blend mode.
            l.BlendMode = i * 3;
            for (int y = 0; y < 2160; ++y) {
                std::uint8_t* row = l.Bitmap.Colour.Row(y);
                for (int x = 0; x < 3840; ++x) {
                    row[3 * x] = std::uint8_t(x * i);
                    row[3 * x + 1] = std::uint8_t(y + i * 40);
                    row[3 * x + 2] = std::uint8_t((x ^ y) * i);
                }
            }
        }
        return p;
    }();
    return pic;
}

TImageView& View() {
    // Kept by pointer and never deleted: a static widget would be destroyed after main's
    // QApplication, which Qt does not allow.
    static TImageView* view = [] {
        auto* v = new TImageView;
        v->resize(1600 + v->verticalScrollBar()->sizeHint().width(), 1000 + v->horizontalScrollBar()->sizeHint().height());
        v->show();
        TPicture& pic = FivePictures();
        v->SetPicture(pic.Width(), pic.Height(), [&pic](const QRect& r, quint32* dst, int stride, const TCompositeBackground& bg) {
            // QRect's right() and bottom() are the last pixel inside, while TRect takes the edge
            // after it: columns 0 to 49 become 0 to 50.
            CompositeRect(pic.Layers, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, dst, stride, bg);
        });
        return v;
    }();
    return *view;
}

void BM_RedrawAt100(benchmark::State& state) {
    TImageView& v = View();
    v.SetZoom(100);
    QImage buf;
    for (auto _ : state) {
        v.RenderTo(buf, v.viewport()->rect());
        benchmark::DoNotOptimize(buf.constBits());
    }
}
BENCHMARK(BM_RedrawAt100)->Unit(benchmark::kMillisecond);

void BM_RedrawFitted(benchmark::State& state) {
    TImageView& v = View();
    v.SetSmoothZoom(true);
    // Works out to 27.5 %, which shows the picture at 1056 x 594, wholly inside the view.
    v.SetZoom(1600.0 * 0.66 / 3840 * 100);
    QImage buf;
    for (auto _ : state) {
        v.RenderTo(buf, v.viewport()->rect());
        benchmark::DoNotOptimize(buf.constBits());
    }
    // The view is shared, so smoothing must not carry over into later benchmarks.
    v.SetSmoothZoom(false);
}
BENCHMARK(BM_RedrawFitted)->Unit(benchmark::kMillisecond);

void BM_Scroll50(benchmark::State& state) {
    TImageView& v = View();
    v.SetZoom(100);
    QImage strip;
    int x = 0;
    for (auto _ : state) {
        // Runs through 40 positions from 0 to 1950; at 1950 the 1600-pixel view ends at 3550,
        // still within the 3840-pixel picture.
        x = (x + 50) % 2000;
        v.SetViewXY(x, 300);
        const QRect r(v.viewport()->width() - 50, 0, 50, v.viewport()->height());
        v.RenderTo(strip, r);
        benchmark::DoNotOptimize(strip.constBits());
    }
}
BENCHMARK(BM_Scroll50)->Unit(benchmark::kMillisecond);

// Not a paint: recompositing the whole picture after every layer changed.
void BM_RecompositeAll(benchmark::State& state) {
    TImageView& v = View();
    v.SetZoom(100);
    for (auto _ : state) v.InvalidatePicture();
}
BENCHMARK(BM_RecompositeAll)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
