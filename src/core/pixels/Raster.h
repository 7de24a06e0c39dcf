#pragma once
// Raster types every pixel routine works on.
//
//  TRaster     24-bit raster: W x H, rows top to bottom, pixels blue, green, red.
//  TByteMap    one byte per pixel: alpha channels, selection masks, byte maps.
//  TLayerBitmap a layer's pixels: a TRaster and a TByteMap of the same size (255 = opaque).
//
// Rows are contiguous and unpadded (stride = width * bytes per pixel), so a routine may walk
// a row with a plain pointer, and whole-raster loops may treat the data as one array.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/pixels/Colour.h"
#include "core/pixels/PixelMemory.h"

namespace lumivra {

// Largest raster the program will allocate. A file or a dialog asking for more is refused
// with a message instead of exhausting memory.
constexpr int kMaxRasterSide = 65535;
constexpr std::int64_t kMaxRasterPixels = std::int64_t(1) << 28;  // 268 megapixels

// Throws ESizeError when w x h is not a size the program can allocate.
void CheckRasterSize(std::int64_t w, std::int64_t h);

template <int N>
class TPixelPlane {
public:
    static constexpr int kBytesPerPixel = N;

    TPixelPlane() = default;
    TPixelPlane(int w, int h) { SetSize(w, h); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    std::size_t Stride() const { return std::size_t(FWidth) * N; }
    std::size_t SizeBytes() const { return FData.size(); }

    // Resizes to w x h; every byte becomes 0. A size of 0 in either direction makes the
    // plane empty.
    void SetSize(int w, int h) {
        if (w <= 0 || h <= 0) {
            FWidth = FHeight = 0;
            FData.clear();
            FData.shrink_to_fit();
            return;
        }
        CheckRasterSize(w, h);
        FWidth = w;
        FHeight = h;
        const std::size_t bytes = std::size_t(w) * std::size_t(h) * N;
        if (FData.size() == bytes) {
            std::memset(FData.data(), 0, bytes);
        } else {
            FData = TPixelBytes();  // frees the old block first: the new one comes zeroed
            FData = TPixelBytes(bytes);
        }
    }

    std::uint8_t* Data() { return FData.data(); }
    const std::uint8_t* Data() const { return FData.data(); }
    std::uint8_t* Row(int y) { return FData.data() + std::size_t(y) * Stride(); }
    const std::uint8_t* Row(int y) const { return FData.data() + std::size_t(y) * Stride(); }
    std::uint8_t* Pixel(int x, int y) { return Row(y) + std::size_t(x) * N; }
    const std::uint8_t* Pixel(int x, int y) const { return Row(y) + std::size_t(x) * N; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }

    void FillBytes(std::uint8_t v) { std::memset(FData.data(), v, FData.size()); }

    // Takes bytes as the plane's pixels, w x h of them (a decoder that filled a block of its
    // own); bytes past w x h are dropped. False, and nothing changed, when there are fewer.
    bool Adopt(int w, int h, TPixelBytes&& bytes) {
        if (w <= 0 || h <= 0) return false;
        CheckRasterSize(w, h);
        const std::size_t n = std::size_t(w) * std::size_t(h) * N;
        if (bytes.size() < n) return false;
        bytes.resize(n);
        FData = std::move(bytes);
        FWidth = w;
        FHeight = h;
        return true;
    }

    bool operator==(const TPixelPlane& o) const {
        return FWidth == o.FWidth && FHeight == o.FHeight && FData == o.FData;
    }

protected:
    int FWidth = 0;
    int FHeight = 0;
    TPixelBytes FData;
};

class TRaster : public TPixelPlane<3> {
public:
    TRaster() = default;
    TRaster(int w, int h) : TPixelPlane<3>(w, h) {}
    TRaster(int w, int h, TColor fill) : TPixelPlane<3>(w, h) { Fill(fill); }

    void Fill(TColor c);
    // Whole-pixel access by colour value (0x00BBGGRR); coordinates must be inside.
    TColor GetColor(int x, int y) const {
        const std::uint8_t* p = Pixel(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    void SetColor(int x, int y, TColor c) {
        std::uint8_t* p = Pixel(x, y);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
    }
};

class TByteMap : public TPixelPlane<1> {
public:
    TByteMap() = default;
    TByteMap(int w, int h) : TPixelPlane<1>(w, h) {}
    TByteMap(int w, int h, std::uint8_t fill) : TPixelPlane<1>(w, h) { FillBytes(fill); }

    std::uint8_t Get(int x, int y) const { return *Pixel(x, y); }
    void Set(int x, int y, std::uint8_t v) { *Pixel(x, y) = v; }
};

// A layer's pixels: colour and alpha of one size.
struct TLayerBitmap {
    TRaster Colour;
    TByteMap Alpha;

    TLayerBitmap() = default;
    // New bitmap of w x h filled with colour c and alpha a.
    TLayerBitmap(int w, int h, TColor c = clWhite, std::uint8_t a = 255)
        : Colour(w, h, c), Alpha(w, h, a) {}

    int Width() const { return Colour.Width(); }
    int Height() const { return Colour.Height(); }
    bool Empty() const { return Colour.Empty(); }
    // Resizes both planes; colour becomes black and alpha 255 (opaque).
    void SetSize(int w, int h) {
        Colour.SetSize(w, h);
        Alpha.SetSize(w, h);
        Alpha.FillBytes(255);
    }
    bool operator==(const TLayerBitmap& o) const { return Colour == o.Colour && Alpha == o.Alpha; }
};

} // namespace lumivra
