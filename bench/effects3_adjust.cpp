// The filters of the adjustment commands on a 24-megapixel picture: the 10 x 10 median,
// Wallis, Shen-Castan and the 3 x 3 kernels, side by side with the nearest libvips and
// ImageMagick operations on the same picture.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF
//         -DLUMIVRA_BUILD_TESTS=OFF; cmake --build build-bench --target bench_effects3_adjust
//   build-bench/bin/bench_effects3_adjust
//
// The peers run as programs on files of the same picture written to the temporary folder;
// their times include reading and writing those files: the "copy" rows give that time
// alone, to subtract. Peers: `vips rank 10 10 50` (median), `vips conv` with a 3 x 3 matrix,
// `vips canny` (the nearest edge detector), `convert -statistic Median 10x10` (slow: set
// LUMIVRA_BENCH_SLOW_PEERS=1) and `convert -morphology Convolve`.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/effects/Convolution.h"
#include "core/effects/Median.h"
#include "core/effects/ShenCastan.h"
#include "core/effects/Wallis.h"

using namespace lumivra;

namespace {

// Times this program's own filters on a generated picture, and the vips and convert commands on
// files of the same picture. Picture() is the source of both: PpmFile() writes it out and
// VipsFile() converts that file, each once per run on first use. RunOurs hands a filter a new copy
// for each pass, while RunTool times a whole shell command. The vips benchmarks ask for VipsFile()
// first and skip themselves if the conversion failed.
constexpr int kW = 6000, kH = 4000;

const TRaster& Picture() {
    static const TRaster picture = [] {
        TRaster r(kW, kH);
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* p = r.Row(y);
            for (int x = 0; x < kW; ++x, p += 3) {
                // Multiplying before the integer division keeps the ramp: x = 3000 gives 765000 /
                // 6000 = 127. The last column gives 254.
                p[0] = std::uint8_t((x * 255) / kW);
                p[1] = std::uint8_t((y * 255) / kH);
                // The product is taken before the shift: x ^ y = 1 gives 7919 >> 5 = 247, and x ^
                // y = 2 gives 494, masked to 238.
                p[2] = std::uint8_t(((x ^ y) * 7919u >> 5) & 0xFF);
            }
        }
        return r;
    }();
    return picture;
}

std::string Temp(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

const std::string& PpmFile() {
    static const std::string path = [] {
        const std::string p = Temp("lumivra_bench_adjust_24mp.ppm");
        // The stream closes when the lambda returns, so the file is complete before a command can
        // read it.
        std::ofstream out(p, std::ios::binary);
        // The maximum of 255 means one byte per sample; the pixels must start right after the
        // single newline that follows it.
        out << "P6\n" << kW << " " << kH << "\n255\n";
        std::vector<char> row(std::size_t(kW) * 3);
        for (int y = 0; y < kH; ++y) {
            const std::uint8_t* s = Picture().Row(y);
            // PPM puts red first, so each pixel's bytes are written last to first: 10, 20, 30 in
            // the raster becomes 30, 20, 10 in the file.
            for (int x = 0; x < kW; ++x)
                for (int k = 0; k < 3; ++k) row[std::size_t(x) * 3 + std::size_t(k)] = char(s[x * 3 + 2 - k]);
            out.write(row.data(), std::streamsize(row.size()));
        }
        return p;
    }();
    return path;
}

const std::string& VipsFile() {
    static const std::string path = [] {
        const std::string p = Temp("lumivra_bench_adjust_24mp.v");
        // An empty path records the failure. Being static, it is not tried again, so the later
        // vips benchmarks skip too.
        if (std::system(("vips copy " + PpmFile() + " " + p + " >/dev/null 2>&1").c_str()) != 0) return std::string();
        return p;
    }();
    return path;
}

const std::string& BoxMatrix() {
    static const std::string path = [] {
        const std::string p = Temp("lumivra_bench_box.mat");
        // The header gives width, height, scale and offset: nine ones divided by 9 average the
        // neighbourhood. The temporary stream closes at the end of this statement, before the path
        // is handed out.
        std::ofstream(p) << "3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n";
        return p;
    }();
    return path;
}

// The time covers starting the shell and the tool as well as its file work. The arguments are
// built before the loop, so creating the input files on first use is not timed.
void RunTool(benchmark::State& state, const std::string& cmd) {
    for (auto _ : state)
        if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError(("failed: " + cmd).c_str());
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
}

// The filters work in place, so without a new copy the second pass would filter the first one's
// result. The copying is kept out of the timing.
template <typename Fn>
void RunOurs(benchmark::State& state, Fn fn) {
    for (auto _ : state) {
        state.PauseTiming();
        TRaster r = Picture();
        state.ResumeTiming();
        fn(r);
        benchmark::DoNotOptimize(r.Data());
    }
}

} // namespace

static void BM_Median10x10(benchmark::State& s) { RunOurs(s, [](TRaster& r) { MedianFilter(r, 10, 10); }); }
BENCHMARK(BM_Median10x10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// The empty braces pass default-constructed parameters.
static void BM_Wallis(benchmark::State& s) { RunOurs(s, [](TRaster& r) { WallisFilter(r, {}); }); }
BENCHMARK(BM_Wallis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
static void BM_ShenCastan(benchmark::State& s) { RunOurs(s, [](TRaster& r) { ShenCastanEdges(r, {}); }); }
BENCHMARK(BM_ShenCastan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
static void BM_BlurMore3x3(benchmark::State& s) { RunOurs(s, [](TRaster& r) { Convolve3x3(r, kBlurMoreKernel); }); }
BENCHMARK(BM_BlurMore3x3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
static void BM_Emboss3x3(benchmark::State& s) { RunOurs(s, [](TRaster& r) { Convolve3x3(r, kEmbossKernel); }); }
BENCHMARK(BM_Emboss3x3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

static void BM_VipsCopy(benchmark::State& s) {
    if (VipsFile().empty()) return s.SkipWithError("vips not found");
    RunTool(s, "vips copy " + VipsFile() + " " + Temp("lumivra_bench_out.v"));
}
// The work happens in a child process, whose CPU time is not counted as this one's, so wall-clock
// time is the figure to read.
BENCHMARK(BM_VipsCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
static void BM_VipsRankMedian10x10(benchmark::State& s) {
    if (VipsFile().empty()) return s.SkipWithError("vips not found");
    // The window holds 10 x 10 = 100 samples, and index 50 in sorted order takes the middle one.
    RunTool(s, "vips rank " + VipsFile() + " " + Temp("lumivra_bench_out.v") + " 10 10 50");
}
BENCHMARK(BM_VipsRankMedian10x10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
static void BM_VipsConv3x3(benchmark::State& s) {
    if (VipsFile().empty()) return s.SkipWithError("vips not found");
    RunTool(s, "vips conv " + VipsFile() + " " + Temp("lumivra_bench_out.v") + " " + BoxMatrix() + " --precision integer");
}
BENCHMARK(BM_VipsConv3x3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
static void BM_VipsCanny(benchmark::State& s) {
    if (VipsFile().empty()) return s.SkipWithError("vips not found");
    RunTool(s, "vips canny " + VipsFile() + " " + Temp("lumivra_bench_out.v"));
}
BENCHMARK(BM_VipsCanny)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// No check comes first here: if convert is missing, the command fails and RunTool reports it.
static void BM_ImageMagickCopy(benchmark::State& s) {
    RunTool(s, "convert " + PpmFile() + " " + Temp("lumivra_bench_out.ppm"));
}
BENCHMARK(BM_ImageMagickCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
static void BM_ImageMagickConvolve3x3(benchmark::State& s) {
    // The single quotes keep the kernel, which contains spaces, as one shell argument.
    RunTool(s, "convert " + PpmFile() + " -morphology Convolve '3x3: 1,1,1 1,1,1 1,1,1' " + Temp("lumivra_bench_out.ppm"));
}
BENCHMARK(BM_ImageMagickConvolve3x3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
static void BM_ImageMagickMedian10x10(benchmark::State& s) {
    // Only the variable's presence is tested, so setting it to 0 also enables the run.
    if (!std::getenv("LUMIVRA_BENCH_SLOW_PEERS")) return s.SkipWithError("set LUMIVRA_BENCH_SLOW_PEERS=1 to run");
    RunTool(s, "convert " + PpmFile() + " -statistic Median 10x10 " + Temp("lumivra_bench_out.ppm"));
}
BENCHMARK(BM_ImageMagickMedian10x10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
