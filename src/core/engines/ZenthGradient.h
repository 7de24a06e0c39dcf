#pragma once
// A gradient: a named list of colour stops, each with an opacity and a position 0..100.
// It answers the colour and opacity at a position, draws previews into rasters and reads
// and writes gradient preset files (.grd).
#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

// Five 32-bit integers in this order: red, green, blue (0..255), opacity (0..255, 255 =
// opaque), position (0..100). Files may hold other values; they are kept as read.
struct TGradientStop {
    std::int32_t Red = 0;
    std::int32_t Green = 0;
    std::int32_t Blue = 0;
    std::int32_t Opacity = 0;
    std::int32_t Position = 0;
    bool operator==(const TGradientStop&) const = default;
};

// The colour at a position: channels and opacity 0..255.
struct TGradientColor {
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Opacity = 0;
    bool operator==(const TGradientColor&) const = default;
};

class TZenthGradient {
public:
    // The default gradient: black with opacity 0 at position 0, black with opacity 255 at 100.
    TZenthGradient();

    std::string Name;
    // Ordered by position, lowest first.
    std::vector<TGradientStop> Stops;

    int Count() const { return int(Stops.size()); }

    // Colour and opacity at position x. Returns false and leaves result untouched when x lies
    // beyond the last stop (or the gradient has fewer than two stops): callers keep the
    // colour they computed before, previews skip the column.
    bool ColorAt(double x, TGradientColor& result) const;

    void Assign(const TZenthGradient& other) { *this = other; }
    void DeleteStop(int index);
    // Placed before the first stop whose position is greater, or at the end.
    void InsertStop(int position, int red, int green, int blue, int opacity);

    // The .grd bytes of this gradient, and the reverse. FromBytes throws ELumivraError
    // ("Stream read error" for a file cut short, "Invalid property value" for a value of
    // another type); the gradient is then left as it was.
    std::vector<std::uint8_t> ToBytes() const;
    void FromBytes(const std::vector<std::uint8_t>& bytes);
    void FromBytes(const std::uint8_t* data, std::size_t size);
    // Load and Save a .grd file; Save creates or overwrites it (through a temporary file).
    void Load(const std::string& path);
    void Save(const std::string& path) const;

    // Preview: the checkerboard, then every column whose position x * 100 / width lies
    // between the first and the last stop blended with the colour there at its opacity.
    void DrawPreview(TRaster& bitmap) const;
    // The editor's grid: as the preview, but the weight grows from 0 at the top row to
    // 255 at the bottom instead of the stop opacity.
    void DrawEditorGrid(TRaster& bitmap) const;
};

// The answers of a gradient's ColorAt from a table of every blend its stops can give, for
// loops that ask for millions of positions. It copies the stops it needs, so the gradient
// may change or go afterwards.
class TGradientTable {
public:
    explicit TGradientTable(const TZenthGradient& gradient);
    bool ColorAt(double x, TGradientColor& result) const;

private:
    std::vector<TGradientStop> FStops;
    std::vector<TGradientColor> FBlends;  // 256 a segment; empty for very long stop lists
};

// Silver (0xC0C0C0) with white squares on alternate cells; square side width / 5 kept
// within 4..10.
void DrawCheckerboard(TRaster& bitmap);

} // namespace lumivra
