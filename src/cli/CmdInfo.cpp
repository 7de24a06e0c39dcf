// "info": what a picture file holds: format, size, images, animation and EXIF rows.
#include <iostream>

#include "cli/CliCommand.h"
#include "core/io/Exif.h"
#include "core/io/PictureFormats.h"

namespace {

using namespace lumivra;

int RunInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) throw cli::EUsageError("expected one picture file");
    const std::string& path = args[0];
    const auto images = ReadPicture(path);
    const TPictureFormat* format = FindPictureFormat(path);
    const bool animatedFormat = format->Name == "GIF" || format->Name == "WEBP";
    std::cout << "format: " << format->Name << "\n"
              << "width: " << images[0].Bitmap.Width() << "\n"
              << "height: " << images[0].Bitmap.Height() << "\n"
              << "images: " << images.size() << "\n"
              << "animated: " << (animatedFormat && images.size() > 1 ? "yes" : "no") << "\n"
              << "delay-ms: " << images[0].DelayMs << "\n";
    const TExifData exif = ReadExif(path);
    for (const auto& row : exif.Rows)
        if (row.Present && !row.Value.empty()) std::cout << "exif." << row.Name << ": " << row.Value << "\n";
    return 0;
}

const cli::TRegistration reg{{"info", "FILE", "Show a picture file's format, size, images, animation and EXIF data",
                              &RunInfo}};

} // namespace
