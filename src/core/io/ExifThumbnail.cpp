/*
 * Locates the small JPEG inside a photo's EXIF data by walking the raw bytes, without decoding a
 * picture. ReadExifThumbnail loads the head of the file and passes it to FindExifThumbnail, which
 * steps from segment to segment and hands each APP1 payload to ParseExif. That reads the
 * orientation from the first TIFF directory and the thumbnail's place from the second, through a
 * reader that checks bounds. Positions are relative to the TIFF block until ParseExif converts
 * them to offsets in the searched bytes, which are then used to cut the JPEG out.
 */
#include "core/io/ExifThumbnail.h"

#include <algorithm>
#include <fstream>

namespace lumivra {

namespace {

// Reads within one TIFF block (the EXIF segment's payload after "Exif\0\0").
struct TTiffReader {
    const std::uint8_t* Data;
    std::size_t Size;
    bool Little;

    bool U16(std::size_t at, std::uint32_t& v) const {
        // Compares by subtraction, since at + 2 could wrap around for a huge offset. On failure v
        // is left untouched.
        if (at > Size || Size - at < 2) return false;
        v = Little ? std::uint32_t(Data[at] | (Data[at + 1] << 8)) : std::uint32_t((Data[at] << 8) | Data[at + 1]);
        return true;
    }
    bool U32(std::size_t at, std::uint32_t& v) const {
        if (at > Size || Size - at < 4) return false;
        const std::uint8_t* p = Data + at;
        v = Little ? std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24
                   : std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
        return true;
    }
    // The value of a SHORT or LONG entry (count 1) at entry offset e.
    bool EntryValue(std::size_t e, std::uint32_t& v) const {
        std::uint32_t type = 0, count = 0;
        // A 12-byte entry holds the tag at 0, the type at 2, the count at 4 and the value at 8.
        if (!U16(e + 2, type) || !U32(e + 4, count) || count != 1) return false;
        // A SHORT fills the first two bytes of the value field in either byte order, so it must
        // not be read as four.
        if (type == 3) return U16(e + 8, v);
        if (type == 4) return U32(e + 8, v);
        return false;
    }
};

// The flags tell a missing entry from a stored zero; Orientation 0 means none was read.
struct TIfdScan {
    std::uint32_t Next = 0;
    std::uint32_t Orientation = 0, ThumbOffset = 0, ThumbLength = 0;
    bool HasOffset = false, HasLength = false;
};

bool ScanIfd(const TTiffReader& r, std::uint32_t at, TIfdScan& out) {
    std::uint32_t count = 0;
    if (!r.U16(at, count)) return false;
    const std::size_t first = std::size_t(at) + 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A directory at 8 with two entries has them at 10 and 22, and the next directory's offset
        // at 34.
        const std::size_t e = first + std::size_t(i) * 12;
        std::uint32_t tag = 0, v = 0;
        if (!r.U16(e, tag)) return false;
        if (tag == 0x0112 && r.EntryValue(e, v)) out.Orientation = v;
        if (tag == 0x0201 && r.EntryValue(e, v)) {
            out.ThumbOffset = v;
            out.HasOffset = true;
        }
        if (tag == 0x0202 && r.EntryValue(e, v)) {
            out.ThumbLength = v;
            out.HasLength = true;
        }
    }
    return r.U32(first + std::size_t(count) * 12, out.Next);
}

// The payload of an EXIF segment: "Exif\0\0" and a TIFF block.
TExifThumbnail ParseExif(const std::uint8_t* seg, std::size_t size, std::size_t base) {
    TExifThumbnail result;
    static const std::uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    // 14 is the 6-byte header plus the 8-byte TIFF header, so the reads of tiff[0] and tiff[1]
    // below stay inside.
    if (size < 14 || !std::equal(kHeader, kHeader + 6, seg)) return result;
    const std::uint8_t* tiff = seg + 6;
    const std::size_t tiffSize = size - 6;
    TTiffReader r{tiff, tiffSize, tiff[0] == 'I'};
    if (!((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M'))) return result;
    std::uint32_t magic = 0, ifd0 = 0;
    if (!r.U16(2, magic) || magic != 42 || !r.U32(4, ifd0)) return result;
    TIfdScan first;
    if (!ScanIfd(r, ifd0, first)) return result;
    // Set before the thumbnail is looked for, so the orientation survives every later return.
    if (first.Orientation >= 1 && first.Orientation <= 8) result.Orientation = int(first.Orientation);
    // IFD1 must lie after IFD0's start; a directory pointing back at itself ends here.
    if (first.Next == 0 || first.Next == ifd0) return result;
    TIfdScan second;
    if (!ScanIfd(r, first.Next, second) || !second.HasOffset || !second.HasLength) return result;
    const std::size_t off = second.ThumbOffset, len = second.ThumbLength;
    // The minimum length also guarantees that the two marker bytes tested next exist.
    if (len < 4 || off > tiffSize || tiffSize - off < len) return result;
    // Only a JPEG (SOI marker) is of use.
    if (tiff[off] != 0xFF || tiff[off + 1] != 0xD8) return result;
    // With the payload at 6 and a thumbnail offset of 200, the JPEG starts at 6 + 6 + 200 = 212.
    result.Offset = base + 6 + off;
    result.Length = len;
    return result;
}

} // namespace

TExifThumbnail FindExifThumbnail(const std::uint8_t* data, std::size_t size) {
    TExifThumbnail none;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return none;
    std::size_t at = 2;
    int orientation = 1;
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return none;
        const std::uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
            at += 2;
            continue;
        }
        // Big-endian, and it counts its own two bytes: 00 10 means 16, so a payload of 14.
        const std::size_t length = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2) return none;
        const std::size_t payload = at + 4;
        const std::size_t payloadSize = length - 2;
        if (payload > size || size - payload < payloadSize) return none;
        // APP1 also carries other data such as XMP; ParseExif finds no EXIF header there and the
        // walk goes on.
        if (marker == 0xE1) {
            TExifThumbnail t = ParseExif(data + payload, payloadSize, payload);
            if (t.Found()) return t;
            if (t.Orientation != 1) orientation = t.Orientation;
        }
        at = payload + payloadSize;
    }
    none.Orientation = orientation;
    return none;
}

std::vector<std::uint8_t> ReadExifThumbnail(const std::string& path, int* orientation) {
    if (orientation) *orientation = 1;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // The EXIF segment follows the start of the file within a few segments of at most 64 KB.
    constexpr std::size_t kHead = 256 * 1024;
    std::vector<std::uint8_t> head(kHead);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(kHead));
    // A file shorter than the buffer ends the read early, so only the bytes received are searched.
    head.resize(std::size_t(in.gcount()));
    const TExifThumbnail t = FindExifThumbnail(head.data(), head.size());
    if (orientation) *orientation = t.Orientation;
    if (!t.Found()) return {};
    return std::vector<std::uint8_t>(head.begin() + std::ptrdiff_t(t.Offset),
                                     head.begin() + std::ptrdiff_t(t.Offset + t.Length));
}

} // namespace lumivra
