// "convert": reads a picture file and writes one of its images, or all of them, in the
// format of the output name, with the encoder options given.
#include <charconv>
#include <iostream>

#include "cli/CliCommand.h"
#include "cli/CliDrawing.h"
#include "cli/CliOptions.h"
#include "core/io/MultiImageSave.h"
#include "core/io/PictureFormats.h"
#include "core/picture/Compositor.h"

namespace {

using namespace lumivra;


// "4,8,32": one icon depth per image.
std::vector<int> ParseDepths(const std::string& text) {
    // Cuts the text at each comma: "4,8,32" gives the items "4", "8" and "32". An empty item is
    // refused, so "", "4,,8" and "4," all fail instead of shifting depths to the wrong image.
    std::vector<int> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int v = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        if (item.empty() || ec != std::errc() || end != item.data() + item.size() ||
            (v != 1 && v != 4 && v != 8 && v != 24 && v != 32))
            throw cli::EUsageError("--depths expects depths of 1, 4, 8, 24 or 32 separated by commas, not \"" + text + "\"");
        out.push_back(v);
        // No comma after this item means it was the last one; this is the loop's only normal exit.
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// The picture a layered file shows (Photoshop layers with their offsets, modes and
// opacity), flattened as the editor saves it.
TLayerBitmap FlattenLayers(std::vector<TPictureImage>& images) {
    // Layers are appended in the order of the images, so the order in the file decides the
    // stacking.
    TLayerStack stack;
    for (TPictureImage& image : images) {
        TLayer layer;
        // Takes the pixels out of the caller's images, which must not be used as pictures
        // afterwards; RunConvert clears them right after the call.
        layer.Bitmap = std::move(image.Bitmap);
        // An image without layer data gets the default values of TPictureLayer.
        const TPictureLayer info = image.Layer.value_or(TPictureLayer{});
        layer.Name = info.Name;
        layer.PosX = info.Left;
        layer.PosY = info.Top;
        layer.Visible = info.Visible;
        layer.Opacity = info.Opacity;
        layer.BlendMode = info.BlendMode;
        stack.Append(std::move(layer));
    }
    return FlattenForSaving(stack);
}

int RunConvert(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    TWriteOptions o;
    // Set to false explicitly so that these three are on only when --transparent or --optimize is
    // given.
    o.GifTransparent = false;
    o.JpegOptimizeHuffman = false;
    o.GifOptimize = false;
    int imageIndex = 0;
    bool all = false, imageGiven = false;
    int depth = 0;
    std::vector<int> depths;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw cli::EUsageError(a + " needs a value");
            return args[++i];
        };
        if (a == "--image") {
            // The range only keeps the index non-negative and within int; whether that image
            // exists is checked after reading.
            imageIndex = cli::ParseWhole(a, value(), 0, 1 << 30);
            imageGiven = true;
        } else if (a == "--all") {
            all = true;
        } else if (a == "--quality") {
            o.JpegQuality = cli::ParseWhole(a, value(), 1, 100);
            // One switch sets both encoders, as the output format isn't looked at while options
            // are parsed.
            o.WebpQuality = o.JpegQuality;
        } else if (a == "--smoothing") {
            o.JpegSmoothing = cli::ParseWhole(a, value(), 0, 100);
        } else if (a == "--progressive") {
            o.JpegProgressive = true;
        } else if (a == "--optimize") {
            // JPEG: optimised Huffman tables; GIF: later frames store only what changed.
            o.JpegOptimizeHuffman = true;
            o.GifOptimize = true;
        } else if (a == "--colorspace") {
            o.JpegColourSpace = cli::ParseJpegColourSpace(value());
        } else if (a == "--colors") {
            // Also shared: the palette size goes to PNG and GIF alike.
            o.PngColours = o.GifColours = cli::ParseWhole(a, value(), 2, 256);
        } else if (a == "--filter") {
            o.PngFilter = cli::ParsePngRowFilter(value());
        } else if (a == "--compression") {
            o.PngCompression = cli::ParseWhole(a, value(), 0, 9);
        } else if (a == "--interlace") {
            o.GifInterlaced = true;
        } else if (a == "--transparent") {
            o.GifTransparent = true;
        } else if (a == "--delay-ms") {
            // GIF stores delays as 16-bit hundredths of a second, so the largest is 65535 x 10 ms
            // = 655350 ms.
            o.GifDelayMs = cli::ParseWhole(a, value(), 0, 655350);
        } else if (a == "--depth") {
            depth = cli::ParseWhole(a, value(), 1, 32);
            // The range check alone would let a depth such as 16 through.
            if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32)
                throw cli::EUsageError("--depth expects 1, 4, 8, 24 or 32");
        } else if (a == "--depths") {
            depths = ParseDepths(value());
        } else if (a.rfind("--", 0) == 0) {
            // Only a leading "--" marks an option; a word such as "-x" counts as a file name.
            throw cli::EUsageError("unknown option " + a);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) throw cli::EUsageError("expected an input and an output file");
    if (all && imageGiven) throw cli::EUsageError("--image and --all cannot be used together");
    // A depth of 0 stands for "not given", which works because --depth accepts nothing below 1.
    if (depth && !depths.empty()) throw cli::EUsageError("--depth and --depths cannot be used together");
    // Looked up by name before any reading, so --all with a single-image format fails without
    // decoding the input. A name that matches no format gives null and passes this check.
    const TPictureFormat* out = FindPictureFormat(files[1]);
    if (all && out && !out->MultiImage)
        throw cli::EUsageError("--all needs an output file that holds several images (icon, GIF, TIFF, DCX or Photoshop)");

    std::vector<TPictureImage> images = ReadPicture(files[0]);
    // The layers of a Photoshop file make one picture: without --image or --all it is
    // written flattened. Pages and frames (DCX, DICOM, video) are separate pictures.
    const TPictureFormat* in = FindPictureFormat(files[0]);
    // An explicit --image 0 therefore picks the first layer alone, while leaving the option out
    // gives the flattened picture.
    if (!all && !imageGiven && in && in->Name == "PSD" && images.size() > 1) {
        TPictureImage flat{FlattenLayers(images), 0};
        images.clear();
        images.push_back(std::move(flat));
    }
    if (!all) {
        // imageIndex is still 0 when --image was not given, so this also catches a file without
        // images. After flattening one image is left, at index 0.
        if (imageIndex >= int(images.size()))
            throw ELumivraError(files[0] + ": holds " + std::to_string(images.size()) + " image(s); there is no image " +
                                std::to_string(imageIndex));
        // Moved out alone: assigning a braced list would copy the picture.
        TPictureImage chosen = std::move(images[std::size_t(imageIndex)]);
        images.clear();
        images.push_back(std::move(chosen));
    }
    // Must follow the selection above, since the depths are counted per image to be written: --all
    // --depth 8 on three images gives 8, 8, 8.
    if (depth) o.IconDepths.assign(images.size(), depth);
    if (!depths.empty()) {
        // Without --all one image is left, so "--depths 4,8" is refused there even if the input
        // holds two.
        if (depths.size() != images.size())
            throw cli::EUsageError("--depths gives " + std::to_string(depths.size()) + " depth(s) for " +
                                   std::to_string(images.size()) + " image(s)");
        o.IconDepths = depths;
    }
    // What an icon file cannot hold is refused as the editor's multi-image window refuses it.
    if (MultiImageKind(files[1]) == TMultiImageKind::Icon) CheckMultiImageFrames(files[1], images);
    WritePicture(files[1], images, o);
    return 0;
}

// A namespace-scope object: constructing it hands over the name, the help texts and the function,
// with no call needed elsewhere in this code.
const cli::TRegistration reg{{"convert",
                              "IN OUT [--image K | --all] [--quality Q] [--smoothing S] [--progressive] [--optimize] "
                              "[--colorspace rgb|gray|ycbcr|cmyk|ycbcrk] [--colors N] [--filter none|sub|paeth] [--compression 0-9] "
                              "[--interlace] [--transparent] [--delay-ms D] [--depth 1|4|8|24|32 | --depths D1,D2,...]",
                              "Write image K (default 0), or every image, of a picture file in another format "
                              "(--optimize: JPEG optimised Huffman tables, GIF frames that store only what changed; "
                              "--compression: PNG zlib level, 4 by default; --depths: each icon image's bits per pixel, one per image; an icon holds at most 10 "
                              "images of at most 256 x 256)",
                              &RunConvert}};

} // namespace
