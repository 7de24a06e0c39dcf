// Layers written as the images of an icon, the frames of a GIF or the pages of a TIFF, and
// the GIF frame differences.
#include <gtest/gtest.h>

#include <sstream>

#include "IoTestSupport.h"
#include "core/Errors.h"
#include "core/io/MultiImageSave.h"
#include "core/io/PictureFormats.h"

using namespace lumivra;
using namespace lumivra::iotest;

namespace {

TPictureImage Frame(TLayerBitmap b, int delay = 0) { return TPictureImage{std::move(b), delay}; }

// A w x h picture of one colour with a square of another at (x, y); alpha 0 outside the
// square when the background is transparent.
TLayerBitmap Square(int x, int y, int side, TColor back, TColor front, bool transparentBack, int w = 40, int h = 30) {
    // The colour plane holds the background colour even where alpha is 0, so a transparent
    // background still has colour values that no viewer shows. ExpectShownAs therefore has to look
    // at alpha before it compares colours.
    TLayerBitmap b(w, h, back, transparentBack ? 0 : 255);
    // The square is cut off at the right and bottom edges only, so x and y must not be negative. A
    // side of 40 at (0, 0) on the default 40 x 30 picture fills it completely.
    for (int yy = y; yy < std::min(h, y + side); ++yy)
        for (int xx = x; xx < std::min(w, x + side); ++xx) {
            b.Colour.SetColor(xx, yy, front);
            b.Alpha.Set(xx, yy, 255);
        }
    return b;
}

// The frames as a viewer shows them: alpha 0 or 255, colour only where shown.
void ExpectShownAs(const std::vector<TPictureImage>& back, const std::vector<TPictureImage>& source) {
    // A failed ASSERT returns from this helper only, and the calling test carries on. The sizes
    // must agree here because back is indexed by the source's frame numbers.
    ASSERT_EQ(back.size(), source.size());
    for (std::size_t k = 0; k < source.size(); ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        const TLayerBitmap& s = source[k].Bitmap;
        const TLayerBitmap& b = back[k].Bitmap;
        ASSERT_EQ(b.Width(), s.Width());
        // Wrong pixels are counted and reported once per frame, so a badly broken frame gives one
        // failure instead of hundreds.
        int wrong = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                // A GIF pixel is either shown or not, so soft source alpha is cut at the middle:
                // 128 is expected back as 255, and 127 as 0.
                const bool shown = s.Alpha.Get(x, y) >= 128;
                // Colour is compared only for shown pixels, because the colour beneath a hidden
                // one has no meaning in the written GIF.
                if (b.Alpha.Get(x, y) != (shown ? 255 : 0)) ++wrong;
                else if (shown && b.Colour.GetColor(x, y) != s.Colour.GetColor(x, y)) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
    }
}

std::string TextOf(const std::string& path) {
    const auto bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The disposal method of the last frame (its graphic control extension).
int LastDisposal(const std::vector<std::uint8_t>& b) {
    // Stays -1 when no graphic control extension is found, which matches neither disposal value
    // the tests expect.
    int disposal = -1;
    // The extension starts with 21 F9 and block size 4, and the disposal method sits in bits 2 to
    // 4 of the byte after that. A packed byte of 0x09 gives (9 >> 2) & 7 = 2. Each later match
    // overwrites the earlier one, so the last frame's value remains.
    for (std::size_t i = 0; i + 3 < b.size(); ++i)
        if (b[i] == 0x21 && b[i + 1] == 0xF9 && b[i + 2] == 4) disposal = (b[i + 3] >> 2) & 7;
    return disposal;
}

// Reads a little-endian 16-bit number: bytes 20 00 (hex) give 32. The caller must make sure that
// at + 1 lies inside the buffer.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) { return std::uint16_t(b[at] | (b[at + 1] << 8)); }

} // namespace

// Frame differences must show every frame exactly as given, whatever appears, moves or
// disappears, including the return to the first frame when the animation loops.
TEST(MultiImageSave, OptimisedGifShowsEveryFrameAsGiven) {
    struct TCase {
        const char* Name;
        std::vector<TPictureImage> Frames;
    };
    const TColor bg = clWhite, fg = clBlue;
    // A transparent GIF pixel leaves what is already on the canvas, so drawing a difference can
    // add or recolour pixels but cannot hide them. The cases with transparent backgrounds need
    // pixels to vanish between frames, which only works if an earlier frame is disposed of first.
    // The identical frames check that an empty difference still counts as a frame.
    std::vector<TCase> cases = {
        {"opaque square moving", {Frame(Square(2, 2, 8, bg, fg, false)), Frame(Square(10, 4, 8, bg, fg, false)),
                                  Frame(Square(20, 12, 8, bg, clRed, false))}},
        {"square moving over nothing", {Frame(Square(2, 2, 8, bg, fg, true)), Frame(Square(10, 4, 8, bg, fg, true)),
                                        Frame(Square(30, 20, 8, bg, fg, true))}},
        {"frame that shows nothing", {Frame(Square(5, 5, 10, bg, fg, true)), Frame(TLayerBitmap(40, 30, bg, 0)),
                                      Frame(Square(5, 5, 10, bg, fg, true))}},
        {"identical frames", {Frame(Square(5, 5, 10, bg, fg, false)), Frame(Square(5, 5, 10, bg, fg, false)),
                              Frame(Square(5, 5, 10, bg, fg, false))}},
        {"colour changes under a hole", {Frame(Square(3, 3, 20, clLime, fg, false)), Frame(Square(3, 3, 20, bg, clRed, true)),
                                         Frame(Square(3, 3, 20, clLime, fg, false))}},
    };
    TScratchDir dir;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMultiImageSettings s;
        s.FrameDelayMs = 50;
        WriteMultiImage(dir / "a.gif", c.Frames, s);
        const auto back = ReadPicture(dir / "a.gif");
        ExpectShownAs(back, c.Frames);
        // The loop back to the first frame: after the last frame's disposal, the first one is
        // drawn again; ImageMagick shows what a viewer shows.
        if (!ImageMagick().empty()) {
            // With -coalesce each frame is composed into the full picture a viewer would show, and
            // PNG32 keeps the alpha channel. The %d numbers the files from 0, and as every case
            // has three frames, each case overwrites the files of the one before.
            ASSERT_TRUE(RunConvert(dir / "a.gif" + " -coalesce PNG32:" + (dir / "f%d.png")));
            std::vector<TPictureImage> im;
            for (std::size_t k = 0; k < c.Frames.size(); ++k) im.push_back(ReadPicture(dir / ("f" + std::to_string(k) + ".png"))[0]);
            ExpectShownAs(im, c.Frames);
        }
    }
}

// A looping animation whose first frame has holes: the last frame is cleared before the
// first is drawn again.
TEST(MultiImageSave, OptimisedGifLoopsBackToAClearFirstFrame) {
    TScratchDir dir;
    // The second square has side 40 and so covers the whole picture in opaque red. If it stayed on
    // the canvas when the animation loops, red would show through the holes of the first frame.
    const std::vector<TPictureImage> holesFirst = {Frame(Square(1, 1, 5, clWhite, clBlue, true)),
                                                   Frame(Square(0, 0, 40, clWhite, clRed, false))};
    WriteMultiImage(dir / "a.gif", holesFirst, TMultiImageSettings{});
    ExpectShownAs(ReadPicture(dir / "a.gif"), holesFirst);
    EXPECT_EQ(LastDisposal(ReadBytes(dir / "a.gif")), 2);  // restore to the background
    // An opaque first frame paints over everything when it is drawn again, so there is nothing to
    // clear before the loop.
    const std::vector<TPictureImage> opaque = {Frame(Square(1, 1, 5, clWhite, clBlue, false)),
                                               Frame(Square(3, 1, 5, clWhite, clBlue, false))};
    WriteMultiImage(dir / "b.gif", opaque, TMultiImageSettings{});
    EXPECT_EQ(LastDisposal(ReadBytes(dir / "b.gif")), 1);  // left in place
}

TEST(MultiImageSave, OptimisedGifStoresOnlyWhatChanges) {
    // A busy background of 64 colours that stays, and a small square that moves.
    std::vector<TPictureImage> frames;
    // The square moves 5 pixels a frame, from x = 2 to x = 27, in rows 10 to 15. It never touches
    // the busy rows, which start at 40.
    for (int k = 0; k < 6; ++k) {
        TLayerBitmap b = Square(2 + 5 * k, 10, 6, clWhite, clBlue, false, 200, 120);
        // The pattern does not depend on k, so these rows are identical in all six frames. The red
        // value is one of 64 multiples of 4: at (1, 40), 527 % 64 = 15 gives 60. With white and
        // blue that makes 66 colours, few enough for a GIF palette to hold exactly.
        for (int y = 40; y < 120; ++y)
            for (int x = 0; x < 200; ++x) b.Colour.SetColor(x, y, RGB(std::uint8_t(((x * 7 + y * 13) % 64) * 4), 90, 30));
        frames.push_back(Frame(std::move(b)));
    }
    TMultiImageSettings s;
    TScratchDir dir;
    s.OptimizeGif = false;
    WriteMultiImage(dir / "plain.gif", frames, s);
    s.OptimizeGif = true;
    WriteMultiImage(dir / "optimised.gif", frames, s);
    // The optimised file must be smaller than a third of the plain one, which is within reach when
    // the busy area is stored once and not six times.
    EXPECT_LT(ReadBytes(dir / "optimised.gif").size() * 3, ReadBytes(dir / "plain.gif").size());
    // Size alone would also reward a writer that drops changes, so the small file must still show
    // the same frames.
    ExpectShownAs(ReadPicture(dir / "optimised.gif"), frames);
}

TEST(MultiImageSave, GifFramesInLayerOrderWithTheirDelays) {
    TScratchDir dir;
    const std::vector<TPictureImage> layers = {Frame(Square(0, 0, 5, clWhite, clRed, false)),
                                               Frame(Square(0, 0, 5, clWhite, clLime, false)),
                                               Frame(Square(0, 0, 5, clWhite, clBlue, false))};
    TMultiImageSettings s;
    s.FrameDelayMs = 95;  // 9 hundredths of a second
    // Order and delays must come out the same whether or not frame differences are used.
    for (bool optimise : {true, false}) {
        s.OptimizeGif = optimise;
        WriteMultiImage(dir / "a.GIF", layers, s);
        const auto back = ReadPicture(dir / "a.GIF");
        ASSERT_EQ(back.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            // Pixel (1, 1) lies inside the 5 x 5 square of every layer, so its colour tells which
            // layer the frame came from.
            EXPECT_EQ(back[k].Bitmap.Colour.GetColor(1, 1), layers[k].Bitmap.Colour.GetColor(1, 1)) << k;
            EXPECT_EQ(back[k].DelayMs, 90);
        }
    }
    // Reads the file left by the last pass of the loop, in the hundredths of a second that GIF
    // stores: 95 ms is cut to 9, which reads back as 90 ms.
    EXPECT_EQ(GifFrameDelay(dir / "a.GIF"), 9);
    // Delays of their own, one per frame.
    s.FrameDelaysMs = {100, 250, 40};
    // FrameDelayMs is still 95 here, so the three values read back show that the list of delays
    // wins over the single one.
    WriteMultiImage(dir / "b.gif", layers, s);
    const auto back = ReadPicture(dir / "b.gif");
    EXPECT_EQ(back[0].DelayMs, 100);
    EXPECT_EQ(back[1].DelayMs, 250);
    EXPECT_EQ(back[2].DelayMs, 40);
    if (!ImageMagick().empty()) {
        const std::string out = dir / "delays.txt";
        ASSERT_TRUE(RunConvert(dir / "b.gif" + " -format \"%T \" info:" + out));
        // ImageMagick's %T gives the delay in hundredths of a second, so 250 ms appears as 25. The
        // format ends in a space, hence the one after the last number.
        EXPECT_EQ(TextOf(out), "10 25 4 ");
    }
}

TEST(MultiImageSave, OpenedDelaysAreKeptWhileTheDelayIsUnchanged) {
    // The last entry is 70, the picture delay in the rows below that keep this list. The row with
    // 120 for both delays still drops the list, so it is not enough for those two to agree with
    // each other. The list must also have one entry per frame: three delays for four frames are
    // replaced by 70 throughout.
    const std::vector<int> opened = {100, 250, 70};
    struct TCase {
        int Delay, PictureDelay;
        std::vector<int> Opened;
        std::size_t Frames;
        std::vector<int> Expected;
    } cases[] = {
        {70, 70, opened, 3, opened},                 // nothing changed: the file's own timing
        {95, 70, opened, 3, {95, 95, 95}},           // changed in the window
        {120, 120, opened, 3, {120, 120, 120}},      // changed on the Animation tab
        {70, 70, opened, 4, {70, 70, 70, 70}},       // a layer was added
        {0, 0, {}, 2, {0, 0}},                       // not opened from a GIF
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Delay);
        EXPECT_EQ(FrameDelaysForSaving(c.Delay, c.PictureDelay, c.Opened, c.Frames), c.Expected);
    }
}

TEST(MultiImageSave, IconFramesWithTheirDepths) {
    TScratchDir dir;
    std::vector<TPictureImage> layers;
    for (int size : {16, 32, 48}) layers.push_back(Frame(MakeBlocks(size, size, 4)));
    TMultiImageSettings s;
    // One depth per layer, in layer order.
    s.IconDepths = {4, 8, 32};
    WriteMultiImage(dir / "a.Ico", layers, s);
    const auto bytes = ReadBytes(dir / "a.Ico");
    // An icon file starts with a 6-byte header holding the image count at offset 4, followed by
    // one 16-byte entry per image. An entry has its width in byte 0 and its bits per pixel at
    // offset 6, so for the second image these are at 22 and 28.
    ASSERT_EQ(U16(bytes, 4), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bytes[6 + 16 * i], layers[i].Bitmap.Width());
        EXPECT_EQ(U16(bytes, 6 + 16 * i + 6), s.IconDepths[i]);  // bits per pixel of the entry
    }
    const auto back = ReadPicture(dir / "a.Ico");
    ASSERT_EQ(back.size(), 3u);
    // The colours must come back exactly at every depth, including the 4-bit image.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(back[i].Bitmap.Colour == layers[i].Bitmap.Colour);
    // Without a choice each image gets the depth its colours suggest.
    layers[0] = Frame(TLayerBitmap(16, 16, clRed, 255));
    // The first layer is now plain red and needs only 1 bit, while the second is still the 32 x 32
    // blocks picture, for which 4 bits are expected.
    WriteMultiImage(dir / "b.ico", layers, TMultiImageSettings{});
    const auto preset = ReadBytes(dir / "b.ico");
    EXPECT_EQ(U16(preset, 6 + 6), 1);
    EXPECT_EQ(U16(preset, 6 + 16 + 6), 4);
    if (!ImageMagick().empty()) {
        const std::string out = dir / "sizes.txt";
        ASSERT_TRUE(RunConvert(dir / "a.Ico" + " -format \"%wx%h \" info:" + out));
        EXPECT_EQ(TextOf(out), "16x16 32x32 48x48 ");
    }
}

// Frames are offered the depth their colours need, and 32 bits when soft edges need it.
TEST(MultiImageSave, FrameDepthPreset) {
    TLayerBitmap oneColour(16, 16, clRed, 255);
    TLayerBitmap hardMask = oneColour;
    // Clears the top row. Alpha is still only 0 or 255, which an icon's 1-bit mask can hold, so
    // the depth stays at 1.
    for (int x = 0; x < 16; ++x) hardMask.Alpha.Set(x, 0, 0);
    TLayerBitmap softEdge = hardMask;
    // A single half-transparent pixel cannot be held by a 1-bit mask, so the whole frame needs 32
    // bits.
    softEdge.Alpha.Set(3, 1, 128);
    TLayerBitmap many(20, 15);
    // Fills all 20 x 15 = 300 pixels with different colours: i = 256 wraps red to 0 but sets green
    // to 1, unlike i = 0. That is more than the 256 colours of the largest palette.
    for (int i = 0; i < 300; ++i) many.Colour.SetColor(i % 20, i / 20, RGB(std::uint8_t(i), std::uint8_t(i / 256), 0));
    const std::pair<TLayerBitmap, int> cases[] = {
        {oneColour, 1}, {hardMask, 1}, {softEdge, 32}, {MakeBlocks(16, 16, 4), 4}, {many, 32}};
    for (const auto& [frame, depth] : cases) EXPECT_EQ(PresetFrameDepth(frame), depth);
}

TEST(MultiImageSave, WhatAFileCannotHoldIsRefusedWithAReason) {
    TScratchDir dir;
    struct TCase {
        const char* Name;
        std::vector<TPictureImage> Frames;
        const char* Says;  // empty: written
    };
    std::vector<TPictureImage> eleven(11, Frame(MakeBlocks(16, 16)));
    std::vector<TPictureImage> ten(10, Frame(MakeBlocks(16, 16)));
    // The same eleven frames are refused as an icon but written as GIF and TIFF, so the limit
    // belongs to the icon format. The 300 x 20 picture is the second frame and is reported as
    // layer 1, so layers are counted from 0 in the message.
    const TCase cases[] = {
        {"x.ico", eleven, "at most 10 images"},
        {"x.ico", ten, ""},
        {"x.ico", {Frame(MakeBlocks(16, 16)), Frame(MakeBlocks(300, 20))}, "layer 1 is 300 x 20"},
        {"x.ico", {Frame(MakeBlocks(256, 256))}, ""},
        {"x.ico", {}, "no layer"},
        {"x.gif", eleven, ""},
        {"x.tif", eleven, ""},
        {"x.png", ten, "only icon, GIF and TIFF"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Frames.size()));
        const std::string path = dir / c.Name;
        // Several rows share a file name. A file left by an earlier row would make the check for a
        // missing file fail after a refusal.
        std::filesystem::remove(path);
        if (!*c.Says) {
            EXPECT_NO_THROW(WriteMultiImage(path, c.Frames, TMultiImageSettings{}));
            EXPECT_EQ(ReadPicture(path).size(), c.Frames.size());
            continue;
        }
        try {
            WriteMultiImage(path, c.Frames, TMultiImageSettings{});
            // Records the failure without throwing, so the check that no file exists still runs.
            ADD_FAILURE() << "written";
        } catch (const ELumivraError& e) {
            // Only the telling part of the message is searched for, so the wording around it may
            // change.
            EXPECT_NE(std::string(e.what()).find(c.Says), std::string::npos) << e.what();
        }
        EXPECT_FALSE(std::filesystem::exists(path));  // nothing half written
    }
}

TEST(MultiImageSave, TiffPagesInLayerOrder) {
    TScratchDir dir;
    // A single layer is also accepted and gives a file with one page.
    WriteMultiImage(dir / "one.tiff", {Frame(MakeGradient(20, 10))}, TMultiImageSettings{});
    EXPECT_EQ(ReadPicture(dir / "one.tiff").size(), 1u);
    const std::vector<TPictureImage> pages = {Frame(MakeBlocks(20, 10, 2)), Frame(MakeGradient(30, 12)),
                                              Frame(MakeBlocks(8, 8, 4))};
    WriteMultiImage(dir / "three.TIF", pages, TMultiImageSettings{});
    const auto back = ReadPicture(dir / "three.TIF");
    ASSERT_EQ(back.size(), 3u);
    // Unlike the GIF checks, this compares the bitmaps as a whole, with no alpha threshold. The
    // pages also differ in size, so each must keep its own dimensions.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(back[k].Bitmap == pages[k].Bitmap) << k;
    if (!ImageMagick().empty()) {
        const std::string out = dir / "pages.txt";
        ASSERT_TRUE(RunConvert(dir / "three.TIF" + " -format \"%wx%h \" info:" + out));
        EXPECT_EQ(TextOf(out), "20x10 30x12 8x8 ");
    }
}

TEST(MultiImageSave, KindByExtensionInAnyCase) {
    // The names are only examined as text and no such files are created. An extension that cannot
    // hold several images and a missing one both give None.
    const std::pair<const char*, TMultiImageKind> cases[] = {
        {"a.ico", TMultiImageKind::Icon}, {"a.ICO", TMultiImageKind::Icon},  {"b.Gif", TMultiImageKind::Gif},
        {"c.tif", TMultiImageKind::Tiff}, {"c.TIFF", TMultiImageKind::Tiff}, {"d.png", TMultiImageKind::None},
        {"noext", TMultiImageKind::None},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(MultiImageKind(name), kind) << name;
}
