// JPEG 2000 (.jp2 boxes and bare .j2k code streams) through OpenJPEG, from and to memory.
#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// Decodes and encodes JPEG 2000 pictures held in memory. OpenJPEG does its input and output
// through callbacks that move a TOpjMemory position over a fixed input block or a growing output
// block. Decoding checks the header and charges the pixel budget before any samples are decoded,
// then brings the components it uses to the size of the first one and to 8 bits. Encoding copies
// the picture into planes of components and compresses them. In both directions TOpjGuard releases
// the library's objects, also when an exception leaves the function.
constexpr std::uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kJ2kSignature[4] = {0xFF, 0x4F, 0xFF, 0x51};

// WriteData decides the direction: null means reading ReadData up to Size, otherwise the output's
// own length counts and Size is not used. The struct owns neither buffer, and the callbacks share
// Pos.
struct TOpjMemory {
    const std::uint8_t* ReadData = nullptr;
    TBytes* WriteData = nullptr;
    std::size_t Size = 0;
    std::size_t Pos = 0;
};

// Near the end a read may come up short: with 100 bytes left, a request for 4000 returns 100 and
// the next call returns -1, OpenJPEG's sign for end of data.
OPJ_SIZE_T OpjRead(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<TOpjMemory*>(user);
    if (m->Pos >= m->Size) return OPJ_SIZE_T(-1);
    const std::size_t k = std::min<std::size_t>(n, m->Size - m->Pos);
    std::memcpy(buffer, m->ReadData + m->Pos, k);
    m->Pos += k;
    return k;
}

OPJ_SIZE_T OpjWrite(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* m = static_cast<TOpjMemory*>(user);
    // The output grows only when a write passes its end, so after a seek back the bytes are
    // overwritten in place. The JP2 writer needs this to fill in box lengths it learns later.
    if (m->WriteData->size() < m->Pos + n) m->WriteData->resize(m->Pos + n);
    std::memcpy(m->WriteData->data() + m->Pos, buffer, n);
    m->Pos += n;
    return n;
}

std::size_t MemorySize(const TOpjMemory* m) { return m->WriteData ? m->WriteData->size() : m->Size; }

OPJ_OFF_T OpjSkip(OPJ_OFF_T n, void* user) {
    auto* m = static_cast<TOpjMemory*>(user);
    if (n < 0) {
        // A step back beyond the start fails and leaves the position as it was.
        if (std::size_t(-n) > m->Pos) return -1;
        m->Pos -= std::size_t(-n);
        return n;
    }
    // Output may be skipped past its end; OpjWrite makes up the gap when it next grows the buffer.
    if (m->WriteData) {
        m->Pos += std::size_t(n);
        return n;
    }
    // Reading stops at the end of the data: from 90 of 100 bytes, a skip of 50 moves 10 and
    // returns 10, and a further one returns -1.
    const std::size_t k = std::min<std::size_t>(std::size_t(n), MemorySize(m) - std::min(m->Pos, MemorySize(m)));
    m->Pos += k;
    return k == 0 && n > 0 ? -1 : OPJ_OFF_T(k);
}

OPJ_BOOL OpjSeek(OPJ_OFF_T pos, void* user) {
    auto* m = static_cast<TOpjMemory*>(user);
    // A reader may seek to exactly Size, where the next read reports the end. A writer may seek to
    // any position from 0 up.
    if (pos < 0 || (!m->WriteData && std::size_t(pos) > m->Size)) return OPJ_FALSE;
    m->Pos = std::size_t(pos);
    return OPJ_TRUE;
}

void OpjMessage(const char* msg, void* user) {
    auto* text = static_cast<std::string*>(user);
    // Only the first message is kept, so follow-up errors do not replace the one that started the
    // trouble. Trailing newlines go because the text is set inside our own message.
    if (text->empty() && msg) {
        *text = msg;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    }
}
void OpjQuiet(const char*, void*) {}

// Owns the three handles. Each is tested before release, so a failure halfway through setup frees
// just what has been created by then.
struct TOpjGuard {
    opj_stream_t* Stream = nullptr;
    opj_codec_t* Codec = nullptr;
    opj_image_t* Image = nullptr;
    ~TOpjGuard() {
        if (Image) opj_image_destroy(Image);
        if (Codec) opj_destroy_codec(Codec);
        if (Stream) opj_stream_destroy(Stream);
    }
};

opj_stream_t* MakeStream(TOpjMemory& memory, bool input) {
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    if (!s) throw ELumivraError("out of memory");
    // The stream keeps the address of memory, which must therefore stay in place while the stream
    // is in use. The null free function leaves its ownership with the caller.
    opj_stream_set_user_data(s, &memory, nullptr);
    if (input) {
        // The length is handed over here by value, so memory.Size must be set before MakeStream is
        // called.
        opj_stream_set_user_data_length(s, memory.Size);
        opj_stream_set_read_function(s, &OpjRead);
    } else {
        opj_stream_set_write_function(s, &OpjWrite);
    }
    opj_stream_set_skip_function(s, &OpjSkip);
    opj_stream_set_seek_function(s, &OpjSeek);
    return s;
}

// Sample of component c at picture position (x, y), scaled to 0..255.
int Sample(const opj_image_comp_t& c, int x, int y, int w, int h) {
    // Picks the matching sample of a component stored at lower resolution: for w = 100 and c.w =
    // 50, x = 99 reads column 49. The product is taken in 64 bits so that large widths do not
    // overflow.
    const int cx = std::min(int(c.w) - 1, int(std::int64_t(x) * c.w / w));
    const int cy = std::min(int(c.h) - 1, int(std::int64_t(y) * c.h / h));
    std::int64_t v = c.data[std::size_t(cy) * c.w + cx];
    // Signed samples are moved up by half their range: with 8 bits, -128 becomes 0 and 127 becomes
    // 255.
    if (c.sgnd) v += std::int64_t(1) << (c.prec - 1);
    const std::int64_t max = (std::int64_t(1) << c.prec) - 1;
    v = std::clamp<std::int64_t>(v, 0, max);
    if (c.prec == 8) return int(v);
    // Scales with rounding: the 12-bit value 2048 gives (522240 + 2047) / 4095 = 128. The decoder
    // has refused a precision of 0, so max is at least 1.
    return int((v * 255 + max / 2) / max);
}

} // namespace

TDecoded DecodeJpeg2000(const std::uint8_t* data, std::size_t size) {
    OPJ_CODEC_FORMAT format;
    if (size >= 12 && std::memcmp(data, kJp2Signature, 12) == 0) format = OPJ_CODEC_JP2;
    else if (size >= 4 && std::memcmp(data, kJ2kSignature, 4) == 0) format = OPJ_CODEC_J2K;
    else throw EDecodeError("not a JPEG 2000 file (wrong signature)");

    TOpjMemory memory;
    memory.ReadData = data;
    memory.Size = size;
    std::string error;
    TOpjGuard g;
    g.Stream = MakeStream(memory, true);
    g.Codec = opj_create_decompress(format);
    if (!g.Codec) throw ELumivraError("out of memory");
    opj_set_error_handler(g.Codec, &OpjMessage, &error);
    opj_set_warning_handler(g.Codec, &OpjQuiet, nullptr);
    opj_set_info_handler(g.Codec, &OpjQuiet, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(g.Codec, &params)) throw EDecodeError("damaged JPEG 2000 file");
    // Throws with the library's own first message if there is one, otherwise with the given word.
    // It does not return, so the code after each call can rely on the tested condition.
    auto fail = [&](const char* what) -> void {
        throw EDecodeError("damaged JPEG 2000 file (" + (error.empty() ? std::string(what) : error) + ")");
    };
    if (!opj_read_header(g.Stream, g.Codec, &g.Image) || !g.Image) fail("header");
    // The header's corners are unsigned 32-bit values; widening first lets a reversed pair give a
    // negative size instead of a huge one.
    const std::int64_t w = std::int64_t(g.Image->x1) - g.Image->x0, h = std::int64_t(g.Image->y1) - g.Image->y0;
    if (g.Image->numcomps == 0) fail("no colour components");
    // OpenJPEG holds every component as 32-bit samples while it decodes.
    TPixelBudget budget;
    // Must stay before opj_decode, so that an oversized picture is refused before its samples are
    // decoded. Three components count as 12 per pixel.
    budget.Take(w, h, std::int64_t(4) * g.Image->numcomps);
    for (OPJ_UINT32 i = 0; i < g.Image->numcomps; ++i) {
        const auto& c = g.Image->comps[i];
        // Sample shifts by the precision and by one less, so 0 must not get through, and values
        // above 31 are refused too.
        if (c.dx == 0 || c.dy == 0 || c.prec == 0 || c.prec > 31) fail("impossible component");
    }
    if (!opj_decode(g.Codec, g.Stream, g.Image) || !opj_end_decompress(g.Codec, g.Stream)) fail("pixels");

    const opj_image_t& img = *g.Image;
    const int n = int(img.numcomps);
    // The picture takes the size of component 0, not that of the header; the other components are
    // stretched or thinned to it by Sample.
    const int W = int(img.comps[0].w), H = int(img.comps[0].h);
    if (W <= 0 || H <= 0) fail("empty picture");
    // Sample reads the data pointer unchecked and clamps to width - 1 and height - 1, so every
    // component needs data and at least one sample each way.
    for (int i = 0; i < n; ++i)
        if (!img.comps[i].data || img.comps[i].w == 0 || img.comps[i].h == 0) fail("missing component data");
    TPictureImage image;
    image.Bitmap.SetSize(W, H);
    const bool colour = n >= 3;
    // Alpha is found by position: the second of two components, or the fourth of four or more. For
    // CMYK the fourth is black ink, so those pixels are written opaque.
    const int alphaComp = n == 2 ? 1 : n >= 4 ? 3 : -1;
    const bool sycc = img.color_space == OPJ_CLRSPC_SYCC && n >= 3;
    const bool cmyk = img.color_space == OPJ_CLRSPC_CMYK && n >= 4;
    for (int y = 0; y < H; ++y) {
        std::uint8_t* dst = image.Bitmap.Colour.Row(y);
        std::uint8_t* a = image.Bitmap.Alpha.Row(y);
        for (int x = 0; x < W; ++x) {
            int r, gr, b;
            if (!colour) {
                r = gr = b = Sample(img.comps[0], x, y, W, H);
            } else {
                r = Sample(img.comps[0], x, y, W, H);
                gr = Sample(img.comps[1], x, y, W, H);
                b = Sample(img.comps[2], x, y, W, H);
                if (sycc) {
                    // Colour differences are stored around 128. For 100, 128, 228 the last is
                    // +100, giving red 240, green 29 and blue 100; stronger colours can leave
                    // 0..255, hence the clamps below.
                    const double Y = r, cb = gr - 128.0, cr = b - 128.0;
                    r = int(std::lround(Y + 1.402 * cr));
                    gr = int(std::lround(Y - 0.344136 * cb - 0.714136 * cr));
                    b = int(std::lround(Y + 1.772 * cb));
                    r = std::clamp(r, 0, 255), gr = std::clamp(gr, 0, 255), b = std::clamp(b, 0, 255);
                } else if (cmyk) {
                    // Here k is the light that black ink lets through. Cyan 55 without black gives
                    // red 200 * 255 / 255 = 200, and full black makes all three channels 0.
                    const int k = 255 - Sample(img.comps[3], x, y, W, H);
                    r = (255 - r) * k / 255, gr = (255 - gr) * k / 255, b = (255 - b) * k / 255;
                }
            }
            dst[3 * x] = std::uint8_t(b), dst[3 * x + 1] = std::uint8_t(gr), dst[3 * x + 2] = std::uint8_t(r);
            a[x] = alphaComp >= 0 && !cmyk ? std::uint8_t(Sample(img.comps[alphaComp], x, y, W, H)) : 255;
        }
    }
    TDecoded out;
    // The bytes are copied because the buffer belongs to the image, which the guard destroys on
    // return.
    if (img.icc_profile_buf && img.icc_profile_len)
        out.IccProfile.assign(img.icc_profile_buf, img.icc_profile_buf + img.icc_profile_len);
    out.Images.push_back(std::move(image));
    return out;
}

TBytes EncodeJpeg2000(const TLayerBitmap& bitmap, const TWriteOptions&, bool codestream) {
    // Lossless (reversible 5/3 wavelet), one quality layer.
    const int w = bitmap.Width(), h = bitmap.Height();
    // Alpha costs a fourth component, so it is added only for pictures that have transparency; it
    // goes last, where the decoder above looks for it.
    const bool alpha = HasTransparency(bitmap);
    const int n = alpha ? 4 : 3;
    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    for (int i = 0; i < n; ++i) {
        parms[i].dx = parms[i].dy = 1;
        parms[i].w = OPJ_UINT32(w);
        parms[i].h = OPJ_UINT32(h);
        parms[i].prec = 8;
        parms[i].sgnd = 0;
    }
    TOpjGuard g;
    g.Image = opj_image_create(OPJ_UINT32(n), parms, OPJ_CLRSPC_SRGB);
    if (!g.Image) throw ELumivraError("out of memory");
    g.Image->x0 = g.Image->y0 = 0;
    g.Image->x1 = OPJ_UINT32(w);
    g.Image->y1 = OPJ_UINT32(h);
    if (alpha) g.Image->comps[3].alpha = 1;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* c = bitmap.Colour.Row(y);
        const std::uint8_t* a = bitmap.Alpha.Row(y);
        const std::size_t row = std::size_t(y) * w;
        for (int x = 0; x < w; ++x) {
            // The bitmap holds blue, green, red, while the components are separate planes in the
            // order red, green, blue.
            g.Image->comps[0].data[row + x] = c[3 * x + 2];
            g.Image->comps[1].data[row + x] = c[3 * x + 1];
            g.Image->comps[2].data[row + x] = c[3 * x];
            if (alpha) g.Image->comps[3].data[row + x] = a[x];
        }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1;
    // A rate of 0 sets no size limit on the single layer; any real limit would drop data and make
    // the result lossy despite the reversible wavelet.
    params.tcp_rates[0] = 0;
    params.cp_disto_alloc = 1;
    params.irreversible = 0;
    // Counts resolutions while the shorter side still has a pixel after halving, up to 6. A 20 x
    // 10 picture gets 4, since 10 >> 3 is 1 but 10 >> 4 is 0; a 1 x 1 picture gets 1.
    int levels = 1;
    while (levels < 6 && (w >> levels) >= 1 && (h >> levels) >= 1) ++levels;
    params.numresolution = levels;
    params.tcp_mct = 1;  // colour transform on the three colour components

    std::string error;
    g.Codec = opj_create_compress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    if (!g.Codec) throw ELumivraError("out of memory");
    // The handlers are set before opj_setup_encoder so that its refusal also leaves its reason in
    // error.
    opj_set_error_handler(g.Codec, &OpjMessage, &error);
    opj_set_warning_handler(g.Codec, &OpjQuiet, nullptr);
    opj_set_info_handler(g.Codec, &OpjQuiet, nullptr);
    if (!opj_setup_encoder(g.Codec, &params, g.Image)) throw ELumivraError("cannot write JPEG 2000: " + error);
    TBytes out;
    TOpjMemory memory;
    memory.WriteData = &out;
    g.Stream = MakeStream(memory, false);
    // The three calls must run in this order, and each later one is skipped once one fails. The
    // output is complete only after opj_end_compress.
    if (!opj_start_compress(g.Codec, g.Image, g.Stream) || !opj_encode(g.Codec, g.Stream) ||
        !opj_end_compress(g.Codec, g.Stream))
        throw ELumivraError("cannot write JPEG 2000: " + error);
    return out;
}

} // namespace lumivra::io
