// Embedded colour profiles are converted to sRGB when a picture is read.
#include <gtest/gtest.h>

#include <lcms2.h>

#include <algorithm>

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

// A CMYK profile that maps every ink mix to a neutral grey whose lightness falls with the
// strongest ink (L* = 100 - 100 x ink), so its effect cannot be mistaken for the plain
// CMYK formula.
int GreySampler(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
    const int ink = std::max({in[0], in[1], in[2], in[3]});
    const cmsCIELab lab = {100.0 - 100.0 * ink / 65535.0, 0, 0};
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

std::vector<std::uint8_t> GreyCmykProfile() {
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, const_cast<cmsCIEXYZ*>(cmsD50_XYZ()));
    cmsPipeline* lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, &GreySampler, nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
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

TEST(ColourProfile, CmykJpegIsConvertedThroughItsProfile) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    WriteBytes(dir / "grey.icc", GreyCmykProfile());
    WritePicture(dir / "plain.png", {TPictureImage{TLayerBitmap(16, 16, RGB(200, 30, 90)), 0}});
    ASSERT_TRUE(RunConvert(dir / "plain.png" + " -colorspace CMYK -quality 100 " + (dir / "cmyk.jpg")));
    ASSERT_TRUE(RunConvert(dir / "cmyk.jpg" + " -profile " + (dir / "grey.icc") + " " + (dir / "tagged.jpg")));
    // Without a profile: the plain formula keeps the colour.
    const TColor plain = ReadPicture(dir / "cmyk.jpg")[0].Bitmap.Colour.GetColor(8, 8);
    EXPECT_NEAR(GetRValue(plain), 200, 4);
    EXPECT_NEAR(GetGValue(plain), 30, 4);
    EXPECT_NEAR(GetBValue(plain), 90, 4);
    // The strongest ink is magenta, (200 - 30) / 200 = 85%: L* 15, sRGB grey about 37.
    const TColor c = ReadPicture(dir / "tagged.jpg")[0].Bitmap.Colour.GetColor(8, 8);
    EXPECT_NEAR(GetRValue(c), 37, 6);
    EXPECT_NEAR(GetGValue(c), 37, 6);
    EXPECT_NEAR(GetBValue(c), 37, 6);
}
