// "info": what a picture file holds: format, size, images, animation and EXIF rows.
#include <iostream>

#include "cli/CliCommand.h"
#include "core/io/Exif.h"
#include "core/io/PictureFormats.h"
#include "core/picture/BlendModes.h"

namespace {

using namespace lumivra;

// Reads the file's images, prints a summary, then one line for each image that carries layer data,
// and last the EXIF rows, which come from a separate read of the same path. Width, height, delay
// and note are those of image 0, so a file whose pages differ in size is summarised by its first.
int RunInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) throw cli::EUsageError("expected one picture file");
    const std::string& path = args[0];
    const auto images = ReadPicture(path);
    const TPictureFormat* format = FindPictureFormat(path);
    // Layers and pages count as images too, so the number of images alone does not show animation:
    // a layered file of three prints "images: 3" but "animated: no".
    const bool animatedFormat = format->Name == "GIF" || format->Name == "WEBP" || IsVideoFormat(path);
    std::cout << "format: " << format->Name << "\n"
              << "width: " << images[0].Bitmap.Width() << "\n"
              << "height: " << images[0].Bitmap.Height() << "\n"
              << "images: " << images.size() << "\n"
              << "animated: " << (animatedFormat && images.size() > 1 ? "yes" : "no") << "\n"
              << "delay-ms: " << images[0].DelayMs << "\n";
    // Layered files: each layer (or page, or frame) with what the editor takes from it.
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i].Layer) continue;
        const TPictureLayer& l = *images[i].Layer;
        // The modulo keeps the index below kBlendModeCount, even for a mode number beyond the
        // list.
        std::cout << "layer." << i << ": \"" << l.Name << "\" " << images[i].Bitmap.Width() << "x"
                  << images[i].Bitmap.Height() << " at " << l.Left << "," << l.Top << (l.Visible ? " visible" : " hidden")
                  << " opacity " << l.Opacity << " mode " << BlendModeNames()[std::size_t(l.BlendMode) % kBlendModeCount]
                  << "\n";
    }
    if (!images[0].Note.empty()) std::cout << "note: " << images[0].Note << "\n";
    const TExifData exif = ReadExif(path);
    for (const auto& row : exif.Rows)
        if (row.Present && !row.Value.empty()) std::cout << "exif." << row.Name << ": " << row.Value << "\n";
    return 0;
}

const cli::TRegistration reg{{"info", "FILE", "Show a picture file's format, size, images, animation, layers and EXIF data",
                              &RunInfo}};

} // namespace
