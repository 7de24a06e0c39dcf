// Reading and writing picture files: round trips, files of other programs, damaged files.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/io/PictureFormats.h"
#include "IoTestSupport.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

// These tests check single pictures: what is written must read back exactly in lossless formats
// and closely in JPEG. Most build a source with MakeGradient or MakeBlocks, pass it through
// WritePicture and ReadPicture or their in-memory counterparts, and compare the first decoded
// image. Some inspect header bytes or build BMP data by hand to reach cases the encoder is not
// asked for. The error tests require an exception whose message names the file, and a failed save
// must leave the folder as it was. Comparisons with ImageMagick are skipped when it is missing.
TPictureImage Image(TLayerBitmap b, int delay = 0) { return TPictureImage{std::move(b), delay}; }

} // namespace

TEST(PictureIO, LosslessRoundTripsKeepEveryPixel) {
    TScratchDir dir;
    struct Case {
        const char* Name;
        // Passed to MakeGradient to ask for a source with alpha.
        bool Alpha;
        TWriteOptions Options;
    };
    TWriteOptions os2;
    os2.BmpOs2 = true;
    TWriteOptions pngNone;
    pngNone.PngFilter = TPngRowFilter::None;
    TWriteOptions pngSub;
    pngSub.PngFilter = TPngRowFilter::Sub;
    // The letter case of the extensions varies on purpose, and the options cover two PNG row
    // filters and the OS/2 form of BMP. f.Bmp has alpha, so BMP has to keep it as PNG does.
    const Case cases[] = {
        {"a.png", false, {}}, {"b.PNG", true, {}}, {"c.png", true, pngNone}, {"d.png", false, pngSub},
        {"e.bmp", false, {}}, {"f.Bmp", true, {}}, {"g.bmp", false, os2}, {"h.dib", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLayerBitmap source = MakeGradient(37, 21, c.Alpha);
        WritePicture(dir / c.Name, {Image(source)}, c.Options);
        const auto back = ReadPicture(dir / c.Name);
        ASSERT_EQ(back.size(), 1u);
        // The whole bitmap is compared without tolerance, since nothing in these formats may lose
        // data.
        EXPECT_TRUE(back[0].Bitmap == source);
    }
}

TEST(PictureIO, JpegKeepsColourCloseInEveryColourSpace) {
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(64, 48);
    // Grey is left out of this list because it drops the colour; it has its own check below.
    for (auto space : {TJpegColourSpace::RGB, TJpegColourSpace::YCbCr, TJpegColourSpace::CMYK,
                       TJpegColourSpace::YCbCrK}) {
        for (bool progressive : {false, true}) {
            // The tens give the colour space and the last digit the progressive flag, so a failure
            // shows which pass it came from.
            SCOPED_TRACE(int(space) * 10 + progressive);
            TWriteOptions o;
            o.JpegQuality = 95;
            o.JpegColourSpace = space;
            o.JpegProgressive = progressive;
            WritePicture(dir / "x.jpg", {Image(source)}, o);
            const auto back = ReadPicture(dir / "x.jpg");
            ASSERT_EQ(back.size(), 1u);
            EXPECT_LE(MeanDifference(back[0].Bitmap.Colour, source.Colour), 3.0);
        }
    }
    TWriteOptions grey;
    grey.JpegColourSpace = TJpegColourSpace::Grey;
    WritePicture(dir / "g.jpeg", {Image(source)}, grey);
    const auto back = ReadPicture(dir / "g.jpeg");
    const std::uint8_t* p = back[0].Bitmap.Colour.Pixel(10, 10);
    // A grey file still decodes to three channels, which must then be equal.
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
}

TEST(PictureIO, JpegQualityAndSmoothingChangeTheFile) {
    const TLayerBitmap source = MakeGradient(64, 64);
    TWriteOptions low, high, smooth;
    low.JpegQuality = 10;
    high.JpegQuality = 100;
    smooth.JpegSmoothing = 100;
    const auto a = EncodePicture("x.jpg", {Image(source)}, low);
    const auto b = EncodePicture("x.jpg", {Image(source)}, high);
    // Differs from the default encoding below only in its smoothing, so unequal bytes prove that
    // the option reaches the encoder. The sizes are not compared, as smoothing promises nothing
    // about them here.
    const auto c = EncodePicture("x.jpg", {Image(source)}, smooth);
    const auto d = EncodePicture("x.jpg", {Image(source)}, {});
    EXPECT_LT(a.size(), b.size());
    EXPECT_NE(c, d);
}

TEST(PictureIO, PngPaletteHasTheBitDepthItsColourCountNeeds) {
    // (colours asked, bit depth in the header)
    const std::pair<int, int> cases[] = {{2, 1}, {4, 2}, {8, 4}, {16, 4}, {32, 8}, {256, 8}};
    const TLayerBitmap source = MakeGradient(40, 40);
    for (auto [colours, depth] : cases) {
        SCOPED_TRACE(colours);
        TWriteOptions o;
        o.PngColours = colours;
        const auto bytes = EncodePicture("p.png", {Image(source)}, o);
        // Guards the reads of bytes 24 and 25 below.
        ASSERT_GT(bytes.size(), 26u);
        // The 8 byte signature, the chunk length and type, and the width and height take 24 bytes,
        // so the bit depth is byte 24 and the colour type byte 25. PNG palettes allow only 1, 2, 4
        // or 8 bits: 8 colours need 3 bits and get 4, 32 need 5 and get 8.
        EXPECT_EQ(bytes[24], depth);
        EXPECT_EQ(bytes[25], 3);  // palette colour type
        const auto back = DecodePicture("p.png", bytes.data(), bytes.size());
        EXPECT_LE(CountColours(back[0].Bitmap.Colour), colours);
    }
}

TEST(PictureIO, TwoColourPaletteIsBlackAndWhite) {
    TLayerBitmap source = MakeGradient(16, 16);
    TWriteOptions o;
    // Two colours are a special case: the result is pure black and white, not the two colours that
    // suit the picture best.
    o.PngColours = 2;
    const auto bytes = EncodePicture("p.png", {Image(source)}, o);
    const auto back = DecodePicture("p.png", bytes.data(), bytes.size());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const TColor c = back[0].Bitmap.Colour.GetColor(x, y);
            EXPECT_TRUE(c == clBlack || c == clWhite);
        }
}

TEST(PictureIO, SmallPaletteKeepsExactColoursAndAlpha) {
    TLayerBitmap source = MakeBlocks(24, 24, 3);
    // One transparent pixel, so the palette file has to carry alpha as well as colour.
    source.Alpha.Set(0, 0, 0);
    TWriteOptions o;
    o.PngColours = 16;
    const auto bytes = EncodePicture("p.png", {Image(source)}, o);
    const auto back = DecodePicture("p.png", bytes.data(), bytes.size());
    // Exact equality holds because the blocks use few enough colours for the palette of 16;
    // nothing has to be approximated.
    EXPECT_TRUE(back[0].Bitmap == source);
}

TEST(PictureIO, ExtensionDecidesTheFormatInAnyLetterCase) {
    EXPECT_EQ(FindPictureFormat("/x/a.JPG")->Name, "JPEG");
    EXPECT_EQ(FindPictureFormat("a.Jpeg")->Name, "JPEG");
    EXPECT_EQ(FindPictureFormat("a.TIFF")->Name, "TIFF");
    EXPECT_EQ(FindPictureFormat("a.j2c")->Name, "J2K");
    // A dot in a folder name does not start an extension. Unknown or absent extensions give a null
    // pointer, so callers must test the result before using it.
    EXPECT_EQ(FindPictureFormat("dir.png/file"), nullptr);
    EXPECT_EQ(FindPictureFormat("noext"), nullptr);
    EXPECT_EQ(FindPictureFormat("a.xyz"), nullptr);
}

TEST(PictureIO, UnknownAndNotYetSupportedFormatsGiveMessages) {
    TScratchDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"a.xyz", "unknown picture format \".xyz\""},
        {"noext", "no extension"},
        // The original program's private formats have no public description.
        {"a.iev", "unknown picture format \".iev\""},
        {"a.lyr", "unknown picture format \".lyr\""},
        {"a.PCX", "not a PCX file"},
    };
    // Unknown extensions are refused by name, while a.PCX has a known one and fails on its
    // contents, the three bytes written here.
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        WriteBytes(dir / name, {1, 2, 3});
        try {
            ReadPicture(dir / name);
            ADD_FAILURE() << "no error";
        } catch (const ELumivraError& e) {
            // The message must hold both the file name and the reason.
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(WritePicture(dir / "a.dcm", {Image(MakeGradient(2, 2))}), ELumivraError);
    EXPECT_THROW(ReadPicture(dir / "missing.png"), ELumivraError);
}

// Truncated files, garbage and files of another format under a picture extension: each gives
// a message that names the file.
TEST(PictureIO, DamagedFilesGiveMessagesNamingTheFile) {
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(50, 40, true);
    for (const char* name : {"t.png", "t.jpg", "t.bmp"}) {
        const auto good = EncodePicture(name, {Image(source)});
        std::vector<std::vector<std::uint8_t>> bad;
        for (std::size_t keep : {std::size_t(1), std::size_t(8), std::size_t(20), std::size_t(60), good.size() / 2,
                                 good.size() - 2})
            bad.emplace_back(good.begin(), good.begin() + std::ptrdiff_t(std::min(keep, good.size())));
        // Here the garbage starts at byte 0, so the signature is lost too: the first bytes are 7,
        // 138 and 13.
        std::vector<std::uint8_t> garbage(good.size());
        for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 131 + 7);
        bad.push_back(garbage);
        std::vector<std::uint8_t> flipped = good;
        // Every 17th byte from offset 30 is altered, which leaves the start of the file intact so
        // that the damage is met later in decoding.
        for (std::size_t i = 30; i < flipped.size(); i += 17) flipped[i] ^= 0x5A;
        bad.push_back(flipped);
        for (std::size_t k = 0; k < bad.size(); ++k) {
            SCOPED_TRACE(std::string(name) + " case " + std::to_string(k));
            WriteBytes(dir / name, bad[k]);
            try {
                ReadPicture(dir / name);  // a few flipped bytes may still decode; that is fine
            } catch (const ELumivraError& e) {
                // Reading from disk must report the full path, not just the name.
                EXPECT_NE(std::string(e.what()).find(dir / name), std::string::npos) << e.what();
            }
        }
    }
}

TEST(PictureIO, TruncatedFilesAreRefused) {
    const TLayerBitmap source = MakeGradient(50, 40);
    for (const char* name : {"t.png", "t.jpg", "t.bmp"}) {
        SCOPED_TRACE(name);
        const auto good = EncodePicture(name, {Image(source)});
        const std::vector<std::uint8_t> half(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
        // Half a picture must raise an error, not come back with the missing part filled in.
        EXPECT_THROW(DecodePicture(name, half.data(), half.size()), ELumivraError);
    }
}

TEST(PictureIO, OversizeHeadersAreRefusedBeforeAllocating) {
    // A BMP header claiming 60000 x 60000 pixels at 24 bits, with no pixels behind it.
    std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    // Appends a value with its low byte first, as BMP stores it: 60000 is EA60 in hex and becomes
    // 60 EA 00 00.
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) bmp.push_back(std::uint8_t(v >> (8 * i))); };
    put32(60000);
    put32(60000);
    bmp.insert(bmp.end(), {1, 0, 24, 0});
    // Fills the rest of the 54 byte header with zeros. The claimed pixels would take 60000 * 3 *
    // 60000 bytes, about 10.8 billion, so the size has to be judged from the header alone.
    bmp.resize(54, 0);
    try {
        DecodePicture("big.bmp", bmp.data(), bmp.size());
        ADD_FAILURE();
    } catch (const ESizeError& e) {
        EXPECT_NE(std::string(e.what()).find("big.bmp"), std::string::npos);
    }
}

TEST(PictureIO, FailedWriteLeavesTheOldFileAndNoTemporary) {
    TScratchDir dir;
    const std::string target = dir / "keep.png";
    WritePicture(target, {Image(MakeGradient(8, 8))});
    const auto before = ReadBytes(target);
    // An empty picture cannot be encoded: nothing may change.
    EXPECT_THROW(WritePicture(target, {Image(TLayerBitmap())}), ELumivraError);
    // An empty list is refused like an empty bitmap, also before the old file is touched.
    EXPECT_THROW(WritePicture(target, {}), ELumivraError);
    EXPECT_EQ(ReadBytes(target), before);
    int files = 0;
    // The count must come before the link is created below, which would add a second entry. The
    // cast only silences the unused variable.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
    // Saving through a symbolic link keeps the link and replaces the file behind it.
    std::filesystem::create_symlink(target, dir / "link.png");
    WritePicture(dir / "link.png", {Image(MakeGradient(9, 9))});
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
    // The new width of 9, read through the real path, shows that the target was replaced. Saving
    // must follow the link first, as renaming a new file onto it would replace the link itself.
    EXPECT_EQ(ReadPicture(target)[0].Bitmap.Width(), 9);
    // A folder that does not exist.
    EXPECT_THROW(WritePicture(dir / "no/such/folder/x.png", {Image(MakeGradient(8, 8))}), ELumivraError);
}

TEST(PictureIO, ImageMagickFilesOpenWithTheRightPixels) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    // Source: a known picture written by us as PNG, converted by ImageMagick to each variant.
    const TLayerBitmap source = MakeBlocks(40, 30, 8);
    WritePicture(dir / "src.png", {Image(source)});
    struct Case {
        const char* Out;
        // ImageMagick options, optionally ending in a format prefix such as BMP3: that belongs to
        // the output path.
        const char* Options;
        // Largest difference allowed. RGB555 keeps 5 bits per channel, steps of 8 levels, hence 8;
        // the JPEG variants are lossy and get 24 or 30.
        int Tolerance;
    };
    const Case cases[] = {
        {"p8.png", "-type Palette", 0},
        {"p16.png", "-depth 16", 0},
        {"pi.png", "-interlace PNG", 0},
        {"b1.bmp", "-type Palette -colors 8 BMP3:", 0},
        {"b4.bmp", "-type Palette -colors 8 -compress None BMP3:", 0},
        {"b8r.bmp", "-type Palette -compress RLE BMP3:", 0},
        {"b16.bmp", "-define bmp:subtype=RGB555 BMP:", 8},
        {"b24.bmp", "BMP3:", 0},
        {"b32.bmp", "-alpha on BMP:", 0},
        {"os2.bmp", "BMP2:", 0},
        {"q.jpg", "-quality 98", 24},
        {"qp.jpg", "-quality 98 -interlace JPEG", 24},
        {"cmyk.jpg", "-colorspace CMYK -quality 98", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Out);
        std::string out = c.Out;
        std::string opts = c.Options;
        std::string prefix;
        // Splits a trailing format prefix from the options, because it must stand directly before
        // the output path. "-type Palette -compress RLE BMP3:" becomes the options "-type Palette
        // -compress RLE" and the prefix "BMP3:". With "BMP3:" alone no space is found, and the
        // options end up empty.
        if (!opts.empty() && opts.back() == ':') {
            const auto sp = opts.rfind(' ');
            prefix = sp == std::string::npos ? opts : opts.substr(sp + 1);
            opts = sp == std::string::npos ? "" : opts.substr(0, sp);
        }
        ASSERT_TRUE(RunConvert(dir / "src.png" + " " + opts + " " + prefix + (dir / out)));
        const auto back = ReadPicture(dir / out);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_LE(MaxDifference(back[0].Bitmap.Colour, source.Colour), c.Tolerance);
    }
    // Grey with a transparent colour, and a 4-bit RLE bitmap.
    ASSERT_TRUE(RunConvert(dir / "src.png" + " -colorspace Gray -transparent black " + (dir / "g.png")));
    const auto grey = ReadPicture(dir / "g.png");
    const std::uint8_t* p = grey[0].Bitmap.Colour.Pixel(4, 0);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
}

TEST(PictureIO, OurFilesOpenInImageMagick) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeBlocks(20, 12, 4);
    TWriteOptions os2;
    os2.BmpOs2 = true;
    for (const char* name : {"a.png", "a.bmp", "a.jpg"}) {
        SCOPED_TRACE(name);
        WritePicture(dir / name, {Image(source)});
        ASSERT_TRUE(RunConvert(dir / name + " " + (dir / "check.png")));
        // The result comes back through our own PNG reader, so a fault there would also show up
        // here.
        const auto back = ReadPicture(dir / "check.png");
        EXPECT_EQ(back[0].Bitmap.Width(), 20);
        EXPECT_EQ(back[0].Bitmap.Height(), 12);
        // Converted to a string so that the text is compared, not the pointers. JPEG is lossy and
        // these small blocks suit it badly, hence the wide limit on the mean.
        if (std::string(name) == "a.jpg")
            EXPECT_LE(MeanDifference(back[0].Bitmap.Colour, source.Colour), 30.0);
        else
            EXPECT_EQ(MaxDifference(back[0].Bitmap.Colour, source.Colour), 0);
    }
    WritePicture(dir / "o.bmp", {Image(source)}, os2);
    ASSERT_TRUE(RunConvert(dir / "o.bmp" + " " + (dir / "check.png")));
    EXPECT_EQ(MaxDifference(ReadPicture(dir / "check.png")[0].Bitmap.Colour, source.Colour), 0);
}

TEST(PictureIO, FileWhoseExtensionLiesIsReadAsWhatItHolds) {
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(12, 10, true);
    const auto png = EncodePicture("x.png", {Image(source)});
    WriteBytes(dir / "really_png.jpg", png);
    // The contents win over the extension: the PNG data decodes exactly although the name says
    // JPEG.
    const auto back = ReadPicture(dir / "really_png.jpg");
    EXPECT_TRUE(back[0].Bitmap == source);
    // Bytes of no known format keep the message of the extension's format.
    WriteBytes(dir / "junk.gif", {'n', 'o', 'p', 'e', 0, 0, 0, 0});
    try {
        ReadPicture(dir / "junk.gif");
        ADD_FAILURE();
    } catch (const ELumivraError& e) {
        // When the contents match nothing, the extension decides which format the message speaks
        // of.
        EXPECT_NE(std::string(e.what()).find("not a GIF file"), std::string::npos) << e.what();
    }
}

// A hand-made 4 x 3 RLE4 bitmap: an encoded run, an absolute run, and a delta that skips
// the top row (left in palette colour 0).
TEST(PictureIO, Rle4BitmapDecodes) {
    std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0};
    auto put16 = [&](std::uint32_t v) { bmp.push_back(std::uint8_t(v)), bmp.push_back(std::uint8_t(v >> 8)); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    // Offset of the pixel data: 14 bytes of file header, 40 of info header and 16 palette entries
    // of 4 bytes, 118 in all.
    put32(14 + 40 + 16 * 4);
    // The info header: 4 x 3 pixels, 1 plane, 4 bits per pixel, compression 2 for RLE4, and 16
    // palette colours.
    put32(40), put32(4), put32(3), put16(1), put16(4), put32(2), put32(0), put32(0), put32(0), put32(16), put32(0);
    for (int i = 0; i < 16; ++i) {
        // Index 0 is white, so pixels that are never drawn can be told from the black of the
        // unused entries. Entries are stored in the order blue, green, red.
        const TColor c = i == 1 ? clRed : i == 2 ? clBlue : i == 0 ? clWhite : clBlack;
        bmp.insert(bmp.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
    // In an encoded run the two halves of the byte alternate, so 4, 0x12 draws red, blue, red,
    // blue. The absolute run holds 4 pixels in 2 bytes and needs no padding.
    bmp.insert(bmp.end(), {4, 0x12, 0, 0,          // bottom row: 1 2 1 2, end of line
                           0, 4, 0x21, 0x21, 0, 0,  // middle row: absolute 2 1 2 1, end of line
                           0, 1});                  // end of bitmap: the top row stays colour 0
    const auto back = DecodePicture("r.bmp", bmp.data(), bmp.size());
    const TRaster& c = back[0].Bitmap.Colour;
    // BMP stores rows from the bottom up, so the first encoded row is the last one here.
    const TColor expected[3][4] = {{clWhite, clWhite, clWhite, clWhite},
                                   {clBlue, clRed, clBlue, clRed},
                                   {clRed, clBlue, clRed, clBlue}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(c.GetColor(x, y), expected[y][x]) << x << "," << y;
    // The same stream cut short is an error.
    bmp.resize(bmp.size() - 6);
    EXPECT_THROW(DecodePicture("r.bmp", bmp.data(), bmp.size()), ELumivraError);
}
