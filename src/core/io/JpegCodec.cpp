// JPEG through libjpeg(-turbo). Errors throw from the error callback; the structs are
// released by guards on the way out.
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// Decodes JPEG bytes into a BGR picture and writes pictures as JPEG into a byte sink. The library
// reports trouble through callbacks, which here throw with the text that JpegMessage formats.
// Decoding charges the header's size to the pixel budget before decompressing; most colour spaces
// arrive as BGR rows straight in the bitmap, while CMYK goes through a line buffer and a profile
// or a plain formula. Writing sets up all parameters before compression starts, and the output
// then leaves in blocks through TSinkDestination. EncodeJpeg is WriteJpeg with a memory sink.
std::string JpegMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    return text;
}

// libjpeg does not expect error_exit to return, as it cannot carry on after an error. The throw
// abandons the decoder, and the guard in DecodeJpeg destroys it.
[[noreturn]] void JpegReadErrorExit(j_common_ptr cinfo) {
    throw EDecodeError("damaged JPEG file (" + JpegMessage(cinfo) + ")");
}

[[noreturn]] void JpegWriteErrorExit(j_common_ptr cinfo) {
    throw ELumivraError("cannot write JPEG: " + JpegMessage(cinfo));
}

// Warnings are tolerated (viewers show such files), except a file that simply ends early.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // A negative level is a warning; higher levels are trace messages and are dropped. As this
    // replaces the library's handler, nothing is printed.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        throw EDecodeError("truncated JPEG file");
}

// A progressive file with thousands of tiny scans can take minutes to decode; real files
// have a few dozen.
void JpegProgress(j_common_ptr cinfo) {
    // The struct may be cast only after is_decompressor confirms its kind. The library calls this
    // again and again while it works, so a file is stopped midway, once it goes past scan 1000.
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > 1000)
        throw EDecodeError("damaged JPEG file (too many scans)");
}

// The struct starts zeroed, so destroying it does nothing if creation fails before the library has
// set up its memory manager.
struct TDecompressGuard {
    jpeg_decompress_struct Info{};
    ~TDecompressGuard() { jpeg_destroy_decompress(&Info); }
};

struct TCompressGuard {
    jpeg_compress_struct Info{};
    ~TCompressGuard() { jpeg_destroy_compress(&Info); }
};

// libjpeg's output goes through a 64 KiB buffer into the sink.
struct TSinkDestination {
    jpeg_destination_mgr Manager{};  // first, so libjpeg's pointer is ours too
    TByteSink* Sink = nullptr;
    JOCTET Buffer[65536];

    static void Init(j_compress_ptr cinfo) {
        auto* d = reinterpret_cast<TSinkDestination*>(cinfo->dest);
        d->Manager.next_output_byte = d->Buffer;
        d->Manager.free_in_buffer = sizeof d->Buffer;
    }
    // Called when the buffer is full. The whole buffer is written whatever free_in_buffer says, as
    // libjpeg's contract asks; TRUE tells it to go on with the emptied buffer.
    static boolean Empty(j_compress_ptr cinfo) {
        auto* d = reinterpret_cast<TSinkDestination*>(cinfo->dest);
        d->Sink->Write(d->Buffer, sizeof d->Buffer);
        Init(cinfo);
        return TRUE;
    }
    // Writes the filled part that is left: with 60000 bytes free, the first 5536.
    // jpeg_finish_compress calls it, so without that call the end of the file would be missing.
    static void Term(j_compress_ptr cinfo) {
        auto* d = reinterpret_cast<TSinkDestination*>(cinfo->dest);
        d->Sink->Write(d->Buffer, sizeof d->Buffer - d->Manager.free_in_buffer);
    }
};

} // namespace

TDecoded DecodeJpeg(const std::uint8_t* data, std::size_t size) {
    if (size < 3 || data[0] != 0xFF || data[1] != 0xD8) throw EDecodeError("not a JPEG file (wrong signature)");
    TDecompressGuard g;
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_decompress, which can already fail.
    // jpeg_std_error fills in every handler, so our own are set after it.
    g.Info.err = jpeg_std_error(&err);
    err.error_exit = &JpegReadErrorExit;
    err.emit_message = &JpegEmitMessage;
    jpeg_create_decompress(&g.Info);
    jpeg_progress_mgr progress{};
    progress.progress_monitor = &JpegProgress;
    g.Info.progress = &progress;
    jpeg_mem_src(&g.Info, data, static_cast<unsigned long>(size));
    // Has to come before jpeg_read_header: APP2 markers hold the colour profile, and the library
    // throws away markers it was not told to save.
    jpeg_save_markers(&g.Info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&g.Info, TRUE);

    TPixelBudget budget;
    budget.Take(g.Info.image_width, g.Info.image_height);

    TDecoded out;
    JOCTET* icc = nullptr;
    unsigned int iccLength = 0;
    // Joins a profile that may be split over several markers into one block from malloc, which is
    // ours to free.
    if (jpeg_read_icc_profile(&g.Info, &icc, &iccLength) && icc) {
        out.IccProfile.assign(icc, icc + iccLength);
        std::free(icc);
    }

    const bool cmyk = g.Info.jpeg_color_space == JCS_CMYK || g.Info.jpeg_color_space == JCS_YCCK;
    // The library turns YCCK into CMYK but not CMYK into RGB, so those files are converted below.
    // The choice must be made between reading the header and starting to decompress.
    g.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&g.Info);
    const int w = int(g.Info.output_width), h = int(g.Info.output_height);

    TPictureImage image;
    image.Bitmap.SetSize(w, h);
    if (!cmyk) {
        // The library advances output_scanline itself with each row it delivers, so the loop has
        // no counter of its own.
        while (g.Info.output_scanline < g.Info.output_height) {
            JSAMPROW row = image.Bitmap.Colour.Row(int(g.Info.output_scanline));
            jpeg_read_scanlines(&g.Info, &row, 1);
        }
    } else {
        // Adobe writes CMYK inverted (0 = full ink); files without its marker are plain.
        const bool inverted = g.Info.saw_Adobe_marker;
        // The embedded CMYK profile converts the colour when there is one.
        const TCmykTransform profile(out.IccProfile, inverted);
        std::vector<std::uint8_t> line(std::size_t(w) * 4);
        while (g.Info.output_scanline < g.Info.output_height) {
            const int y = int(g.Info.output_scanline);
            JSAMPROW row = line.data();
            jpeg_read_scanlines(&g.Info, &row, 1);
            std::uint8_t* dst = image.Bitmap.Colour.Row(y);
            if (profile.Valid()) {
                profile.Row(line.data(), dst, w);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                int c = line[4 * x], m = line[4 * x + 1], ye = line[4 * x + 2], k = line[4 * x + 3];
                if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
                // c, m, ye, k now hold 255 - ink.
                dst[3 * x] = std::uint8_t((ye * k + 127) / 255);
                // Light left by the ink times light left by black, rounded: m = 200 and k = 128
                // give (25600 + 127) / 255 = 100.
                dst[3 * x + 1] = std::uint8_t((m * k + 127) / 255);
                dst[3 * x + 2] = std::uint8_t((c * k + 127) / 255);
            }
        }
        out.IccProfile.clear();  // used above; the colour is sRGB now
    }
    jpeg_finish_decompress(&g.Info);
    out.Images.push_back(std::move(image));
    return out;
}

void WriteJpeg(const TLayerBitmap& source, const TWriteOptions& options, TByteSink& out) {
    if (source.Empty()) throw ELumivraError("cannot write an empty picture");
    // An RGB colour profile goes only with colour written as RGB or YCbCr.
    const bool rgbOut = options.JpegColourSpace == TJpegColourSpace::RGB ||
                        options.JpegColourSpace == TJpegColourSpace::YCbCr;
    const TProfiledPicture profiled(source, rgbOut ? options.IccProfile : TBytes());
    // From here on both pixels and profile are taken from profiled, not from source and options,
    // so that the two belong together.
    const TLayerBitmap& bitmap = profiled.Bitmap();
    TCompressGuard g;
    jpeg_error_mgr err{};
    g.Info.err = jpeg_std_error(&err);
    err.error_exit = &JpegWriteErrorExit;
    jpeg_create_compress(&g.Info);
    // Kept on the heap because of its 64 KiB buffer. It must live until jpeg_finish_compress has
    // run, as the library holds only a pointer to it.
    auto destination = std::make_unique<TSinkDestination>();
    destination->Sink = &out;
    destination->Manager.init_destination = &TSinkDestination::Init;
    destination->Manager.empty_output_buffer = &TSinkDestination::Empty;
    destination->Manager.term_destination = &TSinkDestination::Term;
    g.Info.dest = &destination->Manager;

    const int w = bitmap.Width(), h = bitmap.Height();
    const bool cmyk = options.JpegColourSpace == TJpegColourSpace::CMYK ||
                      options.JpegColourSpace == TJpegColourSpace::YCbCrK;
    g.Info.image_width = JDIMENSION(w);
    g.Info.image_height = JDIMENSION(h);
    g.Info.input_components = cmyk ? 4 : 3;
    g.Info.in_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    // The defaults depend on in_color_space and overwrite earlier settings, so this call comes
    // after the input fields and before every choice below.
    jpeg_set_defaults(&g.Info);
    // This sets the colour space stored in the file; in_color_space above is that of the rows
    // handed over, and the library converts between them.
    switch (options.JpegColourSpace) {
    case TJpegColourSpace::RGB: jpeg_set_colorspace(&g.Info, JCS_RGB); break;
    case TJpegColourSpace::Grey: jpeg_set_colorspace(&g.Info, JCS_GRAYSCALE); break;
    case TJpegColourSpace::YCbCr: jpeg_set_colorspace(&g.Info, JCS_YCbCr); break;
    case TJpegColourSpace::CMYK: jpeg_set_colorspace(&g.Info, JCS_CMYK); break;
    case TJpegColourSpace::YCbCrK: jpeg_set_colorspace(&g.Info, JCS_YCCK); break;
    }
    // Quality 0 is raised to 1. TRUE keeps the quantisation values within the 8 bits that baseline
    // decoders accept.
    jpeg_set_quality(&g.Info, std::clamp(options.JpegQuality, 1, 100), TRUE);
    g.Info.smoothing_factor = std::clamp(options.JpegSmoothing, 0, 100);
    g.Info.optimize_coding = options.JpegOptimizeHuffman ? TRUE : FALSE;
    // The scan script is built from the components and colour space, so this must follow
    // jpeg_set_colorspace.
    if (options.JpegProgressive) jpeg_simple_progression(&g.Info);
    jpeg_start_compress(&g.Info, TRUE);
    // libjpeg accepts extra markers only after jpeg_start_compress and before the first row.
    if (!profiled.Profile().empty())
        jpeg_write_icc_profile(&g.Info, profiled.Profile().data(), unsigned(profiled.Profile().size()));
    std::vector<std::uint8_t> line(cmyk ? std::size_t(w) * 4 : 0);
    while (g.Info.next_scanline < g.Info.image_height) {
        const int y = int(g.Info.next_scanline);
        JSAMPROW row;
        if (!cmyk) {
            // The library's row type is not const, but it only reads the rows it compresses.
            row = const_cast<JSAMPROW>(bitmap.Colour.Row(y));
        } else {
            // Stored the Adobe way, inverted: each byte is 255 - ink.
            const std::uint8_t* src = bitmap.Colour.Row(y);
            for (int x = 0; x < w; ++x) {
                const int b = src[3 * x], gr = src[3 * x + 1], r = src[3 * x + 2];
                // Black takes all the brightest channel leaves, and the inks are measured against
                // that channel. Red 200, green 100, blue 50 give k = 55, c = 0, m = 25600 / 200 =
                // 128 and ye = 38350 / 200 = 191. For pure black mx is 0, so the division is
                // skipped and only k prints.
                const int mx = std::max({r, gr, b});
                const int k = 255 - mx;
                int c = 0, m = 0, ye = 0;
                if (mx > 0) {
                    c = (255 * (mx - r) + mx / 2) / mx;
                    m = (255 * (mx - gr) + mx / 2) / mx;
                    ye = (255 * (mx - b) + mx / 2) / mx;
                }
                line[4 * x] = std::uint8_t(255 - c);
                line[4 * x + 1] = std::uint8_t(255 - m);
                line[4 * x + 2] = std::uint8_t(255 - ye);
                line[4 * x + 3] = std::uint8_t(255 - k);
            }
            row = line.data();
        }
        jpeg_write_scanlines(&g.Info, &row, 1);
    }
    jpeg_finish_compress(&g.Info);
}

TBytes EncodeJpeg(const TLayerBitmap& bitmap, const TWriteOptions& options) {
    TBytes bytes;
    TMemorySink sink(bytes);
    WriteJpeg(bitmap, options, sink);
    return bytes;
}

} // namespace lumivra::io
