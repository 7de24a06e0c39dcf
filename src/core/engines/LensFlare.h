#pragma once
// The lens flare: a glow at a source point, a burst of 63 thin rays through it, and ten
// coloured rings strung along the line from the point through the picture's centre to its
// mirror point. The flare is twelve additive layers over the picture: layers 1..11 hold one
// element each (circles drawn from the largest radius to the smallest, each over the ones
// before), layer 12 the rays; the result is the picture plus all of them, each channel
// limited to 255.
//
// Drawing is split in two: PlanLensFlare makes every random choice and all the geometry
// (cheap, on the caller's thread, so a dialog can hand the rendering to a worker and still
// know exactly what it will get); RenderLensFlare turns a plan into pixels.
#include <array>
#include <cstdint>
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/Geometry.h"
#include "core/pixels/Raster.h"

namespace lumivra {

// The flare's own generator: the program's linear congruential generator (multiplier
// 134775813, increment 1), held as an object, so that a flare can be drawn again from a
// given seed on any thread without disturbing the shared one.
class TFlareRandom {
public:
    explicit TFlareRandom(std::uint32_t seed = 0) : Seed(seed) {}
    // Uniform integer in 0..n-1 (0 for n = 0; the seed still advances).
    std::uint32_t Next(std::uint32_t n);
    std::uint32_t Seed;
};

// One element: centre, size (radius in pixels) and colour.
struct TFlareElement {
    int X = 0;
    int Y = 0;
    int Size = 0;
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    bool operator==(const TFlareElement&) const = default;
};

constexpr int kFlareElements = 11;   // 0..9 the rings, 10 the glow
constexpr int kFlareGlow = 10;
using TFlareElements = std::array<TFlareElement, kFlareElements>;

// Colours and sizes, drawn once: for each element red = a, green = b, blue = (a + b) div 2
// with a, b in 0..199, size 10 + 0..49; the glow's size is then 150 (each drawing replaces it
// by the radius setting times 30).
TFlareElements MakeFlareElements(TFlareRandom& random);

struct TLensFlareSettings {
    int Brightness = 1;   // 1..30
    int Radius = 1;       // 1..30: the glow's size is Radius x 30
    int Rays = 3;         // 3..20: ray j lies at the angle j / Rays radians
    int RaysLength = 50;  // 1..500
    TPoint Source;        // picture coordinates
};

struct TFlareRay {
    TPoint From, To;      // drawn with a 1-pixel pen, To not drawn
    TColor Colour = 0;
};

struct TFlarePlan {
    int Width = 0, Height = 0;
    int Brightness = 1;
    TPoint Source, Mirror;
    std::vector<TFlareRay> Rays;      // 63, j = -31..31
    TFlareElements Elements;          // with their centres for this drawing
};

// The geometry and random choices of one drawing on a w x h picture. The element colours and
// sizes come from elements; the centres of the returned plan's elements are this drawing's.
TFlarePlan PlanLensFlare(int width, int height, const TLensFlareSettings& settings, const TFlareElements& elements,
                         TFlareRandom& random);

// The colour of element k's circle of radius i (0..size + 3) at the given brightness; the
// glow (kFlareGlow) fades from its centre out, the rings are dark in the middle and brightest
// at their edge, and three outer circles fade to black.
TColor FlareCircleColour(const TFlareElement& element, bool glow, int i, int brightness);

// Adds the plan's twelve layers to the picture (which must have the plan's size).
void RenderLensFlare(TRaster& picture, const TFlarePlan& plan);

} // namespace lumivra
