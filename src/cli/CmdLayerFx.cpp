// "layer-effects" and "lens-flare": the layer effects and the lens flare on image 0 of a
// picture file, through the same engine calls as the editor's dialogs.
//
//   lumivra-cli layer-effects IN OUT [--texturize FILE,SCALE,OPAQUE] [--emboss A,W,O,B] ...
//   lumivra-cli lens-flare IN OUT X,Y [--brightness B] [--radius R] [--rays N] [--length L] [--seed S]
//
// Values are checked against the ranges the dialogs offer; angles may be -359..359 (the dial
// gives -179..179, the dialog's initial values go up to 359).
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/CliCommand.h"
#include "core/engines/LayerEffects.h"
#include "core/engines/LensFlare.h"
#include "core/io/PictureIO.h"

namespace {

using namespace lumivra;

// Turns command-line text into a settings record, runs one engine over image 0 and writes the
// result as a file of one image. Both commands go the same way: a single pass over the arguments
// separates options from plain arguments, the small parsers check the values and raise
// EUsageError, and only then is IN read, changed in memory and written to OUT. A bad argument
// therefore leaves OUT untouched. Decimal numbers go through ParseWhole, mostly by way of
// ParseInRange; comma lists go through Split, with Fields or FileThenNumbers on top where an exact
// count or a leading file name matters.
long long ParseWhole(const std::string& text, const std::string& what) {
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a range error.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // Empty text needs its own test: strtoll then stops at the start, which is also the end, and
    // the second test would pass. That second test refuses trailing characters such as "12px".
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE)
        throw cli::EUsageError(what + " must be a whole number, not \"" + text + "\"");
    return v;
}

int ParseInRange(const std::string& text, const std::string& what, int lo, int hi) {
    const long long v = ParseWhole(text, what);
    // The comparison is made in long long, before narrowing; as a 32-bit int, 4294967301 would
    // turn into 5 and pass for a small value.
    if (v < lo || v > hi)
        throw cli::EUsageError(what + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", not " + text);
    return int(v);
}

// "RRGGBB" (or "#RRGGBB") as a colour value.
TColor ParseRgb(std::string text, const std::string& what) {
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    bool ok = text.size() == 6;
    // isxdigit is defined only for unsigned char values and EOF, so a negative char from a
    // non-ASCII byte has to be cast first.
    for (char c : text) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok) throw cli::EUsageError(what + " must be a colour as RRGGBB, not \"" + text + "\"");
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 16);
    // Each cast keeps the low eight bits: FF8000 gives 255, then 128 (from FF80), then 0.
    return RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

// Splits "a,b,c" at its commas.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Empty pieces are kept, so "a,,b" gives three parts, "a," gives two and an empty text
        // gives one. The callers' counts rely on this, and an empty number is refused later by
        // ParseWhole.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

// The count comma-separated fields of an option value.
std::vector<std::string> Fields(const std::string& option, const std::string& value, std::size_t count) {
    std::vector<std::string> parts = Split(value);
    if (parts.size() != count) throw cli::EUsageError(option + " expects " + std::to_string(count) + " values separated by commas, not \"" + value + "\"");
    return parts;
}

// "FILE,N1,...": the file is everything before the last n commas.
std::pair<std::string, std::vector<std::string>> FileThenNumbers(const std::string& option, const std::string& value, std::size_t n) {
    std::vector<std::string> parts = Split(value);
    if (parts.size() < n + 1) throw cli::EUsageError(option + " expects FILE and " + std::to_string(n) + " values, not \"" + value + "\"");
    std::vector<std::string> numbers(parts.end() - std::ptrdiff_t(n), parts.end());
    // The name is cut from the original text by length, so commas inside it survive. With n = 2,
    // "a,b.png,100,50" has 14 characters; the numbers and their commas take 4 + 3, which leaves
    // the first 7, "a,b.png".
    std::string file = value.substr(0, value.size() - [&] {
        std::size_t len = 0;
        for (const std::string& s : numbers) len += s.size() + 1;
        return len;
    }());
    if (file.empty()) throw cli::EUsageError(option + " needs a file name");
    return {file, numbers};
}

TLayerBitmap ReadImage0(const std::string& path) {
    std::vector<TPictureImage> images = ReadPicture(path);
    if (images.empty()) throw ELumivraError("The file \"" + path + "\" holds no picture.");
    // The explicit move is needed because a member of a vector element is not moved on return by
    // itself; without it the bitmap would be copied.
    return std::move(images.front().Bitmap);
}

void WriteImage(const std::string& path, TLayerBitmap bitmap) {
    // The output is built from a fresh image record, so only the bitmap carries over; further
    // images of the input, its delays and its notes do not.
    std::vector<TPictureImage> images(1);
    images[0].Bitmap = std::move(bitmap);
    WritePicture(path, images);
}

constexpr int kAngleLimit = 359;

// Options only fill fields of one settings record, which ApplyLayerEffects receives whole, so
// their order on the command line does not matter. Textures and gradients are loaded while
// parsing, before IN is read.
int RunLayerEffects(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    TLayerEffects e;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only a leading "--" marks an option; anything else, including a name with a single dash,
        // is taken as a file.
        if (a.rfind("--", 0) != 0) {
            files.push_back(a);
            continue;
        }
        // This runs before the option name is looked at, because each option here takes exactly
        // one value. An option without a value would have to be handled above this line.
        if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
        for (const std::string& s : seen)
            if (s == a) throw cli::EUsageError(a + " is given twice");
        seen.push_back(a);
        const std::string& v = args[++i];
        if (a == "--texturize") {
            auto [file, n] = FileThenNumbers(a, v, 2);
            e.TexturizeOn = true;
            e.TextureScale = ParseInRange(n[0], "the texture scale", 10, 200);
            e.TextureOpaque = ParseInRange(n[1], "the texture opacity", 1, 100);
            // Only the colour part of the texture's image 0 is used; its alpha is dropped.
            e.Texture = ReadImage0(file).Colour;
        } else if (a == "--emboss" || a == "--chrome") {
            const auto f = Fields(a, v, 4);
            const bool emboss = a == "--emboss";
            const int angle = ParseInRange(f[0], "the angle", -kAngleLimit, kAngleLimit);
            // Emboss and chrome share the field order but not the limits: width goes to 40 or 50,
            // and blur to 30 or 50.
            const int width = ParseInRange(f[1], "the width", 1, emboss ? 40 : 50);
            const int opacity = ParseInRange(f[2], "the opacity", 1, 100);
            const int blur = ParseInRange(f[3], "the blur", 1, emboss ? 30 : 50);
            if (emboss) {
                e.EmbossOn = true;
                e.EmbossAngle = angle, e.EmbossWidth = width, e.EmbossOpacity = opacity, e.EmbossBlur = blur;
            } else {
                e.ChromeOn = true;
                e.ChromeAngle = angle, e.ChromeWidth = width, e.ChromeOpacity = opacity, e.ChromeBlur = blur;
            }
        } else if (a == "--gradient-edges") {
            std::string value = v;
            const std::string inverse = ",inverse";
            // The suffix has to come off before FileThenNumbers, which would otherwise take
            // "inverse" for the ring count: "a.grd,20,inverse" becomes "a.grd,20". The size test
            // comes first so that the subtraction cannot wrap below zero.
            if (value.size() > inverse.size() && value.compare(value.size() - inverse.size(), inverse.size(), inverse) == 0) {
                e.EdgesInverse = true;
                value.erase(value.size() - inverse.size());
            }
            auto [file, n] = FileThenNumbers(a, value, 1);
            e.GradientEdgesOn = true;
            e.EdgeRings = ParseInRange(n[0], "the ring count", 1, 100);
            e.EdgesGradient.Load(file);
        } else if (a == "--backlight") {
            const std::vector<std::string> parts = Split(v);
            if (parts.size() < 6) throw cli::EUsageError(a + " expects ANGLE,DISTANCE,EXPAND,BLUR,SPACING,GRD, not \"" + v + "\"");
            e.BacklightOn = true;
            e.BacklightAngle = ParseInRange(parts[0], "the direction", -kAngleLimit, kAngleLimit);
            e.BacklightDistance = ParseInRange(parts[1], "the distance", 1, 200);
            e.BacklightExpand = ParseInRange(parts[2], "the expansion", 1, 100);
            e.BacklightBlur = ParseInRange(parts[3], "the blur", 1, 10);
            e.BacklightSpacing = ParseInRange(parts[4], "the spacing", 1, 30);
            std::size_t skip = 0;
            // The gradient file comes last here, so its name is whatever follows the fifth comma,
            // further commas included. For "45,20,10,3,5,a,b.grd" skip is 3 + 3 + 3 + 2 + 2 = 13,
            // which leaves "a,b.grd". The check for six parts keeps skip within the text.
            for (int k = 0; k < 5; ++k) skip += parts[std::size_t(k)].size() + 1;
            e.BacklightGradient.Load(v.substr(skip));
        } else if (a == "--outline") {
            const auto f = Fields(a, v, 2);
            e.OutlineOn = true;
            e.OutlineWidth = ParseInRange(f[0], "the line width", 1, 50);
            e.OutlineColor = ParseRgb(f[1], "the outline colour");
        } else if (a == "--outer-glow") {
            const auto f = Fields(a, v, 3);
            e.OuterGlowOn = true;
            e.GlowRadius = ParseInRange(f[0], "the glow radius", 1, 50);
            e.GlowBlur = ParseInRange(f[1], "the blur radius", 1, 50);
            e.GlowColor = ParseRgb(f[2], "the glow colour");
        } else if (a == "--drop-shadow") {
            const auto f = Fields(a, v, 5);
            e.DropShadowOn = true;
            e.ShadowAngle = ParseInRange(f[0], "the angle", -kAngleLimit, kAngleLimit);
            e.ShadowRadius = ParseInRange(f[1], "the radius", 1, 50);
            e.ShadowBlur = ParseInRange(f[2], "the blur factor", 1, 30);
            e.ShadowOpacity = ParseInRange(f[3], "the opacity", 1, 100);
            e.ShadowColor = ParseRgb(f[4], "the shadow colour");
        } else {
            throw cli::EUsageError("unknown option " + a);
        }
    }
    if (files.size() != 2) throw cli::EUsageError("expected IN and OUT");
    TLayerBitmap bitmap = ReadImage0(files[0]);
    ApplyLayerEffects(bitmap, e);
    WriteImage(files[1], std::move(bitmap));
    return 0;
}

// Unlike layer-effects, a repeated option is accepted and the last value wins.
int RunLensFlare(const std::vector<std::string>& args) {
    std::vector<std::string> plain;
    TLensFlareSettings s;
    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A source point such as "-5,10" starts with a single dash and so stays a plain argument.
        if (a.rfind("--", 0) != 0) {
            plain.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--brightness")
            s.Brightness = ParseInRange(v, "the brightness", 1, 30);
        else if (a == "--radius")
            s.Radius = ParseInRange(v, "the radius", 1, 30);
        else if (a == "--rays")
            s.Rays = ParseInRange(v, "the rays", 3, 20);
        else if (a == "--length")
            s.RaysLength = ParseInRange(v, "the rays length", 1, 500);
        else if (a == "--seed") {
            // The seed covers the full unsigned 32-bit range, whose upper half does not fit the
            // int limits of ParseInRange, so it is checked here as long long.
            const long long n = ParseWhole(v, "the seed");
            if (n < 0 || n > 4294967295LL) throw cli::EUsageError("the seed must be from 0 to 4294967295, not " + v);
            seed = std::uint32_t(n);
        } else
            throw cli::EUsageError("unknown option " + a);
    }
    if (plain.size() != 3) throw cli::EUsageError("expected IN, OUT and the source point X,Y");
    const std::vector<std::string> xy = Split(plain[2]);
    if (xy.size() != 2) throw cli::EUsageError("the source point must be X,Y, not \"" + plain[2] + "\"");
    // The point is not compared with the picture's size, so the source may lie outside the image.
    s.Source = {ParseInRange(xy[0], "x", -1000000, 1000000), ParseInRange(xy[1], "y", -1000000, 1000000)};

    TLayerBitmap bitmap = ReadImage0(plain[0]);
    // The element colours and sizes come first from the seed, then the flare's own choices.
    TFlareRandom random(seed);
    const TFlareElements elements = MakeFlareElements(random);
    // The same generator serves both steps, so changing their order would change the picture a
    // given seed produces. Only the colour part is handed to the renderer; alpha goes to OUT as it
    // was read.
    RenderLensFlare(bitmap.Colour, PlanLensFlare(bitmap.Width(), bitmap.Height(), s, elements, random));
    WriteImage(plain[1], std::move(bitmap));
    return 0;
}

const cli::TRegistration layerEffects{
    {"layer-effects",
     "IN OUT [--texturize FILE,SCALE,OPAQUE] [--emboss ANGLE,WIDTH,OPACITY,BLUR] [--chrome ANGLE,WIDTH,OPACITY,BLUR] "
     "[--gradient-edges GRD,RINGS[,inverse]] [--backlight ANGLE,DISTANCE,EXPAND,BLUR,SPACING,GRD] "
     "[--outline WIDTH,RRGGBB] [--outer-glow RADIUS,BLUR,RRGGBB] [--drop-shadow ANGLE,RADIUS,BLUR,OPACITY,RRGGBB]",
     "Apply layer effects to image 0 (colour and alpha), in the fixed order texturize, emboss, chrome, "
     "gradient edges, backlight, outline, outer glow, drop shadow",
     &RunLayerEffects}};

// The ranges in this usage text are typed by hand and must be kept in step with the limits in
// RunLensFlare.
const cli::TRegistration lensFlare{
    {"lens-flare", "IN OUT X,Y [--brightness 1..30] [--radius 1..30] [--rays 3..20] [--length 1..500] [--seed S]",
     "Paint a lens flare with its source at X,Y on image 0 (element colours drawn from the seed, 0 by default)",
     &RunLensFlare}};

} // namespace
