/*
 * Defines the picture adjustments as one table and runs them on a bare bitmap or on a document. An
 * entry's scope decides its path: document entries call a command on the sheet, layer entries edit
 * the current layer's bitmap directly, and the rest work on colour lent out by a TProcessingPass.
 * On each path the given values are first completed and clamped against the entry's parameters, so
 * the table's functions index them without checks. AdjustCommand adds the history entry on top of
 * this; the other two apply functions leave history alone.
 */
#include "core/effects/Adjustments.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/effects/AutoAdjust.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/Convolution.h"
#include "core/effects/Deform.h"
#include "core/effects/LayerAdjust.h"
#include "core/effects/Median.h"
#include "core/effects/Morphology.h"
#include "core/effects/ShenCastan.h"
#include "core/effects/ToneAdjust.h"
#include "core/effects/Wallis.h"
#include "core/picture/PicSheet.h"
#include "core/picture/SelectionCommands.h"
#include "core/picture/SizeCommands.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

using V = const TAdjustValues&;
using C = const TAdjustContext&;
using S = TAdjustScope;

// Rounds before the cast, since int() alone cuts toward zero and would turn 2.999 into 2.
int I(double v) { return int(RoundEven(v)); }

// Builds a parameterless entry around a fixed kernel. The closure holds its own copy of k, so it
// does not depend on the caller's object.
TAdjustment Kernel(const char* caption, const char* history, const TKernel3x3& k, const char* help) {
    TAdjustment a{caption, history, false, S::Work, {}, help, nullptr, nullptr, false};
    a.Run = [k](TLayerBitmap& b, V, C) { Convolve3x3(b.Colour, k); };
    return a;
}

// The initialisers are positional: a field added to TAdjustment or moved within it must be matched
// in Kernel and in the three helpers below. The helpers set the scope and decide which of the two
// function slots is filled.
std::vector<TAdjustment> BuildTable() {
    std::vector<TAdjustment> t;
    // For adjustments of colour alone. In a document run the bitmap handed over has only its
    // Colour filled, so a function that needs alpha or changes the picture's size belongs under
    // layer.
    auto work = [&t](const char* caption, const char* history, bool page, std::vector<TAdjustParam> params,
                     const char* help, std::function<void(TLayerBitmap&, V, C)> run) {
        t.push_back({caption, history, page, S::Work, std::move(params), help, std::move(run), nullptr, false});
    };
    // The function gets the current layer's real bitmap, with alpha, and no TProcessingPass comes
    // between.
    auto layer = [&t](const char* caption, const char* history, bool page, std::vector<TAdjustParam> params,
                      const char* help, std::function<void(TLayerBitmap&, V, C)> run) {
        t.push_back({caption, history, page, S::Layer, std::move(params), help, std::move(run), nullptr, false});
    };
    // Run stays null and RunOnDocument is filled instead. The final true is SelfRecording:
    // AdjustCommand adds no history entry for these, leaving that to the command called.
    auto document = [&t](const char* caption, const char* history, const char* help,
                         std::function<bool(TPicSheet&, V, C)> run) {
        t.push_back({caption, history, false, S::Document, {}, help, nullptr, std::move(run), true});
    };

    // --- Image menu
    work("Brightness/Contrast..", "Brightness/Contrast", true, {{"Contrast", 0, -100, 100}, {"Brightness", 0, -100, 100}},
         "contrast and brightness, -100..100 each",
         [](TLayerBitmap& b, V v, C) { BrightnessContrast(b.Colour, v[0], v[1]); });
    // Channel offsets are whole numbers, so each value is rounded here; brightness and contrast
    // above pass through as fractions.
    work("Channels Intensive..", "Channels Intensive", true, {{"Red", 0, -255, 255}, {"Green", 0, -255, 255}, {"Blue", 0, -255, 255}},
         "adds to the red, green and blue channels",
         [](TLayerBitmap& b, V v, C) { ChannelIntensity(b.Colour, I(v[0]), I(v[1]), I(v[2])); });
    work("Hue/Saturation/Lightness", "", true, {{"Hue", 0, -180, 180}, {"Saturation", 0, -100, 100}, {"Lightness", 0, -100, 100}},
         "hue shift in degrees, saturation and lightness in percent (HSL)",
         [](TLayerBitmap& b, V v, C) { AdjustHsl(b.Colour, v[0], v[1], v[2]); });
    work("Hue/Saturation/Value..", "HSV", true, {{"Hue", 0, -180, 180}, {"Saturation", 0, -100, 100}, {"Value", 0, -100, 100}},
         "hue shift in degrees, saturation and value in percent (HSV)",
         [](TLayerBitmap& b, V v, C) { AdjustHsv(b.Colour, v[0], v[1], v[2]); });
    work("Equalize..", "Equalize", true, {}, "histogram equalization of each channel",
         [](TLayerBitmap& b, V, C) { Equalize(b.Colour); });
    work("Gamma..", "Gamma", true, {{"Gamma", 1, 0.1, 10, 2}}, "gamma correction; above 1 brightens",
         [](TLayerBitmap& b, V v, C) { GammaCorrect(b.Colour, v[0]); });
    // The colour comes from the context, not from a parameter, so there are no values to complete.
    work("Colorize to Foreground", "Colorize to foreground", false, {}, "takes the hue of the foreground colour (--fg)",
         [](TLayerBitmap& b, V, C c) { ColorizeToColour(b.Colour, c.Fore); });
    layer("Convert to Palette..", "Palette", false, {{"Colours", 256, 0, 256}},
          "reduces the layer to that many colours, no dithering (below 2: unchanged)",
          [](TLayerBitmap& b, V v, C) { ConvertToPalette(b, I(v[0])); });
    work("Quick desaturate", "Quick desaturate", false, {}, "grey by BT.601 luma",
         [](TLayerBitmap& b, V, C) { Desaturate(b.Colour); });
    work("Invert", "Negative", false, {}, "negative", [](TLayerBitmap& b, V, C) { Negative(b.Colour); });
    work("Negative", "Negative", false, {}, "negative", [](TLayerBitmap& b, V, C) { Negative(b.Colour); });
    document("Auto Correction", "Auto Correction", "stretches each channel to 0..255", [](TPicSheet& d, V, C) {
        d.AutoCorrect();
        return true;
    });
    work("Auto White", "Auto White Balance", false, {}, "grey-world white balance",
         [](TLayerBitmap& b, V, C) { AutoWhiteBalance(b.Colour); });
    // Clip counts in thousandths: the default 5 is 0.5 percent.
    work("Auto Enhance", "Auto Enhance", false,
         {{"Strength", 60, 0, 100}, {"Midtones", 20, 0, 100}, {"Saturation", 25, -100, 100}, {"Clip", 5, 0, 499}},
         "levels stretch (clip per mille), midtone gamma, saturation",
         [](TLayerBitmap& b, V v, C) { AutoEnhance(b.Colour, v[0], v[1], v[2], v[3]); });
    // Tile counts, weight and offset are rounded, the clip limit is not: 2.6 tiles become 3, while
    // a limit of 2.6 stays 2.6.
    work("Auto Enhance 2", "Auto Enhance 2", false,
         {{"Tiles across", 3, 1, 64}, {"Tiles down", 2, 1, 64}, {"Clip limit", 3.0, 0, 100, 1}, {"Weight", 250, 0, 255}, {"Offset", 0, -255, 255}},
         "adaptive histogram equalization of the luma",
         [](TLayerBitmap& b, V v, C) { AutoEnhance2(b.Colour, I(v[0]), I(v[1]), v[2], I(v[3]), I(v[4])); });
    work("Wallis Filter", "wallis Filter", false,
         {{"Half width", 2, 0, 50}, {"Half height", 2, 0, 50}, {"Mean", 50, 0, 100}, {"Standard deviation", 50, 0, 127},
          {"Gain", 50, 0, 1000}, {"Brightness", 10, 0, 100}, {"Amount", 50, 0, 100}, {"Luma only", 0, 0, 1, 0, {"no", "yes"}}},
         "Wallis local contrast: window, target mean and spread, gain, brightness, amount, luma only",
         [](TLayerBitmap& b, V v, C) {
             // The braces fill the filter's settings by position, so the parameter order above and
             // the field order of that struct must change together. The last value is a choice, 0
             // for no and 1 for yes.
             WallisFilter(b.Colour, {I(v[0]), I(v[1]), v[2], v[3], v[4], v[5], v[6], I(v[7])});
         });
    // The last argument gives the quarter turns, 1 clockwise and -1 counter-clockwise. The history
    // text is passed along here because AdjustCommand does not record document entries.
    document("Rotate Right", "Rotate right", "a quarter turn clockwise", [](TPicSheet& d, V, C) {
        RotateLayerCommand(d, "Rotate right", 1);
        return true;
    });
    document("Rotate Left", "Rotate left", "a quarter turn counter-clockwise", [](TPicSheet& d, V, C) {
        RotateLayerCommand(d, "Rotate left", -1);
        return true;
    });
    // Needs layer scope because the turn changes the bitmap's size and fills the new area through
    // alpha; a work pass lends out colour only.
    layer("Arbitrary..", "Rotate", true, {{"Angle", 0, -360, 360, 1}},
          "turns the layer counter-clockwise by degrees; the layer grows, new area transparent",
          [](TLayerBitmap& b, V v, C) { RotateArbitrary(b, v[0]); });
    layer("Auto Transparency", "Auto Transparency", false, {}, "corner colour transparent, light greys to black with alpha",
          [](TLayerBitmap& b, V, C) { AutoTransparency(b); });
    // Also resizes the bitmap, hence layer scope.
    layer("Auto Crop", "Auto crop", false, {}, "cuts the borders of the background colour (--bg)",
          [](TLayerBitmap& b, V, C c) { AutoCrop(b, c.Back); });
    document("Fill", "Fill", "fills the layer (inside the selection) with the foreground colour (--fg)",
             [](TPicSheet& d, V, C c) {
                 FillCommand(d, c.Fore);
                 return true;
             });

    // --- Filters menu
    t.push_back(Kernel("Emboss", "Emboss", kEmbossKernel, "3 x 3 emboss kernel"));
    work("BumpMap..", "Bump Mapping", true, {{"Azimuth", 135, 0, 360}, {"Elevation", 45, 1, 90}, {"Depth", 3, 1, 10}},
         "light over the luma as a height field",
         [](TLayerBitmap& b, V v, C) { BumpMap(b.Colour, v[0], v[1], v[2]); });
    // The rounded choice is cast straight to TMorphOp, so the four names must stand in the enum's
    // order. Clamping to 0..3 keeps the cast within them. A radius of 2 gives a 5 x 5 square.
    work("Morph..", "Morph", true, {{"Operation", 0, 0, 3, 0, {"Erode", "Dilate", "Open", "Close"}}, {"Radius", 1, 1, 20}},
         "erode, dilate, open or close over a square of 2 radius + 1",
         [](TLayerBitmap& b, V v, C) { Morph(b.Colour, TMorphOp(I(v[0])), I(v[1])); });
    t.push_back(Kernel("Blur", "Blur", kBlurKernel, "3 x 3 cross kernel, divisor 5"));
    // Shares the history name "Blur" with the entry above; only captions have to differ, as lookup
    // goes by them.
    t.push_back(Kernel("Blur More", "Blur", kBlurMoreKernel, "3 x 3 box kernel, divisor 9"));
    // Edits colour only, yet has layer scope: the average is taken over the whole layer rather
    // than over the area of a processing pass.
    layer("Average", "Average", false, {}, "the whole layer takes its average colour",
          [](TLayerBitmap& b, V, C) { AverageColour(b.Colour); });
    work("Sharpen..", "Sharpen", true, {{"Amount", 100, 0, 500}, {"Radius", 1, 0.1, 20, 1}}, "unsharp mask: percent, radius",
         [](TLayerBitmap& b, V v, C) { UnsharpMask(b.Colour, v[0], v[1]); });
    work("Auto Sharp", "Auto Sharp", false, {{"Intensity", 68, 0, 500}, {"Radius", 0.035, 0.001, 1, 3}},
         "unsharp mask scaled to the picture",
         [](TLayerBitmap& b, V v, C) { AutoSharp(b.Colour, v[0], v[1]); });
    work("Wave..", "Wave", true, {{"Amplitude", 10, 0, 100}, {"Wavelength", 50, 1, 500}, {"Phase", 0, 0, 360}},
         "circular waves around the centre (pixels, pixels, degrees)",
         [](TLayerBitmap& b, V v, C) { Wave(b.Colour, v[0], v[1], v[2]); });
    layer("Rectangular to polar", "Rect to Polar", false, {}, "rectangular to polar (colour and alpha)",
          [](TLayerBitmap& b, V, C) { RectToPolar(b); });
    layer("Polar to rectangular", "Polar to Rect", false, {}, "polar to rectangular (colour and alpha)",
          [](TLayerBitmap& b, V, C) { PolarToRect(b); });
    work("Lens..", "Lens", true, {{"Size", 80, 1, 100}, {"Refraction", 1.7, 1, 10, 2}},
         "round lens in the centre: percent of half the shorter side, refraction",
         [](TLayerBitmap& b, V v, C) { Lens(b.Colour, v[0], v[1]); });
    // Both end colours come from the context, so a caller has to set Fore and Back there.
    work("Clouds", "Clouds", false, {}, "plasma between the foreground and background colours (--fg, --bg)",
         [](TLayerBitmap& b, V, C c) { Clouds(b.Colour, c.Fore, c.Back); });
    work("Median Filter", "Median Filter", false, {{"Width", 10, 1, 255}, {"Height", 10, 1, 255}, {"Percent", 50, 0, 100}},
         "rank filter over the window (percent 50: the median)",
         [](TLayerBitmap& b, V v, C) { MedianFilter(b.Colour, I(v[0]), I(v[1]), v[2]); });
    work("Sepia", "Sepia", false, {{"Hue", 40, 0, 360}, {"Saturation", 50, 0, 100}, {"Luminosity", 1.1, 0, 4, 2}},
         "colorize: hue, saturation, lightness factor",
         [](TLayerBitmap& b, V v, C) { Colorize(b.Colour, v[0], v[1], v[2]); });
    t.push_back(Kernel("Edge Detection", "Edge", kEdgeKernel, "3 x 3 edge kernel"));
    work("Shen-Castan Edge Detection", "Shen-Castan Edge", false,
         {{"Window", 7, 3, 31}, {"Thinning", 0, 0, 1, 2}, {"Ratio", 0.99, 0, 1, 3}, {"Smoothing", 0.9, 0.01, 0.99, 2},
          {"Hysteresis", 1, 0, 1, 0, {"off", "on"}}},
         "ISEF edge detection: white edges on black",
         [](TLayerBitmap& b, V v, C) {
             // Only the window is rounded. Thinning, ratio and smoothing need their fractions, and
             // hysteresis is on for every value except 0.
             ShenCastanEdges(b.Colour, {I(v[0]), v[1], v[2], v[3], v[4] != 0});
         });
    {
        std::vector<TAdjustParam> cells;
        // Names the cells by row and column from 1: i = 5 gives 5 / 3 + 1 = 2 and 5 % 3 + 1 = 3,
        // "Cell 2,3". The centre, i = 4, defaults to 1 and the others to 0, which with divisor 1
        // leaves the picture as it is.
        for (int i = 0; i < 9; ++i)
            cells.push_back({"Cell " + std::to_string(i / 3 + 1) + "," + std::to_string(i % 3 + 1), i == 4 ? 1.0 : 0.0, -255, 255});
        cells.push_back({"Divisor", 1, -255, 255});
        work("User Filter..", "User Filter", true, std::move(cells),
             "3 x 3 kernel, rows top to bottom, then the divisor (0 counts as 1)", [](TLayerBitmap& b, V v, C) {
                 TKernel3x3 k;
                 // The cells come first in the values, in the order they were added above, and the
                 // divisor follows at index 9. All ten are rounded, so a divisor of 0.4 becomes 0
                 // and counts as 1.
                 for (int i = 0; i < 9; ++i) k.K[std::size_t(i)] = I(v[std::size_t(i)]);
                 k.Divisor = I(v[9]);
                 Convolve3x3(b.Colour, k);
             });
    }
    work("Fix Red Eyes", "Fix red Eyes", false, {}, "removes red eyes",
         [](TLayerBitmap& b, V, C) { FixRedEyes(b.Colour); });
    return t;
}

// Makes captions and typed names comparable: "Wave.." and "wave" both give "wave". Dots and blanks
// go only from the end, so those inside a name still count.
std::string Key(std::string_view s) {
    std::string k;
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    for (char c : s) k += char(std::tolower(static_cast<unsigned char>(c)));
    while (!k.empty() && (k.back() == '.' || k.back() == ' ')) k.pop_back();
    return k;
}

} // namespace

// Built on the first call and constant from then on, so pointers into it, such as those
// FindAdjustment returns, stay valid while the program runs.
const std::vector<TAdjustment>& Adjustments() {
    static const std::vector<TAdjustment> table = BuildTable();
    return table;
}

// The first match wins, so a new caption must differ from the others by more than letter case or
// trailing dots. An unknown name gives null.
const TAdjustment* FindAdjustment(std::string_view name) {
    const std::string k = Key(name);
    for (const TAdjustment& a : Adjustments())
        if (Key(a.Caption) == k) return &a;
    return nullptr;
}

// Returns exactly one value per parameter, which is what lets the table's functions use v[0], v[1]
// and so on unchecked. Extra values are ignored. For Sharpen, {900} becomes {500, 1}: the amount
// is clamped to its maximum and the missing radius takes its default.
TAdjustValues CompleteValues(const TAdjustment& a, const TAdjustValues& given) {
    TAdjustValues v;
    for (std::size_t i = 0; i < a.Params.size(); ++i) {
        const TAdjustParam& p = a.Params[i];
        // NaN stands for "not given", so a caller can skip one value and still set a later one. It
        // has to be caught here, as clamp would let it through.
        const double x = i < given.size() && !std::isnan(given[i]) ? given[i] : p.Default;
        v.push_back(std::clamp(x, p.Min, p.Max));
    }
    return v;
}

// Runs on the whole bitmap, with no processing pass. Document entries have no Run and are passed
// over without a word, as is an empty bitmap.
void ApplyAdjustment(const TAdjustment& a, TLayerBitmap& bitmap, const TAdjustValues& values, const TAdjustContext& context) {
    if (!a.Run || bitmap.Empty()) return;
    a.Run(bitmap, CompleteValues(a, values), context);
}

// Returns false when there was nothing to work on: no layer, an empty pass, or a document command
// that reports it.
bool ApplyAdjustmentToDocument(TPicSheet& doc, const TAdjustment& a, const TAdjustValues& values,
                               const TAdjustContext& context) {
    const TAdjustValues v = CompleteValues(a, values);
    bool done = true;
    // Tested before the layer count, so document commands also run on a sheet without layers and
    // must cope with that themselves.
    if (a.Scope == S::Document) {
        done = a.RunOnDocument(doc, v, context);
    } else if (doc.Pic.LayerCount() == 0) {
        done = false;
    } else if (a.Scope == S::Layer) {
        a.Run(doc.Pic.CurrentLayer().Bitmap, v, context);
        // The layer was edited behind the document's back, so the document has to be told; on the
        // pass branch this is left to End().
        doc.Changed();
    } else {
        TProcessingPass pass(doc);
        if (pass.Empty()) {
            done = false;
        } else {
            TLayerBitmap work;
            // Lends the pass's colour to a temporary bitmap by moving it, which avoids copying the
            // pixels. It must be moved back before End(), which would otherwise find the work
            // picture emptied.
            work.Colour = std::move(pass.Work());
            a.Run(work, v, context);
            pass.Work() = std::move(work.Colour);
            pass.End();
        }
    }
    // Reported even when nothing was done, so a progress display reaches its end either way.
    ReportProgress(100);
    return done;
}

// Records the history entry before any pixel changes. A null historyName means the table's own
// name; for self-recording entries the argument has no effect.
bool AdjustCommand(TPicSheet& doc, const TAdjustment& a, const TAdjustValues& values, const TAdjustContext& context,
                   const std::string* historyName) {
    if (!a.SelfRecording) doc.RecordAction(historyName ? *historyName : a.HistoryName, false);
    return ApplyAdjustmentToDocument(doc, a, values, context);
}

} // namespace lumivra
