// The shared pool: every index is run exactly once whatever the number of threads, loops
// inside loops finish, an exception reaches the caller, and the parallel pixel routines
// give the same bytes for any number of threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "core/effects/GBlur2.h"
#include "core/pixels/Resample.h"
#include "core/pixels/ThreadPool.h"
#include "core/picture/Compositor.h"

using namespace lumivra;

namespace {

// Restores the default limit when a test ends, passed or not.
struct TLimit {
    // ParallelThreadLimit hands out a reference to the shared setting. The destructor writes 0 and
    // not the earlier value, so one guard inside another would not bring back the outer limit.
    explicit TLimit(int n) { ParallelThreadLimit() = n; }
    ~TLimit() { ParallelThreadLimit() = 0; }
};

TRaster Noise(int w, int h, unsigned seed) {
    TRaster r(w, h);
    for (std::size_t i = 0; i < r.SizeBytes(); ++i) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on each run. The
        // byte is taken from bit 16 upwards because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1103515245u + 12345u;
        r.Data()[i] = std::uint8_t(seed >> 16);
    }
    return r;
}

} // namespace

TEST(ThreadPool, EveryIndexRunsOnceForAnyNumberOfThreads) {
    for (int threads : {1, 2, 3, 7}) {
        TLimit limit(threads);
        for (int count : {1, 5, 64, 1001}) {
            // The counters are atomic so that an index run by two threads at once shows as 2 and
            // no increment is lost.
            std::vector<std::atomic<int>> hits(static_cast<std::size_t>(count));
            ParallelFor(count, 1 << 20, [&](int first, int last) {
                // The callback gets a half-open range that is never empty. A failed ASSERT leaves
                // just this callback, and the loop below still checks the counts.
                ASSERT_LE(0, first);
                ASSERT_LT(first, last);
                ASSERT_LE(last, count);
                for (int i = first; i < last; ++i) ++hits[std::size_t(i)];
            });
            for (int i = 0; i < count; ++i) ASSERT_EQ(hits[std::size_t(i)], 1) << threads << " threads, index " << i;
        }
    }
}

TEST(ThreadPool, LoopsInsideLoopsFinishAndExceptionsReachTheCaller) {
    TLimit limit(4);
    std::atomic<long> sum{0};
    ParallelFor(16, 1 << 20, [&](int first, int last) {
        // An inner loop adds 100 however it is split, so 16 of them give 1600. Outer callbacks
        // wait for their inner loops, which must get done even while the workers are busy with
        // outer ranges.
        for (int i = first; i < last; ++i)
            ParallelFor(100, 1 << 20, [&](int a, int b) { sum += b - a; });
    });
    EXPECT_EQ(sum, 1600);
    EXPECT_THROW(ParallelFor(50, 1 << 20,
                             [](int first, int) {
                                 // However the 50 indices are split, exactly one range starts at
                                 // 0, so one callback throws.
                                 if (first == 0) throw std::runtime_error("row 0");
                             }),
                 std::runtime_error);
    // The pool still works after a failed loop.
    std::atomic<int> n{0};
    ParallelFor(10, 1 << 20, [&](int a, int b) { n += b - a; });
    EXPECT_EQ(n, 10);
}

TEST(ThreadPool, PixelRoutinesGiveTheSameBytesForAnyNumberOfThreads) {
    const TRaster src = Noise(700, 530, 3);
    TLayerStack layers;
    layers.Add(700, 530);
    layers[0].Bitmap.Colour = src;
    layers.Add(500, 400);
    layers[1].Bitmap.Colour = Noise(500, 400, 9);
    layers[1].Bitmap.Alpha = TByteMap(500, 400, 100);
    layers[1].PosX = 50;
    layers[1].BlendMode = 3;
    struct TResult {
        TRaster Blur, Resized, Shrunk;
        std::vector<std::uint32_t> Composite;
    };
    std::vector<TResult> results;
    for (int threads : {1, 2, 5}) {
        TLimit limit(threads);
        TResult r;
        r.Blur = src;
        GaussianBlur(r.Blur, 4.5);
        Resample(src, r.Resized, 1500, 1100, TResampleFilter::Lanczos3);
        Resample(src, r.Shrunk, 171, 133, TResampleFilter::Mitchell);
        // The compositor writes one 32-bit value per pixel through the bare pointer, so the buffer
        // needs its full size beforehand.
        r.Composite.resize(700 * 530);
        CompositeRect(layers, TRect{0, 0, 700, 530}, r.Composite.data(), 700, clWhite);
        results.push_back(std::move(r));
    }
    // The run with one thread comes first and is the yardstick for the others.
    for (std::size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i].Blur, results[0].Blur);
        EXPECT_EQ(results[i].Resized, results[0].Resized);
        EXPECT_EQ(results[i].Shrunk, results[0].Shrunk);
        EXPECT_EQ(results[i].Composite, results[0].Composite);
    }
    // Without this check a blur that does nothing would pass.
    EXPECT_NE(results[0].Blur, src);
}
