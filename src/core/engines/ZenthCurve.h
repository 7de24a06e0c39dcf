#pragma once
// A tone curve: control points joined by straight lines map every level 0..255 to an output
// level. Read and written as curve preset files (.crv).
#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

struct TCurvePoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TCurvePoint&) const = default;
};

class TZenthCurve {
public:
    // The identity: (0, 0) and (255, 255).
    TZenthCurve();

    std::string Name;
    // Kept in ascending x; two points share an x after Invert or when a file holds them so.
    std::vector<TCurvePoint> Points;

    int Count() const { return int(Points.size()); }

    // The output level for x.
    std::uint8_t Evaluate(std::uint8_t x) const;
    void Assign(const TZenthCurve& other) { *this = other; }
    // Before the first point whose x is greater than x, or at the end.
    void AddPoint(int x, int y);
    void DeletePoint(int index);
    // The point reflection through the centre, added to a fresh identity curve.
    void Invert();

    // The .crv bytes and the reverse. FromBytes throws ELumivraError ("Stream read error"
    // for a file cut short, "Invalid property value" for a value of another type) and then
    // leaves the curve as it was.
    std::vector<std::uint8_t> ToBytes() const;
    void FromBytes(const std::vector<std::uint8_t>& bytes);
    void FromBytes(const std::uint8_t* data, std::size_t size);
    void LoadFromFile(const std::string& path);
    // Creates or overwrites the file (through a temporary file).
    void SaveToFile(const std::string& path) const;
};

// Channels a curve is applied to (the order of the curves dialog's channel list).
enum class TCurveChannel { RGB = 0, Red = 1, Green = 2, Blue = 3 };

// Maps the chosen channel (all three for RGB) of every pixel through the curve.
void ApplyCurve(TRaster& raster, const TZenthCurve& curve, TCurveChannel channel);

} // namespace lumivra
