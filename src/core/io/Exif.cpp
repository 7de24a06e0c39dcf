// EXIF reading through exiv2.
#include "core/io/Exif.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

// One fixed row of the table. A tag's position in kTags is also its index in TExifData::Rows, and
// FromImage copies rows 0, 2, 7, 8 and 12 into named fields by that index. Inserting or reordering
// entries therefore means changing those indices too.
struct TExifTag {
    const char* Name;
    TExifKind Kind;
    const char* Key;  // exiv2 key
};

// Rows 1..46 of the tag table.
const TExifTag kTags[] = {
    {"ImageDescription", TExifKind::Text, "Exif.Image.ImageDescription"},
    {"Make", TExifKind::Text, "Exif.Image.Make"},
    {"Model", TExifKind::Text, "Exif.Image.Model"},
    {"Orientation", TExifKind::Integer, "Exif.Image.Orientation"},
    {"XResolution", TExifKind::Number, "Exif.Image.XResolution"},
    {"YResolution", TExifKind::Number, "Exif.Image.YResolution"},
    {"Software", TExifKind::Text, "Exif.Image.Software"},
    {"DateTime", TExifKind::Text, "Exif.Image.DateTime"},
    {"Copyright", TExifKind::Text, "Exif.Image.Copyright"},
    {"ExposureTime", TExifKind::ExposureTime, "Exif.Photo.ExposureTime"},
    {"FNumber", TExifKind::Number, "Exif.Photo.FNumber"},
    {"ExposureProgram", TExifKind::Integer, "Exif.Photo.ExposureProgram"},
    {"ExifVersion", TExifKind::Text, "Exif.Photo.ExifVersion"},
    {"DateTimeOriginal", TExifKind::Text, "Exif.Photo.DateTimeOriginal"},
    {"DateTimeDigitized", TExifKind::Text, "Exif.Photo.DateTimeDigitized"},
    {"CompressedBitsPerPixel", TExifKind::Number, "Exif.Photo.CompressedBitsPerPixel"},
    {"ShutterSpeedValue", TExifKind::Number, "Exif.Photo.ShutterSpeedValue"},
    {"ApertureValue", TExifKind::Number, "Exif.Photo.ApertureValue"},
    {"BrightnessValue", TExifKind::Number, "Exif.Photo.BrightnessValue"},
    {"ExposureBiasValue", TExifKind::Number, "Exif.Photo.ExposureBiasValue"},
    {"MaxApertureValue", TExifKind::Number, "Exif.Photo.MaxApertureValue"},
    {"SubjectDistance", TExifKind::Number, "Exif.Photo.SubjectDistance"},
    {"MeteringMode", TExifKind::Integer, "Exif.Photo.MeteringMode"},
    {"LightSource", TExifKind::Integer, "Exif.Photo.LightSource"},
    {"Flash", TExifKind::Integer, "Exif.Photo.Flash"},
    {"FocalLength", TExifKind::Number, "Exif.Photo.FocalLength"},
    {"SubsecTime", TExifKind::Text, "Exif.Photo.SubSecTime"},
    {"SubsecTimeOriginal", TExifKind::Text, "Exif.Photo.SubSecTimeOriginal"},
    {"SubsecTimeDigitized", TExifKind::Text, "Exif.Photo.SubSecTimeDigitized"},
    {"FlashPixVersion", TExifKind::Text, "Exif.Photo.FlashpixVersion"},
    {"ColorSpace", TExifKind::Integer, "Exif.Photo.ColorSpace"},
    {"ExifImageWidth", TExifKind::Integer, "Exif.Photo.PixelXDimension"},
    {"ExifImageHeight", TExifKind::Integer, "Exif.Photo.PixelYDimension"},
    {"RelatedSoundFile", TExifKind::Text, "Exif.Photo.RelatedSoundFile"},
    {"FocalPlaneXResolution", TExifKind::Number, "Exif.Photo.FocalPlaneXResolution"},
    {"FocalPlaneYResolution", TExifKind::Number, "Exif.Photo.FocalPlaneYResolution"},
    {"FocalPlaneResolutionUnit", TExifKind::Integer, "Exif.Photo.FocalPlaneResolutionUnit"},
    {"ExposureIndex", TExifKind::Number, "Exif.Photo.ExposureIndex"},
    {"SensingMethod", TExifKind::Integer, "Exif.Photo.SensingMethod"},
    {"FileSource", TExifKind::Integer, "Exif.Photo.FileSource"},
    {"SceneType", TExifKind::Integer, "Exif.Photo.SceneType"},
    {"XP Title", TExifKind::Utf16Text, "Exif.Image.XPTitle"},
    {"XP Comment", TExifKind::Utf16Text, "Exif.Image.XPComment"},
    {"XP Author", TExifKind::Utf16Text, "Exif.Image.XPAuthor"},
    {"XP Keywords", TExifKind::Utf16Text, "Exif.Image.XPKeywords"},
    {"XP Subject", TExifKind::Utf16Text, "Exif.Image.XPSubject"},
};

// The g format drops trailing zeros, and 15 digits hide binary rounding noise: 28/10 gives "2.8"
// and 1/3 gives "0.333333333333333".
std::string FormatNumber(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// The text for a tag that is absent, and also for one that is present without components. The
// exposure time goes through ExposureFraction, so its zero reads "0/1 sec", in the same form as a
// real value.
std::string EmptyValue(TExifKind kind) {
    switch (kind) {
    case TExifKind::Integer:
    case TExifKind::Number: return "0";
    case TExifKind::ExposureTime: return ExposureFraction(0) + " sec";
    default: return {};
    }
}

// A numeric component as a double: rationals through their numerator and denominator, so
// that no precision is lost on the way.
double NumberOf(const Exiv2::Value& value) {
    // Only the first component counts; exiv2 writes a rational as "28/10".
    const std::string text = value.toString(0);
    const auto slash = text.find('/');
    if (slash != std::string::npos) {
        // strtod stops at the slash, so the same text yields 28 here and 10 from the position
        // after the slash, together 2.8.
        const double n = std::strtod(text.c_str(), nullptr);
        const double d = std::strtod(text.c_str() + slash + 1, nullptr);
        // A zero denominator gives 0, which keeps infinity and NaN out of the formatted text.
        return d == 0 ? 0 : n / d;
    }
    return std::strtod(text.c_str(), nullptr);
}

// The value's stored bytes without any text formatting. The byte order passed to copy matters only
// for components wider than one byte.
std::string RawBytes(const Exiv2::Value& value) {
    std::vector<Exiv2::byte> buffer(std::size_t(value.size()));
    if (!buffer.empty()) value.copy(buffer.data(), Exiv2::littleEndian);
    return std::string(buffer.begin(), buffer.end());
}

// Cuts at the first NUL, so padding and whatever follows it are dropped; a text without a NUL
// comes back whole.
std::string TrimNuls(std::string s) {
    const auto end = s.find('\0');
    if (end != std::string::npos) s.resize(end);
    return s;
}

// UTF-16 little-endian bytes (as the XP tags hold them) to UTF-8.
std::string Utf16ToUtf8(const std::string& bytes) {
    std::string out;
    // Takes two bytes a step; an odd byte at the end is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t c = std::uint8_t(bytes[i]) | (std::uint32_t(std::uint8_t(bytes[i + 1])) << 8);
        if (c == 0) break;
        // A high surrogate is joined with the low one after it, if four bytes are left: D83D DE00
        // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const std::uint32_t lo = std::uint8_t(bytes[i + 2]) | (std::uint32_t(std::uint8_t(bytes[i + 3])) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                // Skips the low surrogate; the loop's own step then passes the high one.
                i += 2;
            }
        }
        // The code point's size selects one to four UTF-8 bytes. For example 0xE9 takes the
        // two-byte branch and becomes C3 A9.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Turns a stored value into the text of its row. The kind comes from the tag table, not from the
// file, so a file that stores a tag in an unexpected type is still formatted as the table says.
std::string FormatValue(const Exiv2::Value& value, TExifKind kind) {
    if (value.count() == 0) return EmptyValue(kind);
    switch (kind) {
    case TExifKind::Text:
        // exiv2 prints these types as a list of decimal numbers, so the version bytes "0220" would
        // read "48 50 50 48". Taking the raw bytes keeps them as characters.
        if (value.typeId() == Exiv2::undefined || value.typeId() == Exiv2::unsignedByte) return TrimNuls(RawBytes(value));
        return TrimNuls(value.toString());
    case TExifKind::Utf16Text: return Utf16ToUtf8(RawBytes(value));
    case TExifKind::Integer: return std::to_string(value.toLong(0));
    case TExifKind::Number: return FormatNumber(NumberOf(value));
    case TExifKind::ExposureTime: return ExposureFraction(NumberOf(value)) + " sec";
    }
    return {};
}

// The exiv2 log level is one setting for the whole process, hence call_once: concurrent reads set
// it a single time, and the later ones wait until it is done.
void Mute() {
    static std::once_flag once;
    std::call_once(once, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
}

// Starts from the complete empty table and overwrites the rows the file has, so the row count and
// order never depend on the file. Exceptions from exiv2 pass through to ReadExif, which handles
// them.
TExifData FromImage(Exiv2::Image& image) {
    TExifData data = EmptyExif();
    image.readMetadata();
    const Exiv2::ExifData& exif = image.exifData();
    if (exif.empty()) return data;
    data.Found = true;
    for (std::size_t i = 0; i < std::size(kTags); ++i) {
        auto it = exif.findKey(Exiv2::ExifKey(kTags[i].Key));
        if (it == exif.end()) {
            // Some writers put the camera tags into the first directory instead.
            std::string key = kTags[i].Key;
            // The prefix is 11 characters long, so substr(11) leaves the bare tag name:
            // "Exif.Photo.FNumber" is looked up again as "Exif.Image.FNumber".
            if (key.rfind("Exif.Photo.", 0) == 0) {
                try {
                    it = exif.findKey(Exiv2::ExifKey("Exif.Image." + key.substr(11)));
                } catch (const std::exception&) {
                    // ExifKey throws for a name that exiv2 does not know in that group. Catching
                    // it here loses just this tag; otherwise the handler in ReadExif would discard
                    // every row.
                    it = exif.end();
                }
            }
        }
        // The row keeps its empty value and Present stays false.
        if (it == exif.end()) continue;
        TExifRow& row = data.Rows[i];
        row.Value = FormatValue(it->value(), row.Kind);
        row.Present = true;
    }
    // These indices are positions in kTags. All five rows are of kind Text, so an absent tag
    // leaves its field empty and not "0".
    data.Description = data.Rows[0].Value;
    data.CameraModel = data.Rows[2].Value;
    data.Date = data.Rows[7].Value;
    data.Copyright = data.Rows[8].Value;
    data.ExifVersion = data.Rows[12].Value;
    return data;
}

} // namespace

// The match is exact, including case and the space in names such as "XP Title". The pointer refers
// into Rows and is valid only while this object lives and Rows is not changed.
const TExifRow* TExifData::Row(const std::string& name) const {
    for (const auto& r : Rows)
        if (r.Name == name) return &r;
    return nullptr;
}

// Adds the rows in table order, which is what lets FromImage use one index for both kTags and
// Rows.
TExifData EmptyExif() {
    TExifData data;
    for (const auto& tag : kTags) data.Rows.push_back({tag.Name, tag.Kind, EmptyValue(tag.Kind), false});
    return data;
}

TExifData ReadExif(const std::string& path) {
    // Must come before the file is opened, as exiv2 may already log while opening.
    Mute();
    try {
        auto image = Exiv2::ImageFactory::open(path);
        if (!image.get()) return EmptyExif();
        return FromImage(*image);
    } catch (const std::exception&) {
        // A failure midway drops the rows filled so far: the result is the plain empty table with
        // Found false.
        return EmptyExif();
    }
}

// The same steps for a picture already in memory, with the same result on failure.
TExifData ReadExif(const std::uint8_t* data, std::size_t size) {
    Mute();
    try {
        auto image = Exiv2::ImageFactory::open(data, long(size));
        if (!image.get()) return EmptyExif();
        return FromImage(*image);
    } catch (const std::exception&) {
        return EmptyExif();
    }
}

std::string ExposureFraction(double seconds) {
    // Values no camera writes (not finite, or beyond a million seconds) count as 0.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e6) seconds = 0;
    // The limit above keeps the product within 1e12, which fits a long long easily.
    long long n = static_cast<long long>(RoundEven(seconds * 1000000.0));
    long long d = 1000000;
    // For 0.004 the first pass takes 4000/1000000 to 5/1250 and the second to 1/250. The
    // denominator has only the prime factors 2 and 5, so the result is in lowest terms. A zero
    // numerator is divisible by every k, so the denominator shrinks to 1.
    for (bool divided = true; divided;) {
        divided = false;
        for (int k = 10; k >= 2; --k)
            if (n % k == 0 && d % k == 0) {
                n /= k;
                d /= k;
                divided = true;
            }
    }
    return std::to_string(n) + "/" + std::to_string(d);
}

} // namespace lumivra
