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

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>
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

// CPU seconds a process has used (user and system), from /proc; the machine may be busy,
// and the bridge's own CPU time shows its cost apart from the wait for a core.
double ProcessCpuSeconds(long pid) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buf[1024] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    const char* p = std::strrchr(buf, ')');
    if (!p || n == 0) return 0;
    unsigned long long utime = 0, stime = 0;
    // Fields after the command: state, then 10 numbers, then utime and stime.
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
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
    const long pid = host.BridgeProcessId(std::string(arch) == "i686" ? EPluginMachine::X86 : EPluginMachine::X64);
    const double cpu = ProcessCpuSeconds(pid);
    for (auto _ : state) benchmark::DoNotOptimize(host.Run(filter, picture, mask, false));
    state.counters["bridge_cpu_ms"] = (ProcessCpuSeconds(pid) - cpu) * 1000 / double(state.iterations());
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

// The work happens in the bridge process: wall-clock time is the measure.
BENCHMARK_CAPTURE(BM_BridgeWarmInvert12MP, i686, "i686")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK_CAPTURE(BM_BridgeWarmInvert12MP, x86_64, "x86_64")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_BridgeColdInvert12MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InProcessInvert12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
