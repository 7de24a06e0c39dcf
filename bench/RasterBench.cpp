// Raster primitives on a 24-megapixel picture.
#include <benchmark/benchmark.h>

#include "core/pixels/RasterOps.h"

using namespace lumivra;

// Times blending two flat-coloured rasters into a third and counting the colours of a patterned
// one, with the source rasters built before the timed loops.
static void BM_BlendRasters(benchmark::State& state) {
    TRaster a(6000, 4000, RGB(10, 200, 30)), b(6000, 4000, RGB(250, 0, 128)), dst;
    for (auto _ : state) {
        BlendRasters(a, b, dst, 0.7);
        benchmark::DoNotOptimize(dst.Data());
    }
}
BENCHMARK(BM_BlendRasters)->Unit(benchmark::kMillisecond);

static void BM_CountColours(benchmark::State& state) {
    TRaster a(6000, 4000);
    // The cast keeps the low eight bits: i = 2 gives 15838 >> 3 = 1979, stored as 187.
    for (std::size_t i = 0; i < a.SizeBytes(); ++i) a.Data()[i] = std::uint8_t(i * 7919 >> 3);
    for (auto _ : state) benchmark::DoNotOptimize(CountColours(a));
}
BENCHMARK(BM_CountColours)->Unit(benchmark::kMillisecond);
