// "resize": resamples image 0 of a picture file to W x H with one of the twelve filters of
// the Image Size dialog, through the resampler the dialog's Resize runs (colour and alpha).
//
//   lumivra-cli resize IN OUT W H [--filter NAME]
#include <cctype>
#include <charconv>
#include <string>

#include "cli/CliCommand.h"
#include "core/io/PictureIO.h"
#include "core/pixels/Resample.h"

namespace {

using namespace lumivra;

// The filters by the names the lists show, in the resampler's order. "bspline",
// "fast-linear" and "fast_linear" are accepted too; letter case does not matter.
struct TFilterName {
    const char* Name;
    TResampleFilter Filter;
};
const TFilterName kFilterNames[] = {
    {"none", TResampleFilter::None},          {"triangle", TResampleFilter::Triangle},
    {"hermite", TResampleFilter::Hermite},    {"bell", TResampleFilter::Bell},
    {"spline", TResampleFilter::BSpline},     {"lanczos3", TResampleFilter::Lanczos3},
    {"mitchell", TResampleFilter::Mitchell},  {"nearest", TResampleFilter::Nearest},
    {"linear", TResampleFilter::Linear},      {"fastlinear", TResampleFilter::FastLinear},
    {"bilinear", TResampleFilter::Bilinear},  {"bicubic", TResampleFilter::Bicubic},
    {"bspline", TResampleFilter::BSpline},    {"fast-linear", TResampleFilter::FastLinear},
    {"fast_linear", TResampleFilter::FastLinear},
};

TResampleFilter FilterByName(std::string name) {
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const TFilterName& f : kFilterNames)
        if (name == f.Name) return f.Filter;
    throw cli::EUsageError("--filter expects none, triangle, hermite, bell, spline, lanczos3, mitchell, nearest, "
                           "linear, fastlinear, bilinear or bicubic, not \"" + name + "\"");
}

int Side(const char* what, const std::string& text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > kMaxRasterSide)
        throw cli::EUsageError(std::string(what) + " expects a whole number from 1 to " +
                               std::to_string(kMaxRasterSide) + ", not \"" + text + "\"");
    return v;
}

int RunResize(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    TResampleFilter filter = TResampleFilter::Lanczos3;  // the Image Size dialog's first choice
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--filter") {
            if (i + 1 >= args.size()) throw cli::EUsageError("--filter needs a value");
            filter = FilterByName(args[++i]);
        } else if (args[i].rfind("--", 0) == 0) {
            throw cli::EUsageError("unknown option " + args[i]);
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 4) throw cli::EUsageError("expected IN OUT W H");
    const int w = Side("W", positional[2]), h = Side("H", positional[3]);
    CheckRasterSize(w, h);
    std::vector<TPictureImage> images = ReadPicture(positional[0]);
    if (images.empty()) throw ELumivraError(positional[0] + ": holds no image");
    images.resize(1);
    TLayerBitmap& b = images[0].Bitmap;
    Resample(b, b, w, h, filter);
    WritePicture(positional[1], images);
    return 0;
}

const cli::TRegistration reg{{"resize", "IN OUT W H [--filter NAME]",
                              "Resample image 0 to W x H (filters: none, triangle, hermite, bell, spline, lanczos3 "
                              "(default), mitchell, nearest, linear, fastlinear, bilinear, bicubic)",
                              &RunResize}};

} // namespace
