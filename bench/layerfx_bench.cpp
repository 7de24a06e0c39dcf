// The layer effects and the lens flare on a 2000 x 2000 layer: what the editor's Apply and
// the lens flare preview cost per change. There is no peer program with the same effects.
#include <benchmark/benchmark.h>

#include "core/engines/LayerEffects.h"
#include "core/engines/LensFlare.h"

namespace {

using namespace lumivra;

constexpr int kSide = 2000;

// A transparent layer holding an opaque disc and a bar.
const TLayerBitmap& Shape() {
    // Built on the first call and shared by the effect benchmarks, which must copy it before
    // changing anything.
    static const TLayerBitmap shape = [] {
        TLayerBitmap b(kSide, kSide, RGB(190, 100, 40), 0);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const long long dx = x - 1000, dy = y - 1000;
                // The disc has radius 600 about (1000, 1000) and the bar covers 400 x 1600 pixels.
                // On row 1000 the disc starts at x = 401, inside the bar's 200 to 599, so the two
                // merge into one outline with both curved and straight edges.
                if (dx * dx + dy * dy < 600 * 600 || (x >= 200 && x < 600 && y >= 200 && y < 1800)) b.Alpha.Set(x, y, 255);
            }
        return b;
    }();
    return shape;
}

// Effects are applied in place, so each pass starts from a fresh copy; without it the second pass
// would work on an already changed layer. Making the copy is part of the measured time.
void Run(benchmark::State& state, const TLayerEffects& e) {
    for (auto _ : state) {
        TLayerBitmap b = Shape();
        ApplyLayerEffects(b, e);
        benchmark::DoNotOptimize(b.Alpha.Data());
    }
}

// As in the benchmarks below, fields not assigned keep the defaults of TLayerEffects, so changing
// those defaults changes what is measured.
void BM_Emboss(benchmark::State& s) {
    TLayerEffects e;
    e.EmbossOn = true;
    e.EmbossBlur = 30;
    Run(s, e);
}
void BM_Outline50(benchmark::State& s) {
    TLayerEffects e;
    e.OutlineOn = true;
    e.OutlineWidth = 50;
    Run(s, e);
}
void BM_OuterGlow50(benchmark::State& s) {
    TLayerEffects e;
    e.OuterGlowOn = true;
    e.GlowRadius = 50;
    e.GlowBlur = 50;
    Run(s, e);
}
void BM_Backlight200(benchmark::State& s) {
    TLayerEffects e;
    e.BacklightOn = true;
    e.BacklightDistance = 200;
    e.BacklightSpacing = 1;
    e.BacklightExpand = 100;
    e.BacklightBlur = 10;
    Run(s, e);
}
void BM_DropShadow(benchmark::State& s) {
    TLayerEffects e;
    e.DropShadowOn = true;
    e.ShadowBlur = 30;
    Run(s, e);
}
void BM_LensFlare(benchmark::State& state) {
    TFlareRandom random(0);
    // The elements are made once, before the loop; planning and rendering are timed together, as
    // both run for each pass.
    const TFlareElements elements = MakeFlareElements(random);
    TLensFlareSettings s;
    s.Source = {700, 600};
    s.Radius = 30;
    s.Brightness = 30;
    s.RaysLength = 500;
    const TRaster base(kSide, kSide, RGB(40, 60, 80));
    for (auto _ : state) {
        // The flare is drawn into a copy, otherwise flares would pile up on the same picture from
        // pass to pass.
        TRaster picture = base;
        RenderLensFlare(picture, PlanLensFlare(kSide, kSide, s, elements, random));
        benchmark::DoNotOptimize(picture.Data());
    }
}

BENCHMARK(BM_Emboss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Outline50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuterGlow50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Backlight200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropShadow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LensFlare)->Unit(benchmark::kMillisecond);

} // namespace
