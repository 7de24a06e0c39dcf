/*
 * Picks the kind of multi-image file from the path's extension, checks the frames against what
 * that kind can hold, and turns the settings into the options of one WritePicture call.
 * WriteMultiImage runs these steps in order and calls WritePicture last, so a refusal here comes
 * before anything is written. The preset depth fills in for icon images without a chosen one. The
 * delay helper stands apart: its result fits the per-frame delays in the settings.
 */
#include "core/io/MultiImageSave.h"

#include <algorithm>
#include <cctype>

#include "core/Errors.h"
#include "core/io/PictureFormats.h"

namespace lumivra {

const int kIconDepths[5] = {1, 4, 8, 24, 32};

TMultiImageKind MultiImageKind(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".ico") return TMultiImageKind::Icon;
    if (ext == ".gif") return TMultiImageKind::Gif;
    if (ext == ".tif" || ext == ".tiff") return TMultiImageKind::Tiff;
    return TMultiImageKind::None;
}

// One alpha value from 1 to 254 is enough for 32 bits. Alpha of only 0 and 255 fits a one-bit
// mask, so the colours decide.
int PresetFrameDepth(const TLayerBitmap& frame) {
    const std::uint8_t* a = frame.Alpha.Data();
    for (std::size_t i = 0; i < frame.Alpha.SizeBytes(); ++i)
        if (a[i] != 0 && a[i] != 255) return 32;
    return PresetIconDepth(frame.Colour);
}

std::vector<int> FrameDelaysForSaving(int delayMs, int pictureDelayMs, const std::vector<int>& openedDelays,
                                      std::size_t frameCount) {
    // With opened delays {100, 50} and a picture delay of 50, asking for 50 keeps both, while
    // asking for 80 gives {80, 80}. After a frame is deleted the counts differ, so the one left
    // gets delayMs. The empty test must precede back().
    const bool keep = !openedDelays.empty() && openedDelays.size() == frameCount && delayMs == pictureDelayMs &&
                      pictureDelayMs == openedDelays.back();
    if (keep) return openedDelays;
    return std::vector<int>(frameCount, delayMs);
}

void CheckMultiImageFrames(const std::string& path, const std::vector<TPictureImage>& frames) {
    if (frames.empty()) throw ELumivraError(path + ": the picture has no layer to save");
    if (MultiImageKind(path) != TMultiImageKind::Icon) return;
    if (frames.size() > std::size_t(kMaxIconImages))
        throw ELumivraError(path + ": an icon file holds at most " + std::to_string(kMaxIconImages) +
                            " images, and the picture has " + std::to_string(frames.size()) +
                            " layers. Delete or merge layers, or save it as GIF or TIFF.");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const TLayerBitmap& b = frames[i].Bitmap;
        if (b.Width() > kMaxIconSide || b.Height() > kMaxIconSide)
            throw ELumivraError(path + ": icon images can be at most 256 x 256 pixels, and layer " + std::to_string(i) +
                                " is " + std::to_string(b.Width()) + " x " + std::to_string(b.Height()) +
                                ". Resize it first.");
    }
}

void WriteMultiImage(const std::string& path, std::vector<TPictureImage> frames, const TMultiImageSettings& settings,
                     const TWriteOptions& base) {
    const TMultiImageKind kind = MultiImageKind(path);
    if (kind == TMultiImageKind::None)
        throw ELumivraError(path + ": only icon, GIF and TIFF files hold several images");
    CheckMultiImageFrames(path, frames);
    // Only the profile and EXIF data are taken from base; its other options are ignored.
    TWriteOptions o;
    o.IccProfile = base.IccProfile;
    o.Exif = base.Exif;
    switch (kind) {
    case TMultiImageKind::Icon:
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Surplus entries are ignored. An entry of 0 does not mean the preset: it is refused
            // below.
            const int depth = i < settings.IconDepths.size() ? settings.IconDepths[i] : PresetFrameDepth(frames[i].Bitmap);
            if (std::find(std::begin(kIconDepths), std::end(kIconDepths), depth) == std::end(kIconDepths))
                throw ELumivraError("icon images have 1, 4, 8, 24 or 32 bits per pixel, not " + std::to_string(depth));
            o.IconDepths.push_back(depth);
        }
        break;
    case TMultiImageKind::Gif: {
        // A list of any other length is ignored whole, and every frame gets FrameDelayMs. Negative
        // delays become 0.
        const bool perFrame = settings.FrameDelaysMs.size() == frames.size();
        for (std::size_t i = 0; i < frames.size(); ++i)
            frames[i].DelayMs = std::max(0, perFrame ? settings.FrameDelaysMs[i] : settings.FrameDelayMs);
        o.GifDelayMs = -1;
        o.GifColours = 256;
        o.GifTransparent = true;
        o.GifOptimize = settings.OptimizeGif;
        break;
    }
    case TMultiImageKind::Tiff:
    case TMultiImageKind::None: break;
    }
    for (TPictureImage& f : frames) f.Layer.reset();  // images of their own, not layers of one picture
    WritePicture(path, frames, o);
}

} // namespace lumivra
