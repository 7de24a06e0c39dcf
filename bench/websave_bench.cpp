// One Save for Web preview round trip (encode into the scratch file, measure it, decode it
// back, the losses) of a 12-megapixel photo-like picture, in each web format at the window's
// settings. bench/websave_side_by_side.sh runs the same JPEG round trip with libvips and
// ImageMagick.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/io/WebSave.h"

using namespace lumivra;

namespace {

const TLayerBitmap& Photo() {
    static const TLayerBitmap b = [] {
        TLayerBitmap p(4000, 3000);
        std::uint32_t seed = 1;
        for (int y = 0; y < p.Height(); ++y) {
            std::uint8_t* row = p.Colour.Row(y);
            for (int x = 0; x < p.Width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                row[3 * x] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.004)) + noise, 0, 255));
                row[3 * x + 1] = std::uint8_t(std::clamp(y * 255 / 3000 + noise, 0, 255));
                row[3 * x + 2] = std::uint8_t(std::clamp(int(128 + 100 * std::cos((x + y) * 0.003)) + noise, 0, 255));
            }
        }
        return p;
    }();
    return b;
}

void RoundTrip(benchmark::State& state, TWebSaveSettings settings) {
    const std::string scratch =
        (std::filesystem::temp_directory_path() / ("lumivra-bench-" + std::to_string(::getpid()) + WebExtension(settings.Format)))
            .string();
    const TLayerBitmap& picture = Photo();
    for (auto _ : state) {
        TWebPreview p = MakeWebPreview(picture, settings, scratch);
        benchmark::DoNotOptimize(p.Size);
    }
    std::filesystem::remove(scratch);
}

void BM_WebPreviewJpeg(benchmark::State& state) {
    TWebSaveSettings s;  // the window's JPEG settings: quality 80, progressive, optimised tables
    s.Format = TWebFormat::Jpeg;
    RoundTrip(state, s);
}

void BM_WebPreviewJpegBaseline(benchmark::State& state) {
    TWebSaveSettings s;
    s.Format = TWebFormat::Jpeg;
    s.JpegProgressive = false;
    s.JpegHuffman = false;
    RoundTrip(state, s);
}

void BM_WebPreviewPng8(benchmark::State& state) { RoundTrip(state, TWebSaveSettings{}); }

void BM_WebPreviewGif(benchmark::State& state) {
    TWebSaveSettings s;
    s.Format = TWebFormat::Gif;
    RoundTrip(state, s);
}

} // namespace

BENCHMARK(BM_WebPreviewJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebPreviewJpegBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebPreviewPng8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebPreviewGif)->Unit(benchmark::kMillisecond)->UseRealTime();
