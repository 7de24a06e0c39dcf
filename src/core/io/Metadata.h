#pragma once
// What a picture file holds besides its pixels and keeps through a save: the embedded
// colour profile and the EXIF data (through exiv2). Opening a picture applies the EXIF
// orientation, so the program always holds pixels stored upright; saving writes the EXIF data
// back with the orientation, the pixel size and the thumbnail made true for what is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

struct TPictureMetadata {
    std::vector<std::uint8_t> IccProfile;  // as embedded in the file
    std::vector<std::uint8_t> Exif;        // TIFF-structured block ("II*" or "MM*")
};

// Reads the colour profile and the EXIF block of a picture file. Parts the file lacks, or
// that exiv2 cannot read, are empty; never throws for the contents of the file.
TPictureMetadata ReadPictureMetadata(const std::string& path);
TPictureMetadata ReadPictureMetadata(const std::uint8_t* data, std::size_t size);

// The orientation tag (1..8) of an EXIF block; 1 when it is missing, out of range or the
// block cannot be read.
int ExifOrientation(const std::vector<std::uint8_t>& exif);
// Turns pixels stored with EXIF orientation o upright (2 mirrored, 3 turned half, 4 flipped,
// 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter back).
// 1 and other values change nothing.
void ApplyExifOrientation(TLayerBitmap& bitmap, int orientation);

// The EXIF block to write with a picture of width x height stored upright: the orientation
// 1, the EXIF pixel dimensions set to the size, the thumbnail and the tags that describe the
// stored pixels of another file (strips, tiles, compression, bits, the embedded profile)
// left out. Empty when the block cannot be read or nothing is left.
std::vector<std::uint8_t> ExifForSaving(const std::vector<std::uint8_t>& exif, int width, int height);

// Writes the EXIF block into an encoded JPEG, PNG, TIFF or WebP file and returns the file's
// new bytes. Throws ELumivraError when exiv2 cannot write it.
std::vector<std::uint8_t> EmbedExif(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& exif);

} // namespace lumivra
