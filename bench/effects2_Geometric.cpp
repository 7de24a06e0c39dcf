// Per-pixel geometric effects on a 24-megapixel (6000 x 4000) picture: twist, fish eye,
// radial blur and zoom blur, with the parameters the filter dialog commonly gives.
// Threads: every core by default; --benchmark_filter=.../threads:1 shows one core.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/effects/Distortion.h"
#include "core/effects/EffectThreads.h"

using namespace lumivra;

namespace {

const TRaster& Picture() {
    static const TRaster picture = [] {
        TRaster r(6000, 4000);
        std::uint32_t s = 1;
        for (std::size_t i = 0; i < r.SizeBytes(); ++i) {
            s = s * 1664525u + 1013904223u;
            r.Data()[i] = std::uint8_t(s >> 24);
        }
        return r;
    }();
    return picture;
}

// state.range(0): thread limit (0 = one per core).
void SetThreads(benchmark::State& state) { EffectThreadLimit() = int(state.range(0)); }

void BM_Twist(benchmark::State& state) {
    SetThreads(state);
    const TRaster& src = Picture();
    TRaster dst = src;
    for (auto _ : state) {
        Twist(src, dst, int(state.range(1)));
        benchmark::DoNotOptimize(dst.Data());
    }
}
BENCHMARK(BM_Twist)->ArgsProduct({{1, 0}, {50}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FishEye(benchmark::State& state) {
    SetThreads(state);
    const TRaster& src = Picture();
    TRaster dst = src;
    for (auto _ : state) {
        FishEye(src, dst, double(state.range(1)));
        benchmark::DoNotOptimize(dst.Data());
    }
}
BENCHMARK(BM_FishEye)->ArgsProduct({{1, 0}, {1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RadialBlur(benchmark::State& state) {
    SetThreads(state);
    for (auto _ : state) {
        state.PauseTiming();
        TRaster r = Picture();
        state.ResumeTiming();
        RadialBlur(r, int(state.range(1)));
        benchmark::DoNotOptimize(r.Data());
    }
}
// Angle 10: rotations by -5, (0), 5 and 10 degrees.
BENCHMARK(BM_RadialBlur)->ArgsProduct({{1, 0}, {10}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_ZoomBlur(benchmark::State& state) {
    SetThreads(state);
    for (auto _ : state) {
        state.PauseTiming();
        TRaster r = Picture();
        state.ResumeTiming();
        ZoomBlur(r, int(state.range(1)));
        benchmark::DoNotOptimize(r.Data());
    }
}
BENCHMARK(BM_ZoomBlur)->ArgsProduct({{1, 0}, {10}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
