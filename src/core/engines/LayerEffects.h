#pragma once
// The eight layer effects. Each works on a layer's colour raster and its alpha (the shape the
// layer holds: text, a cut-out object) and changes both in place: shadows, outlines and glows
// are drawn into the transparent area round the shape, emboss, chrome and texture change the
// colours inside. ApplyLayerEffects runs the chosen ones in their fixed order:
//
//   Texturize, Emboss, Chrome, Gradient Edges, Backlight, Outline, Outer Glow, Drop Shadow.
//
// Angles are in degrees; the effects turn them into radians with their own divisors (59.2 for
// emboss and chrome, 57 for the others), so 90 degrees is not quite a quarter turn for them.
// Blurs are the program's Gaussian blur; colours through HSV are the effects library's
// single-precision conversions. Rows are spread over the cores where a step's rows are
// independent; the bytes are the same on any number of cores.
#include <functional>
#include <string>

#include "core/engines/ZenthGradient.h"
#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// Texturize: the texture stretched into tiles of scale percent of its size from (0, 0), then
// every pixel := opaque percent of the tiles plus the rest of its own colour. A tile that
// would be under one pixel is one pixel; tiles are stretched by nearest pixel. Alpha stays.
void Texturize(TLayerBitmap& bitmap, const TRaster& texture, int scale, int opaque);

// The shift of the emboss: (round(width cos(angle / 59.2)), round(width sin(angle / 59.2))).
TPoint EmbossOffset(int angle, int width);
// Emboss: the shape's alpha shifted by the offset and blurred, against the alpha itself,
// raises the HSV value on the side the shift uncovers and lowers it on the other side, by
// opacity percent of the difference. Every pixel makes the HSV round trip. Alpha stays.
void Emboss(TLayerBitmap& bitmap, int angle, int width, int opacity, int blur);
// Chrome: the embossed colours compared with the colours before: every pixel becomes the grey
// |dB| + |dG| + |dR| + 30, limited to 255. Alpha stays.
void Chrome(TLayerBitmap& bitmap, int angle, int width, int opacity, int blur);

// One ring round the shape: wherever the alpha jumps up by more than 128 from the previous
// pixel of one of four scans (rows left to right, columns top to bottom, rows right to left,
// columns bottom to top, the previous value carried from line to line), the three pixels just
// outside take colour (where the shape is transparent) and alpha value.
void OutlinePass(TLayerBitmap& bitmap, TColor colour, int value);
// Progress of one effect, 0..100, for the effects that loop (optional).
using TLayerFxProgress = std::function<void(int)>;

// width passes in the colour, alpha 255.
void Outline(TLayerBitmap& bitmap, int width, TColor colour, const TLayerFxProgress& progress = {});
// rings passes, ring i (0 = next to the shape) in the gradient's colour and opacity at
// (rings - i) * 100 / rings, or 100 minus that when inverse.
void GradientEdges(TLayerBitmap& bitmap, const TZenthGradient& gradient, int rings, bool inverse,
                   const TLayerFxProgress& progress = {});

// Backlight: the blurred alpha stretched (nearest pixel) by expand percent and shifted
// against the direction in steps of spacing up to distance, each step painting the shape's
// surroundings in the gradient's colour at step / distance and raising the alpha to the
// gradient's opacity there. Later steps paint over earlier ones.
void Backlight(TLayerBitmap& bitmap, const TZenthGradient& gradient, int angle, int distance, int expand, int blur,
               int spacing, const TLayerFxProgress& progress = {});

// Outer glow: a disc of diameter radius div 2 * 2 + 1 stamped on every edge of the shape
// (alpha jumping by more than 128 in either direction) makes the new alpha after blurring;
// pixels that are not fully opaque take the glow colour when any edge was found.
void OuterGlow(TLayerBitmap& bitmap, int radius, int blur, TColor colour);

// The shift of the drop shadow: (round(cos(angle / 57) radius), round(sin(angle / 57) radius)).
TPoint DropShadowOffset(int angle, int radius);
// Drop shadow: the alpha shifted, blurred and weakened to opacity percent is laid under the
// shape (alpha = the larger of the two); where the shadow shows through, the colour moves
// to the shadow colour as the shape's own alpha allows.
void DropShadow(TLayerBitmap& bitmap, int angle, int radius, int blur, int opacity, TColor colour);

// The settings of every effect, initially the dialog's. Colours are colour values
// (0x00BBGGRR).
struct TLayerEffects {
    bool TexturizeOn = false;
    TRaster Texture;  // the picture to tile; an empty texture leaves the colours as they are
    int TextureScale = 10;   // percent, 10..200
    int TextureOpaque = 1;   // percent, 1..100

    bool EmbossOn = false;
    int EmbossAngle = 45;    // 0..359
    int EmbossWidth = 5;     // 1..40
    int EmbossOpacity = 80;  // 1..100
    int EmbossBlur = 5;      // 1..30

    bool ChromeOn = false;
    int ChromeAngle = 0;     // 0..359
    int ChromeWidth = 4;     // 1..50
    int ChromeOpacity = 100; // 1..100
    int ChromeBlur = 3;      // 1..50

    bool GradientEdgesOn = false;
    TZenthGradient EdgesGradient;
    int EdgeRings = 10;      // 1..100
    bool EdgesInverse = false;

    bool BacklightOn = false;
    TZenthGradient BacklightGradient;
    int BacklightAngle = 0;     // 0..359
    int BacklightDistance = 1;  // 1..200
    int BacklightExpand = 1;    // percent, 1..100
    int BacklightBlur = 1;      // 1..10
    int BacklightSpacing = 5;   // 1..30

    bool OutlineOn = false;
    int OutlineWidth = 5;                          // 1..50
    TColor OutlineColor = RGB(0x80, 0xFF, 0xFF);   // 0x80FFFF as red, green, blue

    bool OuterGlowOn = false;
    int GlowRadius = 5;                         // 1..50
    int GlowBlur = 5;                           // 1..50
    TColor GlowColor = RGB(0x80, 0xFF, 0xFF);

    bool DropShadowOn = false;
    int ShadowAngle = 45;    // 0..359
    int ShadowRadius = 5;    // 1..50
    int ShadowBlur = 5;      // 1..30
    int ShadowOpacity = 50;  // 1..100
    TColor ShadowColor = clBlack;

    bool AnyOn() const {
        return TexturizeOn || EmbossOn || ChromeOn || GradientEdgesOn || BacklightOn || OutlineOn || OuterGlowOn ||
               DropShadowOn;
    }
};

// Runs every ticked effect in the fixed order on the bitmap. progress (optional) hears
// 0..100 as the effects go (each ticked effect has an equal share); nothing ticked changes
// nothing.
void ApplyLayerEffects(TLayerBitmap& bitmap, const TLayerEffects& effects, const TLayerFxProgress& progress = {});

// The bitmap the dialog's preview starts from: grey 0x808080 with alpha 0, and the opaque
// 45 x 45 square from (45, 45).
TLayerBitmap LayerEffectsPreviewShape(int width, int height);

} // namespace lumivra
