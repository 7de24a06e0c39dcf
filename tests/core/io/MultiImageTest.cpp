// GIF, TIFF, icon and cursor files with several images; JPEG 2000 and WebP.
#include <gtest/gtest.h>

#include "IoTestSupport.h"
#include "core/io/PictureFormats.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

// These tests encode pictures into a file, decode it again and compare pixels, sizes, alpha and
// delays, either through a scratch folder (WritePicture, ReadPicture) or in memory (EncodePicture,
// DecodePicture). The extension of the name passed in selects the format to write. Image and
// Frames build the input lists, and the decoded list must keep their order. Tests that exchange
// files with ImageMagick skip themselves when it is not installed. The last two feed damaged bytes
// to the decoders and check the preset icon depth.
TPictureImage Image(TLayerBitmap b, int delay = 0) { return TPictureImage{std::move(b), delay}; }

// Three frames of the same size that differ in a small area each.
std::vector<TPictureImage> Frames(int w = 30, int h = 20) {
    std::vector<TPictureImage> frames;
    for (int k = 0; k < 3; ++k) {
        TLayerBitmap b = MakeBlocks(w, h, 4);
        // Frame k is black in columns 3k to 3k+4 of rows 2 to 5, so frame 2 paints columns 6 to 10
        // and the picture must be at least 11 x 6. A later frame must also restore what an earlier
        // one painted: columns 0 to 2 are black in frame 0 but not in frame 1.
        for (int y = 2; y < 6; ++y)
            for (int x = 3 * k; x < 3 * k + 5; ++x) b.Colour.SetColor(x, y, clBlack);
        // The delays are 100, 200 and 300 ms: different, so that swapped frames show, and whole
        // hundredths of a second, so that GIF stores them exactly.
        frames.push_back(Image(std::move(b), 100 * (k + 1)));
    }
    return frames;
}

} // namespace

TEST(MultiImage, GifFramesComeBackInOrderWithTheirDelays) {
    TScratchDir dir;
    const auto frames = Frames();
    for (bool optimise : {true, false}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(optimise * 10 + interlaced);
            TWriteOptions o;
            o.GifOptimize = optimise;
            o.GifInterlaced = interlaced;
            WritePicture(dir / "a.gif", frames, o);
            const auto back = ReadPicture(dir / "a.gif");
            // A fatal check, because the loop below indexes back[0] to back[2].
            ASSERT_EQ(back.size(), 3u);
            for (std::size_t k = 0; k < 3; ++k) {
                EXPECT_TRUE(back[k].Bitmap == frames[k].Bitmap) << "frame " << k;
                EXPECT_EQ(back[k].DelayMs, frames[k].DelayMs);
            }
        }
    }
    EXPECT_EQ(PictureImageCount(dir / "a.gif"), 3);
    EXPECT_TRUE(IsAnimatedGif(dir / "a.gif"));
    // GifFrameDelay answers in hundredths of a second, so the 100 ms of the first frame give 10.
    // The file is the one left by the last pass of the loops.
    EXPECT_EQ(GifFrameDelay(dir / "a.gif"), 10);
    // A single frame does not count as animated, even though it carries a delay of 100 ms.
    WritePicture(dir / "one.GIF", {frames[0]});
    EXPECT_FALSE(IsAnimatedGif(dir / "one.GIF"));
}

TEST(MultiImage, GifDelayOptionIsWrittenInHundredths) {
    TWriteOptions o;
    // The option overrides the frames' own 100, 200 and 300 ms. The value is cut, not rounded: 95
    // ms becomes 9 hundredths and reads back as 90, where rounding would give 100.
    o.GifDelayMs = 95;  // 9 hundredths of a second
    const auto bytes = EncodePicture("a.gif", Frames(), o);
    const auto back = DecodePicture("a.gif", bytes.data(), bytes.size());
    for (const auto& f : back) EXPECT_EQ(f.DelayMs, 90);
}

TEST(MultiImage, GifTransparencyBecomesAlphaZero) {
    auto frames = Frames();
    // Columns 0 to 9 of row 15 become transparent, below the black patches, so x = 5 probes a
    // transparent pixel and x = 15 an opaque one.
    for (auto& f : frames)
        for (int x = 0; x < 10; ++x) f.Bitmap.Alpha.Set(x, 15, 0);
    TWriteOptions o;
    const auto bytes = EncodePicture("a.gif", frames, o);
    const auto back = DecodePicture("a.gif", bytes.data(), bytes.size());
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(back[k].Bitmap.Alpha.Get(5, 15), 0);
        EXPECT_EQ(back[k].Bitmap.Alpha.Get(15, 15), 255);
        EXPECT_EQ(back[k].Bitmap.Colour.GetColor(15, 15), frames[k].Bitmap.Colour.GetColor(15, 15));
    }
    // With transparency off, the pixel that had alpha 0 must come back opaque.
    o.GifTransparent = false;
    const auto opaque = EncodePicture("a.gif", frames, o);
    EXPECT_EQ(DecodePicture("a.gif", opaque.data(), opaque.size())[0].Bitmap.Alpha.Get(5, 15), 255);
}

TEST(MultiImage, GifColourCountLimitsThePalette) {
    const TLayerBitmap source = MakeGradient(40, 40);
    for (int colours : {2, 16, 256}) {
        TWriteOptions o;
        o.GifColours = colours;
        const auto bytes = EncodePicture("a.gif", {Image(source)}, o);
        const auto back = DecodePicture("a.gif", bytes.data(), bytes.size());
        // The limit is an upper bound: the encoder may use fewer colours than it was allowed.
        EXPECT_LE(CountColours(back[0].Bitmap.Colour), colours);
    }
}

// ImageMagick's own optimised animation, composed by us, against ImageMagick's coalesced frames.
TEST(MultiImage, GifFramesAreComposedAsShown) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    // Optimize crops later frames to the area that changed, so the reader has to compose them onto
    // what is already shown. A delay of 7 hundredths is the 70 ms expected below.
    ASSERT_TRUE(RunConvert("-size 24x16 -delay 7 xc:red \\( xc:red -fill blue -draw \"rectangle 2,2 8,8\" \\) "
                           "\\( xc:red -fill lime -draw \"rectangle 10,4 20,12\" \\) -layers Optimize " + (dir / "im.gif")));
    // Coalescing writes each frame in full as f0.png, f1.png and f2.png, which are the reference
    // pictures.
    ASSERT_TRUE(RunConvert(dir / "im.gif" + " -coalesce " + (dir / "f%d.png")));
    const auto frames = ReadPicture(dir / "im.gif");
    ASSERT_EQ(frames.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const auto expected = ReadPicture(dir / ("f" + std::to_string(k) + ".png"));
        EXPECT_EQ(frames[k].DelayMs, 70);
        EXPECT_EQ(MaxDifference(frames[k].Bitmap.Colour, expected[0].Bitmap.Colour), 0);
    }
}

TEST(MultiImage, TiffPagesKeepLayerOrderAndPixels) {
    TScratchDir dir;
    // Unlike the GIF frames, the pages differ in size, and the second has alpha, so each page must
    // keep its own dimensions and channels.
    std::vector<TPictureImage> pages = {Image(MakeGradient(30, 20)), Image(MakeGradient(17, 9, true)),
                                        Image(MakeBlocks(8, 8))};
    WritePicture(dir / "p.tif", pages);
    const auto back = ReadPicture(dir / "p.tif");
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(back[k].Bitmap.Colour == pages[k].Bitmap.Colour) << k;
        EXPECT_TRUE(back[k].Bitmap.Alpha == pages[k].Bitmap.Alpha) << k;
    }
    WritePicture(dir / "one.TIFF", {pages[0]});
    EXPECT_EQ(PictureImageCount(dir / "one.TIFF"), 1);
}

TEST(MultiImage, TiffVariantsOfImageMagickOpen) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeBlocks(40, 30, 8);
    WritePicture(dir / "src.png", {Image(source)});
    struct Case {
        const char* Name;
        const char* Options;
        // Largest difference allowed, up to 2. A higher value only switches the check to the mean
        // difference, whose limit is fixed at 4.0.
        int Tolerance;
    };
    const Case cases[] = {
        {"strips.tif", "-compress LZW", 0},
        {"tiles.tif", "-define tiff:tile-geometry=16x16 -compress Zip", 0},
        {"palette.tif", "-type Palette", 0},
        {"deep.tif", "-depth 16", 0},
        {"cmyk.tif", "-colorspace CMYK", 2},
        {"cmyk16.tif", "-colorspace CMYK -depth 16", 2},
        {"jpeg.tif", "-compress JPEG -quality 98", 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The slash binds tighter than the plus, so the full path is built first and the options
        // are appended to it.
        ASSERT_TRUE(RunConvert(dir / "src.png" + " " + c.Options + " " + (dir / c.Name)));
        const auto back = ReadPicture(dir / c.Name);
        ASSERT_EQ(back.size(), 1u);
        if (c.Tolerance > 2) EXPECT_LE(MeanDifference(back[0].Bitmap.Colour, source.Colour), 4.0);
        else EXPECT_LE(MaxDifference(back[0].Bitmap.Colour, source.Colour), c.Tolerance);
    }
    ASSERT_TRUE(RunConvert(dir / "src.png" + " -colorspace Gray " + (dir / "grey.tif")));
    const std::uint8_t* p = ReadPicture(dir / "grey.tif")[0].Bitmap.Colour.Pixel(5, 5);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    // Three pages, and alpha.
    ASSERT_TRUE(RunConvert("-size 10x10 xc:red xc:lime xc:blue " + (dir / "pages.tif")));
    const auto pages = ReadPicture(dir / "pages.tif");
    ASSERT_EQ(pages.size(), 3u);
    // The third page being blue shows that the pages arrive in the order red, lime, blue.
    EXPECT_EQ(pages[2].Bitmap.Colour.GetColor(3, 3), clBlue);
    ASSERT_TRUE(RunConvert("-size 10x10 xc:none -fill \"rgba(255,0,0,0.5)\" -draw \"rectangle 0,0 4,9\" " +
                           (dir / "alpha.tif")));
    const auto alpha = ReadPicture(dir / "alpha.tif");
    EXPECT_EQ(alpha[0].Bitmap.Alpha.Get(8, 5), 0);
    // Half opacity is 127.5 of 255, hence 128 with a margin of 1. The colour must still be full
    // red, not darkened by the alpha.
    EXPECT_NEAR(alpha[0].Bitmap.Alpha.Get(2, 5), 128, 1);
    EXPECT_EQ(alpha[0].Bitmap.Colour.GetColor(2, 5), clRed);
}

TEST(MultiImage, IconsKeepEveryImageAtEveryDepth) {
    TScratchDir dir;
    std::vector<TPictureImage> icons;
    for (int size : {16, 32, 48}) {
        TLayerBitmap b = MakeBlocks(size, size, 2);
        // The diagonal is fully transparent, which the one-bit mask of an icon can express at the
        // low depths too.
        for (int i = 0; i < size; ++i) b.Alpha.Set(i, i, 0);
        icons.push_back(Image(std::move(b)));
    }
    for (int depth : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(depth);
        TWriteOptions o;
        // One depth for each image, in the order of the list.
        o.IconDepths = {depth, depth, depth};
        WritePicture(dir / "a.ico", icons, o);
        const auto back = ReadPicture(dir / "a.ico");
        ASSERT_EQ(back.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(back[k].Bitmap.Alpha == icons[k].Bitmap.Alpha);
            EXPECT_TRUE(back[k].Bitmap.Colour == icons[k].Bitmap.Colour);  // two colours fit every depth
        }
    }
    // More colours than one bit holds: black and white.
    TWriteOptions oneBit;
    oneBit.IconDepths = {1};
    WritePicture(dir / "bw.ico", {Image(MakeGradient(16, 16))}, oneBit);
    const auto bw = ReadPicture(dir / "bw.ico");
    for (int x = 0; x < 16; ++x) {
        const TColor c = bw[0].Bitmap.Colour.GetColor(x, 7);
        EXPECT_TRUE(c == clBlack || c == clWhite);
    }
    WritePicture(dir / "c.cur", icons);
    EXPECT_EQ(ReadPicture(dir / "c.cur").size(), 3u);
    // Byte 2 of the header is the low byte of the type field, which is 1 for icons and 2 for
    // cursors.
    EXPECT_EQ(ReadBytes(dir / "c.cur")[2], 2);
    // An icon's directory stores each side in one byte, with 0 meaning 256, so a width of 300
    // cannot be written.
    EXPECT_THROW(WritePicture(dir / "big.ico", {Image(MakeGradient(300, 10))}), ELumivraError);
}

TEST(MultiImage, ImageMagickIconsOpen) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    // 256 pixels are stored as PNG by ImageMagick, the others as bitmaps.
    ASSERT_TRUE(RunConvert("-size 64x64 xc:red -alpha on -define icon:auto-resize=256,48,16 " + (dir / "im.ico")));
    const auto icons = ReadPicture(dir / "im.ico");
    ASSERT_EQ(icons.size(), 3u);
    EXPECT_EQ(icons[0].Bitmap.Width(), 256);
    EXPECT_EQ(icons[2].Bitmap.Width(), 16);
    for (const auto& i : icons) EXPECT_EQ(i.Bitmap.Colour.GetColor(5, 5), clRed);
    // Our icons in ImageMagick.
    TWriteOptions o;
    // The 16 pixel image is stored with 8 bits and the 32 pixel one with 32.
    o.IconDepths = {8, 32};
    WritePicture(dir / "ours.ico", {Image(MakeBlocks(16, 16)), Image(MakeBlocks(32, 32))}, o);
    ASSERT_TRUE(RunConvert(dir / "ours.ico" + " " + (dir / "ours%d.png")));
    // ImageMagick numbers its output from 0, so ours1.png is the second image.
    EXPECT_TRUE(ReadPicture(dir / "ours1.png")[0].Bitmap.Colour == MakeBlocks(32, 32).Colour);
}

TEST(MultiImage, Jpeg2000AndWebpRoundTrips) {
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(33, 17, true);
    TWriteOptions lossless;
    // Only WebP is asked to be lossless. The JPEG 2000 names must return exact pixels with their
    // default settings.
    lossless.WebpLossless = true;
    for (const char* name : {"a.jp2", "a.j2k", "a.JPC", "a.j2c", "a.webp"}) {
        SCOPED_TRACE(name);
        WritePicture(dir / name, {Image(source)}, lossless);
        const auto back = ReadPicture(dir / name);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_TRUE(back[0].Bitmap == source);
    }
    // Default options make WebP lossy, so only the mean difference is limited here.
    WritePicture(dir / "lossy.webp", {Image(MakeGradient(64, 64))});
    EXPECT_LE(MeanDifference(ReadPicture(dir / "lossy.webp")[0].Bitmap.Colour, MakeGradient(64, 64).Colour), 6.0);
}

TEST(MultiImage, ImageMagickJpeg2000AndWebpOpen) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeBlocks(40, 30, 8);
    WritePicture(dir / "src.png", {Image(source)});
    for (const char* name : {"im.jp2", "im.j2k", "im.webp"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(RunConvert(dir / "src.png" + " -quality 100 -define webp:lossless=true " + (dir / name)));
        const auto back = ReadPicture(dir / name);
        EXPECT_LE(MaxDifference(back[0].Bitmap.Colour, source.Colour), 1);
    }
}

TEST(MultiImage, DamagedFilesGiveMessagesNamingTheFile) {
    const auto frames = Frames();
    for (const char* name : {"d.gif", "d.tif", "d.ico", "d.cur", "d.jp2", "d.j2k", "d.webp"}) {
        const auto good = EncodePicture(name, frames);
        // The order matters: entries 0 to 4 are truncated copies, 5 is garbage and 6 has flipped
        // bytes. The check after the loop relies on entry 3 being half the file.
        std::vector<std::vector<std::uint8_t>> bad;
        for (std::size_t keep : {std::size_t(4), std::size_t(13), std::size_t(40), good.size() / 2, good.size() - 3})
            bad.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(std::min(keep, good.size())));
        std::vector<std::uint8_t> garbage = good;
        // The first 6 bytes stay intact, enough for a complete GIF signature, so that decoder gets
        // past it into the garbage. Byte 6 becomes 6 * 131 + 7 = 793, which wraps to 25.
        for (std::size_t i = 6; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 131 + 7);
        bad.push_back(garbage);
        std::vector<std::uint8_t> flipped = good;
        for (std::size_t i = 20; i < flipped.size(); i += 13) flipped[i] ^= 0xA5;
        bad.push_back(flipped);
        for (std::size_t k = 0; k < bad.size(); ++k) {
            SCOPED_TRACE(std::string(name) + " case " + std::to_string(k));
            // Damaged data may still decode, so no exception is also accepted. Any other exception
            // type escapes the handler and fails the test.
            try {
                DecodePicture(name, bad[k].data(), bad[k].size());
            } catch (const ELumivraError& e) {
                // Searching backwards from position 0 can match only at the start, so this tests
                // that the message begins with the name and a colon.
                EXPECT_EQ(std::string(e.what()).rfind(std::string(name) + ": ", 0), 0u) << e.what();
            }
        }
        // Half a file is always refused.
        EXPECT_THROW(DecodePicture(name, bad[3].data(), bad[3].size()), ELumivraError) << name;
    }
}

TEST(MultiImage, IconDepthPresetFollowsTheColourCount) {
    TRaster one(8, 8, clRed);
    EXPECT_EQ(PresetIconDepth(one), 1);
    EXPECT_EQ(PresetIconDepth(MakeBlocks(16, 16, 2).Colour), 4);
    EXPECT_EQ(PresetIconDepth(MakeBlocks(64, 64, 8).Colour), 4);
    TRaster many(20, 15);  // 300 colours
    // Green counts the wraps of red, which keeps all 300 colours distinct: i = 260 gives RGB(4, 1,
    // 0) at (0, 13), while i = 4 gives RGB(4, 0, 0).
    for (int i = 0; i < 300; ++i) many.SetColor(i % 20, i / 20, RGB(std::uint8_t(i), std::uint8_t(i / 256), 0));
    EXPECT_EQ(PresetIconDepth(many), 32);
    TRaster some(16, 16);  // 256 colours
    for (int i = 0; i < 256; ++i) some.SetColor(i % 16, i / 16, RGB(std::uint8_t(i), 0, 0));
    // Exactly 256 colours still fit an 8-bit palette; the 300 above did not and went to 32.
    EXPECT_EQ(PresetIconDepth(some), 8);
}
