// Decoding and encoding a 24-megapixel JPEG and PNG in memory (file reading excluded).
// LUMIVRA_BENCH_JPEG / LUMIVRA_BENCH_PNG name files to use; otherwise a synthetic photo-like
// picture is made. bench/io_vs_vips.sh runs this beside `vips copy` on the same files.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "core/io/PictureFormats.h"

using namespace lumivra;

namespace {

// The picture comes from a fixed starting seed and unsigned arithmetic that wraps, so each run
// encodes the same pixels and timings can be compared between runs.
TLayerBitmap SyntheticPhoto() {
    TLayerBitmap b(6000, 4000);
    std::uint32_t seed = 1;
    for (int y = 0; y < b.Height(); ++y) {
        std::uint8_t* p = b.Colour.Row(y);
        for (int x = 0; x < b.Width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the noise runs from -8 to 7; all three channels
            // of a pixel get the same value.
            const int noise = int(seed >> 28) - 8;
            p[3 * x] = std::uint8_t(std::clamp(int(128 + 100 * std::sin(x * 0.003)) + noise, 0, 255));
            // The clamp matters here: row 0 with noise -8 would wrap to 248 instead of 0, and row
            // 3999 gives 254, which noise 7 would push past 255.
            p[3 * x + 1] = std::uint8_t(std::clamp(y * 255 / 4000 + noise, 0, 255));
            p[3 * x + 2] = std::uint8_t(std::clamp(int(128 + 100 * std::cos((x + y) * 0.002)) + noise, 0, 255));
        }
    }
    return b;
}

// Each format's bytes are produced on the first request and kept in a static, so the returned
// reference stays valid and later callers reuse them. Any extension other than ".jpg" lands in the
// PNG slot.
const std::vector<std::uint8_t>& FileBytes(const char* ext) {
    static std::vector<std::uint8_t> jpeg, png;
    auto& bytes = std::string(ext) == ".jpg" ? jpeg : png;
    if (bytes.empty()) {
        const char* env = std::getenv(std::string(ext) == ".jpg" ? "LUMIVRA_BENCH_JPEG" : "LUMIVRA_BENCH_PNG");
        // A variable that is set but empty counts as unset and gives the synthetic picture.
        if (env && *env) bytes = ReadWholeFile(env);
        else bytes = EncodePicture(std::string("x") + ext, {TPictureImage{SyntheticPhoto(), 0}});
    }
    return bytes;
}

// Both encoders take their pixels from here, so BM_PngEncode also compresses the decoded JPEG,
// including one named by LUMIVRA_BENCH_JPEG. The decode happens once, on the first call.
const TLayerBitmap& DecodedPicture() {
    static TLayerBitmap picture = [] {
        const auto& bytes = FileBytes(".jpg");
        return DecodePicture("x.jpg", bytes.data(), bytes.size()).at(0).Bitmap;
    }();
    return picture;
}

void BM_JpegDecode(benchmark::State& state) {
    const auto& bytes = FileBytes(".jpg");
    for (auto _ : state) benchmark::DoNotOptimize(DecodePicture("x.jpg", bytes.data(), bytes.size()));
}

void BM_JpegEncode(benchmark::State& state) {
    // Built before the loop, so neither decoding nor filling this list is timed.
    const std::vector<TPictureImage> images = {{DecodedPicture(), 0}};
    TWriteOptions o;
    o.JpegQuality = 75;
    o.JpegOptimizeHuffman = false;  // as vips saves by default
    for (auto _ : state) benchmark::DoNotOptimize(EncodePicture("x.jpg", images, o));
}

void BM_PngDecode(benchmark::State& state) {
    const auto& bytes = FileBytes(".png");
    for (auto _ : state) benchmark::DoNotOptimize(DecodePicture("x.png", bytes.data(), bytes.size()));
}

void BM_PngEncode(benchmark::State& state) {
    const std::vector<TPictureImage> images = {{DecodedPicture(), 0}};
    TWriteOptions o;
    o.PngCompression = 6;
    for (auto _ : state) benchmark::DoNotOptimize(EncodePicture("x.png", images, o));
}

} // namespace

BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
