#pragma once
// The program's own pixel effects on 24-bit rasters (bytes blue, green, red). They know
// nothing of documents, layers or selections. Reached by name through ApplyNamedEffect
// (the filter dialog, the CLI) or called directly by single menu commands.
//
// Arithmetic conventions of every effect: "round" is to the nearest integer with ties to
// the even integer (RoundEven); integer division truncates toward zero; rasters are visited
// row by row from the top, each row from the left. Effects that report row progress call
// ReportProgress(RowProgress(y, H)) as they start row y.
//
// The shared helpers the effects are built from live in core/pixels and are re-exported
// here: ClampByte, ClampRange, RoundEven (PixelMath.h), Random (Random.h), RgbToHsv,
// HsvToRgb, RgbToCmyk, CmykToRgb (ColourSpace.h), GetPixelClamped, SetPixelClamped,
// BlendRasters, SmoothRotate, CountColours, CopyAs24Bit (RasterOps.h), ReportProgress
// (Progress.h), and the Gaussian blur (GBlur2.h).
#include <string>
#include <vector>

#include "core/effects/GBlur2.h"
#include "core/pixels/Colour.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"
#include "core/pixels/Progress.h"
#include "core/pixels/Random.h"
#include "core/pixels/Raster.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

// Runs the effect whose key equals the upper-cased name on a working copy of the raster and
// assigns the copy back. p1..p3 are rounded (ties to even) to the effect's integer
// parameters; p4 is accepted and never used. An unknown name leaves the raster unchanged.
// An error raised by the effect propagates and leaves the raster unchanged.
void ApplyNamedEffect(const std::string& name, TRaster& raster, double p1 = 0, double p2 = 0, double p3 = 0,
                      double p4 = 0);

// Every key of the dispatcher, in the order they are compared.
std::vector<std::string> NamedEffectKeys();

// One parameter of a named effect as the filter dialog offers it: the control's caption,
// its range, and the value it starts at. A default below the range (as in "Dx:0") is what
// the description says; the dialog's control holds it at the range's minimum.
struct TEffectParam {
    std::string Caption;
    int Default = 0;
    int Min = 1;
    int Max = 255;
    bool Angle = false;  // picked with the angle dial instead of a value control
    // "Caption:Default", the description the dialog reads ("Radius:1").
    std::string Description() const;
};

// A row of the dispatcher's table with what the filter dialog and the command line need.
struct TNamedEffectInfo {
    std::string Key;
    std::vector<TEffectParam> Params;  // p1, p2, ... in order; empty: the effect takes none
};

// Every row, in the order the keys are compared.
const std::vector<TNamedEffectInfo>& NamedEffectInfos();
// The row whose key equals the upper-cased name, or nullptr.
const TNamedEffectInfo* FindNamedEffect(const std::string& name);

// A menu command that opens the filter dialog: the menu path of its item, the dialog's
// title (also the effect name handed to ApplyNamedEffect), the history entry's name and
// the parameter descriptions. The descriptions come from the effect's row; a title that no
// effect answers to ("Shake") gets the one "Radius:1" of the commands that share a handler.
struct TFilterCommand {
    std::string Menu;         // "Filters|Noise|Add Mono Noise.."
    std::string Title;        // "Mono Noise"
    std::string HistoryName;  // "Mono Noise"
    std::vector<std::string> Descriptions;
};

// Every filter-dialog command, in menu order within each submenu.
const std::vector<TFilterCommand>& FilterCommands();

// Tone, colour, noise and smoothing effects (in place on the raster).
void ColorNoise(TRaster& raster, int range);
void MonoNoise(TRaster& raster, int range);
void SplitBlur(TRaster& raster, int amount);
void SplitLight(TRaster& raster, int repetitions);
// Solarize and posterize read src and write dst (which must have src's size; may be src).
void Solorize(const TRaster& src, TRaster& dst, int threshold);
void Posterize(const TRaster& src, TRaster& dst, int step);
void Antialias(TRaster& raster);
void Lightness(TRaster& raster, int amount);
void Darkness(TRaster& raster, int amount);
void Threshold(TRaster& raster, int level);
void HueSaturationBrightness(TRaster& raster, int hue, int saturation, int brightness);
void Simplify(TRaster& raster, int level);
void EqualColors(TRaster& raster, int blockSize);
void RemoveNoise(TRaster& raster, int intensity);

// Directly called effects.
void AverageColour(TRaster& raster);
void Negative(TRaster& raster);
void AutoContrast(TRaster& raster);
void ColorizeToColour(TRaster& raster, TColor colour);
void FixRedEyes(TRaster& raster);

} // namespace lumivra
