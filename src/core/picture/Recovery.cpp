/*
 * Turns a document into one block of bytes and back. EncodeRecovery lays the fields out with
 * TWriter and passes them to WrapRecoveryPayload, which compresses them and adds the header;
 * DecodeRecovery checks the header, inflates the payload and reads the same fields with TReader.
 * There are no field tags, so both sides must keep the same order and widths. Data that fails a
 * check raises ELumivraError, and the picture is returned only after the last byte has been
 * accounted for.
 */
#include "core/picture/Recovery.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/Errors.h"
#include "core/io/PictureFormats.h"
#include "core/picture/BlendModes.h"

namespace lumivra {

namespace {

constexpr char kMagic[12] = {'L', 'U', 'M', 'I', 'V', 'R', 'A', 'R', 'E', 'C', 0x1A, 0x0A};
constexpr std::uint32_t kVersion = 1;
// 28 bytes: mark at 0, version at 12, checksum at 16, payload size at 20, compressed data from 28.
constexpr std::size_t kHeader = sizeof(kMagic) + 4 + 4 + 8;
// zlib never inflates more than about 1032 bytes from one: a payload said to be larger
// than that is a damaged file, refused before anything is allocated.
constexpr std::uint64_t kMaxInflation = 1032;

class TWriter {
public:
    std::vector<std::uint8_t> Bytes;
    void U8(std::uint32_t v) { Bytes.push_back(std::uint8_t(v)); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) Bytes.push_back(std::uint8_t(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(std::uint32_t(v)); }
    void Text(const std::string& s) {
        U32(std::uint32_t(s.size()));
        Raw(s.data(), s.size());
    }
    void Raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        Bytes.insert(Bytes.end(), b, b + n);
    }
};

class TReader {
public:
    TReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    const std::uint8_t* Take(std::size_t n) {
        // Compares with what is left instead of adding n to FPos, because a huge n read from the
        // file could wrap the sum; FPos never passes FSize, so the subtraction cannot wrap.
        if (FSize - FPos < n) Damaged("cut short");
        const std::uint8_t* p = FData + FPos;
        FPos += n;
        return p;
    }
    std::uint32_t U8() { return *Take(1); }
    std::uint32_t U32() {
        const std::uint8_t* p = Take(4);
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
    std::int32_t I32() { return std::int32_t(U32()); }
    std::string Text() {
        const std::uint32_t n = U32();
        const std::uint8_t* p = Take(n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    std::size_t Left() const { return FSize - FPos; }
    [[noreturn]] static void Damaged(const std::string& what) {
        throw ELumivraError("damaged recovery file (" + what + ")");
    }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

void PutU64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Checks w x h before anything is allocated and that its bytes are there.
void CheckPlane(TReader& r, std::uint32_t w, std::uint32_t h, std::size_t bytesPerPixel) {
    if (w == 0 && h == 0) return;
    CheckRasterSize(w, h);
    // Dividing avoids a product that could overflow. With 100 bytes left, 4 bytes per pixel and w
    // = 5, there is room for 100 / 4 / 5 = 5 rows, so h = 6 is refused.
    if (r.Left() / bytesPerPixel / w < h) TReader::Damaged("pixels missing");
}

} // namespace

std::vector<std::uint8_t> EncodeRecovery(const TRecoveredPicture& document) {
    const TPicture& pic = document.Picture;
    TWriter w;
    w.Text(document.FileName);
    w.U8(document.Animated);
    w.I32(document.FrameDelay);
    w.U32(std::uint32_t(pic.LayerCount()));
    w.I32(pic.Layers.CurrentIndex());
    for (int i = 0; i < pic.LayerCount(); ++i) {
        const TLayer& l = pic.Layers[i];
        w.Text(l.Name);
        w.I32(l.PosX);
        w.I32(l.PosY);
        // One bit each: a layer that is visible and selectable but neither locked nor a mask is
        // stored as 1 + 8 = 9.
        w.U8(std::uint32_t(l.Visible) | std::uint32_t(l.Locked) << 1 | std::uint32_t(l.IsMask) << 2 |
             std::uint32_t(l.Selectable) << 3);
        w.I32(l.Opacity);
        w.I32(l.BlendMode);
        w.U32(std::uint32_t(l.Width()));
        w.U32(std::uint32_t(l.Height()));
        w.Raw(l.Bitmap.Colour.Data(), l.Bitmap.Colour.SizeBytes());
        w.Raw(l.Bitmap.Alpha.Data(), l.Bitmap.Alpha.SizeBytes());
    }
    const TSelection& sel = pic.Selection();
    w.U8(sel.HasSelection());
    w.U32(std::uint32_t(sel.Width()));
    w.U32(std::uint32_t(sel.Height()));
    w.Raw(sel.Mask().Data(), sel.Mask().SizeBytes());

    return WrapRecoveryPayload(w.Bytes.data(), w.Bytes.size());
}

std::vector<std::uint8_t> WrapRecoveryPayload(const std::uint8_t* payload, std::size_t size) {
    // Goes in as the room available, the worst case for this size, and comes back from compress2
    // as the length really used, to which out is then cut.
    uLongf packed = compressBound(uLong(size));
    std::vector<std::uint8_t> out(kHeader + packed);
    // Level 1: the copy is written often and in the background; speed matters more than size.
    if (compress2(out.data() + kHeader, &packed, payload, uLong(size), 1) != Z_OK)
        throw ELumivraError("the recovery copy could not be compressed");
    out.resize(kHeader + packed);
    std::memcpy(out.data(), kMagic, sizeof(kMagic));
    for (int i = 0; i < 4; ++i) out[sizeof(kMagic) + std::size_t(i)] = std::uint8_t(kVersion >> (8 * i));
    // The size must be in place before the checksum is taken, which covers everything from offset
    // 20; the checksum itself sits at 16, outside its own range.
    PutU64(out, sizeof(kMagic) + 8, size);
    const std::uint32_t crc = std::uint32_t(crc32(0, out.data() + sizeof(kMagic) + 8, uInt(out.size() - sizeof(kMagic) - 8)));
    for (int i = 0; i < 4; ++i) out[sizeof(kMagic) + 4 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
    return out;
}

TRecoveredPicture DecodeRecovery(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader || std::memcmp(data, kMagic, sizeof(kMagic)) != 0) TReader::Damaged("not a recovery file");
    TReader head(data + sizeof(kMagic), kHeader - sizeof(kMagic));
    if (head.U32() != kVersion) TReader::Damaged("unknown version");
    const std::uint32_t crc = head.U32();
    if (std::uint32_t(crc32(0, data + sizeof(kMagic) + 8, uInt(size - sizeof(kMagic) - 8))) != crc)
        TReader::Damaged("checksum");
    std::uint64_t rawSize = 0;
    for (int i = 0; i < 8; ++i) rawSize |= std::uint64_t(data[sizeof(kMagic) + 8 + std::size_t(i)]) << (8 * i);
    // 100 compressed bytes may claim at most 100 * 1032 + 64 = 103264 bytes.
    if (rawSize > (size - kHeader) * kMaxInflation + 64) TReader::Damaged("impossible size");
    std::vector<std::uint8_t> payload(rawSize);
    uLongf got = uLongf(rawSize);
    // got enters as the buffer's capacity and returns as the bytes produced; a stream that ends
    // short of the declared size is refused too.
    if (uncompress(payload.data(), &got, data + kHeader, uLong(size - kHeader)) != Z_OK || got != rawSize)
        TReader::Damaged("compressed data");

    TReader r(payload.data(), payload.size());
    TRecoveredPicture out;
    out.FileName = r.Text();
    out.Animated = r.U8() != 0;
    out.FrameDelay = r.I32();
    const std::uint32_t count = r.U32();
    const std::int32_t current = r.I32();
    // A layer takes at least 33 bytes: 29 of fixed fields with an empty name, plus 4 for one
    // pixel. Dividing by 30 therefore refuses no genuine count, yet bounds the loop by the bytes
    // present.
    if (count == 0 || count > r.Left() / 30) TReader::Damaged("layer count");
    TPicture& pic = out.Picture;
    for (std::uint32_t i = 0; i < count; ++i) {
        TLayer l;
        l.Name = r.Text();
        l.PosX = r.I32();
        l.PosY = r.I32();
        const std::uint32_t flags = r.U8();
        l.Visible = flags & 1;
        l.Locked = flags & 2;
        l.IsMask = flags & 4;
        l.Selectable = flags & 8;
        // An opacity or blend mode out of range is brought back to a usable value instead of
        // costing the user the whole file.
        l.Opacity = std::clamp(r.I32(), 0, 255);
        l.BlendMode = r.I32();
        if (l.BlendMode < 0 || l.BlendMode >= kBlendModeCount) l.BlendMode = 0;
        const std::uint32_t w = r.U32(), h = r.U32();
        if (w == 0 || h == 0) TReader::Damaged("empty layer");
        // 4 bytes per pixel is 3 of colour plus 1 of alpha, so this one check covers both copies
        // below.
        CheckPlane(r, w, h, 4);
        l.Bitmap.SetSize(int(w), int(h));
        std::memcpy(l.Bitmap.Colour.Data(), r.Take(l.Bitmap.Colour.SizeBytes()), l.Bitmap.Colour.SizeBytes());
        std::memcpy(l.Bitmap.Alpha.Data(), r.Take(l.Bitmap.Alpha.SizeBytes()), l.Bitmap.Alpha.SizeBytes());
        pic.Layers.Append(std::move(l));
    }
    pic.Layers.SetCurrentIndex(std::clamp(current, 0, int(count) - 1));
    const bool hasSelection = r.U8() != 0;
    const std::uint32_t mw = r.U32(), mh = r.U32();
    CheckPlane(r, mw, mh, 1);
    const std::uint8_t* mask = r.Take(std::size_t(mw) * mh);
    TSelection& sel = pic.Selection();  // sized to the picture
    // The mask is only taken over when it fits layer 0; otherwise the picture is still restored,
    // without a selection. The flag is stored apart from the mask since it may differ from what
    // the bytes say.
    if (int(mw) == sel.Width() && int(mh) == sel.Height()) {
        if (sel.Mask().SizeBytes()) std::memcpy(sel.Mask().Data(), mask, sel.Mask().SizeBytes());
        sel.SetHasSelectionFlag(hasSelection);
    } else {
        sel.Clear();
    }
    if (r.Left() != 0) TReader::Damaged("trailing bytes");
    return out;
}

void WriteRecoveryFile(const std::string& path, const TRecoveredPicture& document) {
    WriteFileAtomically(path, EncodeRecovery(document));
}

TRecoveredPicture ReadRecoveryFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    try {
        return DecodeRecovery(bytes.data(), bytes.size());
    } catch (const ELumivraError& e) {
        throw ELumivraError(path + ": " + e.what());
    }
}

} // namespace lumivra
