/*
 * Builds whole picture files as byte vectors, so that a test can hand a decoder known pixels and
 * know what should come back. The builders share no state. DICOM, metafile and XCF bytes are
 * appended field by field; a length, checksum or offset that depends on later bytes is had either
 * by building that part first in its own buffer or by patching zeros reserved for it. MakeDng
 * instead lets libtiff write a temporary file and reads it back. Arguments are not checked, so
 * callers must pass sizes that fit the fields and match the samples.
 */
#pragma once
// Small files of formats no test program can make for us, built byte by byte: DICOM data
// sets, Windows metafiles and camera RAW files (DNG, a RAW format LibRaw reads).
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumivra::iotest {

using TFileBytes = std::vector<std::uint8_t>;

// ---- DICOM (explicit VR little endian)

struct TDicomSpec {
    // Samples must hold Width x Height x Frames values, three times as many for "RGB". Nothing
    // compares the count with these fields.
    int Width = 4, Height = 3, Frames = 1;
    int BitsAllocated = 16;          // 8 or 16
    bool Signed = false;
    std::string Photometric = "MONOCHROME2";
    std::string WindowCentre;        // empty: no window
    std::string WindowWidth;
    std::string Slope, Intercept;    // empty: none
    std::vector<int> Samples;        // every sample of every frame, in order
};

// Appends one element: tag, two-letter type, length, value, all little endian. A Height of 3 comes
// out as 28 00 10 00, 'U' 'S', 02 00, 03 00. The value must already have an even length, as DICOM
// demands; DicomText and the padding of the pixels see to that.
inline void DicomElement(TFileBytes& out, std::uint16_t group, std::uint16_t element, const char* vr,
                         const TFileBytes& value) {
    auto u16 = [&](std::uint32_t v) { out.push_back(std::uint8_t(v)), out.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(group), u16(element);
    out.push_back(std::uint8_t(vr[0])), out.push_back(std::uint8_t(vr[1]));
    // These types carry two reserved bytes and a 32-bit length. The others have a 16-bit length,
    // so their values must stay below 64 KiB; pixel data is OB or OW and may be larger.
    const bool longForm = !std::strcmp(vr, "OB") || !std::strcmp(vr, "OW") || !std::strcmp(vr, "UN") ||
                          !std::strcmp(vr, "SQ") || !std::strcmp(vr, "UT");
    if (longForm) {
        u16(0), u32(std::uint32_t(value.size()));
    } else {
        u16(std::uint32_t(value.size()));
    }
    out.insert(out.end(), value.begin(), value.end());
}

// Pads to an even length. UIDs (type UI) are padded with a zero byte, other text with a space,
// hence the pad argument.
inline TFileBytes DicomText(std::string s, char pad = ' ') {
    if (s.size() % 2) s += pad;
    return TFileBytes(s.begin(), s.end());
}

inline TFileBytes DicomU16(std::uint16_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }

// Elements must follow in ascending tag order, which is why the intercept (0028,1052) is written
// before the slope (0028,1053). A new element has to go in at its tag's place.
inline TFileBytes MakeDicom(const TDicomSpec& spec) {
    TFileBytes out(132, 0);
    std::memcpy(out.data() + 128, "DICM", 4);
    // File meta information (group 2) with its length.
    TFileBytes meta;
    DicomElement(meta, 0x0002, 0x0001, "OB", {0, 1});
    DicomElement(meta, 0x0002, 0x0002, "UI", DicomText("1.2.840.10008.5.1.4.1.1.7", '\0'));
    DicomElement(meta, 0x0002, 0x0003, "UI", DicomText("1.2.3.4.5.6.7", '\0'));
    DicomElement(meta, 0x0002, 0x0010, "UI", DicomText("1.2.840.10008.1.2.1", '\0'));
    // The group length comes before the elements it counts, so they are built apart first. Here
    // they take 14 + 34 + 22 + 28 = 98 bytes, stored as 62 00 00 00.
    TFileBytes length = {std::uint8_t(meta.size()), std::uint8_t(meta.size() >> 8), std::uint8_t(meta.size() >> 16), 0};
    DicomElement(out, 0x0002, 0x0000, "UL", length);
    out.insert(out.end(), meta.begin(), meta.end());

    DicomElement(out, 0x0008, 0x0016, "UI", DicomText("1.2.840.10008.5.1.4.1.1.7", '\0'));
    DicomElement(out, 0x0008, 0x0060, "CS", DicomText("OT"));
    const bool colour = spec.Photometric == "RGB";
    DicomElement(out, 0x0028, 0x0002, "US", DicomU16(colour ? 3 : 1));
    DicomElement(out, 0x0028, 0x0004, "CS", DicomText(spec.Photometric));
    // Planar configuration 0: the samples of a pixel lie together (R, G, B, R, G, B), so Samples
    // must be interleaved for colour.
    if (colour) DicomElement(out, 0x0028, 0x0006, "US", DicomU16(0));
    if (spec.Frames > 1) DicomElement(out, 0x0028, 0x0008, "IS", DicomText(std::to_string(spec.Frames)));
    DicomElement(out, 0x0028, 0x0010, "US", DicomU16(std::uint16_t(spec.Height)));
    DicomElement(out, 0x0028, 0x0011, "US", DicomU16(std::uint16_t(spec.Width)));
    DicomElement(out, 0x0028, 0x0100, "US", DicomU16(std::uint16_t(spec.BitsAllocated)));
    DicomElement(out, 0x0028, 0x0101, "US", DicomU16(std::uint16_t(spec.BitsAllocated)));
    // The high bit counts from zero: 15 for 16-bit samples, 7 for 8-bit ones.
    DicomElement(out, 0x0028, 0x0102, "US", DicomU16(std::uint16_t(spec.BitsAllocated - 1)));
    DicomElement(out, 0x0028, 0x0103, "US", DicomU16(spec.Signed ? 1 : 0));
    if (!spec.WindowCentre.empty()) DicomElement(out, 0x0028, 0x1050, "DS", DicomText(spec.WindowCentre));
    if (!spec.WindowWidth.empty()) DicomElement(out, 0x0028, 0x1051, "DS", DicomText(spec.WindowWidth));
    if (!spec.Intercept.empty()) DicomElement(out, 0x0028, 0x1052, "DS", DicomText(spec.Intercept));
    if (!spec.Slope.empty()) DicomElement(out, 0x0028, 0x1053, "DS", DicomText(spec.Slope));
    TFileBytes pixels;
    for (int v : spec.Samples) {
        // The low byte goes first and negative values keep their two's complement bits: -2 becomes
        // FE FF at 16 bits. At 8 bits the low byte alone is kept.
        pixels.push_back(std::uint8_t(v));
        if (spec.BitsAllocated == 16) pixels.push_back(std::uint8_t(v >> 8));
    }
    if (pixels.size() % 2) pixels.push_back(0);
    DicomElement(out, 0x7FE0, 0x0010, spec.BitsAllocated == 16 ? "OW" : "OB", pixels);
    return out;
}

// ---- Windows metafile: a placeable file of the given size (1440 units an inch), filled
// white, with a rectangle filled with one colour (0x00BBGGRR) from (left, top) to (right,
// bottom) in the file's units, drawn without an outline.

inline TFileBytes MakeWmf(int unitsWide, int unitsHigh, std::uint32_t colour, int left, int top, int right, int bottom) {
    TFileBytes body;
    auto u16 = [](TFileBytes& b, std::uint32_t v) { b.push_back(std::uint8_t(v)), b.push_back(std::uint8_t(v >> 8)); };
    auto u32 = [&](TFileBytes& b, std::uint32_t v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
    std::uint32_t maxRecord = 0;
    auto record = [&](std::uint16_t function, const std::vector<std::uint16_t>& params) {
        // Sizes count 16-bit words, including the record's own three: two for the size and one for
        // the function. The pen record, with five parameters, is the largest at 8 words.
        const std::uint32_t words = 3 + std::uint32_t(params.size());
        maxRecord = std::max(maxRecord, words);
        u32(body, words);
        u16(body, function);
        for (std::uint16_t p : params) u16(body, p);
    };
    record(0x020B, {0, 0});                                                     // SETWINDOWORG(y, x)
    record(0x020C, {std::uint16_t(unitsHigh), std::uint16_t(unitsWide)});      // SETWINDOWEXT(y, x)
    // Objects are known by the slot they fall into, the lowest free one: this pen takes slot 0 and
    // the brush after it slot 1. The select records rely on that order.
    record(0x02FA, {5, 0, 0, 0, 0});                                            // CREATEPENINDIRECT (null pen)
    record(0x012D, {0});                                                        // SELECTOBJECT pen
    record(0x02FC, {0, 0xFFFF, 0x00FF, 0});                                     // CREATEBRUSHINDIRECT white
    record(0x012D, {1});                                                        // SELECTOBJECT brush
    record(0x041B, {std::uint16_t(unitsHigh), std::uint16_t(unitsWide), 0, 0});  // RECTANGLE: the whole frame
    // Frees slot 1, so the next brush takes it again and two slots are enough for the whole file.
    record(0x01F0, {1});                                                        // DELETEOBJECT white brush
    // The colour is split low word first: 0x00BBGGRR gives GGRR and then 00BB, so pure red
    // (0x000000FF) is stored as 0x00FF, 0x0000.
    record(0x02FC, {0, std::uint16_t(colour & 0xFFFF), std::uint16_t(colour >> 16), 0});  // CREATEBRUSHINDIRECT
    record(0x012D, {1});                                                        // SELECTOBJECT brush
    record(0x041B, {std::uint16_t(bottom), std::uint16_t(right), std::uint16_t(top), std::uint16_t(left)});  // RECTANGLE
    record(0x0000, {});                                                         // EOF

    TFileBytes out;
    // Placeable header.
    u32(out, 0x9AC6CDD7);
    u16(out, 0);
    u16(out, 0), u16(out, 0), u16(out, std::uint32_t(unitsWide)), u16(out, std::uint32_t(unitsHigh));
    u16(out, 1440);
    u32(out, 0);
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten words before it, so it must be taken when exactly those
    // 20 bytes are in the buffer.
    for (std::size_t i = 0; i < out.size(); i += 2) checksum ^= std::uint16_t(out[i] | (out[i + 1] << 8));
    u16(out, checksum);
    // Standard header.
    u16(out, 1), u16(out, 9), u16(out, 0x0300);
    // The size in words covers this header (9) and the records, but not the placeable header: 9 +
    // 65 = 74 for the records above.
    u32(out, std::uint32_t(9 + body.size() / 2));
    u16(out, 2);
    u32(out, maxRecord);
    u16(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// ---- Camera RAW: a DNG with a 2 x 2 RGGB colour filter, 16-bit samples, the same value
// under every filter colour (a neutral grey picture once white-balanced), and an
// orientation (1 = as stored, 6 = turned a quarter clockwise).

inline TFileBytes MakeDng(int w, int h, int value, int orientation) {
    // The name depends on the process alone, so test programs running side by side keep apart,
    // while calls within one process share the path and must not overlap.
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/lumivra_dng_" +
                             std::to_string(::getpid()) + ".dng";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    // An empty result means that the temporary file could not be created.
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_MAKE, "Lumivra");
    TIFFSetField(t, TIFFTAG_MODEL, "Test Sensor");
    const std::uint16_t repeat[2] = {2, 2};
    TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
    // Colour indices of the 2 x 2 cell, row by row: red, green, green, blue.
    const std::uint8_t pattern[4] = {0, 1, 1, 2};
    TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, pattern);
    const std::uint8_t version[4] = {1, 4, 0, 0};
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Lumivra Test Sensor");
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, matrix);
    // Equal neutral values mean that equal raw samples are grey, so white balancing leaves the
    // single sample value without a tint.
    const float neutral[3] = {1, 1, 1};
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_WHITELEVEL, 1, std::vector<std::uint32_t>{65535}.data());
    std::vector<std::uint16_t> row(static_cast<std::size_t>(w), std::uint16_t(value));
    for (int y = 0; y < h; ++y) TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    // Closing writes the TIFF directory, so the file can be read back only after this.
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    TFileBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::remove(path.c_str());
    return bytes;
}

// ---- GIMP picture (XCF version 0): RGBA layers given top first, as the file lists them,
// with tiles stored plainly (compression 0) or run-length encoded as literals (1).

struct TXcfLayer {
    std::string Name;
    // Left and Top place the layer on the canvas and may be negative; they are stored in two's
    // complement.
    int Width = 1, Height = 1, Left = 0, Top = 0;
    int Opacity = 255;
    bool Visible = true;
    int Mode = 0;                      // GIMP's legacy mode numbers
    std::vector<std::uint8_t> Rgba;    // Width x Height x 4
};

inline TFileBytes MakeXcf(int w, int h, const std::vector<TXcfLayer>& layers, int compression) {
    TFileBytes out;
    auto u32 = [](TFileBytes& b, std::uint32_t v) {
        for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
    };
    // Overwrites four bytes reserved earlier, once the offset they stand for is known. Offsets are
    // 32-bit and count from the start of the file.
    auto set32 = [](TFileBytes& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * (3 - i)));
    };
    const std::string magic = "gimp xcf file";
    out.insert(out.end(), magic.begin(), magic.end());
    out.push_back(0);
    u32(out, std::uint32_t(w)), u32(out, std::uint32_t(h)), u32(out, 0);
    // A property is a number, the length of its payload and the payload. Number 17 is the
    // compression, with one byte; number 0 with length 0 ends the list.
    u32(out, 17), u32(out, 1), out.push_back(std::uint8_t(compression));
    u32(out, 0), u32(out, 0);
    // One zero is reserved for each layer and one more to end the list. The table starts at byte
    // 43, so with a single layer that layer begins at 43 + 8 + 4 = 55.
    const std::size_t table = out.size();
    for (std::size_t i = 0; i <= layers.size(); ++i) u32(out, 0);
    u32(out, 0);  // no channels
    for (std::size_t li = 0; li < layers.size(); ++li) {
        const TXcfLayer& L = layers[li];
        set32(out, table + 4 * li, std::uint32_t(out.size()));
        u32(out, std::uint32_t(L.Width)), u32(out, std::uint32_t(L.Height)), u32(out, 1);
        // The length of the name includes its closing zero byte, so an empty name has length 1.
        u32(out, std::uint32_t(L.Name.size() + 1));
        out.insert(out.end(), L.Name.begin(), L.Name.end());
        out.push_back(0);
        u32(out, 6), u32(out, 4), u32(out, std::uint32_t(L.Opacity));
        u32(out, 8), u32(out, 4), u32(out, L.Visible ? 1 : 0);
        u32(out, 7), u32(out, 4), u32(out, std::uint32_t(L.Mode));
        u32(out, 15), u32(out, 8), u32(out, std::uint32_t(L.Left)), u32(out, std::uint32_t(L.Top));
        u32(out, 0), u32(out, 0);
        const std::size_t pointers = out.size();
        u32(out, 0), u32(out, 0);  // hierarchy, mask
        set32(out, pointers, std::uint32_t(out.size()));
        u32(out, std::uint32_t(L.Width)), u32(out, std::uint32_t(L.Height)), u32(out, 4);
        const std::size_t levelPointer = out.size();
        // One level pointer and the zero that ends the list; the first is filled in on the next
        // line.
        u32(out, 0), u32(out, 0);
        set32(out, levelPointer, std::uint32_t(out.size()));
        u32(out, std::uint32_t(L.Width)), u32(out, std::uint32_t(L.Height));
        // Rounds up to whole tiles: a width of 100 gives (100 + 63) / 64 = 2 columns, 64 and 36
        // pixels wide. Edge tiles are stored at their smaller size.
        const int tilesX = (L.Width + 63) / 64, tilesY = (L.Height + 63) / 64;
        const std::size_t tilePointers = out.size();
        for (int t = 0; t <= tilesX * tilesY; ++t) u32(out, 0);
        for (int t = 0; t < tilesX * tilesY; ++t) {
            set32(out, tilePointers + 4 * std::size_t(t), std::uint32_t(out.size()));
            const int tx = t % tilesX, ty = t / tilesX;
            const int tw = std::min(64, L.Width - tx * 64), th = std::min(64, L.Height - ty * 64);
            // Gathers the tile's pixels from the layer's rows, top row first. Rgba is indexed
            // without a check, so it must hold Width x Height x 4 bytes.
            std::vector<std::uint8_t> tile;
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    for (int c = 0; c < 4; ++c)
                        tile.push_back(L.Rgba[(std::size_t(ty * 64 + y) * std::size_t(L.Width) + std::size_t(tx * 64 + x)) * 4 + std::size_t(c)]);
            if (compression == 0) {
                out.insert(out.end(), tile.begin(), tile.end());
                continue;
            }
            // Run-length data holds the four channels one after another, each as its own series of
            // runs, unlike the interleaved plain tiles.
            const std::size_t n = tile.size() / 4;
            for (int c = 0; c < 4; ++c)
                for (std::size_t k = 0; k < n;) {
                    // A literal run of n bytes starts with 256 - n, so 127 bytes give 129. Code
                    // 128 announces a long run with its own length field, hence the limit. A full
                    // tile has 4096 = 32 x 127 + 32 values a channel: 33 runs, the last with code
                    // 224.
                    const std::size_t count = std::min<std::size_t>(127, n - k);
                    out.push_back(std::uint8_t(256 - count));
                    for (std::size_t i = 0; i < count; ++i) out.push_back(tile[(k + i) * 4 + std::size_t(c)]);
                    k += count;
                }
        }
    }
    return out;
}

} // namespace lumivra::iotest
