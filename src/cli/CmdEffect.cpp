// "effect": runs one of the program's own effects on image 0 of a picture file.
//
//   lumivra-cli effect NAME IN OUT [P1 [P2 [P3 [P4]]]]
//
// NAME is a key of the named-effect table (any letter case, e.g. "Color noise") or one of
// the directly called effects below. The generator starts at seed 0, as at program start,
// unless --seed says otherwise; the alpha channel is kept.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cli/CliCommand.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/NoiseRemove.h"
#include "core/io/PictureIO.h"

namespace {

using namespace lumivra;

// Runs one effect on image 0 of a picture, looked up first among the directly called effects and
// then among the named-effect keys. RunEffect collects the options and positional words, checks
// the effect name before reading the input, seeds the generator, runs the effect on the bitmap in
// place and writes that single image. Direct effects receive this whole structure, whereas named
// effects get only the four numbers, so the colour options don't reach them. With --list nothing
// is read or written; both sets of effects are printed instead.
struct TEffectOptions {
    TColor Color = clRed;
    TColor Fore = clBlack;
    TColor Back = clWhite;
    // Parameters left out stay 0; the Default values printed by --list are not filled in.
    double P[4] = {0, 0, 0, 0};
};

struct TDirectEffect {
    const char* Name;
    const char* Help;
    void (*Run)(TLayerBitmap& bitmap, const TEffectOptions& o);
};

// Clamping comes first because converting a double outside the range of int is undefined; 3e9
// becomes 1000000000.
int RoundedParam(double p) { return int(RoundEven(std::clamp(p, -1e9, 1e9))); }

// Names must be lower case, since the lookup compares them with the lowered argument. Most entries
// get only the colour bitmap, which keeps the alpha untouched; the two polar ones take the whole
// layer and change both. The lambdas capture nothing, as they must to convert to plain function
// pointers.
const TDirectEffect kDirectEffects[] = {
    {"average", "every pixel takes the picture's average colour", [](TLayerBitmap& b, const TEffectOptions&) { AverageColour(b.Colour); }},
    {"negative", "inverts every channel", [](TLayerBitmap& b, const TEffectOptions&) { Negative(b.Colour); }},
    {"autocontrast", "stretches each channel to 0..255", [](TLayerBitmap& b, const TEffectOptions&) { AutoContrast(b.Colour); }},
    {"colorize", "takes the hue of --color", [](TLayerBitmap& b, const TEffectOptions& o) { ColorizeToColour(b.Colour, o.Color); }},
    {"fixredeyes", "removes red eyes", [](TLayerBitmap& b, const TEffectOptions&) { FixRedEyes(b.Colour); }},
    {"clouds", "plasma between --fg and --bg", [](TLayerBitmap& b, const TEffectOptions& o) { Clouds(b.Colour, o.Fore, o.Back); }},
    {"polar2rect", "polar to rectangular (colour and alpha)", [](TLayerBitmap& b, const TEffectOptions&) { PolarToRect(b); }},
    {"rect2polar", "rectangular to polar (colour and alpha)", [](TLayerBitmap& b, const TEffectOptions&) { RectToPolar(b); }},
    {"noiseremove", "edge-preserving noise removal: P1 intensity, P2 radius",
     [](TLayerBitmap& b, const TEffectOptions& o) { AdvancedNoiseRemove(b.Colour, RoundedParam(o.P[0]), RoundedParam(o.P[1])); }},
};

std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for a negative char.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Used to compare with the table's keys, which this code expects in capitals.
std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

TColor ParseColour(const std::string& option, const std::string& text) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    // Checked before strtoul, which by itself would accept blanks, a sign or a "0x" prefix.
    const bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); });
    if (!ok) throw cli::EUsageError(option + " expects a colour as #rrggbb, not \"" + text + "\"");
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    // Each cast keeps the low byte: "#ff8000" gives 255, 128 and 0.
    return RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

double ParseNumber(const std::string& text) {
    // strtod sets errno on a range error but doesn't clear it, so an old value would look like a
    // failure.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // end short of the text's end refuses "1.5x"; isfinite refuses "inf" and "nan", which strtod
    // reads as valid.
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        throw cli::EUsageError("a parameter must be a number, not \"" + text + "\"");
    return v;
}

// Lets negative parameters through as positional words: "-30" and "-.5" are numbers, "-x" is an
// option, and "-" alone is positional.
bool LooksLikeOption(const std::string& a) { return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.'; }

int RunEffect(const std::vector<std::string>& args) {
    TEffectOptions o;
    std::uint32_t seed = 0;
    bool list = false, progress = false;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--list") {
            list = true;
        } else if (a == "--progress") {
            progress = true;
        } else if (a == "--seed") {
            const std::string& v = value();
            char* end = nullptr;
            errno = 0;
            const unsigned long long s = std::strtoull(v.c_str(), &end, 10);
            // strtoull accepts a minus sign and wraps the result, so the first character must be a
            // digit.
            if (v.empty() || !std::isdigit(static_cast<unsigned char>(v[0])) || *end != '\0' || errno == ERANGE || s > 0xFFFFFFFFull)
                throw cli::EUsageError("--seed expects a whole number from 0 to 4294967295, not \"" + v + "\"");
            seed = std::uint32_t(s);
        } else if (a == "--color") {
            o.Color = ParseColour(a, value());
        } else if (a == "--fg") {
            o.Fore = ParseColour(a, value());
        } else if (a == "--bg") {
            o.Back = ParseColour(a, value());
        } else if (LooksLikeOption(a)) {
            throw cli::EUsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }

    // Reached only after the whole command line was parsed, so a bad option fails even beside
    // --list.
    if (list) {
        // Table effects: the key, the parameters as the filter dialog offers them (caption,
        // starting value, range) and the menu commands that open the dialog on it.
        for (const TNamedEffectInfo& info : NamedEffectInfos()) {
            std::cout << info.Key << "\t";
            if (info.Params.empty()) std::cout << "no parameters";
            for (std::size_t k = 0; k < info.Params.size(); ++k) {
                const TEffectParam& p = info.Params[k];
                std::cout << (k ? ", " : "") << "P" << k + 1 << " " << p.Caption << "=" << p.Default << " ("
                          << (p.Angle ? "angle " : "") << p.Min << ".." << p.Max << ")";
            }
            // Several menu commands may share one effect; each match adds a tab-separated column.
            for (const TFilterCommand& c : FilterCommands())
                if (Upper(c.Title) == info.Key) std::cout << "\t" << c.Menu;
            std::cout << "\n";
        }
        for (const TDirectEffect& d : kDirectEffects) std::cout << d.Name << "\t" << d.Help << "\n";
        return 0;
    }
    // The upper limit also protects o.P: the seventh word has k = 6 and lands in P[3], the last
    // element.
    if (positional.size() < 3 || positional.size() > 7) throw cli::EUsageError("expected NAME IN OUT and up to four parameters");
    const std::string& name = positional[0];
    for (std::size_t k = 3; k < positional.size(); ++k) o.P[k - 3] = ParseNumber(positional[k]);

    const TDirectEffect* direct = nullptr;
    for (const TDirectEffect& d : kDirectEffects)
        if (Lower(name) == d.Name) direct = &d;
    const auto keys = NamedEffectKeys();
    // A direct effect takes precedence over a table key of the same name.
    if (!direct && std::find(keys.begin(), keys.end(), Upper(name)) == keys.end())
        throw cli::EUsageError("unknown effect \"" + name + "\" (lumivra-cli effect --list shows every name)");

    std::vector<TPictureImage> images = ReadPicture(positional[1]);
    if (images.empty()) throw ELumivraError("\"" + positional[1] + "\" holds no image.");
    // Further images are dropped, so the output holds just the first one.
    images.resize(1);
    // Refers into the vector, which must not be reallocated while the effect works on it.
    TLayerBitmap& bitmap = images[0].Bitmap;

    TProgressHook previous;
    // Progress goes to stderr, and the hook that was set before is kept so it can be put back
    // after the effect.
    if (progress)
        previous = SetProgressHook([](int p) { std::fprintf(stderr, "progress %d%%\n", p); });
    // Seeded directly before the effect, so that random numbers drawn earlier can't alter its
    // result.
    SetRandSeed(seed);
    if (direct) direct->Run(bitmap, o);
    else ApplyNamedEffect(name, bitmap.Colour, o.P[0], o.P[1], o.P[2], o.P[3]);
    if (progress) SetProgressHook(previous);

    WritePicture(positional[2], images);
    return 0;
}

const cli::TRegistration reg{{"effect", "NAME IN OUT [P1 [P2 [P3 [P4]]]] [--seed N] [--color|--fg|--bg #rrggbb] [--progress] | --list",
                              "Apply one of the program's own effects to image 0 of a picture", &RunEffect}};

} // namespace
