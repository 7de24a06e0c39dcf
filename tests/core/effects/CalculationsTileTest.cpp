// Channel calculations, tile, and the filter-dialog rows of the effect table.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "core/Errors.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/Calculations.h"
#include "core/effects/Distortion.h"
#include "core/effects/Tile.h"
#include "core/effects/TokenReader.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;

namespace {

// A layer with varied colours and a graded alpha.
TLayerBitmap Sample(int w, int h) {
    TLayerBitmap b;
    b.Colour = test::Distinct(w, h);
    b.Alpha = TByteMap(w, h);
    // The cast keeps the low eight bits, so a wide sample wraps instead of going negative: at (63,
    // 0), 255 - 441 = -186 is stored as 70. A 6 x 5 sample stays between 216 and 255.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Alpha.Set(x, y, std::uint8_t(255 - 7 * x - y));
    return b;
}

// A single pixel lets a whole matrix case be checked at (0, 0).
TLayerBitmap OneColour(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    TLayerBitmap l(1, 1, RGB(r, g, b), a);
    return l;
}

// Takes the layer by value, so the caller's copy survives as a reference. The matrix works on the
// split channels, and nothing reaches the layer until the merge writes them back.
TLayerBitmap Mix(TLayerBitmap layer, const TChannelMatrix& m) {
    TChannelSet c = SplitChannels(layer);
    ApplyChannelMatrix(c, m);
    MergeChannels(c, layer);
    return layer;
}

} // namespace

TEST(Calculations, IdentityKeepsTheLayerAndChannelsSplitByName) {
    const TLayerBitmap layer = Sample(6, 5);
    const TChannelSet c = SplitChannels(layer);
    // Pixel bytes lie blue, green, red, while channels are numbered red, green, blue, alpha, so
    // colour channel k is byte 2 - k.
    const std::uint8_t* px = layer.Colour.Pixel(4, 3);
    EXPECT_EQ(c.Channel[0].Get(4, 3), px[2]);  // red
    EXPECT_EQ(c.Channel[1].Get(4, 3), px[1]);
    EXPECT_EQ(c.Channel[2].Get(4, 3), px[0]);  // blue
    EXPECT_EQ(c.Channel[3].Get(4, 3), layer.Alpha.Get(4, 3));
    // Split, identity and merge together must lose nothing: the whole layer is compared, colour
    // and alpha.
    EXPECT_EQ(Mix(layer, IdentityChannelMatrix()), layer);
}

TEST(Calculations, OutputsRoundTiesToEvenAndWrapModulo256) {
    struct TCase {
        const char* What;
        std::uint8_t R, G, B, A;
        TChannelMatrix M;
        std::uint8_t OutR, OutG, OutB, OutA;
    };
    // The first index is the input channel and the second the output, so an output sums one column
    // of the matrix.
    TChannelMatrix doubleRed = IdentityChannelMatrix();
    doubleRed[0][0] = 2;
    TChannelMatrix minusRed = IdentityChannelMatrix();
    minusRed[0][0] = -1;
    // With inputs 1, 3, 5, 7 the products are 0.5, 1.5, 2.5, 3.5, which go to 0, 2, 2, 4. Rounding
    // halves up would give 1, 2, 3, 4.
    TChannelMatrix half{};
    half[0][0] = half[1][1] = half[2][2] = half[3][3] = 0.5;
    // Applying the outputs one after another in place would feed the new red into green: 10, 20
    // would become 20, 20 instead of 20, 10.
    TChannelMatrix swapRedGreen{};
    swapRedGreen[0][1] = swapRedGreen[1][0] = swapRedGreen[2][2] = swapRedGreen[3][3] = 1;
    // Column 3 holds a third of each colour and nothing of the old alpha, so (30 + 60 + 90) / 3 =
    // 60 replaces the 0.
    TChannelMatrix alphaFromGrey{};
    alphaFromGrey[0][0] = alphaFromGrey[1][1] = alphaFromGrey[2][2] = 1;
    alphaFromGrey[0][3] = alphaFromGrey[1][3] = alphaFromGrey[2][3] = 1.0 / 3;
    // The case feeds red 3, as 3 times 1e308 exceeds the largest double; an input of 1 would still
    // be finite.
    TChannelMatrix huge = IdentityChannelMatrix();
    huge[0][0] = 1e308;  // overflows to infinity: a multiple of 256 like every huge double
    const TCase cases[] = {
        {"red doubled: 400 wraps to 144", 200, 10, 20, 255, doubleRed, 144, 10, 20, 255},
        {"negative weight wraps to 255", 1, 10, 20, 255, minusRed, 255, 10, 20, 255},
        {"halves round to even", 1, 3, 5, 7, half, 0, 2, 2, 4},
        {"every output reads the inputs before any change", 10, 20, 30, 40, swapRedGreen, 20, 10, 30, 40},
        {"alpha from the mean of the colours", 30, 60, 90, 0, alphaFromGrey, 30, 60, 90, 60},
        {"a product past the double range is 0", 3, 0, 0, 255, huge, 0, 0, 0, 255},
    };
    for (const TCase& c : cases) {
        const TLayerBitmap out = Mix(OneColour(c.R, c.G, c.B, c.A), c.M);
        const std::uint8_t* px = out.Colour.Pixel(0, 0);
        EXPECT_EQ(px[2], c.OutR) << c.What;
        EXPECT_EQ(px[1], c.OutG) << c.What;
        EXPECT_EQ(px[0], c.OutB) << c.What;
        EXPECT_EQ(out.Alpha.Get(0, 0), c.OutA) << c.What;
    }
}

TEST(Calculations, ChannelPicturesExportAndImportAsGrey) {
    // The alpha channel of an opaque layer is a white picture.
    const TChannelSet opaque = SplitChannels(TLayerBitmap(4, 3, RGB(10, 20, 30), 255));
    EXPECT_EQ(ChannelPicture(opaque.Channel[3]), TLayerBitmap(4, 3, clWhite, 255));
    // A grey picture comes back as the same levels; a colour one as its luminance.
    const TChannelSet c = SplitChannels(Sample(5, 4));
    // An exact match means that the luminance of three equal bytes must be that byte, with no
    // rounding loss at any level in the sample.
    EXPECT_EQ(ChannelFromPicture(ChannelPicture(c.Channel[2]).Colour), c.Channel[2]);
    // A plain mean of 255, 0, 0 would be 85; 76 shows that the channels are weighted.
    EXPECT_EQ(ChannelFromPicture(TRaster(1, 1, RGB(255, 0, 0))).Get(0, 0), 76);
    // Channels of another size than the layer are refused and change nothing.
    TLayerBitmap layer = Sample(5, 4);
    const TLayerBitmap before = layer;
    // The heights agree and the widths are 4 and 5, so a difference in one dimension is enough to
    // refuse. The size check has to come before the first write for the layer to stay equal to its
    // copy.
    EXPECT_THROW(MergeChannels(SplitChannels(Sample(4, 4)), layer), ESizeError);
    EXPECT_EQ(layer, before);
}

TEST(Calculations, MatrixEntriesReadAsRealNumbers) {
    // Point and comma both serve as the decimal sign, and spaces around the number are ignored.
    const std::pair<const char*, double> good[] = {
        {"1", 1}, {"1.5", 1.5}, {"1,5", 1.5}, {" -0.25 ", -0.25}, {"+2", 2}, {"1e2", 100}, {"2.5E-1", 0.25}, {".5", 0.5}};
    for (const auto& [text, value] : good) EXPECT_DOUBLE_EQ(TextToFloat(text), value) << text;
    // Hexadecimal, "inf" and "nan" are forms that the C library's strtod takes, so handing the
    // text straight to it would not pass. A space inside the number, a second decimal sign and a
    // value past the double range are refused too.
    for (const char* bad : {"", " ", "abc", "1.2.3", "1,5,", "0x10", "inf", "nan", "1e999", "--1", "1e", "e5", "1 2"}) {
        try {
            TextToFloat(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const EConvertError& e) {
            // The message quotes the text as it was given, including the lone space, so trimming
            // must not alter what is reported.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid floating point value");
        }
    }
    // Sixteen entries fill the 4 x 4 matrix; the diagonal sits at 4 i + i, which gives 0, 5, 10
    // and 15.
    std::vector<std::string> entries(16, "0");
    entries[0] = entries[5] = entries[10] = entries[15] = "1";
    EXPECT_EQ(ParseChannelMatrix(entries), IdentityChannelMatrix());
    // One bad entry off the diagonal is enough to reject the whole matrix.
    entries[7] = "x";
    EXPECT_THROW(ParseChannelMatrix(entries), EConvertError);
    EXPECT_THROW(ParseChannelMatrix({"1", "0"}), ELumivraError);
}

TEST(Tile, RepeatsColourAndAlphaInEveryCell) {
    const TLayerBitmap src = Sample(100, 50);
    const TLayerBitmap out = TileBitmap(src, 2, 2);
    ASSERT_EQ(out.Width(), 200);
    ASSERT_EQ(out.Height(), 100);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int y : {0, 17, 49})
                for (int x : {0, 63, 99}) {
                    // Cell (i, j) starts at (100 i, 50 j). The chosen offsets cover the first, an
                    // inner and the last row and column of a cell, where a shift by one would
                    // show.
                    EXPECT_EQ(out.Colour.GetColor(i * 100 + x, j * 50 + y), src.Colour.GetColor(x, y));
                    EXPECT_EQ(out.Alpha.Get(i * 100 + x, j * 50 + y), src.Alpha.Get(x, y));
                }
    EXPECT_EQ(TileBitmap(src, 1, 1), src);
    // Unequal counts tell across from down: three by one widens the picture, and its last column,
    // 299 = 2 * 100 + 99, repeats source column 99.
    const TLayerBitmap row = TileBitmap(src, 3, 1);
    EXPECT_EQ(row.Width(), 300);
    EXPECT_EQ(row.Colour.GetColor(299, 49), src.Colour.GetColor(99, 49));
}

TEST(Tile, BadCountsAndHugeResultsChangeNothing) {
    TLayerBitmap layer = Sample(100, 50);
    const TLayerBitmap before = layer;
    EXPECT_THROW(TileLayer(layer, 0, 2, false), ELumivraError);
    // Seamless is requested here and in the next call, so the refusal must come before that pass
    // touches the colours, or the final comparison fails.
    EXPECT_THROW(TileLayer(layer, 2, -1, true), ELumivraError);
    EXPECT_THROW(TileLayer(layer, 1000, 2, true), ESizeError);  // 100000 pixels across
    EXPECT_EQ(layer, before);
}

TEST(Tile, SeamlessRunsFirstWithAQuarterOfTheShorterSide) {
    // The division drops the fraction: 50 / 4 = 12.5 gives 12.
    EXPECT_EQ(TileSeamlessDepth(100, 50), 12);
    // 1100 / 4 = 275 does not fit a byte and wraps to 275 - 256 = 19.
    EXPECT_EQ(TileSeamlessDepth(2000, 1100), 275 & 0xFF);  // taken as a byte
    TLayerBitmap layer = Sample(40, 30);
    TLayerBitmap expect = layer;
    // The depth is 30 div 4 = 7. The pass runs on the colours alone, so the alpha is tiled as it
    // was, and it runs once before tiling rather than on the finished 80 x 90 picture.
    Seamless(expect.Colour, 7);
    expect = TileBitmap(expect, 2, 3);
    TileLayer(layer, 2, 3, true);
    EXPECT_EQ(layer, expect);
}

TEST(Tile, CountsReadAsIntegers) {
    // A leading space is accepted but a trailing one is not, unlike the real-number reader. The
    // largest 32-bit value passes, and one more is refused rather than wrapped.
    const std::pair<const char*, int> good[] = {{"2", 2}, {" 3", 3}, {"-4", -4}, {"+5", 5}, {"0012", 12}, {"2147483647", 2147483647}};
    for (const auto& [text, value] : good) EXPECT_EQ(TextToInteger(text), value) << text;
    for (const char* bad : {"", "2,5", "2 ", "abc", "1.0", "-", "2147483648", "99999999999999999999"}) {
        try {
            TextToInteger(bad);
            ADD_FAILURE() << "accepted \"" << bad << "\"";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(Tile, CommandTilesTheCurrentLayerOfADocument) {
    TPicSheet doc;
    doc.FileName = "tile.png";
    doc.Pic = TPicture(100, 50);
    // A selection has to exist beforehand, otherwise the later check that it is gone would pass
    // without proving anything.
    doc.Pic.Selection().FillRect({10, 10, 20, 20}, 255);
    doc.Pic.Selection().UpdateFromMask();
    int changes = 0;
    // Attached after the setup, so the counter sees what the command reports and not the
    // preparation. The test asks for at least one notification and leaves their number open.
    doc.OnChange = [&](const TRect&) { ++changes; };
    TileCommand(doc, 2, 2, false);
    EXPECT_EQ(doc.Pic.Width(), 200);
    EXPECT_EQ(doc.Pic.Height(), 100);
    EXPECT_FALSE(doc.Pic.HasSelection());  // the new size empties the selection
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(doc.Modified);
}

TEST(FilterCommandTable, RowsCarryWhatTheDialogReads) {
    struct TCase {
        const char* Menu;
        const char* Title;
        const char* History;
        std::vector<std::string> Descriptions;
    };
    // Title and history name are separate fields: several rows record the general name "Effect"
    // instead of their title. Descriptions pair a caption with its starting value.
    const TCase cases[] = {
        {"Filters|Blur/Sharpen|Gaussian Blur..", "Gaussianblur", "Gaussianblur", {"Radius:1"}},
        {"Filters|Noise|Add Color Noise..", "Color noise", "Color noise", {"Radius:1"}},
        {"Filters|Deformations|Shake..", "Shake", "Shake", {"Radius:1"}},
        {"Filters|Deformations|Wave 2..", "Wave", "Effect", {"Amount:0", "Inference:0", "Style:0"}},
        {"Filters|Other|Offset..", "Offset", "Effect", {"Dx:0", "Dy:0"}},
        {"Filters|Blur/Sharpen|Wind Blur..", "Move", "Move", {"Amount:5", "Angle:0"}},
        {"Filters|Render|Marble..", "Marble", "Effect", {"Scale:0", "Turbulence:0", "Style:1"}},
        {"Filters|Imitation|Gravure..", "Gravure", "Gravure", {"Blur:0", "Thresold:128"}},
        {"Image|Adjust|Hue/Saturation/Lightness..", "HSB", "HSB", {"Hue:128", "Saturation:128", "Brightness:128"}},
        {"Filters|Noise|Remove Noise..", "RemoveNoise", "RemoveNoise", {"Intensity:30"}},
    };
    const auto& table = FilterCommands();
    for (const TCase& c : cases) {
        const auto it = std::find_if(table.begin(), table.end(), [&](const TFilterCommand& r) { return r.Menu == c.Menu; });
        // Stops the test before the end iterator is dereferenced when a menu path is not in the
        // table.
        ASSERT_NE(it, table.end()) << c.Menu;
        EXPECT_EQ(it->Title, c.Title) << c.Menu;
        EXPECT_EQ(it->HistoryName, c.History) << c.Menu;
        EXPECT_EQ(it->Descriptions, c.Descriptions) << c.Menu;
    }
}

TEST(FilterCommandTable, EveryTitleNamesAnEffectAndEveryDescriptionReadsBack) {
    for (const TFilterCommand& c : FilterCommands()) {
        // Titles are in mixed case while the effect keys are upper case, so the lookup has to
        // ignore case.
        const TNamedEffectInfo* info = FindNamedEffect(c.Title);
        if (c.Title == "Shake" || c.Title == "ShakeDown") {
            EXPECT_EQ(info, nullptr);  // no effect answers these names
            continue;
        }
        ASSERT_NE(info, nullptr) << c.Title;
        // The sizes must agree before the loop uses one index for both lists.
        ASSERT_EQ(c.Descriptions.size(), info->Params.size()) << c.Title;
        for (std::size_t k = 0; k < info->Params.size(); ++k) {
            // The dialog reads token 1 as the caption and token 3 as the value.
            const std::string& d = c.Descriptions[k];
            // In "Radius:1" the caption is token 1 and the value token 3, so the colon counts as a
            // token of its own.
            EXPECT_EQ(Token(d, 1), info->Params[k].Caption) << d;
            EXPECT_EQ(TokenValue(Token(d, 3)), info->Params[k].Default) << d;
        }
    }
    const TNamedEffectInfo* move = FindNamedEffect("move");
    ASSERT_NE(move, nullptr);
    EXPECT_TRUE(move->Params[1].Angle);
    EXPECT_EQ(move->Params[1].Min, -179);
    EXPECT_EQ(move->Params[1].Max, 179);
    EXPECT_EQ(FindNamedEffect("ANTIALIAS")->Params.size(), 0u);
    // The parameter table and the dispatcher's key list must grow together; adding an effect to
    // one alone fails here.
    EXPECT_EQ(NamedEffectInfos().size(), NamedEffectKeys().size());
}
