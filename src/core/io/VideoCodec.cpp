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

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/Codecs.h"

namespace lumivra::io {

namespace {

// FFmpeg's libraries (and the hundred libraries of codecs they bring) are loaded the first
// time a video is read, not with the program: every start of the editor and of the command
// line tool would otherwise spend its time mapping and linking them.
#define LUMIVRA_FFMPEG_FUNCTIONS(X) \
    X(av_log_set_level) \
    X(av_malloc) \
    X(av_free) \
    X(av_freep) \
    X(av_strdup) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_unref) \
    X(av_guess_frame_rate) \
    X(av_find_best_stream) \
    X(av_read_frame) \
    X(avio_alloc_context) \
    X(avio_context_free) \
    X(avformat_alloc_context) \
    X(avformat_open_input) \
    X(avformat_find_stream_info) \
    X(avformat_close_input) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(avcodec_alloc_context3) \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2) \
    X(avcodec_free_context) \
    X(avcodec_send_packet) \
    X(avcodec_receive_frame) \
    X(sws_getCachedContext) \
    X(sws_scale) \
    X(sws_freeContext)

struct TFfmpeg {
#define LUMIVRA_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    LUMIVRA_FFMPEG_FUNCTIONS(LUMIVRA_FFMPEG_POINTER)
#undef LUMIVRA_FFMPEG_POINTER
    std::string Error;  // why the libraries could not be loaded; empty when they were
};

std::string SharedName(const char* base, int major) { return std::string(base) + ".so." + std::to_string(major); }

TFfmpeg LoadFfmpeg() {
    TFfmpeg f;
    // The versions the program was built against: their ABI is the one the headers describe.
    const std::string names[] = {SharedName("libavutil", LIBAVUTIL_VERSION_MAJOR),
                                 SharedName("libavcodec", LIBAVCODEC_VERSION_MAJOR),
                                 SharedName("libavformat", LIBAVFORMAT_VERSION_MAJOR),
                                 SharedName("libswscale", LIBSWSCALE_VERSION_MAJOR)};
    std::vector<void*> handles;
    for (const std::string& name : names) {
        void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            const char* why = ::dlerror();
            f.Error = "video files cannot be read: " + (why ? std::string(why) : name + " cannot be loaded");
            return f;
        }
        handles.push_back(h);  // kept for the rest of the process
    }
    auto find = [&](const char* symbol) -> void* {
        for (void* h : handles)
            if (void* p = ::dlsym(h, symbol)) return p;
        return nullptr;
    };
#define LUMIVRA_FFMPEG_LOAD(name)                                                             \
    f.name = reinterpret_cast<decltype(&::name)>(find(#name));                                \
    if (!f.name) {                                                                            \
        f.Error = std::string("video files cannot be read: FFmpeg's libraries lack " #name); \
        return f;                                                                             \
    }
    LUMIVRA_FFMPEG_FUNCTIONS(LUMIVRA_FFMPEG_LOAD)
#undef LUMIVRA_FFMPEG_LOAD
    return f;
}

// The loaded functions; throws when FFmpeg is not there (the file gets that message).
const TFfmpeg& Ff() {
    static const TFfmpeg f = LoadFfmpeg();
    if (!f.Error.empty()) throw EDecodeError(f.Error);
    return f;
}

} // namespace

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
        Ff().av_log_set_level(AV_LOG_QUIET);
        constexpr int kBuffer = 1 << 16;
        auto* buffer = static_cast<std::uint8_t*>(Ff().av_malloc(kBuffer));
        if (!buffer) throw std::bad_alloc();
        FIo = Ff().avio_alloc_context(buffer, kBuffer, 0, &FMemory, &MemRead, nullptr, &MemSeek);
        if (!FIo) {
            Ff().av_free(buffer);
            throw std::bad_alloc();
        }
        FFormat = Ff().avformat_alloc_context();
        if (!FFormat) throw std::bad_alloc();
        FFormat->pb = FIo;
        FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Only the containers the video extensions name (AVI, MPEG program and transport
        // streams, raw MPEG video, ASF/WMV): FFmpeg would otherwise probe any of its hundreds
        // of demuxers, GIF and image sequences among them, for bytes from outside.
        FFormat->format_whitelist = Ff().av_strdup("avi,mpeg,mpegts,mpegvideo,asf");
        if (!FFormat->format_whitelist) throw std::bad_alloc();
        if (Ff().avformat_open_input(&FFormat, nullptr, nullptr, nullptr) < 0) {
            FFormat = nullptr;  // freed by avformat_open_input on failure
            throw EDecodeError("not a video file (FFmpeg does not recognise it)");
        }
        if (Ff().avformat_find_stream_info(FFormat, nullptr) < 0) throw EDecodeError("damaged video file (stream information)");
        FStream = Ff().av_find_best_stream(FFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &FCodec, 0);
        if (FStream < 0 || !FCodec) throw EDecodeError("the file holds no video FFmpeg can decode");
    }
    void Release() {
        if (FFormat) Ff().avformat_close_input(&FFormat);
        if (FIo) {
            Ff().av_freep(&FIo->buffer);
            Ff().avio_context_free(&FIo);
        }
    }

    TMemory FMemory;
    AVIOContext* FIo = nullptr;
    AVFormatContext* FFormat = nullptr;
    int FStream = -1;
    const AVCodec* FCodec = nullptr;
};

struct TPacket {
    AVPacket* P = Ff().av_packet_alloc();
    ~TPacket() { Ff().av_packet_free(&P); }
};
struct TFrame {
    AVFrame* F = Ff().av_frame_alloc();
    ~TFrame() { Ff().av_frame_free(&F); }
};
struct TCodecContext {
    AVCodecContext* C = nullptr;
    ~TCodecContext() { Ff().avcodec_free_context(&C); }
};
struct TScaler {
    SwsContext* S = nullptr;
    ~TScaler() { Ff().sws_freeContext(S); }
};

} // namespace

TDecoded DecodeVideo(const std::uint8_t* data, std::size_t size) {
    // Pass 1: count the frames.
    std::int64_t total = 0;
    {
        TVideoInput input(data, size);
        TPacket packet;
        if (!packet.P) throw std::bad_alloc();
        while (Ff().av_read_frame(input.Format(), packet.P) >= 0) {
            if (packet.P->stream_index == input.StreamIndex()) ++total;
            Ff().av_packet_unref(packet.P);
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
    codec.C = Ff().avcodec_alloc_context3(input.Codec());
    if (!codec.C) throw std::bad_alloc();
    if (Ff().avcodec_parameters_to_context(codec.C, stream->codecpar) < 0) throw EDecodeError("damaged video file (codec parameters)");
    codec.C->thread_count = 1;
    // Frames far larger than the stream says are refused (decoders round sizes up to their
    // block size and check their scratch buffers against the same limit: allow for that).
    codec.C->max_pixels = (std::int64_t(w) + 64) * (std::int64_t(h) + 64) * 16 + (std::int64_t(1) << 20);
    if (Ff().avcodec_open2(codec.C, input.Codec(), nullptr) < 0) throw EDecodeError("the video's codec cannot be opened");

    // The frames taken: i * total / taken for i = 0 .. taken - 1.
    std::vector<std::int64_t> wanted(static_cast<std::size_t>(taken));
    for (int i = 0; i < taken; ++i) wanted[std::size_t(i)] = std::int64_t(i) * total / taken;
    AVRational rate = Ff().av_guess_frame_rate(input.Format(), stream, nullptr);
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
            const int rc = Ff().avcodec_receive_frame(codec.C, frame.F);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) return;  // a damaged frame is skipped
            if (next < wanted.size() && index >= wanted[next]) {
                ++next;
                TPictureImage image;
                image.Bitmap.SetSize(w, h);
                scaler.S = Ff().sws_getCachedContext(scaler.S, frame.F->width, frame.F->height, AVPixelFormat(frame.F->format), w, h,
                                                AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!scaler.S) throw EDecodeError("the video's frames cannot be converted");
                std::uint8_t* dst[4] = {image.Bitmap.Colour.Data(), nullptr, nullptr, nullptr};
                int dstStride[4] = {w * 3, 0, 0, 0};
                Ff().sws_scale(scaler.S, frame.F->data, frame.F->linesize, 0, frame.F->height, dst, dstStride);
                image.DelayMs = std::max(1, delay);
                out.Images.push_back(std::move(image));
            }
            ++index;
            Ff().av_frame_unref(frame.F);
        }
    };
    while (next < wanted.size() && Ff().av_read_frame(input.Format(), packet.P) >= 0) {
        if (packet.P->stream_index == input.StreamIndex() && Ff().avcodec_send_packet(codec.C, packet.P) >= 0) takeFrames();
        Ff().av_packet_unref(packet.P);
    }
    if (next < wanted.size()) {
        Ff().avcodec_send_packet(codec.C, nullptr);  // drain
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
