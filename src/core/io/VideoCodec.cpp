// Video files (AVI, MPEG, WMV and whatever else FFmpeg recognises in them) as an animation:
// at most 129 frames, evenly spaced over the video. A first pass counts the video stream's
// packets (one a frame) without decoding; the second decodes in order and keeps the frames
// chosen. Each frame's delay is the time between two frames taken (the frame duration times
// the spacing), so the animation lasts as long as the video. The first image's Note says how
// many frames were taken.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

constexpr int kMaxFramesTaken = 129;
constexpr std::int64_t kMaxPackets = 10'000'000;

struct TMemory {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t Pos = 0;
};

int MemRead(void* opaque, std::uint8_t* buf, int n) {
    auto* m = static_cast<TMemory*>(opaque);
    if (m->Pos >= m->Size) return AVERROR_EOF;
    const std::size_t k = std::min<std::size_t>(std::size_t(n), m->Size - m->Pos);
    std::memcpy(buf, m->Data + m->Pos, k);
    m->Pos += k;
    return int(k);
}

std::int64_t MemSeek(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<TMemory*>(opaque);
    if (whence & AVSEEK_SIZE) return std::int64_t(m->Size);
    std::int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = std::int64_t(m->Pos); break;
    case SEEK_END: base = std::int64_t(m->Size); break;
    default: return -1;
    }
    const std::int64_t pos = base + offset;
    if (pos < 0 || pos > std::int64_t(m->Size)) return -1;
    m->Pos = std::size_t(pos);
    return pos;
}

// One opened input: the memory reader, the container and the chosen video stream.
class TVideoInput {
public:
    TVideoInput(const std::uint8_t* data, std::size_t size) : FMemory{data, size} {
        try {
            Open();
        } catch (...) {
            Release();  // a constructor that throws runs no destructor
            throw;
        }
    }
    ~TVideoInput() { Release(); }
    TVideoInput(const TVideoInput&) = delete;
    TVideoInput& operator=(const TVideoInput&) = delete;

    AVFormatContext* Format() const { return FFormat; }
    AVStream* Stream() const { return FFormat->streams[FStream]; }
    int StreamIndex() const { return FStream; }
    const AVCodec* Codec() const { return FCodec; }

private:
    void Open() {
        av_log_set_level(AV_LOG_QUIET);
        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
        if (!buffer) throw std::bad_alloc();
        FIo = avio_alloc_context(buffer, kBuffer, 0, &FMemory, &MemRead, nullptr, &MemSeek);
        if (!FIo) {
            av_free(buffer);
            throw std::bad_alloc();
        }
        FFormat = avformat_alloc_context();
        if (!FFormat) throw std::bad_alloc();
        FFormat->pb = FIo;
        FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Only the containers the video extensions name (AVI, MPEG program and transport
        // streams, raw MPEG video, ASF/WMV): FFmpeg would otherwise probe any of its hundreds
        // of demuxers, GIF and image sequences among them, for bytes from outside.
        FFormat->format_whitelist = av_strdup("avi,mpeg,mpegts,mpegvideo,asf");
        if (!FFormat->format_whitelist) throw std::bad_alloc();
        if (avformat_open_input(&FFormat, nullptr, nullptr, nullptr) < 0) {
            FFormat = nullptr;  // freed by avformat_open_input on failure
            throw EDecodeError("not a video file (FFmpeg does not recognise it)");
        }
        if (avformat_find_stream_info(FFormat, nullptr) < 0) throw EDecodeError("damaged video file (stream information)");
        FStream = av_find_best_stream(FFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &FCodec, 0);
        if (FStream < 0 || !FCodec) throw EDecodeError("the file holds no video FFmpeg can decode");
    }
    void Release() {
        if (FFormat) avformat_close_input(&FFormat);
        if (FIo) {
            av_freep(&FIo->buffer);
            avio_context_free(&FIo);
        }
    }

    TMemory FMemory;
    AVIOContext* FIo = nullptr;
    AVFormatContext* FFormat = nullptr;
    int FStream = -1;
    const AVCodec* FCodec = nullptr;
};

struct TPacket {
    AVPacket* P = av_packet_alloc();
    ~TPacket() { av_packet_free(&P); }
};
struct TFrame {
    AVFrame* F = av_frame_alloc();
    ~TFrame() { av_frame_free(&F); }
};
struct TCodecContext {
    AVCodecContext* C = nullptr;
    ~TCodecContext() { avcodec_free_context(&C); }
};
struct TScaler {
    SwsContext* S = nullptr;
    ~TScaler() { sws_freeContext(S); }
};

} // namespace

TDecoded DecodeVideo(const std::uint8_t* data, std::size_t size) {
    // Pass 1: count the frames.
    std::int64_t total = 0;
    {
        TVideoInput input(data, size);
        TPacket packet;
        if (!packet.P) throw std::bad_alloc();
        while (av_read_frame(input.Format(), packet.P) >= 0) {
            if (packet.P->stream_index == input.StreamIndex()) ++total;
            av_packet_unref(packet.P);
            if (total > kMaxPackets) throw EDecodeError("damaged video file (too many frames)");
        }
    }
    if (total == 0) throw EDecodeError("the video holds no frames");

    TVideoInput input(data, size);
    AVStream* stream = input.Stream();
    const int w = stream->codecpar->width, h = stream->codecpar->height;
    const int taken = int(std::min<std::int64_t>(total, kMaxFramesTaken));
    TPixelBudget budget;
    for (int i = 0; i < taken; ++i) budget.Take(w, h);

    TCodecContext codec;
    codec.C = avcodec_alloc_context3(input.Codec());
    if (!codec.C) throw std::bad_alloc();
    if (avcodec_parameters_to_context(codec.C, stream->codecpar) < 0) throw EDecodeError("damaged video file (codec parameters)");
    codec.C->thread_count = 1;
    // Frames far larger than the stream says are refused (decoders round sizes up to their
    // block size and check their scratch buffers against the same limit: allow for that).
    codec.C->max_pixels = (std::int64_t(w) + 64) * (std::int64_t(h) + 64) * 16 + (std::int64_t(1) << 20);
    if (avcodec_open2(codec.C, input.Codec(), nullptr) < 0) throw EDecodeError("the video's codec cannot be opened");

    // The frames taken: i * total / taken for i = 0 .. taken - 1.
    std::vector<std::int64_t> wanted(static_cast<std::size_t>(taken));
    for (int i = 0; i < taken; ++i) wanted[std::size_t(i)] = std::int64_t(i) * total / taken;
    AVRational rate = av_guess_frame_rate(input.Format(), stream, nullptr);
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    const int delay = int(std::lround(1000.0 / fps * double(total) / double(taken)));

    TDecoded out;
    TScaler scaler;
    std::vector<std::uint8_t> row;
    std::int64_t index = 0;
    std::size_t next = 0;
    TPacket packet;
    TFrame frame;
    if (!packet.P || !frame.F) throw std::bad_alloc();
    auto takeFrames = [&]() {
        for (;;) {
            const int rc = avcodec_receive_frame(codec.C, frame.F);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) return;  // a damaged frame is skipped
            if (next < wanted.size() && index >= wanted[next]) {
                ++next;
                TPictureImage image;
                image.Bitmap.SetSize(w, h);
                scaler.S = sws_getCachedContext(scaler.S, frame.F->width, frame.F->height, AVPixelFormat(frame.F->format), w, h,
                                                AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!scaler.S) throw EDecodeError("the video's frames cannot be converted");
                std::uint8_t* dst[4] = {image.Bitmap.Colour.Data(), nullptr, nullptr, nullptr};
                int dstStride[4] = {w * 3, 0, 0, 0};
                sws_scale(scaler.S, frame.F->data, frame.F->linesize, 0, frame.F->height, dst, dstStride);
                image.DelayMs = std::max(1, delay);
                out.Images.push_back(std::move(image));
            }
            ++index;
            av_frame_unref(frame.F);
        }
    };
    while (next < wanted.size() && av_read_frame(input.Format(), packet.P) >= 0) {
        if (packet.P->stream_index == input.StreamIndex() && avcodec_send_packet(codec.C, packet.P) >= 0) takeFrames();
        av_packet_unref(packet.P);
    }
    if (next < wanted.size()) {
        avcodec_send_packet(codec.C, nullptr);  // drain
        takeFrames();
    }
    if (out.Images.empty()) throw EDecodeError("damaged video file (no frame could be decoded)");
    for (std::size_t i = 0; i < out.Images.size(); ++i) out.Images[i].Layer = TPictureLayer{"Frame " + std::to_string(i)};
    out.Images[0].Note = out.Images.size() == std::size_t(total)
                             ? "All " + std::to_string(total) + " frames of the video were taken."
                             : std::to_string(out.Images.size()) + " of the video's " + std::to_string(total) +
                                   " frames were taken, evenly spaced.";
    return out;
}

} // namespace lumivra::io
