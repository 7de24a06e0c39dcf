// Embedded colour profiles are converted to sRGB when a picture is read.
#include <gtest/gtest.h>

#include <lcms2.h>

#include "IoTestSupport.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

// An RGB profile with the sRGB primaries but linear tone curves: a stored 128 means half the
// light, which sRGB writes as about 188 (64 gives 137, 32 gives 99).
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

} // namespace

TEST(ColourProfile, EmbeddedProfileIsAppliedOnReading) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    WriteBytes(dir / "linear.icc", LinearProfile());
    WritePicture(dir / "plain.png", {TPictureImage{TLayerBitmap(16, 16, RGB(128, 64, 32)), 0}});
    for (const char* name : {"tagged.png", "tagged.tif", "tagged.jpg"}) {
        SCOPED_TRACE(name);
        // With no profile in the source, ImageMagick attaches this one without converting.
        ASSERT_TRUE(RunConvert(dir / "plain.png" + " -quality 100 -profile " + (dir / "linear.icc") + " " + (dir / name)));
        const auto image = ReadPicture(dir / name);
        const TColor c = image[0].Bitmap.Colour.GetColor(8, 8);
        EXPECT_NEAR(GetRValue(c), 188, 2);
        EXPECT_NEAR(GetGValue(c), 137, 2);
        EXPECT_NEAR(GetBValue(c), 99, 2);
    }
    // Without a profile the bytes stay as stored.
    EXPECT_EQ(ReadPicture(dir / "plain.png")[0].Bitmap.Colour.GetColor(8, 8), RGB(128, 64, 32));
}
