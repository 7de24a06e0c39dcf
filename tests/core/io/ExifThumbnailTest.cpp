// The embedded EXIF thumbnail: found in files another writer (exiv2) made, and never read
// outside the bytes of a damaged file.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "IoTestSupport.h"
#include "core/io/ExifThumbnail.h"
#include "core/io/PictureFormats.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

std::vector<std::uint8_t> SmallJpeg() { return EncodePicture("t.jpg", {TPictureImage{MakeGradient(16, 12), 0}}); }

void Put16(std::vector<std::uint8_t>& b, std::uint32_t v, bool little) {
    if (little) {
        b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    } else {
        b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    }
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v, bool little) {
    if (little) {
        Put16(b, v & 0xFFFF, true);
        Put16(b, v >> 16, true);
    } else {
        Put16(b, v >> 16, false);
        Put16(b, v & 0xFFFF, false);
    }
}
void Entry(std::vector<std::uint8_t>& b, std::uint32_t tag, std::uint32_t type, std::uint32_t value, bool little) {
    Put16(b, tag, little);
    Put16(b, type, little);
    Put32(b, 1, little);
    if (type == 3) {
        Put16(b, value, little);
        Put16(b, 0, little);
    } else {
        Put32(b, value, little);
    }
}

// A JPEG start whose EXIF segment has IFD0 (orientation) and IFD1 (thumbnail offset and
// length), then the thumbnail, then the photo's remaining bytes. The knobs damage it.
struct TLayout {
    bool Little = true;
    int Orientation = 6;
    std::int64_t OffsetDelta = 0;  // added to the thumbnail's true offset
    std::int64_t LengthDelta = 0;
    bool Ifd1PointsToIfd0 = false;
    std::int64_t SegmentLengthDelta = 0;
};

std::vector<std::uint8_t> MakeFile(const std::vector<std::uint8_t>& thumb, const TLayout& l) {
    std::vector<std::uint8_t> tiff;
    tiff.insert(tiff.end(), l.Little ? std::initializer_list<std::uint8_t>{'I', 'I'} : std::initializer_list<std::uint8_t>{'M', 'M'});
    Put16(tiff, 42, l.Little);
    Put32(tiff, 8, l.Little);
    // IFD0 at 8: one entry; next IFD at 8 + 2 + 12 + 4 = 26.
    Put16(tiff, 1, l.Little);
    Entry(tiff, 0x0112, 3, std::uint32_t(l.Orientation), l.Little);
    Put32(tiff, l.Ifd1PointsToIfd0 ? 8 : 26, l.Little);
    // IFD1 at 26: two entries; thumbnail at 26 + 2 + 24 + 4 = 56.
    Put16(tiff, 2, l.Little);
    Entry(tiff, 0x0201, 4, std::uint32_t(56 + l.OffsetDelta), l.Little);
    Entry(tiff, 0x0202, 4, std::uint32_t(std::int64_t(thumb.size()) + l.LengthDelta), l.Little);
    Put32(tiff, 0, l.Little);
    tiff.insert(tiff.end(), thumb.begin(), thumb.end());

    std::vector<std::uint8_t> file = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'J', 'F'};  // SOI, a short APP0
    const std::size_t segLength = tiff.size() + 6 + 2 + std::size_t(l.SegmentLengthDelta);
    file.insert(file.end(), {0xFF, 0xE1, std::uint8_t(segLength >> 8), std::uint8_t(segLength)});
    file.insert(file.end(), {'E', 'x', 'i', 'f', 0, 0});
    file.insert(file.end(), tiff.begin(), tiff.end());
    file.insert(file.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
    return file;
}

} // namespace

TEST(ExifThumbnail, FoundInBothByteOrdersWithItsOrientation) {
    const auto thumb = SmallJpeg();
    for (bool little : {true, false}) {
        TLayout l;
        l.Little = little;
        const auto file = MakeFile(thumb, l);
        const TExifThumbnail t = FindExifThumbnail(file.data(), file.size());
        ASSERT_TRUE(t.Found()) << little;
        EXPECT_EQ(t.Orientation, 6);
        ASSERT_EQ(t.Length, thumb.size());
        EXPECT_TRUE(std::equal(thumb.begin(), thumb.end(), file.begin() + std::ptrdiff_t(t.Offset)));
    }
}

TEST(ExifThumbnail, DamagedDirectoriesGiveNone) {
    const auto thumb = SmallJpeg();
    struct TCase {
        const char* Name;
        TLayout Layout;
        std::size_t Truncate;  // 0: whole file
    };
    TLayout past, longer, huge, self, segment, odd;
    past.OffsetDelta = 100000;
    longer.LengthDelta = 1;
    huge.LengthDelta = 0x7FFFFFFF;
    self.Ifd1PointsToIfd0 = true;
    segment.SegmentLengthDelta = 5000;  // the segment claims bytes the file lacks
    odd.OffsetDelta = 1;                // no JPEG start there
    const TCase cases[] = {
        {"offset past the segment", past, 0}, {"length one too long", longer, 0},
        {"length near 2^31", huge, 0},        {"IFD1 is IFD0", self, 0},
        {"segment longer than file", segment, 0}, {"offset not at a JPEG", odd, 0},
        {"file cut inside the thumbnail", TLayout{}, 80},
    };
    for (const TCase& c : cases) {
        auto file = MakeFile(thumb, c.Layout);
        if (c.Truncate) file.resize(c.Truncate);
        EXPECT_FALSE(FindExifThumbnail(file.data(), file.size()).Found()) << c.Name;
    }
    // Every prefix of a good file: found or not, nothing is read past the end (the sanitizer
    // build checks); the thumbnail is found only when all of it is there.
    const auto file = MakeFile(thumb, TLayout{});
    for (std::size_t n = 0; n < file.size(); ++n) {
        std::vector<std::uint8_t> prefix(file.begin(), file.begin() + std::ptrdiff_t(n));
        const TExifThumbnail t = FindExifThumbnail(prefix.data(), prefix.size());
        if (t.Found()) {
            EXPECT_LE(t.Offset + t.Length, n);
        }
    }
}

TEST(ExifThumbnail, ReadsWhatExiv2Embedded) {
    TScratchDir dir;
    const std::string photo = dir / "photo.jpg";
    WritePicture(photo, {TPictureImage{MakeGradient(64, 48), 0}});
    const auto thumb = SmallJpeg();
    {
        auto image = Exiv2::ImageFactory::open(photo);
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = std::uint16_t(8);
        Exiv2::ExifThumb(image->exifData()).setJpegThumbnail(thumb.data(), long(thumb.size()));
        image->writeMetadata();
    }
    int orientation = 0;
    const auto bytes = ReadExifThumbnail(photo, &orientation);
    EXPECT_EQ(bytes, thumb);
    EXPECT_EQ(orientation, 8);

    // A photo without EXIF, a PNG and a missing file give nothing.
    WritePicture(dir / "plain.jpg", {TPictureImage{MakeGradient(8, 8), 0}});
    WritePicture(dir / "plain.png", {TPictureImage{MakeGradient(8, 8), 0}});
    for (const char* name : {"plain.jpg", "plain.png", "missing.jpg"}) {
        EXPECT_TRUE(ReadExifThumbnail(dir / name, &orientation).empty()) << name;
        EXPECT_EQ(orientation, 1) << name;
    }
}
