/*
 * Runs image effects chosen by name on a 24-bit raster and describes them to dialogs and menus.
 * One table ties an upper-case key to a call and its parameters: ApplyNamedEffect runs its rows,
 * while NamedEffectInfos and, through it, FilterCommands build their descriptions from the same
 * rows, so a change there reaches them all. The effects defined here either map bytes through a
 * 256-entry table or mix a pixel with others near it. Several of the mixing ones write into the
 * raster they read, so their loop order is part of the result. The noise effects also depend on
 * the state of the random generator.
 */
#include "core/effects/BitmapFX.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/effects/Artistic.h"
#include "core/effects/Distortion.h"

namespace lumivra {

// ---------------------------------------------------------------------------------------
// Dispatcher

namespace {

// What an entry hands its effect: I1..I3 are p1..p3 rounded ties-to-even (an effect that takes
// a rounded value as a real uses double(I1); one that takes a byte uses I1 & 0xFF); P1 is p1
// as given (the Gaussian blur's radius).
struct TEffectArgs {
    int I1 = 0, I2 = 0, I3 = 0;
    double P1 = 0;
};

// src is the raster as handed in; work is its copy, which receives the result.
using TEffectCall = void (*)(const TRaster& src, TRaster& work, const TEffectArgs& a);

// A parameter as the filter dialog offers it: caption and starting value; Angle marks the
// angle dial (range -179..179) instead of a value control (range 1..255).
struct TParamSpec {
    // A null caption marks an unused slot; NamedEffectInfos stops at the first one, so used slots
    // must come first.
    const char* Caption = nullptr;
    int Default = 0;
    bool Angle = false;
};

// One row of the table. Rows that leave out Params get three empty slots, and rows that leave out
// InPlace run on a working copy.
struct TEffectEntry {
    // Must be written in upper case, because the lookup compares it exactly with the upper-cased
    // name; a lower-case letter here would never match.
    const char* Key;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    TEffectCall Run;
    TParamSpec Params[3] = {};
    // The effect reads only the raster it writes: it runs on the caller's raster itself,
    // without a working copy (for a 24-megapixel picture, 72 MB less to copy).
    bool InPlace = false;
};

// The description shared by the commands that pass only a radius.
constexpr TParamSpec kRadius{"Radius", 1};

// clang-format off
const TEffectEntry kEffectTable[] = {
    {"COLOR NOISE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { ColorNoise(w, a.I1); },
     {kRadius}},
    {"MONO NOISE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { MonoNoise(w, a.I1); },
     {kRadius}},
    {"SPLIT BLUR", [](const TRaster&, TRaster& w, const TEffectArgs& a) { SplitBlur(w, a.I1); },
     {kRadius}},
    {"MOSAIC", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Mosaic(w, a.I1); },
     {kRadius}},
    {"SPLITLIGHT", [](const TRaster&, TRaster& w, const TEffectArgs& a) { SplitLight(w, a.I1); },
     {kRadius}},
    {"TRACE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Trace(w, a.I1); },
     {kRadius}},
    {"SOLORIZE", [](const TRaster& s, TRaster& w, const TEffectArgs& a) { Solorize(s, w, a.I1); },
     {kRadius}},
    {"MARBLE", [](const TRaster& s, TRaster& w, const TEffectArgs& a) { Marble(s, w, double(a.I1), a.I2, a.I3); },
     {{"Scale", 0}, {"Turbulence", 0}, {"Style", 1}}},
    {"POSTERIZE", [](const TRaster& s, TRaster& w, const TEffectArgs& a) { Posterize(s, w, a.I1); },
     {kRadius}},
    {"ANTIALIAS", [](const TRaster&, TRaster& w, const TEffectArgs&) { Antialias(w); }},
    {"GAUSSIANBLUR", [](const TRaster&, TRaster& w, const TEffectArgs& a) { GaussianBlur(w, a.P1); },
     {kRadius}, true},
    {"LIGHTNESS", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Lightness(w, a.I1); },
     {kRadius}},
    {"THRESHOLD", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Threshold(w, a.I1); },
     {kRadius}},
    {"DARKNESS", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Darkness(w, a.I1); },
     {kRadius}},
    {"SPRAY", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Spray(w, a.I1); },
     {kRadius}},
    {"GRAVURE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Gravure(w, a.I1, a.I2); },
     {{"Blur", 0}, {"Thresold", 128}}},
    {"TRIANGLES", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Triangles(w, a.I1); },
     {kRadius}},
    {"CANVAS", [](const TRaster&, TRaster& w, const TEffectArgs& a) { CanvasTexture(w, a.I1, a.I2); },
     {{"Relief", 140}, {"Size", 2}}},
    {"GLASS", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Glass(w, a.I1, a.I2); },
     {{"Broken", 10}, {"Size", 6}}},
    {"RIPPLERANDOM", [](const TRaster&, TRaster& w, const TEffectArgs& a) { RippleRandom(w, a.I1); },
     {kRadius}},
    {"RIPPLETOOTH", [](const TRaster&, TRaster& w, const TEffectArgs& a) { RippleTooth(w, a.I1); },
     {kRadius}},
    {"RIPPLETRIANGLE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { RippleTriangle(w, a.I1); },
     {kRadius}},
    {"MASKMANDELBROT", [](const TRaster&, TRaster& w, const TEffectArgs& a) { MaskMandelbrot(w, a.I1); },
     {kRadius}},
    {"WAVE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Wave(w, a.I1, a.I2, a.I3); },
     {{"Amount", 0}, {"Inference", 0}, {"Style", 0}}},
    {"HSB", [](const TRaster&, TRaster& w, const TEffectArgs& a) { HueSaturationBrightness(w, a.I1, a.I2, a.I3); },
     {{"Hue", 128}, {"Saturation", 128}, {"Brightness", 128}}},
    {"FISH EYE", [](const TRaster& s, TRaster& w, const TEffectArgs& a) { FishEye(s, w, double(a.I1)); },
     {kRadius}},
    {"SIMPLIFY", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Simplify(w, a.I1); },
     {kRadius}},
    {"EQUALCOLORS", [](const TRaster&, TRaster& w, const TEffectArgs& a) { EqualColors(w, a.I1); },
     {kRadius}},
    {"ZOOM", [](const TRaster&, TRaster& w, const TEffectArgs& a) { ZoomBlur(w, a.I1); },
     {kRadius}},
    {"NEWSPAPER", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Newspaper(w, a.I2); },
     {{"Thresold", 128}, {"Size", 2}}},
    {"MOVE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { MotionBlur(w, a.I1, a.I2); },
     {{"Amount", 5}, {"Angle", 0, true}}},
    {"RADIAL", [](const TRaster&, TRaster& w, const TEffectArgs& a) { RadialBlur(w, a.I1); },
     {kRadius}},
    {"TWIST", [](const TRaster& s, TRaster& w, const TEffectArgs& a) { Twist(s, w, a.I1); },
     {kRadius}},
    {"REMOVENOISE", [](const TRaster&, TRaster& w, const TEffectArgs& a) { RemoveNoise(w, a.I1); },
     {{"Intensity", 30}}},
    {"OFFSET", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Offset(w, a.I1, a.I2); },
     {{"Dx", 0}, {"Dy", 0}}},
    {"SEAMLESS", [](const TRaster&, TRaster& w, const TEffectArgs& a) { Seamless(w, std::uint8_t(a.I1 & 0xFF)); },
     {{"Depth", 0}}},
};
// clang-format on

// A parameter rounded to the nearest integer, ties to even. Values beyond what any effect
// can use are held at +-1e9 first (and NaN counts as 0) so that odd input from a command
// line or a script cannot overflow the conversion.
int RoundParam(double p) {
    // NaN has to be caught before the clamp: its comparisons are all false, so std::clamp would
    // hand it through to the int conversion, which is undefined for it. Ties go to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    if (std::isnan(p)) return 0;
    return int(RoundEven(std::clamp(p, -1e9, 1e9)));
}

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative values, which a signed char holds above 127.
std::string UpperCase(const std::string& s) {
    std::string u = s;
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

} // namespace

// Searches the table from the top, ignoring case. A name without a row falls out of the loop: the
// raster stays as it was and the caller is not told. p4 is accepted but has no influence.
void ApplyNamedEffect(const std::string& name, TRaster& raster, double p1, double p2, double p3, double p4) {
    (void)p4;
    const std::string key = UpperCase(name);
    for (const TEffectEntry& e : kEffectTable) {
        if (key != e.Key) continue;
        TEffectArgs a;
        a.I1 = RoundParam(p1);
        a.I2 = RoundParam(p2);
        a.I3 = RoundParam(p3);
        a.P1 = p1;
        // Source and target are then one object, so a row may set InPlace only if its call never
        // reads src after it has begun to write. The Gaussian blur ignores src altogether.
        if (e.InPlace) {
            e.Run(raster, raster, a);
            return;
        }
        // The result replaces the caller's raster only after the call has returned, so an
        // exception thrown by the effect leaves the picture untouched.
        TRaster work = raster;
        e.Run(raster, work, a);
        raster = std::move(work);
        return;
    }
}

// The keys come in table order, in the upper-case form the lookup uses.
std::vector<std::string> NamedEffectKeys() {
    std::vector<std::string> keys;
    for (const TEffectEntry& e : kEffectTable) keys.emplace_back(e.Key);
    return keys;
}

// Gives text such as "Radius:1" or "Angle:0". The range and the angle flag are not part of it.
std::string TEffectParam::Description() const { return Caption + ":" + std::to_string(Default); }

// The list is built from the table on the first call and lives until the program ends, so
// references and pointers into it stay valid. FindNamedEffect relies on that.
const std::vector<TNamedEffectInfo>& NamedEffectInfos() {
    static const std::vector<TNamedEffectInfo> infos = [] {
        std::vector<TNamedEffectInfo> v;
        for (const TEffectEntry& e : kEffectTable) {
            TNamedEffectInfo info;
            info.Key = e.Key;
            for (const TParamSpec& p : e.Params) {
                // ANTIALIAS has no captions, so it ends with an empty parameter list.
                if (!p.Caption) break;
                TEffectParam param;
                param.Caption = p.Caption;
                param.Default = p.Default;
                param.Angle = p.Angle;
                // Only an angle overrides the range; other parameters keep the limits that
                // TEffectParam starts with.
                if (p.Angle) {
                    param.Min = -179;
                    param.Max = 179;
                }
                info.Params.push_back(std::move(param));
            }
            v.push_back(std::move(info));
        }
        return v;
    }();
    return infos;
}

// Ignores case and returns nullptr for an unknown name. The pointer leads into the static list, so
// the caller must not delete it.
const TNamedEffectInfo* FindNamedEffect(const std::string& name) {
    const std::string key = UpperCase(name);
    for (const TNamedEffectInfo& info : NamedEffectInfos())
        if (info.Key == key) return &info;
    return nullptr;
}

// Builds the menu commands once, in the order of kRows. The title is also the lookup key for the
// parameters, so its spelling matters: "Fish Eye" finds the key "FISH EYE", while "FishEye" would
// not.
const std::vector<TFilterCommand>& FilterCommands() {
    struct TRow {
        const char* Menu;
        const char* Title;
        const char* History;  // nullptr: the title
    };
    // clang-format off
    static const TRow kRows[] = {
        // One shared handler: the hint is title and history name, "Radius:1" the description.
        {"Filters|Blur/Sharpen|Gaussian Blur..",     "Gaussianblur",   nullptr},
        {"Filters|Noise|Add Mono Noise..",           "Mono Noise",     nullptr},
        {"Filters|Noise|Add Color Noise..",          "Color noise",    nullptr},
        {"Filters|Blur/Sharpen|Split Blur..",        "Split Blur",     nullptr},
        {"Filters|Stylize|Mosaic..",                 "Mosaic",         nullptr},
        {"Filters|Render|Split Light..",             "SplitLight",     nullptr},
        {"Filters|Stylize|Trace..",                  "Trace",          nullptr},
        {"Filters|Stylize|Posterize..",              "Posterize",      nullptr},
        {"Filters|Color|Solorize..",                 "Solorize",       nullptr},
        {"Filters|Render|Lightness..",               "Lightness",      nullptr},
        {"Filters|Render|Darkness..",                "Darkness",       nullptr},
        {"Filters|Stylize|Spray..",                  "Spray",          nullptr},
        {"Filters|Deformations|Triangles..",         "Triangles",      nullptr},
        {"Filters|Deformations|Ripple Random..",     "RippleRandom",   nullptr},
        {"Filters|Deformations|Ripple Triangle..",   "RippleTriangle", nullptr},
        {"Filters|Deformations|Ripple Tooth..",      "RippleTooth",    nullptr},
        {"Filters|Other|Mask Mandelbrot..",          "MaskMandelbrot", nullptr},
        {"Filters|Deformations|Shake..",             "Shake",          nullptr},
        {"Filters|Deformations|Shake Down..",        "ShakeDown",      nullptr},
        {"Filters|Stylize|Simplify..",               "Simplify",       nullptr},
        {"Filters|Deformations|Twist..",             "Twist",          nullptr},
        {"Filters|Blur/Sharpen|Zoom Blur..",         "Zoom",           nullptr},
        {"Filters|Deformations|Fish Eye..",          "Fish Eye",       nullptr},
        {"Filters|Blur/Sharpen|Radial Blur..",       "Radial",         nullptr},
        {"Filters|Color|Equal Colors..",             "EqualColors",    nullptr},
        {"Filters|Stylize|Threshold..",              "Threshold",      nullptr},
        // Commands with descriptions of their own.
        {"Filters|Deformations|Wave 2..",            "Wave",           "Effect"},
        {"Filters|Other|Offset..",                   "Offset",         "Effect"},
        {"Filters|Other|Seamless..",                 "Seamless",       nullptr},
        {"Filters|Blur/Sharpen|Wind Blur..",         "Move",           nullptr},
        {"Filters|Render|Marble..",                  "Marble",         "Effect"},
        {"Filters|Imitation|Gravure..",              "Gravure",        nullptr},
        {"Filters|Imitation|Newspaper..",            "Newspaper",      nullptr},
        {"Filters|Imitation|Canvas..",               "Canvas",         nullptr},
        {"Filters|Imitation|Glass..",                "Glass",          nullptr},
        {"Image|Adjust|Hue/Saturation/Lightness..",  "HSB",            nullptr},
        {"Filters|Noise|Remove Noise..",             "RemoveNoise",    nullptr},
    };
    // clang-format on
    static const std::vector<TFilterCommand> commands = [] {
        std::vector<TFilterCommand> v;
        for (const TRow& r : kRows) {
            TFilterCommand c;
            c.Menu = r.Menu;
            c.Title = r.Title;
            c.HistoryName = r.History ? r.History : r.Title;
            // A known title takes over the captions and defaults of its table row, so "Wave" gets
            // three descriptions and "Mosaic" one.
            if (const TNamedEffectInfo* info = FindNamedEffect(c.Title)) {
                for (const TEffectParam& p : info->Params) c.Descriptions.push_back(p.Description());
            } else {
                // A title without a table row, such as "Shake", gets the single shared description
                // "Radius:1".
                c.Descriptions.push_back(TEffectParam{kRadius.Caption, kRadius.Default}.Description());
            }
            v.push_back(std::move(c));
        }
        return v;
    }();
    return commands;
}

// ---------------------------------------------------------------------------------------
// Tone, colour, noise and smoothing effects

namespace {

// Applies a byte table to every byte of the raster.
void ApplyTable(TRaster& raster, const std::array<std::uint8_t, 256>& t) {
    // Covers the whole buffer in one run and reports no progress. Each byte is looked up by its
    // own old value, so working in place is harmless to the result.
    std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; ++i) p[i] = t[p[i]];
}

// Applies a byte table row by row, reporting row progress.
void ApplyTableWithProgress(TRaster& raster, const std::array<std::uint8_t, 256>& t) {
    const int H = raster.Height();
    // The stride is taken as the count of bytes to map in a row, so the three channels share one
    // table.
    const std::size_t n = raster.Stride();
    for (int y = 0; y < H; ++y) {
        ReportProgress(RowProgress(y, H));
        std::uint8_t* p = raster.Row(y);
        for (std::size_t i = 0; i < n; ++i) p[i] = t[p[i]];
    }
}

} // namespace

void ColorNoise(TRaster& raster, int range) {
    // A negative range (never offered by the dialogs) counts as 0: nothing changes, though
    // the generator still advances.
    const std::uint32_t n = std::uint32_t(std::max(range, 0));
    // Integer division drops the half: a range of 7 is shifted down by 3.
    const long long half = std::max(range, 0) / 2;
    std::uint8_t* p = raster.Data();
    const std::size_t size = raster.SizeBytes();
    // Each byte takes its own draw, so the channels of a pixel drift apart and colour appears. The
    // sum is signed and 64 bits wide, which lets a negative result reach ClampByte as a negative
    // number instead of wrapping round.
    for (std::size_t i = 0; i < size; ++i) p[i] = std::uint8_t(ClampByte((long long)Random(n) + p[i] - half));
}

void MonoNoise(TRaster& raster, int range) {
    const std::uint32_t n = std::uint32_t(std::max(range, 0));
    const long long half = std::max(range, 0) / 2;
    std::uint8_t* p = raster.Data();
    const std::size_t size = raster.SizeBytes();
    // Stepping by three through the whole buffer relies on rows that hold nothing but pixels;
    // padding bytes would shift the channels of the rows after them.
    for (std::size_t i = 0; i < size; i += 3) {
        // One draw serves all three channels, so a pixel becomes lighter or darker but keeps its
        // channel differences, except where a channel is clamped.
        const long long d = (long long)Random(n) - half;
        for (int k = 0; k < 3; ++k) p[i + k] = std::uint8_t(ClampByte(p[i + k] + d));
    }
}

void SplitBlur(TRaster& raster, int amount) {
    // With amount 0 the four samples would all be the pixel itself and nothing would change. An
    // empty raster has to leave here, because H - 1 and W - 1 would be negative and the index
    // ranges below would be void.
    if (amount == 0 || raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    const long long a = amount;
    // The fallback row H - y (column W - x) lies outside the raster for y = 0 (x = 0) when
    // the amount reaches the height (width); every index is therefore held inside the
    // raster, which makes that fallback the last row (column).
    auto row = [&](long long r) { return int(ClampRange<long long>(r, 0, H - 1)); };
    auto col = [&](long long c) { return int(ClampRange<long long>(c, 0, W - 1)); };
    for (int y = 0; y < H; ++y) {
        // The raster is both source and target. For a positive amount the upper row has already
        // been blurred while the lower one usually has not, so reversing the loops would give a
        // different picture.
        const std::uint8_t* U = raster.Row(row(y - a >= 0 ? y - a : y));
        const std::uint8_t* D = raster.Row(row(y + a < H ? y + a : H - y));
        std::uint8_t* out = raster.Row(y);
        for (int x = 0; x < W; ++x) {
            // The four samples are the corners of a square around the pixel. In a width of 10 with
            // amount 3, x = 8 reads columns 5 and, as 11 lies outside, 10 - 8 = 2. Four bytes add
            // up to at most 1020, so their quarter fits a byte without clamping.
            const std::size_t cl = std::size_t(col(x - a >= 0 ? x - a : x)) * 3;
            const std::size_t cr = std::size_t(col(x + a < W ? x + a : W - x)) * 3;
            for (int k = 0; k < 3; ++k)
                out[std::size_t(x) * 3 + k] = std::uint8_t((U[cl + k] + D[cl + k] + U[cr + k] + D[cr + k]) / 4);
        }
    }
}

void SplitLight(TRaster& raster, int repetitions) {
    if (repetitions <= 0) return;
    std::array<std::uint8_t, 256> step{}, total{};
    for (int v = 0; v < 256; ++v) {
        // The first quarter of a sine wave lifts the middle and keeps the ends: 0 stays 0, 128
        // becomes 181 and 255 stays 255.
        step[v] = std::uint8_t(ClampByte(RoundEven(std::sin((v / 255.0) * kEffectsPi / 2) * 255.0)));
        total[v] = std::uint8_t(v);
    }
    // n passes of the same table are one pass of the table composed n times; the
    // composition stops changing after a few rounds, so large counts cost nothing more.
    for (int i = 0; i < repetitions; ++i) {
        std::array<std::uint8_t, 256> next{};
        // The passes so far come first and the new one goes on top: after two rounds 128 has gone
        // to 181 and then to 229.
        for (int v = 0; v < 256; ++v) next[v] = step[total[v]];
        // A round that changes nothing proves that later rounds would change nothing either, so
        // stopping here gives the same table as running all repetitions.
        if (next == total) break;
        total = next;
    }
    ApplyTable(raster, total);
}

// Inverts a pixel whose truncated channel mean lies above the threshold and copies the others.
// With threshold 100, the pixel 90, 100, 120 has mean 103 and becomes 165, 155, 135; a mean of
// exactly 100 would be copied.
void Solorize(const TRaster& src, TRaster& dst, int threshold) {
    if (&dst != &src && (dst.Width() != src.Width() || dst.Height() != src.Height())) dst.SetSize(src.Width(), src.Height());
    const std::uint8_t* s = src.Data();
    std::uint8_t* d = dst.Data();
    const std::size_t n = src.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        // The mean is taken before any channel is written, which is why src and dst may be the
        // same raster.
        const int mean = (s[i] + s[i + 1] + s[i + 2]) / 3;
        const bool invert = threshold < mean;
        for (int k = 0; k < 3; ++k) d[i + k] = invert ? std::uint8_t(255 - s[i + k]) : s[i + k];
    }
}

void Posterize(const TRaster& src, TRaster& dst, int step) {
    if (&dst != &src && (dst.Width() != src.Width() || dst.Height() != src.Height())) dst = src;
    // A step of 0 has no levels to snap to (the formula divides by it): the picture stays.
    if (step == 0) {
        if (&dst != &src) dst = src;
        return;
    }
    // Each value snaps to the nearest multiple of the step. With step 64, 100 / 64 = 1.56 rounds
    // to 2 and gives 128; 32 is a tie and goes to 0, the even side. 255 rounds up to 4 * 64 = 256,
    // which the minimum brings back to 255.
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v)
        t[v] = std::uint8_t(ClampByte(std::min<long long>(255, (long long)step * RoundEven(double(v) / step))));
    const std::uint8_t* s = src.Data();
    std::uint8_t* d = dst.Data();
    const std::size_t n = src.SizeBytes();
    for (std::size_t i = 0; i < n; ++i) d[i] = t[s[i]];
}

void Antialias(TRaster& raster) {
    const int W = raster.Width(), H = raster.Height();
    // Below three pixels either way there is no inner pixel. The outermost rows and columns are
    // never written, because they lack a neighbour on one side.
    if (W < 3 || H < 3) return;
    for (int y = 1; y <= H - 2; ++y) {
        const std::uint8_t* up = raster.Row(y - 1);
        const std::uint8_t* down = raster.Row(y + 1);
        std::uint8_t* row = raster.Row(y);
        for (int x = 1; x <= W - 2; ++x) {
            // The new value is the mean of the four direct neighbours; the pixel's own value does
            // not count. The upper and left neighbours have already been replaced by then, so the
            // smoothing carries on downwards and to the right.
            const std::size_t i = std::size_t(x) * 3;
            for (int k = 0; k < 3; ++k)
                row[i + k] = std::uint8_t((up[i + k] + down[i + k] + row[i - 3 + k] + row[i + 3 + k]) / 4);
        }
    }
}

void Lightness(TRaster& raster, int amount) {
    std::array<std::uint8_t, 256> t{};
    // Moves each value toward 255 by amount / 255 of the distance left: with amount 51, 100 gains
    // 51 * 155 / 255 = 31 and becomes 131. The product is 64-bit because a parameter of up to 1e9
    // times 255 does not fit an int.
    for (int v = 0; v < 256; ++v) t[v] = std::uint8_t(ClampByte(v + ((long long)amount * (255 - v)) / 255));
    ApplyTableWithProgress(raster, t);
}

void Darkness(TRaster& raster, int amount) {
    std::array<std::uint8_t, 256> t{};
    // The counterpart of Lightness, moving toward 0 by a share of the value itself: with amount
    // 51, 100 loses 20 and becomes 80, while 0 stays 0.
    for (int v = 0; v < 256; ++v) t[v] = std::uint8_t(ClampByte(v - ((long long)amount * v) / 255));
    ApplyTableWithProgress(raster, t);
}

void Threshold(TRaster& raster, int level) {
    std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        // The strongest channel decides, not the mean, so a pure blue of 255 turns white at level
        // 128. The comparison is strict: a value equal to the level turns black.
        const int value = std::max(p[i], std::max(p[i + 1], p[i + 2]));
        const std::uint8_t out = value > level ? 255 : 0;
        p[i] = p[i + 1] = p[i + 2] = out;
    }
}

void HueSaturationBrightness(TRaster& raster, int hue, int saturation, int brightness) {
    // 128 is the neutral setting of all three parameters, so the offsets are signed around it.
    const long long dh = (long long)hue - 128, ds = (long long)saturation - 128, db = (long long)brightness - 128;
    const long long sign = ds == 0 ? 1 : (ds > 0 ? 1 : -1);
    const long long absDs = ds < 0 ? -ds : ds;
    // The hue offset wraps round the colour wheel: the result of the modulo is always
    // 0..255, whatever the sign of the sum.
    const int hueShift = int(((dh % 256) + 256) % 256);
    const int W = raster.Width(), H = raster.Height();
    for (int y = 0; y < H; ++y) {
        ReportProgress(RowProgress(y, H));
        std::uint8_t* p = raster.Row(y);
        for (int x = 0; x < W; ++x, p += 3) {
            int h, s, v;
            // Blue goes in as red and red as blue, in both directions.
            RgbToHsv(p[0], p[1], p[2], h, s, v);
            // Saturation changes in proportion to what is there: with the setting 192, s = 100
            // gains 64 * 100 / 128 = 50, and with 64 it loses 50. A setting of 0 takes away all of
            // it, and a pixel with s = 0 stays at 0.
            const int s2 = ClampByte(s + sign * ((absDs * s) / 128));
            const int h2 = (h + hueShift) % 256;
            int r, g, b;
            // The results go back in the same swapped order. Changing only one of the two
            // directions would exchange red and blue in the picture.
            HsvToRgb(h2, s2, v, r, g, b);
            // Brightness is added to the channels after the conversion rather than to v, so their
            // differences survive until one of them is clamped.
            p[0] = std::uint8_t(ClampByte(r + db));
            p[1] = std::uint8_t(ClampByte(g + db));
            p[2] = std::uint8_t(ClampByte(b + db));
        }
    }
}

void Simplify(TRaster& raster, int level) {
    // The level is held in 1..255, the range the dialog offers: beyond it the quantisation
    // step would divide by zero (256) or become meaningless.
    level = ClampRange(level, 1, 255);
    // SplitBlur overwrites its raster, so the seven passes run on a copy and the original remains
    // for the blend.
    TRaster copy = raster;
    for (int i = 0; i < 7; ++i) SplitBlur(copy, 3);
    BlendRasters(raster, copy, raster, 0.7);
    // The step grows with the level: level 1 gives 1024 / 255, rounded to 4, and level 128 gives
    // 8.
    const long long f = RoundEven(1024.0 / (256 - level));
    std::array<std::uint8_t, 256> t{};
    // Integer division rounds down to a multiple of f: with f = 8, 100 becomes 8 * 12 = 96.
    for (int v = 0; v < 256; ++v) t[v] = std::uint8_t(ClampByte(f * (v / f)));
    ApplyTable(raster, t);
}

void EqualColors(TRaster& raster, int blockSize) {
    // Blocks of blockSize + 1 pixels; a negative size has no blocks and no blur, like 0.
    if (blockSize < 0 || raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    // Held in 64 bits so that a huge block size cannot overflow the additions in the loop
    // conditions; such a block simply does not fit and the loops end at once.
    const long long n = blockSize;
    TRaster copy = raster;
    // Only whole blocks are flattened. With blockSize 4 and a width of 12, blocks start at columns
    // 0 and 5, and columns 10 and 11 keep their own pixels.
    for (long long y0 = 0; y0 + n < H; y0 += n + 1) {
        for (long long x0 = 0; x0 + n < W; x0 += n + 1) {
            const std::uint8_t* first = copy.Pixel(int(x0), int(y0));
            // This is a running average, not a true mean: each further pixel halves the weight of
            // those before it, so the last pixels at the bottom right of the block count most.
            // Starting from the first pixel keeps a block of one colour unchanged.
            int acc[3] = {first[0], first[1], first[2]};
            for (long long y = y0; y <= y0 + n; ++y) {
                const std::uint8_t* p = copy.Pixel(int(x0), int(y));
                for (long long x = 0; x <= n; ++x, p += 3)
                    for (int k = 0; k < 3; ++k) acc[k] = (p[k] + acc[k]) / 2;
            }
            for (long long y = y0; y <= y0 + n; ++y) {
                std::uint8_t* p = copy.Pixel(int(x0), int(y));
                for (long long x = 0; x <= n; ++x, p += 3)
                    for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(acc[k]);
            }
        }
    }
    GaussianBlur(copy, double(blockSize));
    std::uint8_t* d = raster.Data();
    const std::uint8_t* c = copy.Data();
    const std::size_t size = raster.SizeBytes();
    // 2 * d - c equals d + (d - c), so the pixel is pushed away from the blurred blocks: 120 over
    // 100 becomes 140, and 200 over 100 would be 300 and is held at 255.
    for (std::size_t i = 0; i < size; ++i) d[i] = std::uint8_t(ClampByte(2 * d[i] - c[i]));
}

void RemoveNoise(TRaster& raster, int intensity) {
    if (raster.Empty()) return;
    TRaster copy = raster;
    // The blur radius is fixed; the intensity only steers the comparison and the mix below.
    GaussianBlur(copy, 4);
    const long long a = intensity;
    // The intensity is also the weight of the pixel's own value, so the two factors add up to one.
    // At 30 the blurred value counts 225 / 255.
    const float keepBlur = float(255 - a) / 255.0f;
    const float keepOwn = float(a) / 255.0f;
    const int W = raster.Width(), H = raster.Height();
    for (int y = 0; y < H; ++y) {
        ReportProgress(RowProgress(y, H));
        std::uint8_t* p = raster.Row(y);
        const std::uint8_t* c = copy.Row(y);
        for (int x = 0; x < W; ++x, p += 3, c += 3) {
            const long long diff = std::abs(p[0] - c[0]) + std::abs(p[1] - c[1]) + std::abs(p[2] - c[2]);
            // A large difference is taken as detail and stays. At intensity 30, a pixel 10 above
            // its blur in each channel differs by 30 and is kept; one at 105 over 100 differs by
            // 15 and becomes 101. An intensity of 0 or less changes nothing.
            if (diff >= a) continue;
            for (int k = 0; k < 3; ++k)
                p[k] = std::uint8_t(ClampByte(RoundEven(double(keepBlur) * c[k] + double(keepOwn) * p[k])));
        }
    }
}

// ---------------------------------------------------------------------------------------
// Directly called effects

void AverageColour(TRaster& raster) {
    if (raster.Empty()) return;
    // 64-bit sums are needed: 24 million pixels of 255 already add up to 6.12e9, beyond what 32
    // bits hold.
    std::uint64_t sum[3] = {0, 0, 0};
    const std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3)
        for (int k = 0; k < 3; ++k) sum[k] += p[i + k];
    const double count = double(raster.Width()) * double(raster.Height());
    std::uint8_t avg[3];
    for (int k = 0; k < 3; ++k) avg[k] = std::uint8_t(ClampByte(RoundEven(double(sum[k]) / count)));
    std::uint8_t* d = raster.Data();
    for (std::size_t i = 0; i < n; i += 3)
        for (int k = 0; k < 3; ++k) d[i + k] = avg[k];
}

void Negative(TRaster& raster) {
    std::array<std::uint8_t, 256> t{};
    // The table is its own inverse, so applying the effect twice restores the picture.
    for (int v = 0; v < 256; ++v) t[v] = std::uint8_t(255 - v);
    ApplyTableWithProgress(raster, t);
}

void AutoContrast(TRaster& raster) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    // The passes go column by column (as the progress reports); the columns are taken in
    // blocks so that each block is one sweep down the rows, with the same results and the
    // same progress values in the same order.
    constexpr int kBlock = 64;
    // The limits start at the opposite ends so that the first pixel seen replaces both.
    int mn[3] = {255, 255, 255}, mx[3] = {0, 0, 0};
    for (int x0 = 0; x0 < W; x0 += kBlock) {
        const int x1 = std::min(W, x0 + kBlock);
        for (int y = 0; y < H; ++y) {
            const std::uint8_t* p = raster.Pixel(x0, y);
            for (int x = x0; x < x1; ++x, p += 3)
                for (int k = 0; k < 3; ++k) {
                    mn[k] = std::min<int>(mn[k], p[k]);
                    mx[k] = std::max<int>(mx[k], p[k]);
                }
        }
        for (int x = x0; x < x1; ++x) ReportProgress(int(RoundEven(double(x) / W * 20)));
    }
    // Each channel is stretched by its own limits, so the colour balance can shift. With limits 50
    // and 200, 125 becomes 75 * 255 / 150 = 127.5, rounded to 128. A channel with a single value
    // keeps it, since the divisor would be 0.
    std::array<std::array<std::uint8_t, 256>, 3> t{};
    for (int k = 0; k < 3; ++k)
        for (int v = 0; v < 256; ++v)
            t[k][v] = mx[k] != mn[k] ? std::uint8_t(ClampByte(RoundEven(double(v - mn[k]) * 255.0 / double(mx[k] - mn[k]))))
                                     : std::uint8_t(v);
    // The second pass can start only when the first has seen the whole picture, because the tables
    // depend on the final limits. Its progress continues from 20.
    for (int x0 = 0; x0 < W; x0 += kBlock) {
        const int x1 = std::min(W, x0 + kBlock);
        for (int y = 0; y < H; ++y) {
            std::uint8_t* p = raster.Pixel(x0, y);
            for (int x = x0; x < x1; ++x, p += 3)
                for (int k = 0; k < 3; ++k) p[k] = t[k][p[k]];
        }
        for (int x = x0; x < x1; ++x) ReportProgress(int(RoundEven(double(x) / W * 80)) + 20);
    }
}

void ColorizeToColour(TRaster& raster, TColor colour) {
    int hc, sc, vc;
    // Only the hue of the colour is used below; its saturation and value are computed but do not
    // affect the result.
    RgbToHsv(GetRValue(colour), GetGValue(colour), GetBValue(colour), hc, sc, vc);
    std::uint8_t* p = raster.Data();
    const std::size_t n = raster.SizeBytes();
    for (std::size_t i = 0; i < n; i += 3) {
        int h, s, v, r, g, b;
        // Pixels are stored as blue, green, red, hence the index order. Each keeps its own
        // saturation and value, so shading survives and greys remain grey.
        RgbToHsv(p[i + 2], p[i + 1], p[i], h, s, v);
        HsvToRgb(hc, s, v, r, g, b);
        p[i] = std::uint8_t(ClampByte(b));
        p[i + 1] = std::uint8_t(ClampByte(g));
        p[i + 2] = std::uint8_t(ClampByte(r));
    }
}

namespace {

struct THsv {
    int H, S, V;
};

// Unlike HueSaturationBrightness, this passes red as red. FixRedEyes asks for points beyond the
// border, so it depends on GetPixelClamped accepting such coordinates.
THsv HsvAt(const TRaster& raster, int x, int y) {
    const auto px = GetPixelClamped(raster, x, y);
    THsv c;
    RgbToHsv(px[2], px[1], px[0], c.H, c.S, c.V);
    return c;
}

int Sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Has no range check, unlike RoundParam, so it is meant for small values such as offsets and
// percentages.
int RoundInt(double v) { return int(RoundEven(v)); }

} // namespace

void FixRedEyes(TRaster& raster) {
    if (raster.Empty()) return;
    const int W = raster.Width(), H = raster.Height();
    // Tests and colours are read from raster and corrections go to the copy, so an eye already
    // corrected does not disturb the tests of later pixels.
    TRaster copy = raster;
    // These carry the hue comparison from one sample to the next and are not reset between rays or
    // pixels, so the scan order influences the result.
    int pH = 0, pD = 0, d = 0;
    // The index is 6.28 / a rounded, and a runs from 0.05 to about 6.3, so it lies between 126 and
    // 1 and fits the 129 slots.
    std::array<int, 129> budget{};
    for (int y = H - 1; y >= 0; --y) {
        // Rising from 0 at the bottom row to 90 at the top; a one-row raster reports 0.
        ReportProgress(H > 1 ? RoundInt(double(H - 1 - y) * 90.0 / double(H - 1)) : 0);
        for (int x = W - 1; x >= 0; --x) {
            const THsv c = HsvAt(raster, x, y);
            // Red sits at both ends of the hue scale, hence the two hue tests; in addition the
            // pixel must be bright.
            if (!((c.H > 250 || c.H < 10) && c.V > 210)) continue;
            budget.fill(255);
            int dark = 0, bright = 0;
            // Seven rays at 1 to 7 radians with ten steps each give 70 samples. Dark reddish ones
            // count along the whole ray, very bright ones only in the first four steps.
            for (int a = 1; a <= 7; ++a) {
                for (int i = 1; i <= 10; ++i) {
                    const THsv s = HsvAt(raster, x + RoundInt(std::cos(double(a)) * i), y + RoundInt(std::sin(double(a)) * i));
                    if ((s.H > 225 || s.H < 12) && s.V < 160) ++dark;
                    if (i < 5 && s.V > 250) ++bright;
                }
            }
            // The pixel goes on only with more than ten dark reddish samples around it and fewer
            // than ten very bright ones close by.
            if (!(bright < 10 && dark > 10)) continue;
            double a = 0;
            while (a < 6.282) {
                // The angle grows before it is used, so the division below never meets 0. The loop
                // casts 126 rays, a little more than one full turn.
                a = a + 0.05;
                const int k = RoundInt(6.28 / a);
                budget[std::size_t(k)] = 100;
                for (int i = 1; i <= 20; ++i) {
                    const int px = x + RoundInt(std::cos(a) * i), py = y + RoundInt(std::sin(a) * i);
                    const THsv s = HsvAt(raster, px, py);
                    // Once the budget is spent the ray paints no more, but the loop still runs on
                    // to keep pH and pD up to date.
                    if (budget[std::size_t(k)] > 0) {
                        int r, g, b;
                        // Keeps the hue, halves the value and sets a low saturation that rises
                        // from 2 to 40 outwards: at i = 5, a value of 220 becomes 110 with
                        // saturation 10.
                        HsvToRgb(s.H, 2 * i, s.V / 2, r, g, b);
                        SetPixelClamped(copy, px, py, PackPixel(std::uint8_t(ClampByte(b)), std::uint8_t(ClampByte(g)), std::uint8_t(ClampByte(r))));
                    }
                    if (s.H > 100) d = s.H - pH;
                    else if (s.H < 100) d = pH - s.H;
                    // Each change of direction in the hue costs 30 of the ray's 100, so after four
                    // changes the budget stands at -20 and painting ends.
                    if (Sign(d) != Sign(pD)) budget[std::size_t(k)] -= 30;
                    pH = s.H;
                    pD = d;
                }
            }
        }
    }
    ReportProgress(90);
    raster = std::move(copy);
    ReportProgress(100);
}

} // namespace lumivra
