#include "core/engines/ZenthCurve.h"

#include <algorithm>
#include <array>

#include "core/Errors.h"
#include "core/engines/ValueStream.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

TZenthCurve::TZenthCurve() { Points = {{0, 0}, {255, 255}}; }

std::uint8_t TZenthCurve::Evaluate(std::uint8_t x) const {
    const TCurvePoint* exact = nullptr;
    const TCurvePoint* lower = nullptr;
    const TCurvePoint* upper = nullptr;
    for (const TCurvePoint& p : Points) {
        if (p.X == x) exact = &p;
        if (p.X < x) lower = &p;
        if (p.X > x && !upper) upper = &p;
    }
    if (exact) return std::uint8_t(exact->Y & 0xFF);
    const TCurvePoint none{0, 0};
    const TCurvePoint& b = lower ? *lower : none;
    const TCurvePoint& c = upper ? *upper : none;
    // Without an upper neighbour (the last point was deleted) there is no span to the right.
    // The line is still run on towards (0, 0) as the points say, but the result is held to
    // 0..255 instead of wrapping round, and with no span at all the level of b is kept.
    const std::int64_t span = std::int64_t(c.X) - b.X;
    std::int64_t v;
    if (span == 0) {
        v = b.Y;
    } else {
        const double f = double(std::int64_t(x) - b.X) / double(span) * double(std::int64_t(c.Y) - b.Y);
        v = RoundEven(f) + b.Y;
    }
    if (!upper) v = ClampByte(v);
    return std::uint8_t(v & 0xFF);
}

void TZenthCurve::AddPoint(int x, int y) {
    const auto at = std::find_if(Points.begin(), Points.end(), [x](const TCurvePoint& p) { return p.X > x; });
    Points.insert(at, TCurvePoint{x, y});
}

void TZenthCurve::DeletePoint(int index) {
    if (index < 0 || index >= Count()) return;
    Points.erase(Points.begin() + index);
}

void TZenthCurve::Invert() {
    TZenthCurve inverted;
    inverted.Name = Name;
    for (auto p = Points.rbegin(); p != Points.rend(); ++p)
        inverted.AddPoint(int(255 - std::int64_t(p->X)), int(255 - std::int64_t(p->Y)));
    *this = std::move(inverted);
}

std::vector<std::uint8_t> TZenthCurve::ToBytes() const {
    TValueWriter w;
    w.WriteInteger(Count());
    for (const TCurvePoint& p : Points) {
        w.WriteInteger(p.X);
        w.WriteInteger(p.Y);
    }
    return w.Bytes();
}

void TZenthCurve::FromBytes(const std::vector<std::uint8_t>& bytes) { FromBytes(bytes.data(), bytes.size()); }

void TZenthCurve::FromBytes(const std::uint8_t* data, std::size_t size) {
    TValueReader r(data, size);
    const std::int32_t count = r.ReadInteger();
    if (count < 0) throw ELumivraError(kInvalidValueError);
    // A point takes at least four bytes: a count beyond what is left is a file cut short,
    // found before anything is allocated.
    if (std::size_t(count) > r.Remaining() / 4) throw ELumivraError(kStreamReadError);
    std::vector<TCurvePoint> points(static_cast<std::size_t>(count));
    for (TCurvePoint& p : points) {
        p.X = r.ReadInteger();
        p.Y = r.ReadInteger();
    }
    Points = std::move(points);
}

void TZenthCurve::LoadFromFile(const std::string& path) { FromBytes(ReadPresetFile(path)); }

void TZenthCurve::SaveToFile(const std::string& path) const { WritePresetFile(path, ToBytes()); }

void ApplyCurve(TRaster& raster, const TZenthCurve& curve, TCurveChannel channel) {
    std::array<std::uint8_t, 256> table;
    for (int i = 0; i < 256; ++i) table[i] = curve.Evaluate(std::uint8_t(i));
    std::uint8_t* p = raster.Data();
    const std::size_t n = std::size_t(raster.Width()) * std::size_t(raster.Height());
    switch (channel) {
    case TCurveChannel::RGB:
        for (std::size_t i = 0; i < 3 * n; ++i) p[i] = table[p[i]];
        break;
    case TCurveChannel::Red:
    case TCurveChannel::Green:
    case TCurveChannel::Blue: {
        const int byte = channel == TCurveChannel::Red ? 2 : channel == TCurveChannel::Green ? 1 : 0;
        for (std::size_t i = 0; i < n; ++i) p[3 * i + byte] = table[p[3 * i + byte]];
        break;
    }
    }
}

} // namespace lumivra
