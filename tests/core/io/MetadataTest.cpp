// A picture keeps its EXIF data and colour profile through a save, with the tags that
// describe the stored pixels made true for what is written.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <lcms2.h>

#include "IoTestSupport.h"
#include "core/io/Exif.h"
#include "core/io/Metadata.h"
#include "core/io/PictureFormats.h"
#include "core/picture/Compositor.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

// An RGB profile with the sRGB primaries and linear tone curves: far enough from sRGB that
// a missing conversion shows (sRGB 188 is stored as 128).
std::vector<std::uint8_t> LinearProfile() {
    cmsCIExyY white;
    cmsWhitePointFromTemp(&white, 6504);
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(linear);
    return bytes;
}

// A 6 x 4 picture stored as a camera held sideways writes it: grey with a red top-left
// corner (stored), which is the top-right corner once turned upright (orientation 6).
TLayerBitmap Stored() {
    TLayerBitmap b(6, 4, RGB(128, 128, 128), 255);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) b.Colour.SetColor(x, y, RGB(220, 20, 20));
    return b;
}

// Adds camera tags and a thumbnail to a file, as a camera would have written them.
void AddCameraTags(const std::string& path, int orientation) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Camera Maker";
    exif["Exif.Image.Model"] = "Model X";
    exif["Exif.Image.Orientation"] = std::uint16_t(orientation);
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
    exif["Exif.Photo.PixelXDimension"] = std::uint32_t(6000);
    exif["Exif.Photo.PixelYDimension"] = std::uint32_t(4000);
    const std::vector<std::uint8_t> thumb = EncodePicture("t.jpg", {TPictureImage{TLayerBitmap(8, 8, clBlue, 255), 0}});
    Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), long(thumb.size()));
    image->writeMetadata();
}

struct TTags {
    Exiv2::ExifData Exif;
    std::string Get(const char* key) const {
        const auto it = Exif.findKey(Exiv2::ExifKey(key));
        return it == Exif.end() ? std::string("(none)") : it->toString();
    }
    bool HasThumbnail() const { return Exiv2::ExifThumbC(Exif).copy().size_ > 0; }
};

TTags ReadTags(const std::string& path) {
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    return {image->exifData()};
}

// Answers the save dialog with a fixed name; a TIFF is written as the multi-image dialog's
// OK would write it, with the document's write options.
struct TSaveHost : TSilentDocumentHost {
    std::string Target;
    std::optional<std::string> AskSaveFileName(TPicSheet&, const std::string&, const std::string&) override {
        return Target;
    }
    bool MultiImageSave(TPicSheet& doc, const std::string& target) override {
        WritePicture(target, {TPictureImage{doc.Pic.Layers[0].Bitmap, 0}}, doc.WriteOptions);
        return true;
    }
};

} // namespace

TEST(Metadata, SavingKeepsExifAndProfileAndMakesThemTrue) {
    TScratchDir dir;
    const std::vector<std::uint8_t> profile = LinearProfile();
    TWriteOptions withProfile;
    withProfile.JpegQuality = 100;
    withProfile.IccProfile = profile;
    WritePicture(dir / "camera.jpg", {TPictureImage{Stored(), 0}}, withProfile);
    AddCameraTags(dir / "camera.jpg", 6);
    ASSERT_EQ(ReadTags(dir / "camera.jpg").Get("Exif.Image.Orientation"), "6");
    ASSERT_TRUE(ReadTags(dir / "camera.jpg").HasThumbnail());

    TSaveHost host;
    TDocumentTable table(&host);
    TPicSheet& doc = table.OpenPicture(dir / "camera.jpg");
    // Opened upright: 4 x 6, the red corner at the top right.
    ASSERT_EQ(doc.Pic.Width(), 4);
    ASSERT_EQ(doc.Pic.Height(), 6);
    const TRaster& shown = doc.Pic.Layers[0].Bitmap.Colour;
    EXPECT_NEAR(GetRValue(shown.GetColor(3, 0)), 220, 8);
    EXPECT_NEAR(GetRValue(shown.GetColor(0, 0)), 128, 8);
    EXPECT_EQ(doc.WriteOptions.IccProfile, profile);

    struct TCase {
        const char* Name;
        double Tolerance;  // mean colour difference after the profile's round trip (and JPEG's loss)
    } cases[] = {{"saved.jpg", 8}, {"saved.png", 1}, {"saved.tif", 1}, {"saved.webp", 1}};
    doc.WriteOptions.JpegQuality = 100;
    doc.WriteOptions.WebpLossless = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        host.Target = dir / c.Name;
        ASSERT_TRUE(table.SaveAs(doc));
        const TTags tags = ReadTags(host.Target);
        EXPECT_EQ(tags.Get("Exif.Image.Make"), "Camera Maker");
        EXPECT_EQ(tags.Get("Exif.Image.Model"), "Model X");
        EXPECT_EQ(tags.Get("Exif.Photo.DateTimeOriginal"), "2024:05:06 07:08:09");
        EXPECT_EQ(tags.Get("Exif.Photo.ExposureTime"), "1/250");
        EXPECT_EQ(tags.Get("Exif.Image.Orientation"), "1") << "the pixels are written upright";
        EXPECT_EQ(tags.Get("Exif.Photo.PixelXDimension"), "4");
        EXPECT_EQ(tags.Get("Exif.Photo.PixelYDimension"), "6");
        EXPECT_FALSE(tags.HasThumbnail()) << "the old thumbnail would show the old picture";
        // The info list reads the same tags back.
        EXPECT_EQ(ReadExif(host.Target).CameraModel, "Model X");
        // The profile is embedded and the colours stored in it: read back (converted to sRGB)
        // they are the picture's.
        EXPECT_EQ(ReadPictureMetadata(host.Target).IccProfile, profile);
        const auto back = ReadPicture(host.Target);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_LE(MeanDifference(back[0].Bitmap.Colour, shown), c.Tolerance);
        // Stored without the conversion the colours would be far off (sRGB 128 is about 55
        // in the linear profile).
        EXPECT_NEAR(GetGValue(back[0].Bitmap.Colour.GetColor(0, 5)), GetGValue(shown.GetColor(0, 5)), 6);
        // Opening the saved file does not turn it again.
        TSaveHost other;
        TDocumentTable reopened(&other);
        EXPECT_EQ(reopened.OpenPicture(host.Target).Pic.Width(), 4);
    }
}

TEST(Metadata, EveryOrientationIsTurnedUpright) {
    // Stored 3 x 2: the pixel that belongs at the top-left of the upright picture is red.
    struct TCase {
        int Orientation;
        int StoredX, StoredY;  // where the red pixel is stored
        int W, H;              // the upright size
    } cases[] = {
        {1, 0, 0, 3, 2}, {2, 2, 0, 3, 2}, {3, 2, 1, 3, 2}, {4, 0, 1, 3, 2},
        {5, 0, 0, 2, 3}, {6, 0, 1, 2, 3}, {7, 2, 1, 2, 3}, {8, 2, 0, 2, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Orientation);
        TLayerBitmap b(3, 2, clWhite, 255);
        b.Colour.SetColor(c.StoredX, c.StoredY, clRed);
        ApplyExifOrientation(b, c.Orientation);
        ASSERT_EQ(b.Width(), c.W);
        ASSERT_EQ(b.Height(), c.H);
        EXPECT_EQ(b.Colour.GetColor(0, 0), clRed);
    }
}

TEST(Metadata, PicturesWithoutMetadataAndDamagedBlocksWriteNone) {
    TScratchDir dir;
    WritePicture(dir / "plain.png", {TPictureImage{Stored(), 0}});
    const TPictureMetadata none = ReadPictureMetadata(dir / "plain.png");
    EXPECT_TRUE(none.Exif.empty());
    EXPECT_TRUE(none.IccProfile.empty());
    EXPECT_TRUE(ReadPictureMetadata(dir / "missing.png").Exif.empty());
    // A damaged EXIF block or profile is dropped, never a failed save.
    TWriteOptions damaged;
    damaged.Exif = {'I', 'I', 42, 0, 99, 99, 99, 99, 1, 2, 3};
    damaged.IccProfile = {1, 2, 3, 4, 5};
    for (const char* name : {"d.jpg", "d.png", "d.tif", "d.webp"}) {
        SCOPED_TRACE(name);
        WritePicture(dir / name, {TPictureImage{Stored(), 0}}, damaged);
        EXPECT_EQ(ReadPicture(dir / name)[0].Bitmap.Width(), 6);
        EXPECT_TRUE(ReadPictureMetadata(dir / name).IccProfile.empty());
    }
    EXPECT_EQ(ExifOrientation(damaged.Exif), 1);
}
