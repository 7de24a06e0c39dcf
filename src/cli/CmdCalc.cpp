// "calc": channel calculations on image 0 of a picture file, as the calculations dialog's
// "Apply transformation" followed by OK.
//
//   lumivra-cli calc IN OUT m11,m12,m13,m14,m21,...,m44
//
// mIJ is the weight of input channel I in output channel J (1 red, 2 green, 3 blue,
// 4 alpha), given row by row; each output is rounded and kept modulo 256.
#include "cli/CliCommand.h"
#include "core/effects/Calculations.h"
#include "core/io/PictureIO.h"

namespace {

using namespace lumivra;

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

int RunCalc(const std::vector<std::string>& args) {
    if (args.size() != 3) throw cli::EUsageError("expected IN OUT and the matrix m11,m12,...,m44");
    const std::vector<std::string> entries = SplitCommas(args[2]);
    if (entries.size() != 16)
        throw cli::EUsageError("the matrix needs 16 numbers separated by commas, not " + std::to_string(entries.size()));
    TChannelMatrix m;
    try {
        m = ParseChannelMatrix(entries);
    } catch (const EConvertError& e) {
        throw cli::EUsageError(e.what());
    }
    std::vector<TPictureImage> images = ReadPicture(args[0]);
    if (images.empty()) throw ELumivraError("\"" + args[0] + "\" holds no image.");
    images.resize(1);
    TChannelSet channels = SplitChannels(images[0].Bitmap);
    ApplyChannelMatrix(channels, m);
    MergeChannels(channels, images[0].Bitmap);
    WritePicture(args[1], images);
    return 0;
}

const cli::TRegistration reg{{"calc", "IN OUT m11,m12,...,m44",
                              "Mix the red, green, blue and alpha channels of image 0 by a 4 x 4 matrix", &RunCalc}};

} // namespace
