// Resampling a 24-megapixel picture; compare with bench/resample_side_by_side.sh.
#include <benchmark/benchmark.h>

#include "core/pixels/Resample.h"

using namespace lumivra;

namespace {
TRaster Photo() {
    TRaster r(6000, 4000);
    for (int y = 0; y < r.Height(); ++y) {
        std::uint8_t* p = r.Row(y);
        for (int x = 0; x < r.Width() * 3; ++x) p[x] = std::uint8_t((x * 31 + y * 17) ^ (x >> 3));
    }
    return r;
}
}

static void BM_Resample(benchmark::State& state) {
    static const TRaster src = Photo();
    const auto filter = TResampleFilter(state.range(0));
    const int w = int(state.range(1)), h = int(state.range(2));
    TRaster dst;
    for (auto _ : state) {
        Resample(src, dst, w, h, filter);
        benchmark::DoNotOptimize(dst.Data());
    }
}
// Real time and the CPU time of the whole process (the resampler splits rows between threads).
BENCHMARK(BM_Resample)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Args({int(TResampleFilter::Lanczos3), 1500, 1000})
    ->Args({int(TResampleFilter::Lanczos3), 12000, 8000})
    ->Args({int(TResampleFilter::Lanczos3), 9000, 6000})
    ->Args({int(TResampleFilter::Bilinear), 1500, 1000})
    ->Args({int(TResampleFilter::Nearest), 1500, 1000})
    ->Unit(benchmark::kMillisecond);
