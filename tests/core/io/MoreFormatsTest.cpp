// PCX, DCX, TGA, the PNM family, WBMP, Photoshop, DICOM, metafiles, camera RAW and video:
// round trips through our writers, files of other programs, damaged and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "IoTestSupport.h"
#include "SampleFiles.h"
#include "core/io/PictureFormats.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

// The Layer member stays unset here. The Photoshop tests rely on that difference: an image without
// a layer placed first is the merged picture, while those built by LayerImage are layers.
TPictureImage Image(TLayerBitmap b) { return TPictureImage{std::move(b), 0}; }

// The callers fill the layer with a braced list, so the values go by position: name, left, top,
// visible, opacity, blend mode. {"Top", 7, 3, false, 90, 11} is a hidden layer at 7, 3 with
// opacity 90 and blend mode 11. Reordering the members of TPictureLayer would silently change
// these tests.
TPictureImage LayerImage(TLayerBitmap b, TPictureLayer layer) {
    TPictureImage image{std::move(b), 0};
    image.Layer = std::move(layer);
    return image;
}

// Grey levels only (for the grey formats); black and white only (for the bit formats).
TLayerBitmap MakeGrey(int w, int h) {
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Levels wrap at 256, so neighbours differ strongly: in row 0, x = 6 gives 222 and x =
            // 7 gives 259 & 255 = 3. All three channels take the same value, which lets a grey
            // format keep the picture exactly.
            const std::uint8_t v = std::uint8_t((x * 37 + y * 11) & 255);
            std::uint8_t* p = b.Colour.Pixel(x, y);
            p[0] = p[1] = p[2] = v;
        }
    return b;
}

TLayerBitmap MakeBlackWhite(int w, int h) {
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Colour.SetColor(x, y, ((x / 3 + y / 2) & 1) ? clWhite : clBlack);
    // Blocks 3 wide and 2 high in a checkerboard: (0, 0) is black, (3, 0) white, (3, 2) black
    // again. Blocks 3 wide do not line up with 8-pixel bytes, so a bit order mistake in a packed
    // format changes the picture.
    return b;
}

// Returns the message of the ELumivraError that fn throws, or an empty string when it throws none.
// Exceptions of other types pass through and fail the test, so a reader that lets a library's own
// exception escape is noticed too.
std::string ErrorOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ELumivraError& e) {
        return e.what();
    }
    return "";
}

bool HasProgram(const std::string& name) {
    // The lookup needs a shell, because "command -v" is a shell builtin; std::system supplies one.
    // The name goes into the command line as it is, so pass a plain program name. An exit status
    // of 0 means it was found.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

// ---- the lists

// Every pattern of the Open list names a format with a reader, every pattern of the Save list
// one with a writer, and every extension the editor registers as its own opens.
TEST(MoreFormats, EveryListedExtensionHasItsCodec) {
    auto patterns = [](const std::string& list) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < list.size()) {
            // The last pattern has no ';' after it, so find gives npos and min turns that into the
            // end of the list. For "*.png;*.jpg" the ends are 5 and 11, and start becomes 12 after
            // the second, which stops the loop.
            const std::size_t end = std::min(list.find(';', start), list.size());
            out.push_back(list.substr(start + 1, end - start - 1));  // "*.png" -> ".png"
            start = end + 1;
        }
        return out;
    };
    for (const auto& [text, list] : OpenDialogFilters()) {
        // The all-files entry names no format; without this line it would be looked up as the
        // extension ".*" and fail the test.
        if (list == "*.*") continue;
        for (const std::string& ext : patterns(list)) {
            // The lookup goes by the name alone: no file called "x" plus the extension has to
            // exist.
            const TPictureFormat* f = FindPictureFormat("x" + ext);
            ASSERT_NE(f, nullptr) << ext;
            EXPECT_NE(f->Decode, nullptr) << ext;
        }
    }
    // The same check for the other direction. A format may have a reader and no writer, so Encode
    // is tested only for what the Save list offers.
    for (const auto& [text, list] : SaveDialogFilters())
        for (const std::string& ext : patterns(list)) {
            const TPictureFormat* f = FindPictureFormat("x" + ext);
            ASSERT_NE(f, nullptr) << ext;
            EXPECT_NE(f->Encode, nullptr) << ext;
        }
    for (const char* ext : {"bmp", "dib", "rle", "gif", "jpg", "jpeg", "png", "wmf", "emf", "ico", "cur", "psd", "pdd",
                            "j2k", "jp2", "tif", "tiff", "xcf", "wmv", "mpg", "mpeg", "avi"}) {
        const TPictureFormat* f = FindPictureFormat(std::string("x.") + ext);
        ASSERT_NE(f, nullptr) << ext;
        EXPECT_NE(f->Decode, nullptr) << ext;
    }
    // The original program's private formats have no public description and are not listed.
    for (const auto& [text, list] : OpenDialogFilters()) {
        EXPECT_EQ(list.find("*.iev"), std::string::npos);
        EXPECT_EQ(list.find("*.lyr"), std::string::npos);
        EXPECT_EQ(list.find("*.all"), std::string::npos);
    }
}

// ---- our own codecs

TEST(MoreFormats, RoundTripsThroughOurWritersKeepThePicture) {
    TScratchDir dir;
    struct Case {
        const char* Name;
        TLayerBitmap Picture;
    };
    // Each picture suits what its format can hold, so exact equality can be asked: grey levels for
    // PGM, two colours for PBM and WBMP. The WBMP width of 131 is above 127, so its size field
    // needs two bytes (0x81 0x03), and each row takes 17 bytes with 5 padding bits.
    const Case cases[] = {
        {"true.pcx", MakeGradient(37, 21)},            // 24 bits, odd width (padded lines)
        {"palette.PCX", MakeBlocks(30, 17, 8)},       // 8 bits with a palette
        {"opaque.tga", MakeGradient(33, 19)},
        {"alpha.tga", MakeGradient(33, 19, true)},
        {"flat.targa", TLayerBitmap(200, 3, clRed)},  // long runs
        {"colour.ppm", MakeGradient(21, 13)},
        {"grey.pgm", MakeGrey(21, 13)},
        {"bits.pbm", MakeBlackWhite(21, 13)},
        {"any.pxm", MakeGradient(9, 5)},
        {"bits.wbmp", MakeBlackWhite(131, 7)},
    };
    // The name chooses the codec for writing and for reading, so "palette.PCX" also covers an
    // extension in capitals.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WritePicture(dir / c.Name, {Image(c.Picture)});
        const auto back = ReadPicture(dir / c.Name);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_TRUE(back[0].Bitmap == c.Picture);
    }
}

TEST(MoreFormats, PxmIsWrittenAsTheSmallestKindThatKeepsThePicture) {
    const std::pair<TLayerBitmap, char> cases[] = {
        {MakeGradient(8, 4), '6'}, {MakeGrey(8, 4), '5'}, {MakeBlackWhite(8, 4), '4'}};
    for (const auto& [picture, kind] : cases) {
        const auto bytes = EncodePicture("x.pxm", {Image(picture)});
        ASSERT_GE(bytes.size(), 2u);
        // The second byte of a PNM file is the digit of its kind: P4 holds bits, P5 grey levels,
        // P6 colours. A black and white picture would also fit P5 and P6, so '4' shows that the
        // smallest kind was taken.
        EXPECT_EQ(bytes[1], kind);
        EXPECT_TRUE(DecodePicture("x.pxm", bytes.data(), bytes.size())[0].Bitmap == picture);
    }
    // The explicit kinds convert: a colour picture saved as .pgm comes back grey.
    const auto grey = EncodePicture("x.pgm", {Image(MakeGradient(8, 4))});
    const auto back = DecodePicture("x.pgm", grey.data(), grey.size());
    // In the source this pixel has three different values: red 5 * 7 + 2 * 3 = 41, green 2 * 255 /
    // 3 = 170, blue 5 * 255 / 7 = 182. Equal channels after the round trip therefore come from the
    // conversion to grey.
    const std::uint8_t* p = back[0].Bitmap.Colour.Pixel(5, 2);
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
}

TEST(MoreFormats, PlainAndSixteenBitPnmSamplesAreRead) {
    // In P1 a 1 is black, the reverse of the grey kinds. Samples scale by the stated maximum:
    // 0x01F4 = 500 of 1000 gives 127.5, rounded to 128, and 0x8000 of 65535 gives 128. The two
    // binary texts pass their length (17 and 18) because they contain zero bytes, at which a plain
    // C string would end.
    const std::pair<std::string, std::vector<TColor>> cases[] = {
        {"P1\n# comment\n3 1\n1 0\n1", {clBlack, clWhite, clBlack}},
        {"P1 3 1 101", {clBlack, clWhite, clBlack}},  // digits need no spaces between them
        {"P2 2 1 15 0 15", {clBlack, clWhite}},
        {"P3 1 1 255 255 0 128", {RGB(255, 0, 128)}},
        {std::string("P5 2 1 65535\n\xFF\xFF\x80\x00", 17), {clWhite, RGB(128, 128, 128)}},
        {std::string("P6 1 1 1000\n\x03\xE8\x00\x00\x01\xF4", 18), {RGB(255, 0, 128)}},
    };
    for (const auto& [text, colours] : cases) {
        SCOPED_TRACE(text);
        const std::vector<std::uint8_t> bytes(text.begin(), text.end());
        // One name serves the kinds P1 to P6 tried here, so the reader must go by the signature in
        // the data and not by the extension.
        const auto images = DecodePicture("x.ppm", bytes.data(), bytes.size());
        ASSERT_EQ(images[0].Bitmap.Width(), int(colours.size()));
        for (std::size_t x = 0; x < colours.size(); ++x) EXPECT_EQ(images[0].Bitmap.Colour.GetColor(int(x), 0), colours[x]);
    }
}

TEST(MoreFormats, TgaOriginsPalettesAndSixteenBitPixels) {
    // 2 x 2, true colour 16 bits with an alpha bit, stored top-down (descriptor bit 5):
    // red opaque, green transparent / blue opaque, white opaque.
    std::vector<std::uint8_t> top = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 16, 0x21,
                                     0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0xFF, 0xFF};
    // The pixels are little-endian words of one alpha bit and five bits each of red, green and
    // blue: 0xFC00 is opaque red, 0x03E0 green with the alpha bit clear, 0x801F opaque blue. A
    // full 5-bit channel of 31 must widen to 255, or the comparisons with the pure colours fail.
    auto images = DecodePicture("x.tga", top.data(), top.size());
    // This refers into images, which the second decode below replaces, so b must not be used after
    // that point.
    const TLayerBitmap& b = images[0].Bitmap;
    EXPECT_EQ(b.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(b.Alpha.Get(0, 0), 255);
    EXPECT_EQ(b.Colour.GetColor(1, 0), clLime);
    EXPECT_EQ(b.Alpha.Get(1, 0), 0);
    EXPECT_EQ(b.Colour.GetColor(0, 1), clBlue);
    EXPECT_EQ(b.Colour.GetColor(1, 1), clWhite);

    // The same 8-bit colour-mapped picture, bottom-up and run-length encoded: a run of two
    // index-1 pixels for the bottom row, then raw indices 0 and 2 for the top row.
    std::vector<std::uint8_t> mapped = {0, 1, 9, 0, 0, 3, 0, 24, 0, 0, 0, 0, 2, 0, 2, 0, 8, 0,
                                        0, 0, 255, /**/ 0, 255, 0, /**/ 255, 0, 0,
                                        0x81, 1, 0x01, 0, 2};
    // The palette entries are stored blue, green, red: 0, 0, 255 is red. Packet byte 0x81 is a run
    // of 1 + 1 = 2 pixels and 0x01 announces 2 raw ones. Descriptor 0 means bottom-up, so the
    // first stored row is y = 1.
    images = DecodePicture("x.tga", mapped.data(), mapped.size());
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(0, 1), clLime);
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(1, 1), clLime);
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(1, 0), clBlue);
}

TEST(MoreFormats, DcxPagesComeBackAsPagesInOrder) {
    TScratchDir dir;
    // The pages differ in size as well as content, so a page that took its size or position from
    // its neighbour would show.
    std::vector<TPictureImage> pages = {Image(MakeGradient(20, 10)), Image(MakeBlocks(7, 30)), Image(TLayerBitmap(3, 3, clBlue))};
    WritePicture(dir / "p.dcx", pages);
    const auto back = ReadPicture(dir / "p.dcx");
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_TRUE(back[i].Bitmap == pages[i].Bitmap) << i;
        // The pages were written without a layer, yet each comes back with one: the reader names
        // them by position, counting from 0.
        ASSERT_TRUE(back[i].Layer);
        EXPECT_EQ(back[i].Layer->Name, "Page " + std::to_string(i));
    }
}

TEST(MoreFormats, LayeredPhotoshopFileKeepsLayersAndTheirProperties) {
    TScratchDir dir;
    // The list runs from the bottom layer up. The first layer starts at 0, 0 and fills the 40 x 30
    // canvas, since a smaller bottom layer would come back enlarged and fail the bitmap
    // comparison. "Hidden" starts at -3, so three of its columns lie outside the canvas and must
    // still survive.
    std::vector<TPictureImage> layers = {
        LayerImage(MakeGradient(40, 30), {"Background", 0, 0, true, 255, 0}),
        LayerImage(MakeGradient(10, 8, true), {"Half seen", 5, 7, true, 128, 4}),   // Mul
        LayerImage(MakeBlocks(12, 6), {"Hidden", -3, 20, false, 255, 11}),          // Screen
        LayerImage(TLayerBitmap(4, 4, clRed), {"Ünïcode ✓ name", 30, 1, true, 200, 37}),  // Luminosity
    };
    WritePicture(dir / "l.psd", layers);
    const auto back = ReadPicture(dir / "l.psd");
    ASSERT_EQ(back.size(), layers.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(back[i].Layer);
        const TPictureLayer& got = *back[i].Layer;
        const TPictureLayer& want = *layers[i].Layer;
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Left, want.Left);
        EXPECT_EQ(got.Top, want.Top);
        EXPECT_EQ(got.Visible, want.Visible);
        EXPECT_EQ(got.Opacity, want.Opacity);
        EXPECT_EQ(got.BlendMode, want.BlendMode);
        EXPECT_TRUE(back[i].Bitmap == layers[i].Bitmap);
    }
    // Modes without a Photoshop counterpart are written as Normal.
    layers[1].Layer->BlendMode = 5;  // OR
    WritePicture(dir / "or.psd", layers);
    EXPECT_EQ(ReadPicture(dir / "or.psd")[1].Layer->BlendMode, 0);
}

TEST(MoreFormats, PhotoshopBottomLayerSpansTheCanvas) {
    // A merged picture of 20 x 10 first, then a bottom layer smaller than the canvas: it
    // comes back canvas-sized, its pixels at their place, transparent around them.
    std::vector<TPictureImage> images = {Image(TLayerBitmap(20, 10, clWhite)),
                                         LayerImage(TLayerBitmap(4, 3, clRed), {"Small", 6, 2, true, 255, 0}),
                                         LayerImage(TLayerBitmap(2, 2, clBlue), {"Top", 1, 1, true, 255, 0})};
    const auto bytes = EncodePicture("c.psd", images);
    const auto back = DecodePicture("c.psd", bytes.data(), bytes.size());
    // Three images went in and two come back: the merged picture gives the canvas size but is not
    // returned as a layer of its own.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Bitmap.Width(), 20);
    EXPECT_EQ(back[0].Bitmap.Height(), 10);
    EXPECT_EQ(back[0].Layer->Left, 0);
    // The red block keeps its canvas position 6, 2 although the layer itself now starts at 0; the
    // offset has moved into the bitmap as transparent margin.
    EXPECT_EQ(back[0].Bitmap.Colour.GetColor(6, 2), clRed);
    EXPECT_EQ(back[0].Bitmap.Alpha.Get(6, 2), 255);
    EXPECT_EQ(back[0].Bitmap.Alpha.Get(0, 0), 0);
    // Layers above the bottom one keep their own place and size.
    EXPECT_EQ(back[1].Layer->Left, 1);
}

// ---- files written by ImageMagick (skipped where it is absent)

TEST(MoreFormats, ImageMagickFilesOpenAsImageMagickShowsThem) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(41, 23);
    // The sources go through our PNG writer so that ImageMagick starts from the same pixels as the
    // test.
    WritePicture(dir / "src.png", {Image(source)});
    const TLayerBitmap grey = MakeGrey(41, 23);
    WritePicture(dir / "grey.png", {Image(grey)});
    struct Case {
        const char* Name;
        std::string Args;      // convert's arguments before the output name
        // False for the colour picture stored with 16 bits a sample: bringing it back to 8 bits
        // may round differently in the two programs, so a difference of 1 is allowed there.
        bool Exact;            // the file keeps every colour
    };
    const std::string src = dir / "src.png";
    const Case cases[] = {
        {"a.pcx", src, true},
        {"b.pcx", src + " -colors 16", true},
        {"c.pcx", src + " -monochrome", true},
        {"d.tga", src + " -orient TopLeft", true},                  // see below for bottom-up files
        {"e.tga", src + " -orient TopLeft -compress RLE", true},
        {"f.tga", src + " -orient TopLeft -colors 16 -type palette", true},
        {"g.ppm", src, true},
        {"h.ppm", src + " -compress none", true},
        {"i.ppm", src + " -depth 16", true},
        {"j.pgm", (dir / "grey.png") + " -colorspace gray", true},
        {"k.pbm", src + " -monochrome -compress none", true},
        {"l.wbmp", src + " -monochrome", true},
        {"m.psd", src, true},
        {"n.psd", src + " -depth 16", false},
        {"o.psd", (dir / "grey.png") + " -colorspace gray", true},
        {"p.dcx", src + " " + src, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir / c.Name;
        // The reference is ImageMagick's reading of the same file, not the source picture, because
        // options such as "-colors 16" change the colours before the file is written.
        ASSERT_TRUE(RunConvert(c.Args + " " + file));
        // What ImageMagick itself sees in the file.
        ASSERT_TRUE(RunConvert(file + "[0] -alpha off " + (dir / "ref.ppm")));
        // The reference itself passes through our PPM reader, so a fault there would show up in
        // every case. "[0]" picks the first picture, so of the two DCX pages the first is
        // compared.
        const auto ref = ReadPicture(dir / "ref.ppm");
        const auto ours = ReadPicture(file);
        ASSERT_FALSE(ours.empty());
        if (c.Exact)
            EXPECT_EQ(MaxDifference(ours[0].Bitmap.Colour, ref[0].Bitmap.Colour), 0);
        else
            EXPECT_LE(MaxDifference(ours[0].Bitmap.Colour, ref[0].Bitmap.Colour), 1);
    }
}

TEST(MoreFormats, ImageMagickLayeredPhotoshopFilesOpenEveryLayer) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    // ImageMagick writes the first picture as the merged one and the others as layers, zip
    // compressed; a 16-bit first picture makes a 16-bit file whose other layers still hold
    // 8-bit samples.
    ASSERT_TRUE(RunConvert("-size 40x30 gradient:white-blue -depth 16 " + (dir / "base.png")));
    // The spot covers x and y from 5 to 20, so (10, 10) is inside it and (30, 25) outside. Its
    // alpha of 0.8 is 0.8 * 255 = 204, compared below with a tolerance of 1. The inner quotes keep
    // the brackets and spaces away from the shell.
    ASSERT_TRUE(RunConvert("-size 40x30 xc:none -fill \"rgba(255,0,0,0.8)\" -draw \"rectangle 5,5 20,20\" " + (dir / "spot.png")));
    for (const char* name : {"a.psd", "b.psd"}) {
        SCOPED_TRACE(name);
        // a.psd starts from the 16-bit picture and so becomes a 16-bit file; for b.psd the first
        // picture is reduced to 8 bits, giving the ordinary case.
        const std::string base = std::string(name) == "a.psd" ? dir / "base.png" : "-depth 8 " + (dir / "base.png");
        // The base is passed twice: first as the merged picture, then as the bottom layer. With
        // the spot on top, two layers are expected back.
        ASSERT_TRUE(RunConvert(base + " " + (dir / "base.png") + " " + (dir / "spot.png") + " " + (dir / name)));
        const auto layers = ReadPicture(dir / name);
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers[1].Bitmap.Colour.GetColor(10, 10), clRed);
        EXPECT_NEAR(layers[1].Bitmap.Alpha.Get(10, 10), 204, 1);
        EXPECT_EQ(layers[1].Bitmap.Alpha.Get(30, 25), 0);
        EXPECT_EQ(layers[0].Bitmap.Colour.GetColor(0, 0), clWhite);
        EXPECT_EQ(layers[0].Bitmap.Colour.GetColor(0, 29), clBlue);
    }
}

TEST(MoreFormats, ImageMagickReadsOurFiles) {
    if (ImageMagick().empty()) GTEST_SKIP() << "ImageMagick is not installed";
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(41, 23);
    const std::pair<const char*, TLayerBitmap> cases[] = {
        {"a.pcx", source}, {"b.pcx", MakeBlocks(41, 23)}, {"c.ppm", source}, {"d.pgm", MakeGrey(41, 23)},
        {"e.pbm", MakeBlackWhite(41, 23)}, {"f.wbmp", MakeBlackWhite(41, 23)}, {"g.psd", source}, {"h.dcx", source},
        {"i.pxm", MakeGrey(41, 23)},
    };
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        WritePicture(dir / name, {Image(picture)});
        // ImageMagick does not know the .pxm name; the file is a PGM.
        const std::string in = std::string(name) == "i.pxm" ? "pgm:" + (dir / name) : dir / name;
        // The alpha channel is switched off and the result taken back as PNG, so the comparison
        // covers just the colours as ImageMagick understood them.
        ASSERT_TRUE(RunConvert(in + "[0] -alpha off " + (dir / "back.png")));
        EXPECT_EQ(MaxDifference(ReadPicture(dir / "back.png")[0].Bitmap.Colour, picture.Colour), 0);
    }
    // A layered file: ImageMagick lists the merged picture and then each layer.
    std::vector<TPictureImage> layers = {LayerImage(TLayerBitmap(20, 10, clRed), {"Bottom", 0, 0, true, 255, 0}),
                                         LayerImage(TLayerBitmap(5, 5, clBlue), {"Top", 3, 2, true, 255, 0})};
    WritePicture(dir / "layers.psd", layers);
    // Index 0 is the merged picture, 1 is "Bottom" and 2 is "Top".
    ASSERT_TRUE(RunConvert((dir / "layers.psd") + "[2] " + (dir / "top.png")));
    EXPECT_EQ(ReadPicture(dir / "top.png")[0].Bitmap.Colour.GetColor(1, 1), clBlue);
    ASSERT_TRUE(RunConvert((dir / "layers.psd") + "[0] -alpha off " + (dir / "merged.png")));
    const auto merged = ReadPicture(dir / "merged.png");
    // "Top" covers x from 3 to 7 and y from 2 to 6. Blue at (4, 3) and red at (15, 8) show that
    // the writer composed the merged picture from the layers, since none was passed in.
    EXPECT_EQ(merged[0].Bitmap.Colour.GetColor(4, 3), clBlue);
    EXPECT_EQ(merged[0].Bitmap.Colour.GetColor(15, 8), clRed);
}

// ---- GIMP pictures (the editor registers .xcf files)

TEST(MoreFormats, GimpLayersOpenWithTheirProperties) {
    // Builds a layer of one flat colour with w * h RGBA pixels. The Rgba member starts empty and
    // is filled in the loop, so its length must keep matching the width and height given here.
    auto layer = [](std::string name, int w, int h, int left, int top, int opacity, bool visible, int mode, TColor c,
                    std::uint8_t alpha) {
        TXcfLayer L{std::move(name), w, h, left, top, opacity, visible, mode, {}};
        for (int i = 0; i < w * h; ++i)
            L.Rgba.insert(L.Rgba.end(), {std::uint8_t(GetRValue(c)), std::uint8_t(GetGValue(c)), std::uint8_t(GetBValue(c)), alpha});
        return L;
    };
    // Listed top first, as GIMP writes them; 70 wide, so the bottom layer has two tile columns.
    const std::vector<TXcfLayer> layers = {layer("Top", 5, 4, 10, 3, 128, false, 4, clBlue, 255),
                                           layer("Background", 70, 20, 0, 0, 255, true, 0, clRed, 200)};
    // Both ways of storing the tiles must decode to the same layers.
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        const auto bytes = MakeXcf(70, 20, layers, compression);
        const auto images = DecodePicture("g.xcf", bytes.data(), bytes.size());
        ASSERT_EQ(images.size(), 2u);
        // The file lists its layers from the top down and the reader returns them from the bottom
        // up, so "Background" comes first.
        EXPECT_EQ(images[0].Layer->Name, "Background");
        EXPECT_EQ(images[0].Bitmap.Width(), 70);
        // The last pixel of the layer. XCF tiles are 64 pixels wide, so x = 69 lies in the second
        // tile column, which is just 6 pixels wide; a reader that assumed full tiles would go
        // wrong there.
        EXPECT_EQ(images[0].Bitmap.Colour.GetColor(69, 19), clRed);
        EXPECT_EQ(images[0].Bitmap.Alpha.Get(69, 19), 200);
        const TPictureLayer& top = *images[1].Layer;
        EXPECT_EQ(top.Name, "Top");
        EXPECT_EQ(top.Left, 10);
        EXPECT_EQ(top.Top, 3);
        EXPECT_EQ(top.Opacity, 128);
        EXPECT_FALSE(top.Visible);
        // The XCF mode number 4 has to be translated to the editor's own number, 11.
        EXPECT_EQ(top.BlendMode, 11);  // screen
        EXPECT_EQ(images[1].Bitmap.Colour.GetColor(4, 3), clBlue);
    }
    // A plain return instead of GTEST_SKIP: the checks above have run and should count as passed.
    if (ImageMagick().empty()) return;
    // ImageMagick sees the same bottom layer.
    TScratchDir dir;
    WriteBytes(dir / "g.xcf", MakeXcf(70, 20, layers, 1));
    ASSERT_TRUE(RunConvert((dir / "g.xcf") + "[0] -alpha off " + (dir / "ref.ppm")));
    EXPECT_EQ(ReadPicture(dir / "ref.ppm")[0].Bitmap.Colour.GetColor(30, 10), ReadPicture(dir / "g.xcf")[0].Bitmap.Colour.GetColor(30, 10));
}

// ---- DICOM

TEST(MoreFormats, DicomGreyIsWindowedToEightBits) {
    struct Case {
        const char* Name;
        TDicomSpec Spec;
        // With centre 100 and width 101 the window runs from 49.5 to 149.5: 49 gives 0, 150 gives
        // 255, and 100 gives ((100 - 99.5) / 100 + 0.5) * 255, about 128. The check allows 1
        // either way for rounding.
        std::vector<int> Expected;  // grey values of the first frame's first row
    };
    TDicomSpec windowed;
    windowed.Width = 5, windowed.Height = 1;
    windowed.WindowCentre = "100", windowed.WindowWidth = "101";
    windowed.Samples = {0, 49, 100, 150, 1000};
    TDicomSpec rescaled = windowed;  // values -1024 + v: the window applies after the rescale
    rescaled.Intercept = "-1024", rescaled.Slope = "1";
    rescaled.Samples = {1024, 1073, 1124, 1174, 2024};
    // The other specs start as copies, so a change to windowed above also reaches the rescaled,
    // inverted and several-window cases. MONOCHROME1 shows low values bright: 128 becomes 255 -
    // 128 = 127.
    TDicomSpec inverted = windowed;
    inverted.Photometric = "MONOCHROME1";
    TDicomSpec multiValued = windowed;  // several windows: the first counts
    // The backslash separates the values of one DICOM element, and it is doubled for C++.
    multiValued.WindowCentre = "100\\40";
    multiValued.WindowWidth = "101\\400";
    // Without a window the smallest and largest samples set the range: 10 becomes 0, 30 becomes
    // 255, and 20 the middle.
    TDicomSpec noWindow;
    noWindow.Width = 3, noWindow.Height = 1, noWindow.Samples = {10, 20, 30};
    TDicomSpec eightBit = noWindow;
    eightBit.BitsAllocated = 8;
    eightBit.Samples = {0, 128, 255};
    // Centre 127.5 and width 256 span the whole 8-bit range, so the samples should come out
    // unchanged to within 1.
    eightBit.WindowCentre = "127.5", eightBit.WindowWidth = "256";
    const Case cases[] = {
        {"window", windowed, {0, 0, 128, 255, 255}},
        {"rescale", rescaled, {0, 0, 128, 255, 255}},
        {"monochrome1", inverted, {255, 255, 127, 0, 0}},
        {"first of several windows", multiValued, {0, 0, 128, 255, 255}},
        {"no window: the range used", noWindow, {0, 128, 255}},
        {"8 bits", eightBit, {0, 128, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto bytes = MakeDicom(c.Spec);
        const auto images = DecodePicture("x.dcm", bytes.data(), bytes.size());
        ASSERT_EQ(images.size(), 1u);
        ASSERT_EQ(images[0].Bitmap.Width(), c.Spec.Width);
        for (std::size_t x = 0; x < c.Expected.size(); ++x) {
            const std::uint8_t* p = images[0].Bitmap.Colour.Pixel(int(x), 0);
            EXPECT_NEAR(p[0], c.Expected[x], 1) << x;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
        }
    }
}

TEST(MoreFormats, DicomFramesBecomeImagesAndColourIsKept) {
    TDicomSpec frames;
    frames.Width = 2, frames.Height = 2, frames.Frames = 3, frames.BitsAllocated = 8;
    frames.WindowCentre = "127.5", frames.WindowWidth = "256";
    // Samples run frame after frame, 2 * 2 = 4 for each, so frame f starts at index f * 4. Each
    // frame has one level, which shows at once if a reader takes its pixels from another frame.
    frames.Samples = {0, 0, 0, 0, 100, 100, 100, 100, 255, 255, 255, 255};
    auto bytes = MakeDicom(frames);
    auto images = DecodePicture("f.dicom", bytes.data(), bytes.size());
    ASSERT_EQ(images.size(), 3u);
    for (int f = 0; f < 3; ++f) {
        ASSERT_TRUE(images[std::size_t(f)].Layer);
        EXPECT_EQ(images[std::size_t(f)].Layer->Name, "Frame " + std::to_string(f));
        EXPECT_NEAR(images[std::size_t(f)].Bitmap.Colour.Pixel(1, 1)[0], frames.Samples[std::size_t(f) * 4], 1);
    }

    TDicomSpec rgb;
    rgb.Width = 2, rgb.Height = 1, rgb.BitsAllocated = 8, rgb.Photometric = "RGB";
    rgb.Samples = {255, 0, 0, 10, 20, 30};
    bytes = MakeDicom(rgb);
    images = DecodePicture("c.dic", bytes.data(), bytes.size());
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(0, 0), clRed);
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(1, 0), RGB(10, 20, 30));
}

// Files the DICOM library would stop the program on are refused with a reason first.
TEST(MoreFormats, DicomFilesOutsideWhatIsReadAreRefusedWithAReason) {
    TDicomSpec spec;
    spec.Samples = std::vector<int>(12, 100);
    const auto good = MakeDicom(spec);
    auto find = [&](const std::vector<std::uint8_t>& b, std::vector<std::uint8_t> pattern) {
        // Gives the position of the first match, or the vector's size when there is none. The
        // edits below use the result as an index, so their patterns must occur in the file
        // MakeDicom builds.
        return std::size_t(std::search(b.begin(), b.end(), pattern.begin(), pattern.end()) - b.begin());
    };
    auto withVr = good;  // the number of columns stored as text
    const std::size_t columns = find(withVr, {0x28, 0, 0x11, 0, 'U', 'S'});
    // An element starts with four bytes of tag and two letters of type, so offset 5 is the second
    // letter: US, a 16-bit number, becomes UI, an identifier kept as text.
    withVr[columns + 5] = 'I';
    auto samples = good;  // five samples a pixel
    // Tag, type and length take 4 + 2 + 2 = 8 bytes, so offset 8 is the low byte of the value.
    samples[find(samples, {0x28, 0, 0x02, 0, 'U', 'S'}) + 8] = 5;
    auto bigEndian = good;
    const std::string le = "1.2.840.10008.1.2.1";
    // Changing the last digit names the big-endian syntax while the data stays as it was; the file
    // must be refused by that name alone.
    bigEndian[find(bigEndian, std::vector<std::uint8_t>(le.begin(), le.end())) + le.size() - 1] = '2';
    // Drops the 128-byte preamble and the four letters DICM after it.
    const std::vector<std::uint8_t> noPreamble(good.begin() + 132, good.end());
    auto notPicture = good;  // a storage class that is not a picture (study management)
    const std::string sc = "1.2.840.10008.5.1.4.1.1.7";
    // The storage class may occur in more than one place, so every match is replaced. The loop
    // ends because the replacement does not contain the searched text.
    for (std::size_t at; (at = find(notPicture, std::vector<std::uint8_t>(sc.begin(), sc.end()))) < notPicture.size();) {
        // Two zero bytes pad the 23 characters to the 25 of the class they replace, so the stored
        // lengths and the positions after it stay right. The explicit length keeps those zeros in
        // the string.
        const std::string other("1.2.840.10008.3.1.2.3.1\0\0", 25);
        std::copy(other.begin(), other.end(), notPicture.begin() + std::ptrdiff_t(at));
    }
    // The rescale divides by its slope: an intercept without a slope, or a slope of 0.
    TDicomSpec interceptOnly = spec;
    interceptOnly.Intercept = "-10";
    TDicomSpec zeroSlope = spec;
    zeroSlope.Intercept = "-10", zeroSlope.Slope = "0";
    const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
        {withVr, "x.dcm: damaged DICOM file (a value of the wrong kind)"},
        {samples, "x.dcm: DICOM pictures of the kind \"MONOCHROME2\" with 5 sample(s) a pixel are not supported"},
        {bigEndian, "x.dcm: DICOM files of the transfer syntax \"1.2.840.10008.1.2.2\" are not supported"},
        {noPreamble, "x.dcm: not a DICOM file (no DICM signature)"},
        {notPicture, "x.dcm: the DICOM file holds no picture (its storage class is \"1.2.840.10008.3.1.2.3.1\")"},
        {MakeDicom(interceptOnly), "x.dcm: damaged DICOM file (its rescale slope is missing or 0)"},
        {MakeDicom(zeroSlope), "x.dcm: damaged DICOM file (its rescale slope is missing or 0)"},
    };
    // The untouched file must open; otherwise the refusals below could come from the test file
    // itself and prove nothing about the edits.
    EXPECT_EQ(DecodePicture("x.dcm", good.data(), good.size()).size(), 1u);
    // The whole message is compared, so a change of wording in the reader has to be made here too.
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(ErrorOf([&] { DecodePicture("x.dcm", bytes.data(), bytes.size()); }), message);
}

// ---- metafiles, camera RAW, video

TEST(MoreFormats, WmfIsDrawnAtItsOwnSize) {
    // 2 x 1 inches at 1440 units an inch: 192 x 96 pixels; a red rectangle on the left half.
    const auto bytes = MakeWmf(2880, 1440, 0x0000FF, 0, 0, 1440, 1440);
    const auto images = DecodePicture("m.wmf", bytes.data(), bytes.size());
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Bitmap.Width(), 192);
    EXPECT_EQ(images[0].Bitmap.Height(), 96);
    // The rectangle ends at 1440 units, which is pixel 96: x = 40 lies inside it and x = 150 on
    // the paper, which comes back white.
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(40, 50), clRed);
    EXPECT_EQ(images[0].Bitmap.Alpha.Get(40, 50), 255);
    EXPECT_EQ(images[0].Bitmap.Colour.GetColor(150, 50), clWhite);
}

TEST(MoreFormats, EmfIsRecognisedAndRefusedWithAReason) {
    // Just enough for an EMF to be recognised: a first record of type 1 and the signature " EMF"
    // at byte 40. The other bytes are zero.
    std::vector<std::uint8_t> emf(88, 0);
    emf[0] = 1;
    std::memcpy(emf.data() + 40, " EMF", 4);
    EXPECT_NE(ErrorOf([&] { DecodePicture("/d/x.emf", emf.data(), emf.size()); }).find("/d/x.emf: enhanced metafiles (EMF) cannot be drawn"),
              std::string::npos);
}

TEST(MoreFormats, CameraRawIsDemosaicedTurnedAndHasAPreviewPath) {
    TScratchDir dir;
    for (int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        // The file is a DNG, but it is decoded as .nef and stored as .cr2, so these extensions
        // must lead to a reader that looks at the content.
        const auto bytes = MakeDng(64, 48, 30000, orientation);
        ASSERT_FALSE(bytes.empty());
        const auto images = DecodePicture("x.nef", bytes.data(), bytes.size());
        ASSERT_EQ(images.size(), 1u);
        const TLayerBitmap& b = images[0].Bitmap;
        // Orientation 6 is a quarter turn, so width and height change places: 64 x 48 comes back
        // as 48 x 64.
        EXPECT_EQ(b.Width(), orientation == 6 ? 48 : 64);
        EXPECT_EQ(b.Height(), orientation == 6 ? 64 : 48);
        // An even grey under every filter colour gives a neutral grey.
        const std::uint8_t* p = b.Colour.Pixel(b.Width() / 2, b.Height() / 2);
        EXPECT_NEAR(p[0], p[1], 3);
        EXPECT_NEAR(p[1], p[2], 3);
        // A black picture would pass the neutral test as well; this makes sure the grey level came
        // through.
        EXPECT_GT(p[1], 40);
        WriteBytes(dir / "x.cr2", bytes);
        // The test file carries no preview: the browser falls back to reading the picture.
        EXPECT_FALSE(ReadEmbeddedThumbnail(dir / "x.cr2").has_value());
    }
    // No file of this name was written: the answer is an empty result and not an exception.
    EXPECT_FALSE(ReadEmbeddedThumbnail(dir / "x.png").has_value());
}

TEST(MoreFormats, VideoGivesAtMost129EvenlySpacedFrames) {
    if (!HasProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    TScratchDir dir;
    struct Case {
        const char* Name;
        const char* Codec;
        int Frames;   // in the video, at 25 a second
        int Taken;
        // The frames taken share the video's whole length: 300 frames at 25 a second last 12000
        // ms, and 12000 / 129 is about 93. When all frames are taken the delay is the video's own
        // 40 ms.
        int DelayMs;  // the time between two frames taken
    };
    const Case cases[] = {
        {"long.avi", "mpeg4", 300, 129, 93},
        {"short.mpg", "mpeg1video", 10, 10, 40},
        {"clip.wmv", "wmv2", 20, 20, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // With -nostdin ffmpeg leaves the terminal's input alone, and -y keeps it from stopping to
        // ask about an existing file.
        const std::string cmd = "ffmpeg -nostdin -v quiet -y -f lavfi -i testsrc=size=32x24:rate=25 -frames:v " +
                                std::to_string(c.Frames) + " -c:v " + c.Codec + " " + (dir / c.Name);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const auto images = ReadPicture(dir / c.Name);
        ASSERT_EQ(int(images.size()), c.Taken);
        EXPECT_EQ(images[0].Bitmap.Width(), 32);
        EXPECT_NEAR(images[0].DelayMs, c.DelayMs, 1);
        // Names count the frames taken, not the frames of the video: the last one of long.avi is
        // "Frame 128".
        EXPECT_EQ(images.back().Layer->Name, "Frame " + std::to_string(c.Taken - 1));
        // The fixed numbers 129 and 300 fit long.avi, the one case here that takes fewer frames
        // than the video has. A further long case would need them computed.
        const std::string note = c.Taken < c.Frames ? "129 of the video's 300 frames were taken, evenly spaced."
                                                    : "All " + std::to_string(c.Frames) + " frames of the video were taken.";
        EXPECT_EQ(images[0].Note, note);
    }
}

// ---- damaged and hostile files

TEST(MoreFormats, DamagedFilesGiveMessagesNamingTheFile) {
    TScratchDir dir;
    const TLayerBitmap source = MakeGradient(30, 20, true);
    for (const char* name : {"t.pcx", "t.tga", "t.ppm", "t.wbmp", "t.psd", "t.dcx"}) {
        const auto good = EncodePicture(name, {Image(source)});
        // The cuts fall at different depths: 1 byte is less than a signature, 17 is one short of
        // TGA's 18-byte header, 40 lies inside PCX's 128-byte one, and half the file ends in the
        // pixels. The picture must encode to at least 40 bytes, or the copy below would run past
        // its end.
        for (std::size_t keep : {std::size_t(1), std::size_t(17), std::size_t(40), good.size() / 2, good.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
            const std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(keep));
            const std::string message = ErrorOf([&] { DecodePicture(dir / name, cut.data(), cut.size()); });
            // The last byte may belong to what a reader does not need (a TGA footer, the
            // merged picture of a layered Photoshop file); any other cut is an error.
            if (keep == good.size() - 1 && message.empty()) continue;
            // Searching backwards from position 0 can match just at the start, so this means "the
            // message begins with the name". An empty message, meaning no error, fails as well.
            EXPECT_EQ(message.rfind(dir / name + ": ", 0), 0u) << message;
        }
    }
    for (const char* name : {"t.dcm", "t.wmf", "t.nef", "t.avi", "t.xcf"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> garbage(600);
        // A fixed pattern (7, 138, 13, ...) instead of random bytes, so a failure can be repeated.
        for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 131 + 7);
        const std::string message = ErrorOf([&] { DecodePicture(dir / name, garbage.data(), garbage.size()); });
        EXPECT_EQ(message.rfind(dir / name + ": ", 0), 0u) << message;
    }
}

TEST(MoreFormats, HostileSizesAreRefusedBeforeAllocating) {
    std::vector<std::uint8_t> pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 3;
    // The largest coordinates are inclusive and the smallest are 0, so each side is 65535 - 0 + 1.
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0xFF;                         // 65536 x 65536
    pcx[66] = pcx[67] = 0xFF;
    std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 24, 0, 1, 2, 3};
    const std::string pnm = "P6 60000 60000 255\n";
    // Sizes are stored seven bits to a byte, with the high bit set while more follow: 3 * 16384 +
    // 127 * 128 + 127 = 65535.
    std::vector<std::uint8_t> wbmp = {0, 0, 0x83, 0xFF, 0x7F, 0x83, 0xFF, 0x7F, 0};  // 65535 x 65535
    // 0x7530 is 30000, the largest side a PSD may have, so each side is valid alone. Together with
    // three channels they claim 2.7 GB, while the file ends after its empty sections.
    std::vector<std::uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3,
                                     0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TDicomSpec dicom;
    dicom.Width = 60000, dicom.Height = 60000, dicom.Samples = {1, 2, 3};
    // A DICOM element and a metafile whose lengths claim gigabytes the file does not hold
    // (the libraries behind them would allocate what they say).
    TDicomSpec small;
    small.Samples = std::vector<int>(12, 7);
    std::vector<std::uint8_t> longElement = MakeDicom(small);
    longElement.resize(longElement.size() - 24);  // the pixel data element now claims more than is left
    std::vector<std::uint8_t> wmf = MakeWmf(1440, 1440, 0xFF, 0, 0, 10, 10);
    // The 22-byte placeable header comes first, and the largest record size sits at byte 12 of the
    // header after it. It counts 16-bit words, so 0x7FFFFFFF claims nearly 4 GiB.
    wmf[22 + 12] = 0xFF, wmf[22 + 13] = 0xFF, wmf[22 + 14] = 0xFF, wmf[22 + 15] = 0x7F;  // largest record
    const std::pair<std::string, std::vector<std::uint8_t>> cases[] = {
        {"h.pcx", pcx}, {"h.tga", tga}, {"h.ppm", {pnm.begin(), pnm.end()}}, {"h.wbmp", wbmp}, {"h.psd", psd},
        {"h.dcm", MakeDicom(dicom)}, {"l.dcm", longElement}, {"h.wmf", wmf},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const std::string message = ErrorOf([&] { DecodePicture(name, bytes.data(), bytes.size()); });
        EXPECT_EQ(message.rfind(name + ": ", 0), 0u) << message;
    }
}

// ---- opening and saving documents

TEST(MoreFormats, DocumentsOpenLayersFramesAndVideosAndSaveLayers) {
    TScratchDir dir;
    // Collects the notices the table sends, so the test can check both their text and their
    // number. The host is declared before the table that holds a pointer to it, and so is
    // destroyed after it.
    struct THost : TSilentDocumentHost {
        std::vector<std::string> Notices;
        void Notice(const std::string& text) override { Notices.push_back(text); }
    } host;
    TDocumentTable table(&host);

    std::vector<TPictureImage> layers = {LayerImage(MakeGradient(40, 30), {"Back", 0, 0, true, 255, 0}),
                                         LayerImage(TLayerBitmap(6, 5, clBlue), {"Top", 7, 3, false, 90, 11})};
    WritePicture(dir / "l.psd", layers);
    TPicSheet& psd = table.OpenPicture(dir / "l.psd");
    ASSERT_EQ(psd.Pic.Layers.Count(), 2);
    EXPECT_EQ(psd.Pic.Width(), 40);
    const TLayer& top = psd.Pic.Layers[1];
    EXPECT_EQ(top.Name, "Top");
    EXPECT_EQ(top.PosX, 7);
    EXPECT_EQ(top.PosY, 3);
    EXPECT_FALSE(top.Visible);
    EXPECT_EQ(top.Opacity, 90);
    EXPECT_EQ(top.BlendMode, 11);
    EXPECT_FALSE(psd.Animated);

    // Saving keeps the layers (Photoshop) or writes one page per layer (DCX).
    psd.FileName = dir / "saved.psd";
    ASSERT_TRUE(table.Save(psd));
    const auto saved = ReadPicture(dir / "saved.psd");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].Layer->Name, "Top");
    psd.FileName = dir / "saved.dcx";
    ASSERT_TRUE(table.Save(psd));
    const auto pages = ReadPicture(dir / "saved.dcx");
    ASSERT_EQ(pages.size(), 2u);
    // A page keeps the layer's own size of 6 x 5 and is not widened to the canvas; the hidden
    // layer gets its page too.
    EXPECT_EQ(pages[1].Bitmap.Width(), 6);

    WritePicture(dir / "p.dcx", {Image(MakeGradient(8, 8)), Image(MakeBlocks(8, 8))});
    TPicSheet& dcx = table.OpenPicture(dir / "p.dcx");
    ASSERT_EQ(dcx.Pic.Layers.Count(), 2);
    EXPECT_EQ(dcx.Pic.Layers[1].Name, "Page 1");
    // Opening layered and paged files must stay silent. The count of exactly one notice after the
    // video below depends on this.
    EXPECT_TRUE(host.Notices.empty());

    // Without ffmpeg just this part is left out, and the checks above still count.
    if (HasProgram("ffmpeg")) {
        const std::string cmd = "ffmpeg -nostdin -v quiet -y -f lavfi -i testsrc=size=16x16:rate=10 -frames:v 5 -c:v mpeg4 " + (dir / "v.avi");
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        TPicSheet& video = table.OpenPicture(dir / "v.avi");
        EXPECT_TRUE(video.Animated);
        EXPECT_EQ(video.Pic.Layers.Count(), 5);
        // At 10 frames a second, with all five taken, each frame lasts 1000 / 10 = 100 ms.
        EXPECT_EQ(video.FrameDelay, 100);
        ASSERT_EQ(host.Notices.size(), 1u);
        // The notice carries the file's name without its folder, unlike the error messages, which
        // begin with the full name passed to the reader.
        EXPECT_EQ(host.Notices[0], "v.avi: All 5 frames of the video were taken.");
    }
}
