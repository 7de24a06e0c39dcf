// "tile": image 0 of a picture file repeated H times across and V times down, as the tile
// dialog does it.
//
//   lumivra-cli tile IN OUT H V [--seamless]
#include "cli/CliCommand.h"
#include "core/effects/Tile.h"
#include "core/io/PictureIO.h"

namespace {

using namespace lumivra;

int RunTile(const std::vector<std::string>& args) {
    bool seamless = false;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (a == "--seamless") seamless = true;
        else if (a.size() > 1 && a[0] == '-' && (a[1] < '0' || a[1] > '9')) throw cli::EUsageError("unknown option " + a);
        else positional.push_back(a);
    }
    if (positional.size() != 4) throw cli::EUsageError("expected IN OUT H V");
    int across = 0, down = 0;
    try {
        across = TextToInteger(positional[2]);
        down = TextToInteger(positional[3]);
    } catch (const EConvertError& e) {
        throw cli::EUsageError(e.what());
    }
    if (across < 1 || down < 1) throw cli::EUsageError("H and V must be 1 or more");
    std::vector<TPictureImage> images = ReadPicture(positional[0]);
    if (images.empty()) throw ELumivraError("\"" + positional[0] + "\" holds no image.");
    images.resize(1);
    TileLayer(images[0].Bitmap, across, down, seamless);
    WritePicture(positional[1], images);
    return 0;
}

const cli::TRegistration reg{{"tile", "IN OUT H V [--seamless]",
                              "Repeat image 0 H times across and V times down (made seamless first with --seamless)",
                              &RunTile}};

} // namespace
