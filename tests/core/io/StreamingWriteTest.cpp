// Writing straight into the file, the PNG writer's banded compression, reading files of
// unknown size, and the zeroed memory pixel planes come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <zlib.h>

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
    // Colour is a diagonal ramp with four random bits on top, wrapping at 256; alpha is wholly
    // random. The generator is seeded, so the same arguments give the same picture on every run.
    // Without alpha, the plane keeps the 255 a new bitmap starts with.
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

// Sets the process-wide thread limit for a scope and puts the old one back in the destructor, also
// when a failed assertion or an exception leaves the scope early.
struct TThreadLimit {
    explicit TThreadLimit(int n) : Old(ParallelThreadLimit().load()) { ParallelThreadLimit() = n; }
    ~TThreadLimit() { ParallelThreadLimit() = Old; }
    int Old;
};

// Counts the folder's direct entries, subfolders included, without going down into them.
std::size_t FilesIn(const std::filesystem::path& folder) {
    return std::size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

} // namespace

// The first file, written with one thread, is the reference for the other thread counts and for
// the encoding in memory. Reading it back then ties that reference to the source pixels.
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
    // A row is its pixels and one filter byte: 800 x 3 + 1 = 2,401, and 436 such rows come to just
    // under 1 MiB. A height of 1000 therefore splits into 436 + 436 + 128 rows; with alpha it
    // splits into three bands of 327 and one of 19.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLayerBitmap source = MakeNoise(c.W, c.H, c.Alpha, unsigned(c.W + c.H));
        TWriteOptions o;
        o.PngFilter = c.Filter;
        o.PngCompression = c.Level;
        std::vector<std::uint8_t> first;
        for (int threads : {1, 2, 5}) {
            // Lives for one pass of the loop, so the old limit is back before the encoding in
            // memory below.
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
    // Converting to BMP leaves the PNG decoding to ImageMagick; our own reader then sees only the
    // BMP, so an error shared by our PNG writer and reader would still show.
    ASSERT_TRUE(RunConvert(dir / "ours.png" + " " + (dir / "theirs.bmp")));
    EXPECT_EQ(MaxDifference(ReadPicture(dir / "theirs.bmp")[0].Bitmap.Colour, source.Colour), 0);
}

TEST(StreamingWrite, AnAbandonedFileLeavesTheOldOneAndNoTemporary) {
    TScratchDir dir;
    const std::string target = dir / "keep.bmp";
    WriteBytes(target, {1, 2, 3});
    {
        // The inner scope matters: the sink is destroyed at its end without a commit, and what the
        // target holds is checked after that.
        io::TAtomicFileSink file(target);
        std::vector<std::uint8_t> lots(3 << 20, 7);  // past the buffer: some of it reached the disk
        file.Write(lots.data(), lots.size());
        file.Write(lots.data(), 10);
    }  // no Commit(): an encoder failed half-way
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    // Counting the entries shows that no temporary file stayed beside the target.
    EXPECT_EQ(FilesIn(dir.Path()), 1u);

    // A second sink on the same target shows that an abandoned write does not block a later one,
    // and that a commit replaces the old contents whole.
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
    // A reader that trusted the reported size of 0 would return nothing here.
    ASSERT_FALSE(status.empty());
    EXPECT_NE(std::string(status.begin(), status.end()).find("Name:"), std::string::npos);
    TScratchDir dir;
    EXPECT_THROW(ReadWholeFile(dir.Path().string()), ELumivraError);
    EXPECT_THROW(ReadWholeFile(dir / "missing.png"), ELumivraError);
    // An empty file is not an error, unlike the folder and the missing file above: it gives an
    // empty vector.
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
        // A nonzero fill makes reused memory visible: if SetSize kept or recycled the old bytes
        // uncleared, 0xAB would show up in the check.
        r.FillBytes(0xAB);
        r.SetSize(side, side);
        EXPECT_TRUE(allZero());
        r.FillBytes(0xCD);
        // A narrower plane, for example 351 instead of 700 wide, could fit in the old memory, so
        // clearing is checked for a changed size too.
        r.SetSize(side / 2 + 1, side);
        EXPECT_TRUE(allZero());
        const TRaster copy = r;
        EXPECT_TRUE(copy == r);
        // In a layer the alpha plane starts opaque, so the zeroed memory has to be filled with 255
        // there.
        TLayerBitmap layer(side, side);
        EXPECT_TRUE(std::all_of(layer.Alpha.Data(), layer.Alpha.Data() + layer.Alpha.SizeBytes(),
                                [](std::uint8_t v) { return v == 255; }));
    }
}

namespace {

// A PNG of 8-bit RGB or RGBA whose rows use the five filter types in turn (or one type),
// filtered here by the format's definition, for the reader's quick way.
std::vector<std::uint8_t> PngWithFilters(const TLayerBitmap& b, bool alpha, int onlyFilter = -1) {
    const int w = b.Width(), h = b.Height(), bpp = alpha ? 4 : 3;
    const std::size_t rb = std::size_t(w) * bpp;
    // The row above the first one counts as zeros by the PNG format, so prior starts that way.
    std::vector<std::uint8_t> filtered, prior(rb, 0), raw(rb);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* c = b.Colour.Pixel(x, y);
            // The bitmap keeps blue first, PNG wants red first.
            raw[x * bpp] = c[2], raw[x * bpp + 1] = c[1], raw[x * bpp + 2] = c[0];
            if (alpha) raw[x * bpp + 3] = b.Alpha.Pixel(x, y)[0];
        }
        const int type = onlyFilter >= 0 ? onlyFilter : y % 5;
        filtered.push_back(std::uint8_t(type));
        for (std::size_t i = 0; i < rb; ++i) {
            // Neighbours are taken a whole pixel back, so each channel is predicted from its own
            // kind; left of the first pixel they count as 0. They are unfiltered bytes, as the
            // decoder will have them.
            const int a = i >= std::size_t(bpp) ? raw[i - bpp] : 0, up = prior[i];
            const int c = i >= std::size_t(bpp) ? prior[i - bpp] : 0;
            int pred = 0;
            if (type == 1) pred = a;
            if (type == 2) pred = up;
            if (type == 3) pred = (a + up) / 2;
            if (type == 4) {
                // Paeth takes the neighbour nearest to a + up - c, with ties going to a, then up.
                // For a = 10, up = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0,
                // and c is chosen.
                const int p = a + up - c, pa = std::abs(p - a), pb = std::abs(p - up), pc = std::abs(p - c);
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
            }
            // The difference wraps at 256: 5 - 10 is stored as 251, and the decoder's 251 + 10
            // wraps back to 5.
            filtered.push_back(std::uint8_t(raw[i] - pred));
        }
        prior = raw;
    }
    uLongf size = compressBound(uLong(filtered.size()));
    std::vector<std::uint8_t> z(size);
    compress2(z.data(), &size, filtered.data(), uLong(filtered.size()), 6);
    // compress2 put the true length into size; the rest of the worst-case buffer must not reach
    // the IDAT data.
    z.resize(size);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        const std::uint32_t n = std::uint32_t(data.size());
        for (int k = 3; k >= 0; --k) png.push_back(std::uint8_t(n >> (8 * k)));
        const std::size_t start = png.size();
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), data.begin(), data.end());
        // The checksum covers the four type letters and the data, but not the length, hence n + 4
        // bytes from start.
        const uLong crc = crc32(0, png.data() + start, uInt(n + 4));
        for (int k = 3; k >= 0; --k) png.push_back(std::uint8_t(crc >> (8 * k)));
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {std::uint32_t(w), std::uint32_t(h)})
        for (int k = 3; k >= 0; --k) ihdr.push_back(std::uint8_t(v >> (8 * k)));
    // Bit depth 8, then colour type 6 (RGBA) or 2 (RGB); the zeros are the standard compression
    // and filter methods and no interlacing.
    ihdr.insert(ihdr.end(), {8, std::uint8_t(alpha ? 6 : 2), 0, 0, 0});
    chunk("IHDR", ihdr);
    // Two IDAT chunks, as most writers split the data.
    const std::size_t half = z.size() / 2;
    chunk("IDAT", std::vector<std::uint8_t>(z.begin(), z.begin() + std::ptrdiff_t(half)));
    // The halves are one zlib stream cut at an arbitrary byte, so a reader has to carry on across
    // the chunk border.
    chunk("IDAT", std::vector<std::uint8_t>(z.begin() + std::ptrdiff_t(half), z.end()));
    chunk("IEND", {});
    return png;
}

} // namespace

TEST(PngReading, EveryRowFilterDecodesExactly) {
    TScratchDir dir;
    for (bool alpha : {false, true}) {
        // With -1 the 47 rows go through the five types at least nine times, but row 0 has type 0.
        // With 4, Paeth is used on the first row as well, where the row above is all zeros.
        for (int filter : {-1, 4}) {
            SCOPED_TRACE(std::string(alpha ? "RGBA" : "RGB") + (filter < 0 ? " all filters" : " Paeth"));
            const TLayerBitmap source = MakeNoise(61, 47, alpha, 3);
            WriteBytes(dir / "f.png", PngWithFilters(source, alpha, filter));
            const auto back = ReadPicture(dir / "f.png");
            ASSERT_EQ(back.size(), 1u);
            EXPECT_TRUE(back[0].Bitmap == source);
        }
    }
}

TEST(PngReading, DamagedPixelDataGivesTheSameMessageAsBefore) {
    TScratchDir dir;
    const TLayerBitmap source = MakeNoise(40, 30, false, 5);
    const std::vector<std::uint8_t> good = PngWithFilters(source, false);
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<std::uint8_t> badCrc = good;
    // IEND takes the last 12 bytes and the chunk's checksum the 4 before it, so this is the last
    // but one data byte. It belongs to the zlib stream's closing checksum, not to the compressed
    // pixels.
    badCrc[good.size() - 12 - 6] ^= 0xFF;  // a byte of the last IDAT's data: its checksum fails
    // Signature and IHDR take 33 bytes and the IDAT chunks are about equal, so half the file ends
    // a few bytes short of the first chunk's data end.
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));  // ends in the data
    for (const Case& c : {Case{"crc.png", badCrc}, Case{"cut.png", cut}}) {
        SCOPED_TRACE(c.Name);
        WriteBytes(dir / c.Name, c.Bytes);
        try {
            ReadPicture(dir / c.Name);
            ADD_FAILURE() << "read a damaged file";
        } catch (const ELumivraError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Name), std::string::npos) << e.what();
            // The file names are in lower case, so they cannot satisfy this check: the message
            // itself has to name the format.
            EXPECT_NE(std::string(e.what()).find("PNG"), std::string::npos) << e.what();
        }
    }
}
