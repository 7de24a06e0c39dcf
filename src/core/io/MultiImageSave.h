#pragma once
// Saving a picture's layers as the images of one icon file, the frames of one GIF or the
// pages of one TIFF, in layer order, with the multi-image save options (each icon image's
// depth, the GIF frame delay and optimisation). The editor's multi-image window and
// `lumivra-cli convert` both write through here.
#include <cstddef>
#include <string>
#include <vector>

#include "core/io/PictureIO.h"

namespace lumivra {

enum class TMultiImageKind { None, Icon, Gif, Tiff };

// By the extension in any letter case: ".ico", ".gif", ".tif"/".tiff".
TMultiImageKind MultiImageKind(const std::string& path);

// An icon file takes one to ten images of at most 256 x 256 pixels.
constexpr int kMaxIconImages = 10;
constexpr int kMaxIconSide = 256;

// The depths offered for icon images, in list order ("1 bpp" .. "32 bpp").
extern const int kIconDepths[5];

// The depth an icon frame is offered first: by its colour count (PresetIconDepth), except
// that a frame with partly transparent pixels gets 32 bits, the only depth that keeps them
// (the others have a one-bit mask: soft edges would turn hard without anyone asking).
int PresetFrameDepth(const TLayerBitmap& frame);

struct TMultiImageSettings {
    // Icon: bits per pixel of each image (1, 4, 8, 24 or 32); images without an entry get
    // PresetFrameDepth.
    std::vector<int> IconDepths;
    // GIF: the delay of every frame in milliseconds (written in hundredths of a second,
    // truncated), unless FrameDelaysMs gives one per frame.
    int FrameDelayMs = 0;
    std::vector<int> FrameDelaysMs;
    bool OptimizeGif = true;
};

// The delays a GIF's frames are written with. The frames keep the delays the picture's GIF
// was opened with (openedDelays, one per frame) as long as the delay asked for is still the
// picture's frame delay as opened (the last frame's, which the editor shows): nobody changed
// the timing, so the file keeps its own. Otherwise every frame gets delayMs.
std::vector<int> FrameDelaysForSaving(int delayMs, int pictureDelayMs, const std::vector<int>& openedDelays,
                                      std::size_t frameCount);

// Refuses, with a message saying why, what the kind of file cannot hold: no frame at all,
// more than ten icon images or icon images larger than 256 pixels a side.
void CheckMultiImageFrames(const std::string& path, const std::vector<TPictureImage>& frames);

// Writes the frames (first = first image, page or frame) to path, a temporary file renamed
// when complete. base carries the picture's colour profile and EXIF data (the TIFF keeps
// them). GIF frames are written with transparency (alpha below 128).
void WriteMultiImage(const std::string& path, std::vector<TPictureImage> frames, const TMultiImageSettings& settings,
                     const TWriteOptions& base = {});

} // namespace lumivra
