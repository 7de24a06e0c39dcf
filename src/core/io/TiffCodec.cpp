// TIFF through libtiff, reading from and writing to memory. Every page is read through
// libtiff's RGBA interface, which handles strips and tiles, grey, palette, RGB, CMYK, YCbCr
// and 16-bit samples alike.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/io/Codecs.h"
#include "core/pixels/ChannelOrder.h"

namespace lumivra::io {

namespace {

// Carries libtiff's last message from the error handler to the code that throws. InstallHandlers
// empties it at the start of each decode or encode, and TiffFail and EncodeTiff's fail append it
// to their exceptions. The handlers are process-wide, so the text is kept per thread: two pictures
// handled at once do not mix their messages.
thread_local std::string GTiffError;

// Only records the message, cut to 511 characters, and a later one replaces an earlier one. It
// does not throw, because an exception would have to pass through libtiff's C frames; callers look
// at libtiff's return values and throw themselves.
void TiffErrorHandler(const char* module, const char* fmt, va_list ap) {
    char text[512];
    std::vsnprintf(text, sizeof text, fmt, ap);
    GTiffError = module ? std::string(module) + ": " + text : std::string(text);
}
// Replaces libtiff's default handler, which prints warnings to stderr.
void TiffWarningHandler(const char*, const char*, va_list) {}

// The handle libtiff passes back to the callbacks below. A non-null WriteData selects writing, and
// then the vector's own size counts and Size is ignored. It owns neither buffer, so both must
// outlive the TIFF handle.
struct TMemoryFile {
    const std::uint8_t* ReadData = nullptr;  // reading: the file
    TBytes* WriteData = nullptr;             // writing: the growing file
    std::size_t Size = 0;
    std::size_t Pos = 0;
};

// Returns fewer bytes than asked near the end and 0 at or past it, which libtiff treats as a short
// read. While writing it reads back from the growing vector.
tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<TMemoryFile*>(h);
    const std::uint8_t* data = f->WriteData ? f->WriteData->data() : f->ReadData;
    const std::size_t total = f->WriteData ? f->WriteData->size() : f->Size;
    if (size <= 0 || f->Pos >= total) return 0;
    const std::size_t n = std::min(std::size_t(size), total - f->Pos);
    std::memcpy(buf, data + f->Pos, n);
    f->Pos += n;
    return tsize_t(n);
}

// Overwrites in place after a seek back, as libtiff does to patch directory offsets, and grows the
// vector only when the write passes its end.
tsize_t MemWrite(thandle_t h, tdata_t buf, tsize_t size) {
    auto* f = static_cast<TMemoryFile*>(h);
    if (!f->WriteData || size < 0) return 0;
    if (f->WriteData->size() < f->Pos + std::size_t(size)) f->WriteData->resize(f->Pos + std::size_t(size));
    std::memcpy(f->WriteData->data() + f->Pos, buf, std::size_t(size));
    f->Pos += std::size_t(size);
    return size;
}

// The offset is unsigned, so a backward seek arrives as a huge number and the addition wraps to
// the right place: position 100 with offset -20 gives 80. A result before the start, such as 10
// with -20, wraps to nearly 2^64 and fails the 2^40 limit. Positions past the end are accepted:
// MemRead then gives 0 and MemWrite grows the vector.
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<TMemoryFile*>(h);
    const std::size_t total = f->WriteData ? f->WriteData->size() : f->Size;
    std::uint64_t base = whence == SEEK_CUR ? f->Pos : whence == SEEK_END ? total : 0;
    const std::uint64_t pos = base + off;
    if (pos > (std::uint64_t(1) << 40)) return toff_t(-1);
    f->Pos = std::size_t(pos);
    return pos;
}

// Nothing to release: the bytes belong to the caller.
int MemClose(thandle_t) { return 0; }

toff_t MemSize(thandle_t h) {
    auto* f = static_cast<TMemoryFile*>(h);
    return f->WriteData ? f->WriteData->size() : f->Size;
}

// Refused while writing, since the vector may move its storage each time it grows.
int MemMap(thandle_t h, tdata_t* base, toff_t* size) {
    auto* f = static_cast<TMemoryFile*>(h);
    if (f->WriteData) return 0;
    *base = const_cast<std::uint8_t*>(f->ReadData);
    *size = f->Size;
    return 1;
}
void MemUnmap(thandle_t, tdata_t, toff_t) {}

// Closes the handle on every way out, exceptions included. TIFFClose may still call the callbacks,
// so the guard must be declared after the TMemoryFile it uses, to be destroyed first.
struct TTiffGuard {
    TIFF* Tif = nullptr;
    ~TTiffGuard() {
        if (Tif) TIFFClose(Tif);
    }
};

void InstallHandlers() {
    TIFFSetErrorHandler(&TiffErrorHandler);
    TIFFSetWarningHandler(&TiffWarningHandler);
    GTiffError.clear();
}

[[noreturn]] void TiffFail(const char* what) {
    std::string msg = "damaged TIFF file (" + std::string(what);
    if (!GTiffError.empty()) msg += ": " + GTiffError;
    throw EDecodeError(msg + ")");
}

// Bounds the page loop, since the number of pages comes from the file's own chain of directories.
constexpr int kMaxPages = 10000;

} // namespace

TDecoded DecodeTiff(const std::uint8_t* data, std::size_t size) {
    // Eight bytes is the length of a classic TIFF header; II and MM mark little-endian and
    // big-endian files. The rest of the header is left to libtiff.
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        throw EDecodeError("not a TIFF file (wrong signature)");
    InstallHandlers();
    TMemoryFile file;
    file.ReadData = data;
    file.Size = size;
    TTiffGuard g;
    // No single buffer of libtiff's own (a strip, a tile, the RGBA interface's rows) may pass
    // the bytes a picture may take: a hostile header fails here instead of allocating it.
    const std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    // Without options the open below still works, with libtiff's default of no such limit.
    if (options)
        TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                            tmsize_t(std::min<std::int64_t>(DecodeLimits().MaxBytes, std::numeric_limits<tmsize_t>::max())));
    // The "m" in the mode turns memory mapping off, so the file's bytes are fetched through
    // MemRead and its bounds check.
    g.Tif = TIFFClientOpenExt("memory", "rm", &file, &MemRead, &MemWrite, &MemSeek, &MemClose, &MemSize, &MemMap, &MemUnmap,
                              options.get());
    if (!g.Tif) TiffFail("header");
    TPixelBudget budget;
    TDecoded out;
    do {
        if (int(out.Images.size()) >= kMaxPages) throw EDecodeError("damaged TIFF file (too many pages)");
        std::uint32_t w = 0, h = 0;
        if (!TIFFGetField(g.Tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(g.Tif, TIFFTAG_IMAGELENGTH, &h))
            TiffFail("page without a size");
        // Charged before SetSize and the row or RGBA buffers, so the size in the header is counted
        // before memory is allocated for it.
        budget.Take(w, h, 4);  // the RGBA reading interface fills a buffer of its own
        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        TIFFGetField(g.Tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        // Only the first extra sample can be alpha. -1 stands for none declared, because 0 is a
        // real value (EXTRASAMPLE_UNSPECIFIED).
        const int alphaKind = extraCount > 0 && extra ? extra[0] : -1;
        std::uint16_t bits = 1, spp = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
        TIFFGetFieldDefaulted(g.Tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(g.Tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(g.Tif, TIFFTAG_PLANARCONFIG, &planar);
        // This tag has no default in libtiff. Left at 0, which is PHOTOMETRIC_MINISWHITE, the page
        // gets no colour samples below and goes to the RGBA interface.
        TIFFGetField(g.Tif, TIFFTAG_PHOTOMETRIC, &photometric);
        TPictureImage image;
        image.Bitmap.SetSize(int(w), int(h));
        std::uint8_t* c = image.Bitmap.Colour.Data();
        std::uint8_t* a = image.Bitmap.Alpha.Data();
        const std::size_t n = std::size_t(w) * h;

        // RGB, grey and CMYK strips of 8 or 16 bits are read as they are, which keeps the
        // colour of translucent pixels exact; everything else goes through the RGBA interface.
        std::uint16_t inkSet = INKSET_CMYK;
        TIFFGetFieldDefaulted(g.Tif, TIFFTAG_INKSET, &inkSet);
        const int colourSamples = photometric == PHOTOMETRIC_RGB          ? 3
                                  : photometric == PHOTOMETRIC_MINISBLACK ? 1
                                  : photometric == PHOTOMETRIC_SEPARATED && inkSet == INKSET_CMYK ? 4
                                                                                                  : 0;
        const bool direct = (bits == 8 || bits == 16) && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(g.Tif) &&
                            colourSamples > 0 && spp >= colourSamples;
        if (direct) {
            const bool alpha = spp > colourSamples &&
                               (alphaKind == EXTRASAMPLE_ASSOCALPHA || alphaKind == EXTRASAMPLE_UNASSALPHA);
            const bool associated = alphaKind == EXTRASAMPLE_ASSOCALPHA;
            const std::size_t bytesPerSample = bits / 8;
            const tmsize_t lineSize = TIFFScanlineSize(g.Tif);
            // The sample offsets below are computed from w, spp and the sample size, so a shorter
            // row would be read past its end. A row of 100 pixels with four 16-bit samples needs
            // 800 bytes.
            if (lineSize < tmsize_t(std::size_t(w) * spp * bytesPerSample)) TiffFail("row size");
            // Thousands of samples a pixel make one row larger than the picture itself.
            budget.TakeBytes(std::int64_t(lineSize));
            std::vector<std::uint8_t> line(static_cast<std::size_t>(lineSize));
            // Sample k of pixel x, brought to 0..255. 16-bit values, already in the machine's byte
            // order, are scaled with rounding: 32768 gives (8355840 + 32767) / 65535 = 128, and
            // 65535 gives 255.
            auto sample = [&](std::uint32_t x, int k) -> int {
                const std::size_t i = std::size_t(x) * spp + std::size_t(k);
                if (bits == 8) return line[i];
                std::uint16_t v;
                std::memcpy(&v, line.data() + 2 * i, 2);
                return (int(v) * 255 + 32767) / 65535;
            };
            for (std::uint32_t y = 0; y < h; ++y) {
                // Rows are asked for strictly from the top down, because compressed strips cannot
                // in general be entered at an arbitrary row.
                if (TIFFReadScanline(g.Tif, line.data(), y, 0) < 0) TiffFail("pixels");
                std::uint8_t* dst = c + std::size_t(y) * w * 3;
                std::uint8_t* da = a + std::size_t(y) * w;
                if (bits == 8 && colourSamples == 3 && !associated) {
                    // The common case, 8-bit RGB(A) with straight alpha, in a tight loop.
                    const std::uint8_t* src = line.data();
                    if (spp == 3) {
                        SwapRedBlue(src, dst, int(w));
                    } else {
                        // Steps by spp, so samples after the alpha are skipped. Alpha is written
                        // only when the page declares it; otherwise the plane keeps what SetSize
                        // put there, as it does for three samples.
                        for (std::uint32_t x = 0; x < w; ++x, src += spp, dst += 3) {
                            dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
                            if (alpha) da[x] = src[3];
                        }
                    }
                    continue;
                }
                for (std::uint32_t x = 0; x < w; ++x) {
                    int r, gr, b;
                    if (colourSamples == 3) {
                        r = sample(x, 0), gr = sample(x, 1), b = sample(x, 2);
                    } else if (colourSamples == 1) {
                        r = gr = b = sample(x, 0);
                    } else {
                        // Ink samples run from 0 (none) to 255 (full), so each is inverted and
                        // then darkened by black. Cyan 0 with black 51 gives k = 204 and red 255 *
                        // 204 / 255 = 204.
                        const int k = 255 - sample(x, 3);
                        r = (255 - sample(x, 0)) * k / 255;
                        gr = (255 - sample(x, 1)) * k / 255;
                        b = (255 - sample(x, 2)) * k / 255;
                    }
                    const int al = alpha ? sample(x, colourSamples) : 255;
                    // Divides the alpha back out, rounding to nearest: colour 64 at alpha 128
                    // gives (16320 + 64) / 128 = 128. Alpha 0 would divide by zero and 255 changes
                    // nothing. The cap at 255 catches colours larger than their alpha.
                    if (associated && al > 0 && al < 255) {
                        r = std::min(255, (r * 255 + al / 2) / al);
                        gr = std::min(255, (gr * 255 + al / 2) / al);
                        b = std::min(255, (b * 255 + al / 2) / al);
                    }
                    dst[3 * x] = std::uint8_t(b), dst[3 * x + 1] = std::uint8_t(gr), dst[3 * x + 2] = std::uint8_t(r);
                    da[x] = std::uint8_t(al);
                }
            }
        } else {
            char message[1024] = {};
            // Asked before the pixel buffer is allocated; on refusal libtiff puts its reason into
            // message.
            if (!TIFFRGBAImageOK(g.Tif, message))
                throw EDecodeError(std::string("unsupported TIFF page (") + message + ")");
            std::vector<std::uint32_t> rgba(n);
            // Top-left order makes rgba[i] match pixel i of the bitmap; the plain
            // TIFFReadRGBAImage starts at the bottom row. The final 1 stops at the first error
            // instead of returning a partly filled picture.
            if (!TIFFReadRGBAImageOriented(g.Tif, w, h, rgba.data(), ORIENTATION_TOPLEFT, 1)) TiffFail("pixels");
            const bool hasAlpha = alphaKind == EXTRASAMPLE_ASSOCALPHA || alphaKind == EXTRASAMPLE_UNASSALPHA;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t p = rgba[i];
                int r = int(TIFFGetR(p)), gr = int(TIFFGetG(p)), b = int(TIFFGetB(p));
                // Without a declared alpha the pixel is forced opaque, which also skips the
                // division below.
                const int al = hasAlpha ? int(TIFFGetA(p)) : 255;
                // The RGBA interface gives colour multiplied by alpha.
                if (al > 0 && al < 255) {
                    r = std::min(255, (r * 255 + al / 2) / al);
                    gr = std::min(255, (gr * 255 + al / 2) / al);
                    b = std::min(255, (b * 255 + al / 2) / al);
                }
                c[3 * i] = std::uint8_t(b), c[3 * i + 1] = std::uint8_t(gr), c[3 * i + 2] = std::uint8_t(r);
                a[i] = std::uint8_t(al);
            }
        }
        std::uint32_t iccLength = 0;
        void* icc = nullptr;
        // The profile's memory belongs to libtiff and lasts only until the next directory is read,
        // so it is copied and applied within this page's turn.
        if (TIFFGetField(g.Tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc && iccLength) {
            const auto* p = static_cast<const std::uint8_t*>(icc);
            ApplyIccProfile(image.Bitmap.Colour, TBytes(p, p + iccLength));
        }
        out.Images.push_back(std::move(image));
        // TIFFReadDirectory returns 0 both at the end and on an error. Testing for the last page
        // first means a failure below is real damage, and it rejects the whole file, pages already
        // read included.
        if (TIFFLastDirectory(g.Tif)) break;
        if (!TIFFReadDirectory(g.Tif)) TiffFail("page list");
    } while (true);
    return out;
}

TBytes EncodeTiff(const std::vector<TPictureImage>& images, const TWriteOptions& options) {
    if (images.empty()) throw ELumivraError("there is no picture to save");
    InstallHandlers();
    TBytes bytes;
    TMemoryFile file;
    file.WriteData = &bytes;
    TTiffGuard g;
    g.Tif = TIFFClientOpen("memory", "w", &file, &MemRead, &MemWrite, &MemSeek, &MemClose, &MemSize, &MemMap, &MemUnmap);
    if (!g.Tif) throw ELumivraError("cannot write TIFF: " + GTiffError);
    auto fail = [](const char* what) { throw ELumivraError(std::string("cannot write TIFF: ") + what + " " + GTiffError); };
    const int pages = int(images.size());
    for (int k = 0; k < pages; ++k) {
        // Must live until the page is written, as b refers into it.
        const TProfiledPicture profiled(images[std::size_t(k)].Bitmap, options.IccProfile);
        const TLayerBitmap& b = profiled.Bitmap();
        // Decided for each page, so one file can mix three-sample and four-sample pages.
        const bool alpha = HasTransparency(b);
        const int spp = alpha ? 4 : 3;
        // TIFFSetField takes variable arguments and cannot convert them, so the casts to the tag's
        // type matter. The tags must all be set before the page's first row is written.
        TIFFSetField(g.Tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(b.Width()));
        TIFFSetField(g.Tif, TIFFTAG_IMAGELENGTH, std::uint32_t(b.Height()));
        TIFFSetField(g.Tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(g.Tif, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(g.Tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(g.Tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(g.Tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // Has to precede the predictor: libtiff knows that tag only once a codec that supports it,
        // such as LZW, is chosen.
        TIFFSetField(g.Tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(g.Tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // The default strip height is worked out from the row size, so width, bits, samples and
        // planar layout must already be set.
        TIFFSetField(g.Tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(g.Tif, 0));
        TIFFSetField(g.Tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(g.Tif, TIFFTAG_XRESOLUTION, 72.0f);
        TIFFSetField(g.Tif, TIFFTAG_YRESOLUTION, 72.0f);
        if (!profiled.Profile().empty())
            TIFFSetField(g.Tif, TIFFTAG_ICCPROFILE, std::uint32_t(profiled.Profile().size()), profiled.Profile().data());
        if (alpha) {
            // Declares straight alpha, matching the rows below, which store colour unmultiplied.
            const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(g.Tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (pages > 1) {
            TIFFSetField(g.Tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(g.Tif, TIFFTAG_PAGENUMBER, std::uint16_t(k), std::uint16_t(pages));
        }
        std::vector<std::uint8_t> row(std::size_t(b.Width()) * spp);
        for (int y = 0; y < b.Height(); ++y) {
            const std::uint8_t* c = b.Colour.Row(y);
            const std::uint8_t* a = b.Alpha.Row(y);
            for (int x = 0; x < b.Width(); ++x) {
                std::uint8_t* p = row.data() + std::size_t(x) * spp;
                p[0] = c[3 * x + 2], p[1] = c[3 * x + 1], p[2] = c[3 * x];
                if (alpha) p[3] = a[x];
            }
            // LZW needs the rows in order. The predictor may take its differences inside the
            // buffer passed in, which is harmless here because row is refilled for each line.
            if (TIFFWriteScanline(g.Tif, row.data(), std::uint32_t(y), 0) < 0) fail("rows");
        }
        // Finishes this page and starts an empty directory, which is why the loop sets every tag
        // again.
        if (!TIFFWriteDirectory(g.Tif)) fail("page");
    }
    // Closing can still write through MemWrite into bytes, so it must happen before bytes is
    // returned. The guard is emptied first so that it does not close the handle a second time.
    TIFF* tif = g.Tif;
    g.Tif = nullptr;
    TIFFClose(tif);
    return bytes;
}

} // namespace lumivra::io
