// The invert test filter through the Wine bridge on a 12-megapixel picture (4000 x 3000):
// a warm run (bridge running: the picture crosses through the shared file, the filter runs,
// the result comes back) and a cold one (a new bridge process each time; the Wine server of
// the prefix is already up). Beside them the same inversion done in this process, the floor
// the bridge's overhead is measured against.
//
// Needs Wine, the bridges and the Windows test filters of a build with tests
// (build-bench/tests/test_filters/i686/...); LUMIVRA_BENCH_8BF names another module whose
// first record inverts. The prefix is LUMIVRA_WINE_PREFIX or the user's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "core/plugins/BridgeClient.h"
#include "core/plugins/PluginList.h"

using namespace lumivra;

namespace {

constexpr int kW = 4000, kH = 3000;

TPSPluginInfo InvertFilter(const char* arch) {
    const char* env = std::getenv("LUMIVRA_BENCH_8BF");
    const std::string path = env ? std::string(env)
                                 : ExecutableFolder() + "/../tests/test_filters/" + arch + "/Lumivra Test Filters.8bf";
    TPSPluginList list;
    list.AddFile(path);
    TPSPluginInfo info;
    if (!list.GetInfo(0, info)) std::abort();
    return info;
}

TRaster Picture() {
    TRaster r(kW, kH);
    for (std::size_t i = 0; i < r.SizeBytes(); ++i) r.Data()[i] = std::uint8_t(i * 7 + (i >> 12));
    return r;
}

void BM_BridgeWarmInvert12MP(benchmark::State& state, const char* arch) {
    TBridgeFilterHost host;
    const TPSPluginInfo filter = InvertFilter(arch);
    TRaster picture = Picture();
    const TByteMap mask(kW, kH, 255);
    host.Run(filter, picture, mask, false);  // starts the bridge
    for (auto _ : state) benchmark::DoNotOptimize(host.Run(filter, picture, mask, false));
    state.SetBytesProcessed(state.iterations() * std::int64_t(picture.SizeBytes()));
}

void BM_BridgeColdInvert12MP(benchmark::State& state) {
    const TPSPluginInfo filter = InvertFilter("i686");
    TRaster picture = Picture();
    const TByteMap mask(kW, kH, 255);
    for (auto _ : state) {
        TBridgeFilterHost host;
        benchmark::DoNotOptimize(host.Run(filter, picture, mask, false));
        state.PauseTiming();
        host.Shutdown();
        state.ResumeTiming();
    }
}

void BM_InProcessInvert12MP(benchmark::State& state) {
    TRaster picture = Picture();
    for (auto _ : state) {
        std::uint8_t* p = picture.Data();
        for (std::size_t i = 0; i < picture.SizeBytes(); ++i) p[i] = std::uint8_t(255 - p[i]);
        benchmark::DoNotOptimize(p);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_BridgeWarmInvert12MP, i686, "i686")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_CAPTURE(BM_BridgeWarmInvert12MP, x86_64, "x86_64")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BridgeColdInvert12MP)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InProcessInvert12MP)->Unit(benchmark::kMillisecond);
