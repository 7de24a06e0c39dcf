// The Gaussian blur and a few tone effects on a 24-megapixel picture, side by side with
// libvips (`vips gaussblur`) and ImageMagick (`convert -gaussian-blur`) on the same file.
//
//   cmake -S . -B build-bench -G Ninja -DLUMIVRA_BUILD_BENCH=ON -DLUMIVRA_BUILD_APP=OFF
//         -DLUMIVRA_BUILD_TESTS=OFF; cmake --build build-bench --target bench_effects1_blur
//   build-bench/bin/bench_effects1_blur
//
// The peers run as programs on a PPM file of the same picture that this program writes to
// the temporary folder; their times include reading and writing that file, so the
// "copy" rows give each peer's file time alone, to subtract. vips gets --min-ampl so its
// kernel is as wide as ours (ours stops where the dropped tails fall below 1/510).
// ImageMagick's -blur (separable) is shown beside its -gaussian-blur (two-dimensional).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/effects/BitmapFX.h"

using namespace lumivra;

namespace {

constexpr int kW = 6000, kH = 4000;

const TRaster& Picture() {
    static const TRaster picture = [] {
        TRaster r(kW, kH);
        // A smooth picture with some texture, like a photograph.
        for (int y = 0; y < kH; ++y) {
            std::uint8_t* p = r.Row(y);
            for (int x = 0; x < kW; ++x, p += 3) {
                p[0] = std::uint8_t((x * 255) / kW);
                p[1] = std::uint8_t((y * 255) / kH);
                p[2] = std::uint8_t(((x ^ y) * 7919u >> 5) & 0xFF);
            }
        }
        return r;
    }();
    return picture;
}

std::string TempPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// The picture as a binary PPM, written once.
const std::string& PictureFile() {
    static const std::string path = [] {
        const std::string p = TempPath("lumivra_bench_24mp.ppm");
        std::ofstream out(p, std::ios::binary);
        out << "P6\n" << kW << " " << kH << "\n255\n";
        const TRaster& r = Picture();
        std::vector<char> row(std::size_t(kW) * 3);
        for (int y = 0; y < kH; ++y) {
            const std::uint8_t* s = r.Row(y);
            for (int x = 0; x < kW; ++x) {
                row[std::size_t(x) * 3] = char(s[x * 3 + 2]);
                row[std::size_t(x) * 3 + 1] = char(s[x * 3 + 1]);
                row[std::size_t(x) * 3 + 2] = char(s[x * 3]);
            }
            out.write(row.data(), std::streamsize(row.size()));
        }
        return p;
    }();
    return path;
}

// The same picture in libvips's own format, which it maps without decoding.
const std::string& VipsFile() {
    static const std::string path = [] {
        const std::string p = TempPath("lumivra_bench_24mp.v");
        const std::string cmd = "vips copy " + PictureFile() + " " + p + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return std::string();
        return p;
    }();
    return path;
}

void RunTool(benchmark::State& state, const std::string& cmd) {
    for (auto _ : state) {
        if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) {
            state.SkipWithError(("failed: " + cmd).c_str());
            break;
        }
    }
}

} // namespace

static void BM_GaussianBlur(benchmark::State& state) {
    TRaster r = Picture();
    const double radius = double(state.range(0));
    for (auto _ : state) {
        GaussianBlur(r, radius);
        benchmark::DoNotOptimize(r.Data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.SizeBytes()));
}
BENCHMARK(BM_GaussianBlur)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_VipsCopy(benchmark::State& state) {
    if (VipsFile().empty()) return state.SkipWithError("vips not found");
    RunTool(state, "vips copy " + VipsFile() + " " + TempPath("lumivra_bench_out.v"));
}
BENCHMARK(BM_VipsCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_VipsGaussblur(benchmark::State& state) {
    if (VipsFile().empty()) return state.SkipWithError("vips not found");
    const int sigma = int(state.range(0));
    // Amplitude at our kernel's half-width K (14 for 5, 61 for 20).
    const double k = sigma == 5 ? 14 : 61;
    const double minAmpl = std::exp(-(k / sigma) * (k / sigma) / 2);
    char args[64];
    std::snprintf(args, sizeof args, " %d --min-ampl %.4f", sigma, minAmpl);
    RunTool(state, "vips gaussblur " + VipsFile() + " " + TempPath("lumivra_bench_out.v") + args);
}
BENCHMARK(BM_VipsGaussblur)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ImageMagickCopy(benchmark::State& state) {
    RunTool(state, "convert " + PictureFile() + " " + TempPath("lumivra_bench_out.ppm"));
}
BENCHMARK(BM_ImageMagickCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

static void BM_ImageMagickGaussianBlur(benchmark::State& state) {
    // ImageMagick's -gaussian-blur convolves with the full two-dimensional kernel: radius 20
    // takes many minutes, so it runs only when asked for.
    if (state.range(0) > 5 && !std::getenv("LUMIVRA_BENCH_SLOW_PEERS"))
        return state.SkipWithError("set LUMIVRA_BENCH_SLOW_PEERS=1 to run (takes many minutes)");
    RunTool(state, "convert " + PictureFile() + " -gaussian-blur 0x" + std::to_string(state.range(0)) + " " +
                       TempPath("lumivra_bench_out.ppm"));
}
BENCHMARK(BM_ImageMagickGaussianBlur)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

static void BM_ImageMagickBlur(benchmark::State& state) {
    RunTool(state, "convert " + PictureFile() + " -blur 0x" + std::to_string(state.range(0)) + " " +
                       TempPath("lumivra_bench_out.ppm"));
}
BENCHMARK(BM_ImageMagickBlur)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Tone effects.
template <typename Fn>
void ToneBench(benchmark::State& state, Fn fn) {
    TRaster r = Picture();
    for (auto _ : state) {
        fn(r);
        benchmark::DoNotOptimize(r.Data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(r.SizeBytes()));
}

static void BM_Lightness(benchmark::State& s) { ToneBench(s, [](TRaster& r) { Lightness(r, 40); }); }
static void BM_Negative(benchmark::State& s) { ToneBench(s, [](TRaster& r) { Negative(r); }); }
static void BM_AutoContrast(benchmark::State& s) { ToneBench(s, [](TRaster& r) { AutoContrast(r); }); }
static void BM_HueSaturationBrightness(benchmark::State& s) {
    ToneBench(s, [](TRaster& r) { HueSaturationBrightness(r, 150, 140, 120); });
}
static void BM_ColorNoise(benchmark::State& s) { ToneBench(s, [](TRaster& r) { ColorNoise(r, 30); }); }
static void BM_RemoveNoise(benchmark::State& s) { ToneBench(s, [](TRaster& r) { RemoveNoise(r, 30); }); }
static void BM_ApplyNamedEffectPosterize(benchmark::State& s) {
    ToneBench(s, [](TRaster& r) { ApplyNamedEffect("Posterize", r, 32); });
}
BENCHMARK(BM_Lightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Negative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutoContrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HueSaturationBrightness)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveNoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplyNamedEffectPosterize)->Unit(benchmark::kMillisecond);
