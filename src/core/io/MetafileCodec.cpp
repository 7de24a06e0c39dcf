// Windows metafiles. WMF files are rendered by libwmf (its gd device, a PNG in memory) at
// their own size: the placeable header's size in inches at 96 pixels an inch, or the
// picture's bounding box for files without one. As libwmf does, what the records draw (their
// bounding box) is fitted to that size.
//
// Enhanced metafiles (EMF) have no rendering library in Debian: libwmf reads only WMF,
// libEMF only writes EMF and libUEMF parses and writes records without drawing them. They
// are recognised and refused with a clear message.
// Our header first: libwmf's headers define macros (U8, U16, ...) that would clash with it.
#include "core/io/Codecs.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <cstring>
#include <mutex>

namespace lumivra::io {

namespace {

constexpr double kDpi = 96;

// The PNG the renderer left in memory. Its length is not reported, but the PNG made by the
// renderer's own encoder ends with its IEND chunk.
TBytes TakePng(const std::uint8_t* p, std::size_t limit) {
    if (!p || limit < 8 || std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) != 0) return {};
    std::size_t pos = 8;
    while (pos + 12 <= limit) {
        const std::size_t length = (std::size_t(p[pos]) << 24) | (std::size_t(p[pos + 1]) << 16) |
                                   (std::size_t(p[pos + 2]) << 8) | p[pos + 3];
        const bool end = std::memcmp(p + pos + 4, "IEND", 4) == 0;
        if (length > limit - pos - 12) return {};
        pos += length + 12;
        if (end) return TBytes(p, p + pos);
    }
    return {};
}

struct TWmfGuard {
    wmfAPI* Api = nullptr;
    ~TWmfGuard() {
        if (Api) wmf_api_destroy(Api);
    }
};

// libwmf keeps state of its own outside the API object (its font engine); one file at a time.
std::mutex& WmfMutex() {
    static std::mutex m;
    return m;
}

bool IsWmf(const std::uint8_t* d, std::size_t n) {
    if (n >= 4 && d[0] == 0xD7 && d[1] == 0xCD && d[2] == 0xC6 && d[3] == 0x9A) return true;  // placeable
    return n >= 18 && (d[0] == 1 || d[0] == 2) && d[1] == 0 && d[2] == 9 && d[3] == 0;          // memory or disk
}

// Walks the headers and records before libwmf sees them: libwmf allocates what the header's
// largest record size says and trusts record sizes, so a file whose sizes do not fit its
// bytes is refused here.
void CheckWmf(const std::uint8_t* d, std::size_t n) {
    TByteReader r(d, n, "Windows metafile");
    if (r.U32LE() == 0x9AC6CDD7) {
        r.Seek(22);
    } else {
        r.Seek(0);
    }
    const std::uint16_t type = r.U16LE(), headerWords = r.U16LE(), version = r.U16LE();
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x100 && version != 0x300))
        throw EDecodeError("damaged Windows metafile (header)");
    r.U32LE();  // the file's size, often wrong in files of other programs
    r.U16LE();  // objects
    const std::uint32_t maxRecord = r.U32LE();
    r.U16LE();
    const std::size_t recordsStart = r.Pos();
    if (maxRecord < 3 || maxRecord > (n - recordsStart) / 2) throw EDecodeError("damaged Windows metafile (record size)");
    while (true) {
        const std::uint32_t words = r.U32LE();
        const std::uint16_t function = r.U16LE();
        if (words < 3 || words > maxRecord || std::size_t(words) * 2 - 6 > r.Size() - r.Pos())
            throw EDecodeError("damaged Windows metafile (record size)");
        if (function == 0) return;  // end of file
        r.Skip(std::size_t(words) * 2 - 6);
    }
}

} // namespace

TDecoded DecodeWmf(const std::uint8_t* data, std::size_t size) {
    if (!IsWmf(data, size)) throw EDecodeError("not a Windows metafile (wrong signature)");
    CheckWmf(data, size);
    std::lock_guard lock(WmfMutex());
    wmfAPI_Options options;
    std::memset(&options, 0, sizeof options);
    options.function = wmf_gd_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    TWmfGuard g;
    if (wmf_api_create(&g.Api, flags, &options) != wmf_E_None || !g.Api)
        throw EDecodeError("the metafile renderer could not start");
    // libwmf only reads the buffer; its interface is not const.
    if (wmf_mem_open(g.Api, const_cast<std::uint8_t*>(data), long(size)) != wmf_E_None)
        throw EDecodeError("damaged Windows metafile (header)");
    wmfD_Rect bbox;
    if (wmf_scan(g.Api, 0, &bbox) != wmf_E_None) throw EDecodeError("damaged Windows metafile (records)");
    unsigned int w = 0, h = 0;
    if (wmf_display_size(g.Api, &w, &h, kDpi, kDpi) != wmf_E_None || w == 0 || h == 0)
        throw EDecodeError("damaged Windows metafile (no picture size)");
    TPixelBudget budget;
    budget.Take(w, h);

    wmf_gd_t* gd = WMF_GD_GetData(g.Api);
    if (!(gd->flags & WMF_GD_SUPPORTS_PNG)) throw EDecodeError("the metafile renderer cannot make pictures here");
    gd->type = wmf_gd_png;
    gd->flags |= WMF_GD_OUTPUT_MEMORY | WMF_GD_OWN_BUFFER;  // the buffer goes with the API object
    gd->width = w;
    gd->height = h;
    gd->bbox = bbox;
    if (wmf_play(g.Api, 0, &bbox) != wmf_E_None) throw EDecodeError("damaged Windows metafile (drawing failed)");
    // A generous bound on the encoded picture: every pixel stored plainly, plus the chunks.
    const TBytes png = TakePng(reinterpret_cast<const std::uint8_t*>(gd->memory), std::size_t(w) * h * 5 + 65536);
    if (png.empty()) throw EDecodeError("damaged Windows metafile (nothing was drawn)");
    TDecoded out = DecodePng(png.data(), png.size());
    if (out.Images.size() != 1 || out.Images[0].Bitmap.Width() != int(w) || out.Images[0].Bitmap.Height() != int(h))
        throw EDecodeError("the metafile renderer gave a picture of the wrong size");
    return out;
}

TDecoded DecodeEmf(const std::uint8_t* data, std::size_t size) {
    if (size < 44 || data[0] != 1 || data[1] != 0 || data[2] != 0 || data[3] != 0 || std::memcmp(data + 40, " EMF", 4) != 0)
        throw EDecodeError("not an enhanced metafile (wrong signature)");
    throw EDecodeError("enhanced metafiles (EMF) cannot be drawn here: no EMF renderer is available; "
                       "convert it to WMF, SVG or PNG with another program first");
}

} // namespace lumivra::io
