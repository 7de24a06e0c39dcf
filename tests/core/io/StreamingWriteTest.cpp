// Writing straight into the file, the PNG writer's banded compression, reading files of
// unknown size, and the zeroed memory pixel planes come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "IoTestSupport.h"
#include "core/Errors.h"
#include "core/io/ByteSink.h"
#include "core/io/PictureFormats.h"
#include "core/pixels/ThreadPool.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

// Noise compresses poorly, so a picture this size spans several compression bands.
TLayerBitmap MakeNoise(int w, int h, bool alpha, unsigned seed) {
    TLayerBitmap b(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* c = b.Colour.Row(y);
        for (int x = 0; x < w * 3; ++x) c[x] = std::uint8_t((x / 3 + y) * 3 + (rng() & 15));
        if (alpha)
            for (int x = 0; x < w; ++x) b.Alpha.Row(y)[x] = std::uint8_t(rng());
    }
    return b;
}

struct TThreadLimit {
    explicit TThreadLimit(int n) : Old(ParallelThreadLimit().load()) { ParallelThreadLimit() = n; }
    ~TThreadLimit() { ParallelThreadLimit() = Old; }
    int Old;
};

std::size_t FilesIn(const std::filesystem::path& folder) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

} // namespace

TEST(StreamingWrite, BandedPngKeepsEveryPixelAndIsTheSameFileOnAnyNumberOfThreads) {
    TScratchDir dir;
    struct Case {
        const char* Name;
        int W, H;
        bool Alpha;
        TPngRowFilter Filter;
        int Level;
    };
    // Rows of 2,401 and 3,201 bytes give bands of 436 and 327 rows: the pictures span 3 to 4
    // bands with a short last band; 1 x 1 and one-row pictures are a single band.
    const Case cases[] = {
        {"paeth.png", 800, 1000, false, TPngRowFilter::Paeth, 6}, {"alpha.png", 800, 1000, true, TPngRowFilter::Paeth, 6},
        {"sub.png", 800, 1200, false, TPngRowFilter::Sub, 1},     {"none.png", 800, 900, true, TPngRowFilter::None, 9},
        {"stored.png", 800, 1000, false, TPngRowFilter::Paeth, 0}, {"dot.png", 1, 1, true, TPngRowFilter::Paeth, 6},
        {"row.png", 3000, 1, false, TPngRowFilter::Sub, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLayerBitmap source = MakeNoise(c.W, c.H, c.Alpha, unsigned(c.W + c.H));
        TWriteOptions o;
        o.PngFilter = c.Filter;
        o.PngCompression = c.Level;
        std::vector<std::uint8_t> first;
        for (int threads : {1, 2, 5}) {
            TThreadLimit limit(threads);
            WritePicture(dir / c.Name, {TPictureImage{source, 0}}, o);
            const std::vector<std::uint8_t> bytes = ReadBytes(dir / c.Name);
            if (first.empty()) first = bytes;
            EXPECT_EQ(bytes, first) << threads << " threads";
        }
        // The same bytes in memory as in the file.
        EXPECT_EQ(EncodePicture(dir / c.Name, {TPictureImage{source, 0}}, o), first);
        const auto back = ReadPicture(dir / c.Name);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_TRUE(back[0].Bitmap == source);
    }
}

TEST(StreamingWrite, AnotherProgramReadsTheBandedPngExactly) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeNoise(700, 1100, false, 7);
    WritePicture(dir / "ours.png", {TPictureImage{source, 0}});
    ASSERT_TRUE(RunConvert(dir / "ours.png" + " " + (dir / "theirs.bmp")));
    EXPECT_EQ(MaxDifference(ReadPicture(dir / "theirs.bmp")[0].Bitmap.Colour, source.Colour), 0);
}

TEST(StreamingWrite, AnAbandonedFileLeavesTheOldOneAndNoTemporary) {
    TScratchDir dir;
    const std::string target = dir / "keep.bmp";
    WriteBytes(target, {1, 2, 3});
    {
        io::TAtomicFileSink file(target);
        std::vector<std::uint8_t> lots(3 << 20, 7);  // past the buffer: some of it reached the disk
        file.Write(lots.data(), lots.size());
        file.Write(lots.data(), 10);
    }  // no Commit(): an encoder failed half-way
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    io::TAtomicFileSink file(target);
    const std::uint8_t bytes[] = {9, 8};
    file.Write(bytes, 2);
    file.Commit();
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(StreamingWrite, FilesOfUnknownSizeAreReadWhole) {
    // Files under /proc say they are empty and still have contents.
    const std::vector<std::uint8_t> status = ReadWholeFile("/proc/self/status");
    ASSERT_FALSE(status.empty());
    EXPECT_NE(std::string(status.begin(), status.end()).find("Name:"), std::string::npos);
    TScratchDir dir;
    EXPECT_THROW(ReadWholeFile(dir.Path().string()), ELumivraError);
    EXPECT_THROW(ReadWholeFile(dir / "missing.png"), ELumivraError);
    WriteBytes(dir / "empty.png", {});
    EXPECT_TRUE(ReadWholeFile(dir / "empty.png").empty());
}

TEST(PixelMemory, PlanesComeZeroedWhateverTheyHeldBefore) {
    // Large planes come straight from the kernel, small ones from the heap; both are zero,
    // also when a plane is sized again to the same or another size.
    for (int side : {7, 700, 1500}) {
        SCOPED_TRACE(side);
        TRaster r(side, side);
        auto allZero = [&] {
            return std::all_of(r.Data(), r.Data() + r.SizeBytes(), [](std::uint8_t v) { return v == 0; });
        };
        EXPECT_TRUE(allZero());
        r.FillBytes(0xAB);
        r.SetSize(side, side);
        EXPECT_TRUE(allZero());
        r.FillBytes(0xCD);
        r.SetSize(side / 2 + 1, side);
        EXPECT_TRUE(allZero());
        const TRaster copy = r;
        EXPECT_TRUE(copy == r);
        TLayerBitmap layer(side, side);
        EXPECT_TRUE(std::all_of(layer.Alpha.Data(), layer.Alpha.Data() + layer.Alpha.SizeBytes(),
                                [](std::uint8_t v) { return v == 255; }));
    }
}
