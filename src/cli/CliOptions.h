#pragma once
// Option values the picture-writing commands (convert, web-save) read alike.
#include <string>

#include "core/io/PictureIO.h"

namespace lumivra::cli {

// --colorspace: rgb, gray, ycbcr, cmyk or ycbcrk.
TJpegColourSpace ParseJpegColourSpace(const std::string& text);
// --filter: none, sub or paeth.
TPngRowFilter ParsePngRowFilter(const std::string& text);

} // namespace lumivra::cli
