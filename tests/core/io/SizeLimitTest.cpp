// Files that declare a picture beyond the program's size limit are refused from their
// header, with a size error that says so, before their pixels are allocated.
#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "IoTestSupport.h"
#include "core/io/Codecs.h"
#include "core/io/PictureFormats.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

using TBytes = std::vector<std::uint8_t>;

void PutBE32(TBytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.at(at + std::size_t(i)) = std::uint8_t(v >> (24 - 8 * i));
}
void PutLE16(TBytes& b, std::size_t at, std::uint32_t v) {
    b.at(at) = std::uint8_t(v);
    b.at(at + 1) = std::uint8_t(v >> 8);
}
std::uint32_t LE(const TBytes& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b.at(at + std::size_t(i));
    return v;
}

TBytes Encoded(const char* name) {
    return EncodePicture(name, {TPictureImage{MakeGradient(8, 6), 0}});
}

// PNG: width and height of IHDR, with its checksum made right again.
TBytes PngOf(std::uint32_t w, std::uint32_t h) {
    TBytes b = Encoded("a.png");
    PutBE32(b, 16, w);
    PutBE32(b, 20, h);
    PutBE32(b, 29, std::uint32_t(crc32(0, b.data() + 12, 17)));
    return b;
}

// GIF: the logical screen and the first image's descriptor.
TBytes GifOf(std::uint32_t w, std::uint32_t h) {
    TBytes b = Encoded("a.gif");
    PutLE16(b, 6, w);
    PutLE16(b, 8, h);
    std::size_t at = 13;
    if (b[10] & 0x80) at += 3u << ((b[10] & 7) + 1);
    while (b.at(at) == 0x21) {  // extensions before the image
        at += 2;
        while (b.at(at)) at += b[at] + 1u;
        ++at;
    }
    PutLE16(b, at + 5, w);
    PutLE16(b, at + 7, h);
    return b;
}

// TIFF (little-endian, as we write it): ImageWidth and ImageLength of the first directory.
TBytes TiffOf(std::uint32_t w, std::uint32_t h) {
    TBytes b = Encoded("a.tif");
    EXPECT_EQ(b[0], 'I');
    const std::size_t ifd = LE(b, 4, 4);
    const std::size_t count = LE(b, ifd, 2);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const std::uint32_t tag = LE(b, e, 2);
        if (tag != 256 && tag != 257) continue;
        PutLE16(b, e + 2, 4);  // LONG
        const std::uint32_t v = tag == 256 ? w : h;
        for (int k = 0; k < 4; ++k) b.at(e + 8 + std::size_t(k)) = std::uint8_t(v >> (8 * k));
    }
    return b;
}

// JPEG 2000: the size in the header box and the image and tile size of the SIZ marker.
TBytes Jp2Of(std::uint32_t w, std::uint32_t h) {
    TBytes b = Encoded("a.jp2");
    const std::string ihdr = "ihdr";
    const auto box = std::search(b.begin(), b.end(), ihdr.begin(), ihdr.end());
    EXPECT_NE(box, b.end());
    PutBE32(b, std::size_t(box - b.begin()) + 4, h);
    PutBE32(b, std::size_t(box - b.begin()) + 8, w);
    const std::uint8_t siz[] = {0xFF, 0x4F, 0xFF, 0x51};
    const auto it = std::search(b.begin(), b.end(), std::begin(siz), std::end(siz));
    EXPECT_NE(it, b.end());
    const std::size_t at = std::size_t(it - b.begin());
    PutBE32(b, at + 8, w);
    PutBE32(b, at + 12, h);
    PutBE32(b, at + 24, w);
    PutBE32(b, at + 28, h);
    return b;
}

// ICO with one PNG entry.
TBytes IcoOf(std::uint32_t w, std::uint32_t h) {
    const TBytes png = PngOf(w, h);
    TBytes b = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 32, 0};
    for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(png.size() >> (8 * k)));
    b.insert(b.end(), {22, 0, 0, 0});
    b.insert(b.end(), png.begin(), png.end());
    return b;
}

} // namespace

TEST(SizeLimit, HostileHeadersAreRefusedWithASizeError) {
    struct TCase {
        const char* Name;
        std::function<TBytes(std::uint32_t, std::uint32_t)> Make;
        std::uint32_t W, H;
    };
    const TCase cases[] = {
        {"side.png", PngOf, 60000, 60000},
        {"wide.png", PngOf, 100000, 1},  // past the longest side
        {"side.gif", GifOf, 60000, 60000},
        {"side.tif", TiffOf, 60000, 60000},
        {"side.ico", IcoOf, 60000, 60000},
        {"side.jp2", Jp2Of, 60000, 60000},
        // Within the pixel limit, but OpenJPEG's 32-bit samples of three components and the
        // layer together need 4 GiB: past the bytes a picture may take.
        {"bytes.jp2", Jp2Of, 16000, 16000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBytes good = c.Make(8, 6);
        ASSERT_EQ(DecodePicture(c.Name, good.data(), good.size()).at(0).Bitmap.Width(), 8) << "the fixture reads unchanged";
        const TBytes hostile = c.Make(c.W, c.H);
        try {
            DecodePicture(c.Name, hostile.data(), hostile.size());
            ADD_FAILURE() << "read";
        } catch (const ESizeError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find(c.Name), std::string::npos) << text;
            EXPECT_NE(text.find("too large"), std::string::npos) << text;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "not a size error: " << e.what();
        }
    }
}

TEST(SizeLimit, BudgetCountsEveryImageAndBufferOfAFile) {
    io::TPixelBudget budget;
    budget.Take(16384, 16384);                    // 1 GiB: one largest layer
    EXPECT_EQ(budget.UsedBytes(), std::int64_t(1) << 30);
    EXPECT_THROW(budget.Take(16384, 16384, 1), ESizeError) << "a second one with any buffer passes 2 GiB";
    io::TPixelBudget frames;
    for (int i = 0; i < 8; ++i) frames.Take(8192, 8192);  // 8 frames of 256 MiB: exactly 2 GiB
    EXPECT_THROW(frames.TakePixels(1), ESizeError);
    EXPECT_THROW(io::TPixelBudget().Take(0, 10), ELumivraError);
    EXPECT_THROW(io::TPixelBudget().Take(65536, 1), ESizeError);
}

// A TIFF of a few pixels a row but thousands of samples a pixel: the reader's row buffer is
// larger than the picture, and counts against the limit before it is taken.
TEST(SizeLimit, TiffRowBufferCountsAgainstTheLimit) {
    std::ifstream in(std::string(LUMIVRA_TEST_DATA) + "/../../fuzz/corpus/io_tiff/samples-per-pixel-row-larger-than-picture.tif",
                     std::ios::binary);
    ASSERT_TRUE(in);
    const TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::int64_t saved = io::DecodeLimits().MaxBytes;
    io::DecodeLimits().MaxBytes = std::int64_t(64) << 20;
    EXPECT_THROW(DecodePicture("row.tif", bytes.data(), bytes.size()), ESizeError);
    io::DecodeLimits().MaxBytes = saved;
}
