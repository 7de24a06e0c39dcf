#pragma once
// The format registry: which formats exist, by extension, and what the Open and Save
// dialogs list. Formats without a decoder or encoder are known by name, so that opening one
// gives a message naming the format instead of "unknown".
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/io/Codecs.h"
#include "core/io/PictureIO.h"

namespace lumivra {

struct TPictureFormat {
    std::string Name;                      // short name shown by "info": "PNG", "JPEG", ...
    std::string Description;               // "Portable Network Graphics"
    std::vector<std::string> Extensions;   // lower case, with the dot
    bool MultiImage = false;               // holds several images (icon, GIF, TIFF, DCX pages,
                                           // Photoshop layers, DICOM and video frames)
    io::TDecoded (*Decode)(const std::uint8_t* data, std::size_t size) = nullptr;
    // Encodes the images (single-image formats get exactly one); ext is the lower-case
    // extension of the target, for formats with variants.
    io::TBytes (*Encode)(const std::vector<TPictureImage>& images, const TWriteOptions& options,
                         const std::string& ext) = nullptr;
    // The same bytes as Encode, streamed into a sink (WritePicture writes them straight into
    // the file); null for formats that only encode whole.
    void (*Write)(const std::vector<TPictureImage>& images, const TWriteOptions& options, const std::string& ext,
                  io::TByteSink& out) = nullptr;
};

// Every known format, in a fixed order.
const std::vector<TPictureFormat>& PictureFormats();
// Adds or replaces (by Name) a format; for codecs that live elsewhere in the core.
void RegisterPictureFormat(TPictureFormat format);
// The format of a file name's extension (any letter case), or nullptr.
const TPictureFormat* FindPictureFormat(const std::string& path);
// The file name's extension, lower case, with its dot ("" when there is none).
std::string LowerExtension(const std::string& path);

// The Open and Save dialogs' filter lists: (description, patterns separated by ';').
using TFileFilter = std::pair<std::string, std::string>;
std::vector<TFileFilter> OpenDialogFilters();
std::vector<TFileFilter> SaveDialogFilters();

// Decodes a file held in memory as the format of `path`'s extension; the colour profile is
// applied. Errors name `path`.
std::vector<TPictureImage> DecodePicture(const std::string& path, const std::uint8_t* data, std::size_t size);
// Encodes as WritePicture would, without touching the disk.
std::vector<std::uint8_t> EncodePicture(const std::string& path, const std::vector<TPictureImage>& images,
                                        const TWriteOptions& options = {});

// Queries on files: the number of images (icon images, GIF frames, TIFF pages; 1 for other
// formats), whether a GIF holds more than one frame, and the delay of a GIF's first frame in
// hundredths of a second.
int PictureImageCount(const std::string& path);
bool IsAnimatedGif(const std::string& path);
int GifFrameDelay(const std::string& path);

// The preview a camera RAW file carries (for browsing folders quickly); nothing for other
// formats or when the file has none. Damaged files raise "<path>: <problem>".
std::optional<TPictureImage> ReadEmbeddedThumbnail(const std::string& path);

// Whether a format writes every layer of a picture (as layers or pages) rather than the
// flattened picture: Photoshop and multi-page PCX.
bool FormatKeepsLayers(const std::string& path);

// Whether the file name's extension names a video format (its frames open as an animation).
bool IsVideoFormat(const std::string& path);

// The icon depth offered first for an image: by its number of distinct colours c (counted
// at 24 bits), 1 for c <= 1, 4 for up to 16, 8 for up to 256, else 32 (24 is never offered).
int PresetIconDepth(const TRaster& image);

// Writes bytes to path through a temporary file in the same folder, renamed over the
// target only when complete. Throws ELumivraError naming the file.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Reads a whole file; refuses files above 1 GiB.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

} // namespace lumivra
