/*
 * Maps the text of two picture-writing options to their enum values by exact, case-sensitive
 * comparison. Any other text, the empty string and "RGB" in capitals included, throws EUsageError
 * listing the accepted words, so neither function falls back to a default.
 */
#include "cli/CliOptions.h"

#include "cli/CliCommand.h"

namespace lumivra::cli {

TJpegColourSpace ParseJpegColourSpace(const std::string& v) {
    if (v == "rgb") return TJpegColourSpace::RGB;
    if (v == "gray") return TJpegColourSpace::Grey;
    if (v == "ycbcr") return TJpegColourSpace::YCbCr;
    if (v == "cmyk") return TJpegColourSpace::CMYK;
    if (v == "ycbcrk") return TJpegColourSpace::YCbCrK;
    throw EUsageError("--colorspace expects rgb, gray, ycbcr, cmyk or ycbcrk, not \"" + v + "\"");
}

TPngRowFilter ParsePngRowFilter(const std::string& v) {
    if (v == "none") return TPngRowFilter::None;
    if (v == "sub") return TPngRowFilter::Sub;
    if (v == "paeth") return TPngRowFilter::Paeth;
    throw EUsageError("--filter expects none, sub or paeth, not \"" + v + "\"");
}

} // namespace lumivra::cli
