#pragma once
// The small JPEG picture that cameras embed in a photo's EXIF data (IFD1), found without
// decoding the photo: the picture browser shows it as the photo's thumbnail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivra {

struct TExifThumbnail {
    std::size_t Offset = 0;  // of the embedded JPEG in the bytes searched
    std::size_t Length = 0;  // 0: none found
    int Orientation = 1;     // EXIF orientation of the photo (1..8; 1 when absent or odd)
    bool Found() const { return Length > 0; }
};

// Walks the JPEG's segments up to the first scan and reads the EXIF segment's first and second
// directories. Every offset is checked against the segment: damaged or hostile bytes give no
// thumbnail, never a read outside [data, data + size).
TExifThumbnail FindExifThumbnail(const std::uint8_t* data, std::size_t size);

// Reads the start of a file (the EXIF segment sits there) and returns the embedded JPEG's
// bytes, or nothing. orientation (optional) receives the photo's orientation.
std::vector<std::uint8_t> ReadExifThumbnail(const std::string& path, int* orientation = nullptr);

} // namespace lumivra
