// The adjustment and filter commands: hand-computed cases for the exact rules, reference
// comparisons for the fast filters, properties for the rest, and the document path
// (history names, selection).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "EffectTestSupport.h"
#include "core/Errors.h"
#include "core/effects/Adjustments.h"
#include "core/effects/AutoAdjust.h"
#include "core/effects/Convolution.h"
#include "core/effects/Deform.h"
#include "core/effects/LayerAdjust.h"
#include "core/effects/Median.h"
#include "core/effects/ShenCastan.h"
#include "core/effects/ToneAdjust.h"
#include "core/effects/TokenReader.h"
#include "core/effects/Wallis.h"
#include "core/io/PictureIO.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/RasterOps.h"
#include "core/pixels/Transform.h"

using namespace lumivra;
using lumivra::test::Make;
using lumivra::test::Noise;

namespace {

const TAdjustment& Entry(const char* caption) {
    const TAdjustment* a = FindAdjustment(caption);
    EXPECT_NE(a, nullptr) << caption;
    return *a;
}

// A document of one layer holding the bitmap, its first entry recorded as when opened.
void Load(TPicSheet& doc, const TLayerBitmap& b) {
    doc.Pic = TPicture(b.Width(), b.Height());
    doc.Pic.CurrentLayer().Bitmap = b;
    doc.RecordAction("opened", false);
}

TRaster Grey(int w, int h, int v) { return Make(w, h, [v](int, int, int) { return v; }); }

} // namespace

// The four kernels on a 3 x 3 neighbourhood 10 20 30 / 40 50 60 / 70 80 90 in the middle of
// a 5 x 5 raster, worked out by hand; and kernels that clamp and truncate.
TEST(Convolution, KernelsAwayFromTheEdges) {
    const TRaster src = Make(5, 5, [](int x, int y, int) { return std::clamp(10 * x + 30 * y - 30, 0, 255); });
    ASSERT_EQ(src.Pixel(1, 1)[0], 10);
    ASSERT_EQ(src.Pixel(3, 3)[0], 90);
    struct TCase {
        const char* Name;
        TKernel3x3 Kernel;
        int Centre;
    } cases[] = {
        {"Emboss", kEmbossKernel, -10 - 20 - 30 + 50 + 70 + 80 + 90},  // 230
        {"Edge", kEdgeKernel, -10 + 20 - 30 - 40 + 60 + 70 - 80 + 90},  // 80
        {"Blur", kBlurKernel, (20 + 40 + 50 + 60 + 80) / 5},            // 50
        {"Blur More", kBlurMoreKernel, 450 / 9},                        // 50
        {"negative sum clamps to 0", {{0, 0, 0, 0, -1, 0, 0, 0, 0}, 1}, 0},
        {"large sum clamps to 255", {{0, 0, 0, 0, 9, 0, 0, 0, 0}, 1}, 255},
        {"division truncates", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 3}, 16},  // 50 / 3
        {"divisor 0 counts as 1", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}, 50},
    };
    for (const TCase& c : cases) {
        TRaster r = src;
        Convolve3x3(r, c.Kernel);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.Pixel(2, 2)[k], c.Centre) << c.Name;
    }
}

// Border pixels repeat: a constant picture keeps its value everywhere under the averaging
// kernels (a zero border would darken the edges), also at 1 x 1 and one row.
TEST(Convolution, EdgesRepeatTheBorder) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 1}, std::pair{1, 5}, std::pair{9, 6}})
        for (const TKernel3x3& k : {kBlurKernel, kBlurMoreKernel}) {
            TRaster r = Grey(w, h, 77);
            Convolve3x3(r, k);
            EXPECT_EQ(r, Grey(w, h, 77)) << w << "x" << h;
        }
}

// "Blur" twice: two history entries named "Blur", and two passes of the cross kernel.
TEST(AdjustCommand, BlurTwiceIsTwoEntries) {
    TLayerBitmap b(12, 9);
    b.Colour = Noise(12, 9, 5);
    TPicSheet doc;
    Load(doc, b);
    ASSERT_TRUE(AdjustCommand(doc, Entry("Blur"), {}, {}));
    ASSERT_TRUE(AdjustCommand(doc, Entry("Blur"), {}, {}));
    ASSERT_EQ(doc.History.Count(), 3);
    EXPECT_EQ(doc.History.Entry(1).Name, "Blur");
    EXPECT_EQ(doc.History.Entry(2).Name, "Blur");
    TRaster expected = b.Colour;
    Convolve3x3(expected, kBlurKernel);
    Convolve3x3(expected, kBlurKernel);
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap.Colour, expected);
    doc.Undo();
    TRaster once = b.Colour;
    Convolve3x3(once, kBlurKernel);
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap.Colour, once);
}

// History names of the commands that run without a window.
TEST(AdjustCommand, HistoryNames) {
    const std::pair<const char*, const char*> names[] = {
        {"Emboss", "Emboss"}, {"Edge Detection", "Edge"}, {"Blur More", "Blur"}, {"Average", "Average"},
        {"Quick desaturate", "Quick desaturate"}, {"Invert", "Negative"}, {"Negative", "Negative"}, {"Sepia", "Sepia"},
        {"Auto Sharp", "Auto Sharp"}, {"Auto White", "Auto White Balance"}, {"Auto Enhance", "Auto Enhance"},
        {"Auto Enhance 2", "Auto Enhance 2"}, {"Wallis Filter", "wallis Filter"}, {"Median Filter", "Median Filter"},
        {"Shen-Castan Edge Detection", "Shen-Castan Edge"}, {"Rectangular to polar", "Rect to Polar"},
        {"Polar to rectangular", "Polar to Rect"}, {"Rotate Right", "Rotate right"}, {"Rotate Left", "Rotate left"},
        {"Clouds", "Clouds"}, {"Colorize to Foreground", "Colorize to foreground"}, {"Fix Red Eyes", "Fix red Eyes"},
        {"Auto Transparency", "Auto Transparency"}, {"Fill", "Fill"}, {"Auto Crop", "Auto crop"},
        {"Convert to Palette..", "Palette"}, {"Arbitrary..", "Rotate"}, {"Hue/Saturation/Lightness", ""},
        {"Hue/Saturation/Value..", "HSV"}, {"BumpMap..", "Bump Mapping"}, {"User Filter..", "User Filter"},
    };
    for (const auto& [caption, history] : names) {
        TLayerBitmap b(6, 5);
        b.Colour = Noise(6, 5, 9);
        TPicSheet doc;
        Load(doc, b);
        AdjustCommand(doc, Entry(caption), {}, {});
        ASSERT_EQ(doc.History.Count(), 2) << caption;
        EXPECT_EQ(doc.History.Entry(1).Name, history) << caption;
    }
}

// Working-area commands change only the selected pixels, and never alpha.
TEST(AdjustCommand, WorkStaysInsideTheSelection) {
    TLayerBitmap b(10, 8);
    b.Colour = Noise(10, 8, 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) b.Alpha.Set(x, y, std::uint8_t(100 + x));
    TPicSheet doc;
    Load(doc, b);
    doc.Pic.Selection().SelectRect({2, 1, 6, 5});
    ASSERT_TRUE(AdjustCommand(doc, Entry("Negative"), {}, {}));
    const TLayerBitmap& out = doc.Pic.CurrentLayer().Bitmap;
    EXPECT_EQ(out.Alpha, b.Alpha);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(out.Colour.Pixel(x, y)[k], inside ? 255 - b.Colour.Pixel(x, y)[k] : b.Colour.Pixel(x, y)[k]);
        }
}

// A selection that misses the current layer leaves no working area: the command reports it
// (the editor shows "No" for "Fix Red Eyes") and changes nothing.
TEST(AdjustCommand, NoWorkingAreaIsRefused) {
    TPicSheet doc;
    Load(doc, TLayerBitmap(20, 20));
    TLayer small;
    small.Bitmap = TLayerBitmap(4, 4, clRed);
    doc.Pic.Layers.Append(std::move(small));
    doc.Pic.Layers.SetCurrentIndex(1);
    doc.Pic.Selection().SelectRect({10, 10, 15, 15});
    EXPECT_FALSE(AdjustCommand(doc, Entry("Fix Red Eyes"), {}, {}));
    EXPECT_EQ(doc.Pic.CurrentLayer().Bitmap, TLayerBitmap(4, 4, clRed));
}

TEST(ToneAdjust, GreyWeightsAndTables) {
    struct TCase {
        int R, G, B, Grey;
    } grey[] = {{255, 0, 0, 76}, {0, 255, 0, 150}, {0, 0, 255, 29}, {255, 255, 255, 255}, {0, 0, 0, 0}, {10, 20, 30, 18}};
    for (const TCase& c : grey) {
        TRaster r(1, 1, RGB(std::uint8_t(c.R), std::uint8_t(c.G), std::uint8_t(c.B)));
        Desaturate(r);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r.Pixel(0, 0)[k], c.Grey) << c.R << "," << c.G << "," << c.B;
    }
    // gamma 2 takes 64 to 255 * sqrt(64 / 255) = 127.75 -> 128; gamma 1 is the identity
    TRaster g = Grey(2, 2, 64);
    GammaCorrect(g, 2.0);
    EXPECT_EQ(g.Pixel(1, 1)[0], 128);
    const TRaster noise = Noise(7, 5, 1);
    TRaster same = noise;
    GammaCorrect(same, 1.0);
    BrightnessContrast(same, 0, 0);
    ChannelIntensity(same, 0, 0, 0);
    EXPECT_EQ(same, noise);
    // contrast 100 is a threshold at 128; brightness 100 is white
    TRaster t = Make(2, 1, [](int x, int, int) { return x ? 128 : 127; });
    BrightnessContrast(t, 100, 0);
    EXPECT_EQ(t.Pixel(0, 0)[0], 0);
    EXPECT_EQ(t.Pixel(1, 0)[0], 255);
    BrightnessContrast(t, 0, 100);
    EXPECT_EQ(t.Pixel(0, 0)[0], 255);
    // channel offsets clamp
    TRaster c(1, 1, RGB(250, 10, 100));
    ChannelIntensity(c, 10, -20, 5);
    EXPECT_EQ(c.GetColor(0, 0), RGB(255, 0, 105));
}

// Equalization spreads two values over the whole range; a flat picture stays.
TEST(ToneAdjust, Equalize) {
    TRaster r = Make(4, 2, [](int x, int, int) { return x < 2 ? 50 : 100; });
    Equalize(r);
    EXPECT_EQ(r.Pixel(0, 0)[0], 0);
    EXPECT_EQ(r.Pixel(3, 1)[2], 255);
    TRaster flat = Grey(3, 3, 90);
    Equalize(flat);
    EXPECT_EQ(flat, Grey(3, 3, 90));
}

// Negative twice, a hue turn of 360 degrees, and zero HSL/HSV changes give the picture back.
TEST(ToneAdjust, IdentityProperties) {
    const TRaster noise = Noise(16, 11, 7);
    TLayerBitmap b;
    b.Colour = noise;
    ApplyAdjustment(Entry("Negative"), b, {}, {});
    EXPECT_NE(b.Colour, noise);
    ApplyAdjustment(Entry("Negative"), b, {}, {});
    EXPECT_EQ(b.Colour, noise);
    for (const char* page : {"Hue/Saturation/Lightness", "Hue/Saturation/Value.."}) {
        TLayerBitmap c;
        c.Colour = noise;
        ApplyAdjustment(Entry(page), c, {0, 0, 0}, {});
        EXPECT_EQ(c.Colour, noise) << page;
    }
    // Saturation never colours a grey pixel.
    TRaster grey = Grey(2, 2, 120);
    AdjustHsl(grey, 50, 100, 0);
    AdjustHsv(grey, 50, 100, 0);
    EXPECT_EQ(grey, Grey(2, 2, 120));
}

// Sepia: every pixel takes hue 40 and saturation 50 %, so red exceeds green exceeds blue,
// and black stays black.
TEST(ToneAdjust, SepiaTones) {
    TLayerBitmap b;
    b.Colour = Make(3, 1, [](int x, int, int k) { return x == 0 ? 0 : (x == 1 ? 128 : 40 + 60 * k); });
    ApplyAdjustment(Entry("Sepia"), b, {}, {});
    EXPECT_EQ(b.Colour.GetColor(0, 0), clBlack);
    for (int x = 1; x < 3; ++x) {
        const std::uint8_t* p = b.Colour.Pixel(x, 0);
        EXPECT_GT(p[2], p[1]);
        EXPECT_GT(p[1], p[0]);
    }
}

// The fast rank filter against a plain sort of every window (borders repeated), for odd,
// even and flat windows and several ranks.
TEST(Median, MatchesSortingEveryWindow) {
    const TRaster src = Noise(23, 17, 11);
    struct TCase {
        int W, H;
        double Percent;
    } cases[] = {{10, 10, 50}, {3, 3, 50}, {4, 1, 50}, {1, 6, 50}, {5, 7, 0}, {5, 7, 100}, {6, 4, 25}, {40, 3, 50}};
    for (const TCase& c : cases) {
        TRaster fast = src;
        MedianFilter(fast, c.W, c.H, c.Percent);
        const int rank = int((double(c.W) * c.H - 1) * c.Percent / 100);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                for (int k = 0; k < 3; ++k) {
                    std::vector<int> v;
                    for (int dy = -(c.H / 2); dy < c.H - c.H / 2; ++dy)
                        for (int dx = -(c.W / 2); dx < c.W - c.W / 2; ++dx)
                            v.push_back(src.Pixel(std::clamp(x + dx, 0, src.Width() - 1), std::clamp(y + dy, 0, src.Height() - 1))[k]);
                    std::nth_element(v.begin(), v.begin() + rank, v.end());
                    ASSERT_EQ(fast.Pixel(x, y)[k], v[std::size_t(rank)])
                        << c.W << "x" << c.H << " at " << x << "," << y << " channel " << k;
                }
    }
}

TEST(Median, ConstantStaysAndSpecksGo) {
    TRaster flat = Grey(30, 20, 140);
    MedianFilter(flat, 10, 10);
    EXPECT_EQ(flat, Grey(30, 20, 140));
    TRaster speck = Grey(30, 20, 140);
    speck.SetColor(15, 10, clWhite);
    MedianFilter(speck, 10, 10);
    EXPECT_EQ(speck, Grey(30, 20, 140));
}

// Wallis: a flat picture moves toward the target mean (hand-computed), and the running
// sums agree with summing each window.
TEST(Wallis, FlatPictureAndReference) {
    TRaster flat = Grey(6, 5, 100);
    WallisFilter(flat, {});
    // 0.1 * 127.5 + 0.9 * 100 = 102.75, half of the way from 100: 101.375
    EXPECT_EQ(flat, Grey(6, 5, 101));

    const TRaster src = Noise(13, 9, 4);
    TWallisParams p;
    p.HalfWidth = 2;
    p.HalfHeight = 1;
    p.Amount = 100;
    TRaster fast = src;
    WallisFilter(fast, p);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            for (int k = 0; k < 3; ++k) {
                double s = 0, q = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const double v = src.Pixel(std::clamp(x + dx, 0, 12), std::clamp(y + dy, 0, 8))[k];
                        s += v;
                        q += v * v;
                    }
                const double m = s / 15, sd = std::sqrt(std::max(0.0, q / 15 - m * m));
                const double g = src.Pixel(x, y)[k];
                const double w = (g - m) * 5 * 50 / (5 * sd + 50) + 0.1 * 127.5 + 0.9 * m;
                ASSERT_NEAR(fast.Pixel(x, y)[k], std::clamp(w, 0.0, 255.0), 0.5 + 1e-9) << x << "," << y;
            }
}

// Shen-Castan: a vertical step gives edges along the step and nothing far from it.
TEST(ShenCastan, StepEdge) {
    TRaster r = Make(40, 30, [](int x, int, int) { return x < 20 ? 30 : 220; });
    ShenCastanEdges(r, {});
    int near = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int v = r.Pixel(x, y)[0];
            ASSERT_TRUE(v == 0 || v == 255);
            if (v && std::abs(x - 20) > 2) FAIL() << "edge far from the step at " << x << "," << y;
            if (v) ++near;
        }
    EXPECT_GE(near, 30);  // the step is found along its whole height
    TRaster flat = Grey(20, 20, 90);
    ShenCastanEdges(flat, {});
    EXPECT_EQ(flat, Grey(20, 20, 0));
}

// Rotation: 0 is the identity, +-90 equal the quarter turns, and 45 grows the layer with
// transparent corners.
TEST(Rotate, ArbitraryAngles) {
    TLayerBitmap b(9, 5);
    b.Colour = Noise(9, 5, 2);
    for (int x = 0; x < 9; ++x) b.Alpha.Set(x, 2, 90);
    TLayerBitmap r = b;
    RotateArbitrary(r, 0);
    EXPECT_EQ(r, b);
    for (auto [deg, quarters] : {std::pair{90.0, -1}, std::pair{-90.0, 1}, std::pair{180.0, 2}, std::pair{450.0, -1}}) {
        TLayerBitmap turned = b, quarter = b;
        RotateArbitrary(turned, deg);
        RotateQuarters(quarter, quarters);
        EXPECT_EQ(turned, quarter) << deg;
    }
    TLayerBitmap square(20, 20, RGB(10, 200, 30));
    RotateArbitrary(square, 45);
    EXPECT_EQ(square.Width(), 29);  // ceil(20 * sqrt 2)
    EXPECT_EQ(square.Height(), 29);
    EXPECT_EQ(square.Alpha.Get(0, 0), 0);
    EXPECT_EQ(square.Alpha.Get(14, 14), 255);
    EXPECT_EQ(square.Colour.GetColor(14, 14), RGB(10, 200, 30));
    // Pixels at the edge take no colour from the transparent outside.
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 29; ++x)
            if (square.Alpha.Get(x, y)) {
                EXPECT_EQ(square.Colour.GetColor(x, y), RGB(10, 200, 30));
            }
}

// Auto transparency on a white background with grey anti-aliasing.
TEST(AutoTransparency, WhiteBackgroundAndGreys) {
    TLayerBitmap b(5, 4, clWhite);
    b.Colour.SetColor(1, 1, RGB(192, 192, 192));  // light grey: alpha 255 - 192, black
    b.Colour.SetColor(2, 1, RGB(40, 50, 60));     // dark, top bits 1,1,1: alpha 255 - 60
    b.Colour.SetColor(3, 1, RGB(255, 0, 0));      // red keeps everything
    b.Colour.SetColor(1, 2, RGB(100, 130, 100));  // 3, 4, 3: keeps
    b.Alpha.Set(3, 1, 77);
    AutoTransparency(b);
    EXPECT_EQ(b.Alpha.Get(0, 0), 0);
    EXPECT_EQ(b.Alpha.Get(4, 3), 0);
    EXPECT_EQ(b.Colour.GetColor(0, 0), clWhite);
    EXPECT_EQ(b.Alpha.Get(1, 1), 63);
    EXPECT_EQ(b.Colour.GetColor(1, 1), clBlack);
    EXPECT_EQ(b.Alpha.Get(2, 1), 195);
    EXPECT_EQ(b.Colour.GetColor(2, 1), clBlack);
    EXPECT_EQ(b.Alpha.Get(3, 1), 77);
    EXPECT_EQ(b.Colour.GetColor(3, 1), RGB(255, 0, 0));
    EXPECT_EQ(b.Alpha.Get(1, 2), 255);
    EXPECT_EQ(b.Colour.GetColor(1, 2), RGB(100, 130, 100));
}

// The corner search: the first pair whose pixels share a byte gives the reference; when all
// four pairs differ throughout, the last corner does.
TEST(AutoTransparency, CornerSearch) {
    const TColor A = RGB(10, 10, 10), B = RGB(200, 200, 200), C = RGB(90, 30, 150), D = RGB(5, 250, 77);
    struct TCase {
        const char* Name;
        std::vector<std::pair<TPoint, TColor>> Pixels;
        TColor Reference;
    } cases[] = {
        {"top left pair alike", {}, B},
        {"one byte shared is enough", {{{0, 0}, RGB(200, 1, 1)}}, RGB(200, 1, 1)},
        {"top left differs: top right", {{{0, 0}, A}, {{3, 0}, RGB(90, 200, 150)}}, RGB(90, 200, 150)},
        {"top right differs too: bottom right", {{{0, 0}, A}, {{3, 0}, A}, {{3, 4}, C}, {{3, 3}, RGB(1, 30, 2)}}, C},
        {"three pairs differ: bottom left", {{{0, 0}, A}, {{3, 0}, A}, {{3, 4}, A}, {{0, 4}, D}}, D},
        {"all differ: bottom left still", {{{0, 0}, A}, {{3, 0}, A}, {{3, 4}, A}, {{0, 4}, A}}, A},
    };
    for (const TCase& c : cases) {
        TRaster r(4, 5, B);
        for (const auto& [p, colour] : c.Pixels) r.SetColor(p.X, p.Y, colour);
        EXPECT_EQ(AutoTransparencyReference(r), c.Reference) << c.Name;
    }
    // One row: the neighbour is the corner itself.
    EXPECT_EQ(AutoTransparencyReference(TRaster(3, 1, C)), C);
}

TEST(AutoCrop, BordersOfTheBackground) {
    TLayerBitmap b(10, 8, clWhite);
    for (int y = 2; y < 5; ++y)
        for (int x = 3; x < 7; ++x) b.Colour.SetColor(x, y, RGB(200, 0, 0));
    ASSERT_TRUE(AutoCrop(b, clWhite));
    EXPECT_EQ(b.Width(), 4);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.Colour.GetColor(0, 0), RGB(200, 0, 0));
    TLayerBitmap plain(6, 6, clWhite);
    EXPECT_FALSE(AutoCrop(plain, clWhite));
    EXPECT_EQ(plain.Width(), 6);
}

// The typed number of colours, and reduction to at most that many.
TEST(Palette, CountTextAndReduction) {
    struct TCase {
        const char* Text;
        int Count;
    } texts[] = {{"256", 256}, {"16", 16}, {"abc", 0}, {"", 0}, {"12345678901", 0}, {"-5", 0}, {"0", 0}};
    for (const TCase& c : texts) EXPECT_EQ(PaletteCountFromText(c.Text), c.Count) << c.Text;
    EXPECT_THROW(PaletteCountFromText("1.5"), EConvertError);

    TLayerBitmap src(40, 30);
    src.Colour = Noise(40, 30, 8);
    for (int n : {2, 3, 16, 256}) {
        TLayerBitmap b = src;
        ASSERT_TRUE(ConvertToPalette(b, n));
        EXPECT_LE(CountColours(b.Colour), n) << n;
        EXPECT_EQ(b.Alpha, src.Alpha);
    }
    for (int n : {0, 1}) {
        TLayerBitmap b = src;
        EXPECT_FALSE(ConvertToPalette(b, n));
        EXPECT_EQ(b, src);
    }
}

// Colour tables read back from files the program writes, and nothing from files without
// one or damaged ones.
TEST(Palette, FileTables) {
    const auto dir = std::filesystem::temp_directory_path() / ("lumivra_palette_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TLayerBitmap b(8, 8, RGB(255, 0, 0));
    for (int x = 0; x < 8; ++x) b.Colour.SetColor(x, 0, RGB(0, 0, 255));
    TWriteOptions o;
    o.PngColours = 4;
    const std::string png = (dir / "p.png").string(), gif = (dir / "p.gif").string(), jpg = (dir / "p.jpg").string();
    WritePicture(png, {TPictureImage{b, 0}}, o);
    WritePicture(gif, {TPictureImage{b, 0}});
    WritePicture(jpg, {TPictureImage{b, 0}});
    for (const std::string& f : {png, gif}) {
        const auto t = ReadFilePalette(f);
        EXPECT_FALSE(t.empty()) << f;
        EXPECT_LE(t.size(), 256u);
        EXPECT_NE(std::find(t.begin(), t.end(), RGB(255, 0, 0)), t.end()) << f;
        EXPECT_NE(std::find(t.begin(), t.end(), RGB(0, 0, 255)), t.end()) << f;
    }
    EXPECT_TRUE(ReadFilePalette(jpg).empty());
    EXPECT_TRUE(ReadFilePalette((dir / "missing.png").string()).empty());
    EXPECT_TRUE(ReadFilePalette("Untitled1").empty());
    // Cut short inside the table.
    std::filesystem::resize_file(gif, 16);
    EXPECT_TRUE(ReadFilePalette(gif).empty());
    std::ofstream(dir / "bad.bmp", std::ios::binary) << "BM\x10\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff";
    EXPECT_TRUE(ReadFilePalette((dir / "bad.bmp").string()).empty());
    std::filesystem::remove_all(dir);
}

// The automatic adjustments leave a mid-grey picture grey, and white balance pulls a colour
// cast back to grey.
TEST(AutoAdjust, GreyStaysGreyAndCastsGo) {
    for (const char* name : {"Auto White", "Auto Enhance", "Auto Enhance 2", "Auto Sharp", "Wallis Filter"}) {
        TLayerBitmap b;
        b.Colour = Make(12, 10, [](int x, int y, int) { return 60 + 8 * x + 3 * y; });
        ApplyAdjustment(Entry(name), b, {}, {});
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                const std::uint8_t* p = b.Colour.Pixel(x, y);
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << name << " at " << x << "," << y;
            }
    }
    TRaster cast = Make(10, 10, [](int x, int y, int k) { return (40 + 10 * x + 5 * y) * (k == 2 ? 12 : 8) / 10; });
    AutoWhiteBalance(cast);
    long long sum[3] = {0, 0, 0};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            for (int k = 0; k < 3; ++k) sum[k] += cast.Pixel(x, y)[k];
    EXPECT_NEAR(double(sum[2]) / double(sum[0]), 1.0, 0.02);
    EXPECT_NEAR(double(sum[1]) / double(sum[0]), 1.0, 0.02);
}

// Values: missing ones take the defaults, others are held to their range; names are found
// in any letter case, with or without the dots.
TEST(AdjustTable, ValuesAndNames) {
    const TAdjustment& g = Entry("Gamma..");
    EXPECT_EQ(CompleteValues(g, {}), TAdjustValues{1.0});
    EXPECT_EQ(CompleteValues(g, {50}), TAdjustValues{10.0});
    EXPECT_EQ(CompleteValues(g, {std::nan("")}), TAdjustValues{1.0});
    EXPECT_EQ(FindAdjustment("gamma"), &g);
    EXPECT_EQ(FindAdjustment("BLUR MORE")->Caption, "Blur More");
    EXPECT_EQ(FindAdjustment("no such thing"), nullptr);
    const TAdjustment& w = Entry("Wallis Filter");
    EXPECT_EQ(CompleteValues(w), (TAdjustValues{2, 2, 50, 50, 50, 10, 50, 0}));
    const TAdjustment& s = Entry("Shen-Castan Edge Detection");
    EXPECT_EQ(CompleteValues(s), (TAdjustValues{7, 0, 0.99, 0.9, 1}));
    EXPECT_EQ(CompleteValues(Entry("Median Filter"))[0], 10);
}

// Every entry runs on tiny and odd-sized pictures without trouble (the sanitizer build runs
// this too).
TEST(AdjustTable, EveryEntryOnSmallPictures) {
    for (const TAdjustment& a : Adjustments())
        for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 3}, std::pair{7, 5}}) {
            TLayerBitmap b(w, h);
            b.Colour = Noise(w, h, 3);
            TPicSheet doc;
            Load(doc, b);
            AdjustCommand(doc, a, {}, {});
            EXPECT_FALSE(doc.Pic.CurrentLayer().Bitmap.Empty()) << a.Caption;
        }
}
