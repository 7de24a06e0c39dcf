// Save for Web: encoder settings of the three web formats, the preview round trip through
// the scratch file, the losses and the size gauge.
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "core/Errors.h"
#include "core/io/PictureFormats.h"
#include "core/io/WebSave.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

bool AllBlack(const TRaster& r) {
    for (std::size_t i = 0; i < r.SizeBytes(); ++i)
        if (r.Data()[i] != 0) return false;
    return true;
}

// Whether a JPEG's frame header is the progressive one (SOF2) rather than the baseline one.
bool ProgressiveJpeg(const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 2; i + 1 < b.size(); ++i) {
        if (b[i] != 0xFF) continue;
        if (b[i + 1] == 0xC2) return true;
        if (b[i + 1] == 0xC0 || b[i + 1] == 0xC1) return false;
    }
    return false;
}

// The interlace flag of a GIF's first image descriptor (the file we write has no global
// colour table and one graphic control extension before the image).
bool InterlacedGif(const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 13; i + 9 < b.size(); ++i)
        if (b[i] == 0x2C) return (b[i + 9] & 0x40) != 0;
    return false;
}

} // namespace

TEST(WebSave, GaugeFollowsSizeAndLimit) {
    struct TCase {
        long long Size;
        int Limit;
        int Length;
        bool Past;
        int Red, Green;
        const char* Text;
    } cases[] = {
        {5000, 100, 4, false, 13, 242, "4.88 Kb"},         // 3.96 pixels, nearly pure green
        {20480, 100, 16, false, 50, 205, "20 Kb"},         // whole kilobytes from 11 on
        {11263, 100, 9, false, 28, 227, "11.00 Kb"},       // 10 whole kilobytes: still two decimals
        {0, 10, 0, false, 0, 255, "0.00 Kb"},
        {100 * 1024, 100, 81, false, 255, 0, "100 Kb"},    // at the limit: the full bar, red
        {101 * 1024, 100, 81, true, 255, 0, "101 Kb"},     // past it: all red
        {3 * 1024 * 1024, 10, 81, true, 255, 0, "3072 Kb"},
        {-1, 100, 0, false, 0, 0, ""},                     // not measured: nothing drawn
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Size);
        const TWebGauge g = WebSizeGauge(c.Size, c.Limit, 81);
        EXPECT_EQ(g.Length, c.Length);
        EXPECT_EQ(g.PastLimit, c.Past);
        EXPECT_EQ(g.Text, c.Text);
        if (c.Size >= 0) {
            EXPECT_EQ(g.Colour, RGB(std::uint8_t(c.Red), std::uint8_t(c.Green), 0));
        }
    }
}

TEST(WebSave, SettingsBecomeEncoderOptions) {
    TWriteOptions base;
    base.IccProfile = {1, 2, 3};
    base.Exif = {'I', 'I', '*', 0};
    TWebSaveSettings s;
    s.Format = TWebFormat::Gif;
    s.GifColoursIndex = 3;
    s.GifTransparent = true;
    s.GifInterlaced = true;
    TWriteOptions o = WebWriteOptions(s, base);
    EXPECT_EQ(o.GifColours, 16);
    EXPECT_TRUE(o.GifTransparent);
    EXPECT_TRUE(o.GifInterlaced);
    EXPECT_EQ(o.IccProfile, base.IccProfile);  // the picture's profile and EXIF go along
    EXPECT_EQ(o.Exif, base.Exif);

    s = TWebSaveSettings{};
    s.Format = TWebFormat::Jpeg;
    s.JpegQuality = 33;
    s.JpegSmoothing = 12;
    s.JpegColourSpace = TJpegColourSpace::CMYK;
    s.JpegHuffman = false;
    s.JpegProgressive = false;
    o = WebWriteOptions(s);
    EXPECT_EQ(o.JpegQuality, 33);
    EXPECT_EQ(o.JpegSmoothing, 12);
    EXPECT_EQ(o.JpegColourSpace, TJpegColourSpace::CMYK);
    EXPECT_FALSE(o.JpegOptimizeHuffman);
    EXPECT_FALSE(o.JpegProgressive);

    // PNG-8: the colour count of the list, the row filter; PNG-24: true colour.
    s = TWebSaveSettings{};
    EXPECT_EQ(WebWriteOptions(s).PngColours, 256);
    s.PngColoursIndex = 0;
    s.PngFilter = TPngRowFilter::Sub;
    EXPECT_EQ(WebWriteOptions(s).PngColours, 2);
    EXPECT_EQ(WebWriteOptions(s).PngFilter, TPngRowFilter::Sub);
    s.Png8 = false;
    EXPECT_EQ(WebWriteOptions(s).PngColours, 0);
    // "Compression" never weakens the deflate level as it moves up.
    s.Png8 = true;
    int last = 0;
    for (int c = 0; c <= 9; ++c) {
        s.PngCompression = c;
        const int level = WebWriteOptions(s).PngCompression;
        EXPECT_GE(level, std::max(last, 6));
        EXPECT_LE(level, 9);
        last = level;
    }
    EXPECT_EQ(last, 9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(WebColourCount(i), 2 << i);
    EXPECT_STREQ(WebExtension(TWebFormat::Gif), ".gif");
    EXPECT_STREQ(WebExtension(TWebFormat::Jpeg), ".jpg");
    EXPECT_STREQ(WebExtension(TWebFormat::Png), ".png");
}

// The preview writes the scratch file, measures it and reads back what the file holds.
TEST(WebSave, PreviewRoundTripThroughTheScratchFile) {
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(64, 48);
    struct TCase {
        const char* Name;
        TWebSaveSettings Settings;
        int MaxLoss;  // largest colour difference allowed
    };
    std::vector<TCase> cases;
    TWebSaveSettings s;
    s.Png8 = false;
    cases.push_back({"png24", s, 0});
    s = {};
    s.PngColoursIndex = 3;  // 16 colours
    cases.push_back({"png8", s, 255});
    s = {};
    s.Format = TWebFormat::Jpeg;
    s.JpegQuality = 95;
    cases.push_back({"jpeg", s, 255});
    s = {};
    s.Format = TWebFormat::Gif;
    s.GifColoursIndex = 7;
    s.GifInterlaced = true;
    cases.push_back({"gif", s, 255});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string scratch = dir / (std::string("temp") + WebExtension(c.Settings.Format));
        const TWebPreview p = MakeWebPreview(source, c.Settings, scratch);
        EXPECT_EQ(p.Size, static_cast<long long>(p.Bytes.size()));
        EXPECT_EQ(ReadBytes(scratch), p.Bytes);
        const auto back = ReadPicture(scratch);
        EXPECT_TRUE(back[0].Bitmap == p.Result);
        EXPECT_LE(MaxDifference(p.Result.Colour, source.Colour), c.MaxLoss);
        // The losses are the absolute differences, pixel by pixel.
        for (int y = 0; y < source.Height(); y += 7)
            for (int x = 0; x < source.Width(); x += 5)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(p.Losses.Pixel(x, y)[k], std::abs(source.Colour.Pixel(x, y)[k] - p.Result.Colour.Pixel(x, y)[k]));
    }
    // A lossless PNG-24 of an RGB picture loses nothing: the Losses picture is black.
    TWebSaveSettings png24;
    png24.Png8 = false;
    EXPECT_TRUE(AllBlack(MakeWebPreview(source, png24, dir / "temp.png").Losses));
}

TEST(WebSave, EncoderSettingsReachTheFile) {
    const TLayerBitmap source = MakeGradient(80, 60);
    // PNG-8: a palette of at most the chosen count, stored with as few bits as it needs.
    for (int index : {0, 1, 3, 7}) {
        SCOPED_TRACE(index);
        TWebSaveSettings s;
        s.PngColoursIndex = index;
        const auto bytes = EncodeForWeb(source, s);
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[25], 3);  // colour type: palette
        EXPECT_EQ(bytes[24], index == 0 ? 1 : index == 1 ? 2 : index == 3 ? 4 : 8);
        const auto back = DecodePicture("a.png", bytes.data(), bytes.size());
        EXPECT_LE(CountColours(back[0].Bitmap.Colour), WebColourCount(index));
    }
    // JPEG: progressive or baseline, grey, optimised tables.
    TWebSaveSettings j;
    j.Format = TWebFormat::Jpeg;
    EXPECT_TRUE(ProgressiveJpeg(EncodeForWeb(source, j)));
    j.JpegProgressive = false;
    const auto optimised = EncodeForWeb(source, j);
    EXPECT_FALSE(ProgressiveJpeg(optimised));
    j.JpegHuffman = false;
    EXPECT_LT(optimised.size(), EncodeForWeb(source, j).size());
    j.JpegColourSpace = TJpegColourSpace::Grey;
    const auto grey = EncodeForWeb(source, j);
    const auto g = DecodePicture("a.jpg", grey.data(), grey.size());
    const std::uint8_t* p = g[0].Bitmap.Colour.Pixel(40, 30);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    // GIF: the interlace flag; transparency only when asked for.
    TLayerBitmap holes = MakeBlocks(32, 32, 4);
    for (int x = 0; x < 32; ++x) holes.Alpha.Set(x, 3, 0);
    TWebSaveSettings gif;
    gif.Format = TWebFormat::Gif;
    EXPECT_FALSE(InterlacedGif(EncodeForWeb(holes, gif)));
    auto b = EncodeForWeb(holes, gif);
    EXPECT_EQ(DecodePicture("a.gif", b.data(), b.size())[0].Bitmap.Alpha.Get(5, 3), 255);
    gif.GifInterlaced = true;
    gif.GifTransparent = true;
    b = EncodeForWeb(holes, gif);
    EXPECT_TRUE(InterlacedGif(b));
    EXPECT_EQ(DecodePicture("a.gif", b.data(), b.size())[0].Bitmap.Alpha.Get(5, 3), 0);
    // PNG-24 keeps the alpha channel only with "Alpha-Channel".
    TWebSaveSettings png24;
    png24.Png8 = false;
    b = EncodeForWeb(holes, png24);
    EXPECT_EQ(DecodePicture("a.png", b.data(), b.size())[0].Bitmap.Alpha.Get(5, 3), 255);
    EXPECT_EQ(b[25], 2);  // RGB
    png24.PngAlpha = true;
    b = EncodeForWeb(holes, png24);
    EXPECT_EQ(DecodePicture("a.png", b.data(), b.size())[0].Bitmap.Alpha.Get(5, 3), 0);
}

TEST(WebSave, LossesIgnoreWhatNeitherPictureShows) {
    TLayerBitmap source(3, 1, clWhite, 255);
    TLayerBitmap result(3, 1, clBlack, 255);
    source.Alpha.Set(0, 0, 0);
    result.Alpha.Set(0, 0, 0);  // invisible in both
    source.Alpha.Set(1, 0, 100);
    result.Alpha.Set(1, 0, 0);  // a half-transparent pixel that vanished is a loss
    const TRaster d = WebLosses(source, result);
    EXPECT_EQ(d.GetColor(0, 0), clBlack);
    EXPECT_EQ(d.GetColor(1, 0), clWhite);
    EXPECT_EQ(d.GetColor(2, 0), clWhite);
    EXPECT_THROW(WebLosses(source, TLayerBitmap(2, 1)), ELumivraError);
}

TEST(WebSave, ScratchFileProblems) {
    TScratchDir dir;
    EXPECT_EQ(MeasureFile(dir / "missing.png"), -1);
    EXPECT_EQ(MeasureFile(dir.Path().string()), -1);
    // A scratch "file" that is a folder cannot be written: a message, not a crash.
    std::filesystem::create_directories(dir / "temp.png");
    EXPECT_THROW(MakeWebPreview(MakeBlocks(8, 8), TWebSaveSettings{}, dir / "temp.png"), ELumivraError);
    EXPECT_THROW(MakeWebPreview(TLayerBitmap(), TWebSaveSettings{}, dir / "x.png"), ELumivraError);
}

// What the web files hold, as ImageMagick reads them.
TEST(WebSave, ImageMagickReadsWhatThePreviewShows) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(50, 40);
    std::vector<std::pair<const char*, TWebSaveSettings>> cases;
    TWebSaveSettings s;
    s.PngColoursIndex = 4;
    cases.push_back({"png8", s});
    s = {};
    s.Png8 = false;
    cases.push_back({"png24", s});
    s = {};
    s.Format = TWebFormat::Gif;
    s.GifColoursIndex = 5;
    s.GifInterlaced = true;
    cases.push_back({"gif", s});
    s = {};
    s.Format = TWebFormat::Jpeg;
    cases.push_back({"jpeg", s});
    s.JpegColourSpace = TJpegColourSpace::RGB;
    s.JpegProgressive = false;
    cases.push_back({"jpeg-rgb", s});
    s.JpegColourSpace = TJpegColourSpace::Grey;
    cases.push_back({"jpeg-gray", s});
    s.JpegColourSpace = TJpegColourSpace::CMYK;
    cases.push_back({"jpeg-cmyk", s});
    s.JpegColourSpace = TJpegColourSpace::YCbCrK;
    cases.push_back({"jpeg-ycck", s});
    for (const auto& [name, settings] : cases) {
        SCOPED_TRACE(name);
        const std::string file = dir / (std::string(name) + WebExtension(settings.Format));
        const TWebPreview p = MakeWebPreview(source, settings, file);
        ASSERT_TRUE(RunConvert(file + " -depth 8 PNG24:" + (dir / "im.png")));
        const auto im = ReadPicture(dir / "im.png");
        // ImageMagick's JPEG decoder may round its colour conversion differently.
        EXPECT_LE(MaxDifference(im[0].Bitmap.Colour, p.Result.Colour), settings.Format == TWebFormat::Jpeg ? 2 : 0);
    }
}
