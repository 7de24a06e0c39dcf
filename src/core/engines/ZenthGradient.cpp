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

namespace {

// The segment a (from stop a to stop a + 1) and the weight t (0..255) of the later stop at
// position x. False when x lies beyond the last stop or there are fewer than two stops.
bool FindBlend(const std::vector<TGradientStop>& stops, double x, int& a, std::int64_t& t) {
    const int n = int(stops.size());
    if (n < 2 || std::isnan(x)) return false;
    a = 0;
    for (int i = n - 1; i >= 0; --i)
        if (stops[std::size_t(i)].Position < x) {
            a = i;
            break;
        }
    if (a == n - 1) return false;
    x = ClampRange(x, 0.0, 100.0);
    const TGradientStop& s0 = stops[std::size_t(a)];
    const double d = double(stops[std::size_t(a) + 1].Position) - double(s0.Position);
    t = 255;
    if (d >= 0.1) {
        // Left of the first stop the distance runs backwards from it and can exceed the
        // span; the weight is held at 255 so the result stays a blend of the two stops.
        t = std::int64_t(std::fabs(x - s0.Position) / d * 255.0);
        t = std::min<std::int64_t>(t, 255);
    }
    return true;
}

TGradientColor Blend(const TGradientStop& s0, const TGradientStop& s1, std::int64_t t) {
    const auto mix = [t](std::int32_t c0, std::int32_t c1) {
        return ClampByte(std::int64_t(c0) * (255 - t) / 255 + t * std::int64_t(c1) / 255);
    };
    return {mix(s0.Red, s1.Red), mix(s0.Green, s1.Green), mix(s0.Blue, s1.Blue), mix(s0.Opacity, s1.Opacity)};
}

// Above this many stops the table would be large; lookups then blend directly.
constexpr std::size_t kMaxTableStops = 1024;

} // namespace

bool TZenthGradient::ColorAt(double x, TGradientColor& result) const {
    int a;
    std::int64_t t;
    if (!FindBlend(Stops, x, a, t)) return false;
    result = Blend(Stops[std::size_t(a)], Stops[std::size_t(a) + 1], t);
    return true;
}

TGradientTable::TGradientTable(const TZenthGradient& gradient) : FStops(gradient.Stops) {
    if (FStops.size() < 2 || FStops.size() > kMaxTableStops) return;
    FBlends.resize((FStops.size() - 1) * 256);
    for (std::size_t a = 0; a + 1 < FStops.size(); ++a)
        for (int t = 0; t < 256; ++t) FBlends[a * 256 + std::size_t(t)] = Blend(FStops[a], FStops[a + 1], t);
}

bool TGradientTable::ColorAt(double x, TGradientColor& result) const {
    int a;
    std::int64_t t;
    if (!FindBlend(FStops, x, a, t)) return false;
    result = FBlends.empty() ? Blend(FStops[std::size_t(a)], FStops[std::size_t(a) + 1], t)
                             : FBlends[std::size_t(a) * 256 + std::size_t(t)];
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
