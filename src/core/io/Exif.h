#pragma once
// EXIF data of a picture file as the info list and the browser's tag table show it.
#include <cstdint>
#include <string>
#include <vector>

namespace lumivra {

enum class TExifKind { Text, Integer, Number, ExposureTime, Utf16Text };

// One row of the tag table. Value is the text shown: texts as stored, integers in decimal,
// numbers in the shortest general form (up to 15 significant digits), the exposure time as a
// fraction followed by " sec". A tag the file lacks shows an empty text or a zero, with
// Present false.
struct TExifRow {
    std::string Name;
    TExifKind Kind = TExifKind::Text;
    std::string Value;
    bool Present = false;
};

struct TExifData {
    std::vector<TExifRow> Rows;  // the 46 rows of the tag table, in order
    // The info list's values (empty when absent).
    std::string Description;     // image description
    std::string CameraModel;
    std::string Date;            // date and time
    std::string Copyright;
    std::string ExifVersion;
    bool Found = false;          // the file held EXIF data

    // The row of that name, or nullptr.
    const TExifRow* Row(const std::string& name) const;
};

// Reads the EXIF data of a picture file. A file without EXIF data, or one exiv2 cannot read,
// gives the empty rows; never throws for the contents of the file.
TExifData ReadExif(const std::string& path);
TExifData ReadExif(const std::uint8_t* data, std::size_t size);
// The rows of a file without EXIF data.
TExifData EmptyExif();

// Exposure time t in seconds as a fraction: n = t x 1000000 rounded, d = 1000000, then n and
// d are divided by each of 10 down to 2 that divides both, pass after pass, until a pass
// divides nothing. 0.004 gives "1/250", 2 gives "2/1", 0 gives "0/1".
std::string ExposureFraction(double seconds);

} // namespace lumivra
