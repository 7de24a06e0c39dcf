/*
 * Turns command-line text into checked values and moves a picture between a file and a one-layer
 * document. The parsers throw EUsageError naming the option and the offending text, so a caller
 * gets a usable value or none. A drawing command can load a document, work on it, print the
 * history entries it added and save the flattened result.
 */
#include "cli/CliDrawing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "cli/CliCommand.h"
#include "core/io/PictureIO.h"
#include "core/picture/Compositor.h"
#include "core/picture/PicSheet.h"

namespace lumivra::cli {

// strtol reports overflow through errno, which it does not clear itself, so errno is reset first.
// Text left over, as in "12px", is rejected; empty text needs its own test because it leaves end
// at the terminator.
int ParseWhole(const std::string& option, const std::string& text, int lo, int hi) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        throw EUsageError(option + " expects a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          ", not \"" + text + "\"");
    return int(v);
}

// strtod also accepts "inf" and "nan"; nan would slip past both range comparisons, so isfinite has
// to catch it.
double ParseReal(const std::string& option, const std::string& text, double lo, double hi) {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v) || v < lo || v > hi)
        throw EUsageError(option + " expects a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                          ", not \"" + text + "\"");
    return v;
}

// Splits at the first comma, so in "3,4,5" the second part is "4,5" and ParseWhole rejects it.
TPoint ParseXY(const std::string& option, const std::string& text) {
    const auto comma = text.find(',');
    if (comma == std::string::npos) throw EUsageError(option + " expects X,Y, not \"" + text + "\"");
    return {ParseWhole(option, text.substr(0, comma), -1000000, 1000000),
            ParseWhole(option, text.substr(comma + 1), -1000000, 1000000)};
}

// "-5,10" is a point; "+5,10" and "5," are not. The range is left to ParseXY.
bool IsPointText(const std::string& s) {
    const auto comma = s.find(',');
    if (comma == std::string::npos || comma == 0 || comma + 1 == s.size()) return false;
    const auto number = [](const std::string& t) {
        std::size_t i = t[0] == '-' ? 1 : 0;
        return i < t.size() && std::all_of(t.begin() + std::ptrdiff_t(i), t.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    return number(s.substr(0, comma)) && number(s.substr(comma + 1));
}

TColor ParseRgb(const std::string& option, const std::string& text) {
    std::string hex = text;
    if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
    const bool ok = hex.size() == 6 && std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); });
    if (!ok) throw EUsageError(option + " expects a colour as RRGGBB, not \"" + text + "\"");
    // "FF8000" gives 255, 128, 0: the casts keep the low byte of each shift.
    const unsigned long v = std::strtoul(hex.c_str(), nullptr, 16);
    return RGB(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
}

void LoadPictureDocument(TPicSheet& doc, const std::string& path) {
    std::vector<TPictureImage> images = ReadPicture(path);
    TLayer layer;
    layer.Name = "Background";
    layer.Bitmap = std::move(images.front().Bitmap);
    doc.Pic.Layers.Append(std::move(layer));
    doc.FileName = path;
    doc.Open = true;
    // The entry takes its name from FileName, which must be set by now.
    doc.RecordAction(doc.FileName, false);
}

void PrintHistorySince(const TPicSheet& doc, int firstEntry) {
    for (int i = firstEntry; i < doc.History.Count(); ++i) std::cout << "history: " << doc.History.Entry(i).Name << "\n";
}

void SavePictureDocument(const TPicSheet& doc, const std::string& path) {
    WritePicture(path, SingleImage(FlattenForSaving(doc.Pic.Layers)));
}

} // namespace lumivra::cli
