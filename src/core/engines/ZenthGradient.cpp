#include "core/engines/ZenthGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Errors.h"
#include "core/engines/ValueStream.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

TZenthGradient::TZenthGradient() {
    Stops.push_back({0, 0, 0, 0, 0});
    Stops.push_back({0, 0, 0, 255, 100});
}

bool TZenthGradient::ColorAt(double x, TGradientColor& result) const {
    const int n = Count();
    if (n < 2 || std::isnan(x)) return false;
    int a = 0;
    for (int i = 0; i < n; ++i)
        if (Stops[i].Position < x) a = i;
    if (a == n - 1) return false;
    x = ClampRange(x, 0.0, 100.0);
    const TGradientStop& s0 = Stops[a];
    const TGradientStop& s1 = Stops[a + 1];
    const double d = double(s1.Position) - double(s0.Position);
    std::int64_t t = 255;
    if (d >= 0.1) {
        // Left of the first stop the distance runs backwards from it and can exceed the
        // span; the weight is held at 255 so the result stays a blend of the two stops.
        t = std::int64_t(std::fabs(x - s0.Position) / d * 255.0);
        t = std::min<std::int64_t>(t, 255);
    }
    const auto mix = [t](std::int32_t c0, std::int32_t c1) {
        return ClampByte(std::int64_t(c0) * (255 - t) / 255 + t * std::int64_t(c1) / 255);
    };
    result.Red = mix(s0.Red, s1.Red);
    result.Green = mix(s0.Green, s1.Green);
    result.Blue = mix(s0.Blue, s1.Blue);
    result.Opacity = mix(s0.Opacity, s1.Opacity);
    return true;
}

void TZenthGradient::DeleteStop(int index) {
    if (index < 0 || index >= Count()) return;
    Stops.erase(Stops.begin() + index);
}

void TZenthGradient::InsertStop(int position, int red, int green, int blue, int opacity) {
    const auto at = std::find_if(Stops.begin(), Stops.end(),
                                 [position](const TGradientStop& s) { return s.Position > position; });
    Stops.insert(at, TGradientStop{red, green, blue, opacity, position});
}

std::vector<std::uint8_t> TZenthGradient::ToBytes() const {
    TValueWriter w;
    w.WriteString(Name);
    w.WriteInteger(Count());
    for (const TGradientStop& s : Stops) {
        w.WriteInteger(s.Position);
        w.WriteInteger(s.Opacity);
        w.WriteInteger(s.Red);
        w.WriteInteger(s.Green);
        w.WriteInteger(s.Blue);
    }
    return w.Bytes();
}

void TZenthGradient::FromBytes(const std::vector<std::uint8_t>& bytes) { FromBytes(bytes.data(), bytes.size()); }

void TZenthGradient::FromBytes(const std::uint8_t* data, std::size_t size) {
    TValueReader r(data, size);
    TZenthGradient g;
    g.Name = r.ReadString();
    const std::int32_t count = r.ReadInteger();
    if (count < 0) throw ELumivraError(kInvalidValueError);
    // Each stop takes at least ten bytes: a count beyond what is left is a file cut short,
    // found before anything is allocated.
    if (std::size_t(count) > r.Remaining() / 10) throw ELumivraError(kStreamReadError);
    g.Stops.assign(std::size_t(count), TGradientStop{});
    for (TGradientStop& s : g.Stops) {
        s.Position = r.ReadInteger();
        s.Opacity = r.ReadInteger();
        s.Red = r.ReadInteger();
        s.Green = r.ReadInteger();
        s.Blue = r.ReadInteger();
    }
    *this = std::move(g);
}

void TZenthGradient::Load(const std::string& path) { FromBytes(ReadPresetFile(path)); }

void TZenthGradient::Save(const std::string& path) const { WritePresetFile(path, ToBytes()); }

void DrawCheckerboard(TRaster& bitmap) {
    bitmap.Fill(0xC0C0C0);
    const int w = bitmap.Width(), h = bitmap.Height();
    const int a = ClampRange(w / 5, 4, 10);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = bitmap.Row(y);
        for (int x = 0; x < w; ++x)
            if ((x / a + y / a) % 2 == 0) std::memset(row + 3 * x, 0xFF, 3);
    }
}

namespace {

// Blends every column of bitmap whose position lies between the first and the last stop
// with the gradient's colour there. weight(row, colour) gives the blend weight 0..255.
template <typename TWeight>
void DrawColumns(const TZenthGradient& g, TRaster& bitmap, TWeight weight) {
    DrawCheckerboard(bitmap);
    if (g.Count() == 0) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    const double first = g.Stops.front().Position, last = g.Stops.back().Position;
    for (int x = 0; x < w; ++x) {
        const double p = double(x) * 100.0 / double(w);
        TGradientColor c;
        if (p < first || p > last || !g.ColorAt(p, c)) continue;
        for (int y = 0; y < h; ++y) {
            const int o = weight(y, c);
            std::uint8_t* px = bitmap.Pixel(x, y);
            px[0] = std::uint8_t(px[0] * (255 - o) / 255 + o * c.Blue / 255);
            px[1] = std::uint8_t(px[1] * (255 - o) / 255 + o * c.Green / 255);
            px[2] = std::uint8_t(px[2] * (255 - o) / 255 + o * c.Red / 255);
        }
    }
}

} // namespace

void TZenthGradient::DrawPreview(TRaster& bitmap) const {
    DrawColumns(*this, bitmap, [](int, const TGradientColor& c) { return c.Opacity; });
}

void TZenthGradient::DrawEditorGrid(TRaster& bitmap) const {
    const int h = bitmap.Height();
    DrawColumns(*this, bitmap, [h](int row, const TGradientColor&) {
        return int(RoundEven(double(row) * 255.0 / double(h)));
    });
}

} // namespace lumivra
