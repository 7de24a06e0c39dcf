// WebP through libwebp: still and animated pictures (every frame composed), lossy or
// lossless writing of one image.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// These deleters let unique_ptr free the libwebp objects on every way out, including the throws in
// the middle of decoding.
struct TAnimDecoderDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
struct TDemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};

} // namespace

TDecoded DecodeWebp(const std::uint8_t* data, std::size_t size) {
    // Twelve bytes hold "RIFF", a four-byte length and "WEBP". The length itself is not compared
    // with size here.
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBP", 4) != 0)
        throw EDecodeError("not a WebP file (wrong signature)");
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) throw EDecodeError("truncated WebP file");
    if (status != VP8_STATUS_OK) throw EDecodeError("damaged WebP file");
    TPixelBudget budget;
    // Charged before the decoder is created, since that is where libwebp allocates its canvases.
    budget.Take(features.width, features.height, 8);  // the decoder's two canvases of 4 bytes a pixel

    // Only points at the caller's bytes. The demuxer and the decoder read through it, so data must
    // stay alive until the function returns.
    WebPData webp{data, size};
    TDecoded out;
    {
        std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemux(&webp));
        // A file that the demuxer refuses merely gets no profile here; whether it can be read is
        // decided by the decoder below. The block ends the demuxer's life before the frames are
        // decoded.
        if (demux) {
            WebPChunkIterator chunk;
            if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk)) {
                out.IccProfile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
                WebPDemuxReleaseChunkIterator(&chunk);
            }
        }
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) throw ELumivraError("WebP decoder unavailable");
    // Blue, green, red with straight alpha is the order the bitmap stores, so the loop below
    // copies bytes without converting them.
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(WebPAnimDecoderNew(&webp, &options));
    if (!decoder) throw EDecodeError(size < 64 ? "truncated WebP file" : "damaged WebP file");
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) throw EDecodeError("damaged WebP file");
    const int w = int(info.canvas_width), h = int(info.canvas_height);
    int previous = 0;
    bool first = true;
    while (WebPAnimDecoderHasMoreFrames(decoder.get())) {
        // The first picture was covered by the charge above. Each further frame is charged before
        // its bitmap is made, so a long animation counts with all its frames.
        if (!first) budget.Take(w, h);
        first = false;
        // The canvas belongs to the decoder and is overwritten by the next frame, so every frame
        // is copied out at once.
        std::uint8_t* pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp) || !pixels)
            throw EDecodeError("damaged WebP file (frame " + std::to_string(out.Images.size()) + ")");
        TPictureImage image;
        image.Bitmap.SetSize(w, h);
        const std::size_t n = std::size_t(w) * std::size_t(h);
        std::uint8_t* c = image.Bitmap.Colour.Data();
        std::uint8_t* a = image.Bitmap.Alpha.Data();
        for (std::size_t i = 0; i < n; ++i) {
            c[3 * i] = pixels[4 * i], c[3 * i + 1] = pixels[4 * i + 1], c[3 * i + 2] = pixels[4 * i + 2];
            a[i] = pixels[4 * i + 3];
        }
        // libwebp gives the time at which a frame ends, so its duration is the distance to the
        // previous end: stamps of 100 and 250 give delays of 100 and 150 ms. A still picture keeps
        // the default delay.
        if (info.frame_count > 1) image.DelayMs = std::max(0, timestamp - previous);
        previous = timestamp;
        out.Images.push_back(std::move(image));
    }
    if (out.Images.empty()) throw EDecodeError("the WebP file holds no image");
    return out;
}

TBytes EncodeWebp(const TLayerBitmap& source, const TWriteOptions& options) {
    // Pixels and profile are both taken from this object, not from source and options, so that the
    // two belong together in the file.
    const TProfiledPicture profiled(source, options.IccProfile);
    const TLayerBitmap& bitmap = profiled.Bitmap();
    const int w = bitmap.Width(), h = bitmap.Height();
    if (w > WEBP_MAX_DIMENSION || h > WEBP_MAX_DIMENSION)
        throw ELumivraError("the picture is too large for a WebP file (at most 16383 pixels a side)");
    // libwebp wants the four channels interleaved, while the bitmap keeps alpha in a plane of its
    // own.
    std::vector<std::uint8_t> bgra(std::size_t(w) * h * 4);
    const std::uint8_t* c = bitmap.Colour.Data();
    const std::uint8_t* a = bitmap.Alpha.Data();
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        bgra[4 * i] = c[3 * i], bgra[4 * i + 1] = c[3 * i + 1], bgra[4 * i + 2] = c[3 * i + 2];
        bgra[4 * i + 3] = a[i];
    }
    std::uint8_t* encoded = nullptr;
    // Both encoders return the number of bytes, 0 on failure, and hand over a buffer that must be
    // released with WebPFree. It is therefore copied into out and freed straight away.
    const std::size_t size =
        options.WebpLossless
            ? WebPEncodeLosslessBGRA(bgra.data(), w, h, w * 4, &encoded)
            : WebPEncodeBGRA(bgra.data(), w, h, w * 4, float(std::clamp(options.WebpQuality, 1, 100)), &encoded);
    if (size == 0 || !encoded) {
        WebPFree(encoded);
        throw ELumivraError("cannot write WebP");
    }
    TBytes out(encoded, encoded + size);
    WebPFree(encoded);
    if (!profiled.Profile().empty()) {
        // The profile goes into an ICCP chunk (the mux turns the file into the extended form).
        const WebPData image{out.data(), out.size()};
        // The 1 makes the mux keep its own copy of the image, so out can be overwritten while the
        // mux is still alive.
        std::unique_ptr<WebPMux, decltype(&WebPMuxDelete)> mux(WebPMuxCreate(&image, 1), &WebPMuxDelete);
        const WebPData icc{profiled.Profile().data(), profiled.Profile().size()};
        // Starts out empty so that the error path can clear it even when the mux failed before
        // assembling anything.
        WebPData assembled{nullptr, 0};
        if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 1) != WEBP_MUX_OK ||
            WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
            WebPDataClear(&assembled);
            throw ELumivraError("cannot write the colour profile into the WebP file");
        }
        out.assign(assembled.bytes, assembled.bytes + assembled.size);
        WebPDataClear(&assembled);
    }
    return out;
}

} // namespace lumivra::io
