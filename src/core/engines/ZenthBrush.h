#pragma once
// The brush engine: a tip made from a greyscale picture is stamped along the mouse path in
// the foreground colour, in colours taken in turn from a gradient, or as a blurred or
// sharpened patch of what lies under it.
#include <cstdint>
#include <string>

#include "core/engines/ZenthGradient.h"
#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// Side of the tip source and of the tip.
constexpr int kBrushTipSide = 200;

class TZenthBrush {
public:
    TZenthBrush();

    int Width = 20;             // 1..200
    int Height = 20;            // 1..200
    std::uint8_t Opacity = 255; // weight of a dab
    std::uint8_t Jitter = 1;    // 0..20: random displacement of each dab
    int Spacing = 5;            // 1..20: pixels between dabs along a stroke
    std::string Mode = "Color"; // "Color", "Gradient", "Blur" or "Sharpen"
    std::string FileName = "b.jpg";
    std::string PresetsFolder;
    TZenthGradient Gradient;    // colours of Gradient mode
    int GradientLength = 100;   // dabs over which the gradient is run through
    int GradientStep = 0;       // dab counter of Gradient mode; runs on across strokes
    int FilterAmount = 5;       // 1..50: blur radius in tenths of a pixel
    TColor Color = clBlack;     // the foreground colour the tip is tinted with

    // Loads the tip picture named by FileName and rebuilds the tip at the current size.
    // A picture that cannot be read throws ELumivraError and leaves the tip as it was.
    void Prepare();
    // Rebuilds from a picture already in memory: opacity 255 minus red, top-left 200 x 200.
    void PrepareFromPicture(const TRaster& picture);
    // Rebuilds the tip from the tip source at the current size (no file is read).
    void RebuildTip();

    // One dab centred at (x, y).
    void Stamp(TLayerBitmap& target, int x, int y);
    // Dabs from a towards b: the first one spacing away from a, the last exactly on b.
    void Stroke(TLayerBitmap& target, TPoint a, TPoint b);
    void Assign(const TZenthBrush& other) { *this = other; }
    // Fills the tip's colour with Color.
    void Tint();

    // The tool options bar's preview: the brush at 22 x 22 stamped once at (11, 11) onto
    // the preview filled with Color and alpha 0; the brush is then prepared at its own size.
    void DrawPreviewStamp(TLayerBitmap& preview);
    // The brush editor's preview: filled with face, then dabs along a sine wave.
    void DrawEditorPreview(TLayerBitmap& preview, TColor face);

    const TLayerBitmap& TipSource() const { return FTipSource; }
    const TLayerBitmap& Tip() const { return FTip; }

private:
    void StampColour(TLayerBitmap& target, int x, int y, TColor colour);
    void StampFiltered(TLayerBitmap& target, int x, int y, bool sharpen);

    TLayerBitmap FTipSource;
    TLayerBitmap FTip;
    TRaster FWorkPatch;
    TGradientColor FGradientColor;  // kept when the gradient has no colour at a position
};

} // namespace lumivra
