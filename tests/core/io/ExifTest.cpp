// EXIF rows as the info list and the browser's tag table show them.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "IoTestSupport.h"
#include "core/io/Exif.h"

using namespace lumivra;
using namespace lumivra::iotest;

TEST(Exif, ExposureFractionReducesByTenDownToTwo) {
    const std::pair<double, const char*> cases[] = {
        {0.004, "1/250"}, {0.5, "1/2"}, {2, "2/1"}, {0, "0/1"}, {0.0166667, "16667/1000000"},
        {1.0 / 3, "333333/1000000"}, {0.000125, "1/8000"}, {30, "30/1"},
    };
    // The texts correspond to t in millionths with common factors divided out: 0.004 is
    // 4000/1000000 and comes down to 1/250. 0.0166667 becomes 16667 millionths, which share no
    // factor with a million, so the fraction stays long instead of turning into 1/60.
    for (auto [t, text] : cases) EXPECT_EQ(ExposureFraction(t), text) << t;
}

TEST(Exif, FileWithoutExifShowsEmptyTextsAndZeros) {
    TScratchDir dir;
    WritePicture(dir / "plain.jpg", {TPictureImage{MakeGradient(8, 8), 0}});
    const TExifData e = ReadExif(dir / "plain.jpg");
    EXPECT_FALSE(e.Found);
    // The table has a fixed set of rows even when no tag was found. This check must stop the test
    // on failure, because the rows are then read by index up to 45.
    ASSERT_EQ(e.Rows.size(), 46u);
    EXPECT_EQ(e.Rows[0].Name, "ImageDescription");
    EXPECT_EQ(e.Rows[45].Name, "XP Subject");
    EXPECT_EQ(e.Row("Make")->Value, "");
    EXPECT_EQ(e.Row("Orientation")->Value, "0");
    EXPECT_EQ(e.Row("FNumber")->Value, "0");
    EXPECT_EQ(e.Row("ExposureTime")->Value, "0/1 sec");
    // Unreadable files give the same empty rows.
    EXPECT_FALSE(ReadExif(dir / "missing.jpg").Found);
}

TEST(Exif, TagsAreFormattedByKind) {
    TScratchDir dir;
    const std::string path = dir / "cam.jpg";
    WritePicture(path, {TPictureImage{MakeGradient(8, 8), 0}});
    {
        // The tags are changed in memory through a reference into the image and reach the file
        // only with writeMetadata. The block ends the image's life before ReadExif opens the same
        // path.
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.ImageDescription"] = "Harbour at dawn";
        exif["Exif.Image.Make"] = "Camera Maker";
        exif["Exif.Image.Model"] = "Model X";
        exif["Exif.Image.Orientation"] = std::uint16_t(6);
        exif["Exif.Image.XResolution"] = Exiv2::URational(300, 1);
        exif["Exif.Image.DateTime"] = "2024:05:06 07:08:09";
        exif["Exif.Image.Copyright"] = "Someone";
        exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
        exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2, 3);
        // The version is four raw characters without a terminating zero, so it is built as a value
        // of undefined type. add stores a copy, so the local value may go away.
        Exiv2::DataValue version(Exiv2::undefined);
        version.read(reinterpret_cast<const Exiv2::byte*>("0230"), 4, Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey("Exif.Photo.ExifVersion"), &version);
        exif["Exif.Photo.PixelXDimension"] = std::uint32_t(4000);
        // "Hé" in UTF-16 little endian, with its terminating zero.
        Exiv2::DataValue title(Exiv2::unsignedByte);
        const Exiv2::byte utf16[] = {'H', 0, 0xE9, 0, 0, 0};
        title.read(utf16, sizeof utf16, Exiv2::littleEndian);
        exif.add(Exiv2::ExifKey("Exif.Image.XPTitle"), &title);
        image->writeMetadata();
    }
    const TExifData e = ReadExif(path);
    ASSERT_TRUE(e.Found);
    // Rationals appear as decimals with up to 15 significant digits, so 28/10 gives 2.8 and -2/3
    // ends in a rounded 7; exposure time stays a fraction. An absent tag shows empty text or 0
    // depending on its kind.
    const std::pair<const char*, const char*> rows[] = {
        {"ImageDescription", "Harbour at dawn"}, {"Make", "Camera Maker"}, {"Orientation", "6"},
        {"XResolution", "300"}, {"ExposureTime", "1/250 sec"}, {"FNumber", "2.8"},
        {"ExposureBiasValue", "-0.666666666666667"}, {"ExifVersion", "0230"}, {"ExifImageWidth", "4000"},
        {"XP Title", "H\xC3\xA9"}, {"Software", ""}, {"Flash", "0"},
    };
    for (auto [name, value] : rows) {
        ASSERT_NE(e.Row(name), nullptr) << name;
        EXPECT_EQ(e.Row(name)->Value, value) << name;
    }
    // Present tells a tag that is missing from one whose value is merely empty.
    EXPECT_TRUE(e.Row("Make")->Present);
    EXPECT_FALSE(e.Row("Software")->Present);
    EXPECT_EQ(e.Description, "Harbour at dawn");
    EXPECT_EQ(e.CameraModel, "Model X");
    EXPECT_EQ(e.Date, "2024:05:06 07:08:09");
    EXPECT_EQ(e.Copyright, "Someone");
    EXPECT_EQ(e.ExifVersion, "0230");
}
