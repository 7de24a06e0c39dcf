// "adjust": runs one of the editor's adjustment and filter commands on image 0 of a picture
// file, through the same document code the editor's menus use (history recorded, selection
// none, the whole picture as the working area).
//
//   lumivra-cli adjust NAME IN OUT [VALUES...] [--fg #rrggbb] [--bg #rrggbb] [--seed N]
//   lumivra-cli adjust "Palette.." IN          prints the file's colour table
//   lumivra-cli adjust --list
//
// NAME is the command's caption in any letter case, with or without its trailing dots.
// Values left out take their defaults; values outside their range are held to it.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "cli/CliCommand.h"
#include "core/effects/Adjustments.h"
#include "core/effects/LayerAdjust.h"
#include "core/io/PictureIO.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Random.h"

namespace {

using namespace lumivra;

// Takes six hex digits with or without "#". "#ff8000" becomes 0xff8000, whose bytes from the top
// give red 255, green 128 and blue 0.
TColor ColourOption(const std::string& option, const std::string& text) {
    const std::string hex = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    bool ok = hex.size() == 6;
    for (char c : hex) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    if (!ok) throw cli::EUsageError(option + " expects #rrggbb, not \"" + text + "\"");
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    return RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

// Reads a positional value or the seed. The whole text must be used up, so "5x" fails; "1e999"
// fails through ERANGE, and "inf" and "nan", which strtod accepts, through isfinite. Ranges are
// not checked here.
double ValueArgument(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v))
        throw cli::EUsageError("a value must be a number, not \"" + text + "\"");
    return v;
}

std::string Number(double v, int decimals) {
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(decimals);
    s << v;
    return s.str();
}

// Prints a line per command with tab-separated fields. A parameter shows as name=default
// (min..max), and one with choices lists them inside the brackets, numbered from 0.
void PrintList() {
    for (const TAdjustment& a : Adjustments()) {
        std::cout << a.Caption;
        for (const TAdjustParam& p : a.Params) {
            std::cout << "\t" << p.Name << "=" << Number(p.Default, p.Decimals) << " (" << Number(p.Min, p.Decimals)
                      << ".." << Number(p.Max, p.Decimals);
            if (!p.Choices.empty()) {
                std::cout << ":";
                for (std::size_t i = 0; i < p.Choices.size(); ++i) std::cout << " " << i << " " << p.Choices[i];
            }
            std::cout << ")";
        }
        std::cout << "\t# " << a.Help << "\n";
    }
    std::cout << "Palette..\t# prints the colour table of IN (no OUT)\n";
}

bool IsPaletteDialog(const std::string& name) {
    std::string k;
    for (char c : name) k += char(std::tolower(static_cast<unsigned char>(c)));
    while (!k.empty() && k.back() == '.') k.pop_back();
    // The name has been lowered and its trailing dots dropped, so "PALETTE.." and "palette" both
    // match.
    return k == "palette";
}

// For an adjustment, checks the arguments before reading a file, then runs the command on a
// document in memory and writes OUT last, so an earlier error leaves OUT unwritten.
int RunAdjust(const std::vector<std::string>& args) {
    TAdjustContext context;
    std::uint32_t seed = 0;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances i, so the loop does not see the value as an argument of its own. The reference
        // a stays bound to the option, which keeps the error message right.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        // Takes effect as soon as it is met; later arguments are not looked at.
        if (a == "--list") {
            PrintList();
            return 0;
        }
        if (a == "--fg") {
            context.Fore = ColourOption(a, value());
        } else if (a == "--bg") {
            context.Back = ColourOption(a, value());
        } else if (a == "--seed") {
            const double s = ValueArgument(value());
            // The range is checked before the cast, since converting a double outside the range of
            // uint32_t is undefined behaviour.
            if (s < 0 || s > 4294967295.0 || s != std::floor(s)) throw cli::EUsageError("--seed expects a whole number from 0 to 4294967295");
            seed = std::uint32_t(s);
        } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.') {
            // A dash followed by a digit or a dot starts a value, so "-5" and "-.5" are
            // positional, as is a lone "-".
            throw cli::EUsageError("unknown option " + a);
        } else {
            positional.push_back(a);
        }
    }
    // Needs exactly two positional arguments; with an OUT added, the name goes to FindAdjustment
    // like the others.
    if (positional.size() == 2 && IsPaletteDialog(positional[0])) {
        const std::vector<TColor> table = ReadFilePalette(positional[1]);
        std::cout << table.size() << " colours\n";
        for (TColor c : table) {
            char line[16];
            std::snprintf(line, sizeof line, "#%02x%02x%02x\n", GetRValue(c), GetGValue(c), GetBValue(c));
            std::cout << line;
        }
        return 0;
    }
    // Also keeps the unsigned subtraction below from wrapping when fewer than three arguments are
    // given.
    if (positional.size() < 3) throw cli::EUsageError("expected NAME IN OUT [VALUES...]");
    const TAdjustment* adjustment = FindAdjustment(positional[0]);
    if (!adjustment)
        throw cli::EUsageError("unknown command \"" + positional[0] + "\" (lumivra-cli adjust --list shows every name)");
    if (positional.size() - 3 > adjustment->Params.size())
        throw cli::EUsageError("\"" + adjustment->Caption + "\" takes at most " + std::to_string(adjustment->Params.size()) +
                               " values");
    TAdjustValues values;
    for (std::size_t k = 3; k < positional.size(); ++k) values.push_back(ValueArgument(positional[k]));

    std::vector<TPictureImage> images = ReadPicture(positional[1]);
    if (images.empty() || images[0].Bitmap.Empty()) throw ELumivraError("\"" + positional[1] + "\" holds no image.");

    // A document of one layer, as the editor has after opening the file.
    TPicSheet doc;
    doc.FileName = positional[1];
    TLayer layer;
    layer.Name = "Background";
    layer.Bitmap = std::move(images[0].Bitmap);
    doc.Pic.Layers.Append(std::move(layer));
    doc.Pic.Layers.SetCurrentIndex(0);
    doc.RecordAction(doc.FileName, false);

    // Must come before the command runs. Without --seed the seed is 0, so the generator starts the
    // same on each run.
    SetRandSeed(seed);
    if (!AdjustCommand(doc, *adjustment, values, context))
        throw ELumivraError("\"" + adjustment->Caption + "\" could not work on this picture.");

    // OUT gets one image, the edited layer; further images of IN are not carried over.
    std::vector<TPictureImage> out(1);
    out[0].Bitmap = doc.Pic.CurrentLayer().Bitmap;
    WritePicture(positional[2], out);
    return 0;
}

// A namespace-scope object: its constructor adds the command to Commands() during static
// initialization, so other code reaches RunAdjust, which has internal linkage, through the stored
// pointer.
const cli::TRegistration reg{{"adjust", "NAME IN OUT [VALUES...] [--fg|--bg #rrggbb] [--seed N] | \"Palette..\" IN | --list",
                              "Run an adjustment or filter command of the Image and Filters menus on image 0", &RunAdjust}};

} // namespace
