/*
 * Drives libsane and turns the bytes of a scan into a bitmap. TSaneSession brackets all other SANE
 * calls between sane_init and sane_exit. Scan opens the device and, frame by frame, starts it,
 * asks for the parameters and reads to the end, handing the bytes to a TScanAssembler, which needs
 * BeginFrame before Add. Picture merges the collected frames once the last one is in. Errors leave
 * as exceptions, and the open handle is closed on the way out.
 */
#include "app/output/SaneScanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cstring>

#include "core/Errors.h"

namespace lumivra {

namespace {

std::string StatusText(SANE_Status s) { return sane_strstatus(s); }

// Whole picture size limits: a scanner that never ends its frame must not fill memory.
constexpr std::size_t kMaxFrameBytes = std::size_t(1) << 31;

// Ends the scan and closes the device on every way out of Scan, thrown errors included. A null H
// means that nothing was opened.
struct THandle {
    SANE_Handle H = nullptr;
    ~THandle() {
        if (H) {
            sane_cancel(H);
            sane_close(H);
        }
    }
};

// Asks for colour when the device has a "mode" option offering "Color".
void PreferColour(SANE_Handle h) {
    // SANE keeps the number of options in option 0, so the search starts at 1; a null descriptor
    // marks the end.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
        if (!d) return;
        if (!d->name || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0) continue;
        // The constraint is a union: string_list may be read only after the constraint type is
        // known to be a string list.
        if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
            !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap))
            return;
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
            if (std::strcmp(*s, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
                // SANE may write the value back, so the buffer is writable and at least as large
                // as the option's size. The zero fill supplies the terminator.
                std::vector<char> value(std::size_t(std::max<SANE_Int>(d->size, SANE_Int(std::strlen(*s) + 1))), 0);
                std::memcpy(value.data(), *s, std::strlen(*s));
                // The status is ignored: a device that refuses colour is scanned in the mode it
                // has.
                sane_control_option(h, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
                return;
            }
        return;
    }
}

} // namespace

// The name in brackets tells two equal models apart. An empty vendor with the model "Flatbed" and
// the name "test:0" gives "Flatbed (test:0)"; without vendor and model the name stands alone.
std::string TScanDevice::Label() const {
    std::string s = Vendor;
    if (!Model.empty()) s += (s.empty() ? "" : " ") + Model;
    return s.empty() ? Name : s + " (" + Name + ")";
}

// --- assembling frames

void TScanAssembler::BeginFrame(int format, int depth, int pixelsPerLine, int bytesPerLine, int lines) {
    if (format < SANE_FRAME_GRAY || format > SANE_FRAME_BLUE)
        throw ELumivraError("The scanner sends a kind of picture this program cannot read (frame " +
                            std::to_string(format) + ").");
    if (depth != 1 && depth != 8 && depth != 16)
        throw ELumivraError("The scanner sends " + std::to_string(depth) + " bits per sample, which this program cannot read.");
    if (pixelsPerLine <= 0 || bytesPerLine <= 0)
        throw ELumivraError("The scanner sends a picture without width.");
    const int channels = format == SANE_FRAME_RGB ? 3 : 1;
    // Bits are rounded up to whole bytes: 2550 grey pixels of 1 bit need (2550 + 7) / 8 = 319
    // bytes. Longer lines are accepted as padded. Shorter ones are refused, because Picture would
    // read past the end of a row.
    const long long needed = (static_cast<long long>(pixelsPerLine) * channels * depth + 7) / 8;
    if (bytesPerLine < needed) throw ELumivraError("The scanner sends lines shorter than their pixels need.");
    // An unknown height is checked as one line here; Picture checks the real size once the data is
    // in.
    CheckRasterSize(pixelsPerLine, std::max(lines, 1));
    FFrames.push_back({format, depth, pixelsPerLine, bytesPerLine, lines, {}});
    if (lines > 0) FFrames.back().Data.reserve(std::size_t(bytesPerLine) * std::size_t(lines));
}

void TScanAssembler::Add(const std::uint8_t* data, std::size_t size) {
    if (FFrames.empty()) throw ELumivraError("The scanner sent data before a frame.");
    // Blocks go to the newest frame and need not end at a line's end.
    TFrame& f = FFrames.back();
    if (f.Data.size() + size > kMaxFrameBytes) throw ESizeError("The scanned picture is too large.");
    f.Data.insert(f.Data.end(), data, data + size);
}

TLayerBitmap TScanAssembler::Picture() const {
    if (FFrames.empty()) throw ELumivraError("The scanner sent no picture.");
    const int w = FFrames.front().Pixels;
    int h = 0;
    for (const TFrame& f : FFrames) {
        if (f.Pixels != w) throw ELumivraError("The scanner's frames differ in width.");
        // Only whole lines count: 1000 bytes at 300 per line make 3 lines, and the last 100 bytes
        // are dropped. The tallest frame sets the picture's height.
        int lines = int(f.Data.size() / std::size_t(f.BytesPerLine));
        if (f.Lines > 0) lines = std::min(lines, f.Lines);
        h = std::max(h, lines);
    }
    if (h == 0) throw ELumivraError("The scanner sent no picture.");
    CheckRasterSize(w, h);
    // White shows wherever no data arrives, and a colour channel without a frame stays at 255.
    TLayerBitmap out(w, h, clWhite, 255);
    auto sample = [](const TFrame& f, const std::uint8_t* row, int index) -> int {
        switch (f.Depth) {
        // The leftmost pixel sits in the highest bit of its byte.
        case 1: return (row[index / 8] >> (7 - index % 8)) & 1 ? 255 : 0;
        case 8: return row[index];
        default: {
            // Copied bytewise because the row need not be aligned for 16-bit access. The high byte
            // is kept, so 0xABCD becomes 0xAB.
            std::uint16_t v;
            std::memcpy(&v, row + 2 * index, 2);  // native byte order
            return v >> 8;
        }
        }
    };
    for (const TFrame& f : FFrames) {
        const int lines = std::min<int>(h, int(f.Data.size() / std::size_t(f.BytesPerLine)));
        for (int y = 0; y < lines; ++y) {
            const std::uint8_t* row = f.Data.data() + std::size_t(y) * std::size_t(f.BytesPerLine);
            std::uint8_t* dst = out.Colour.Pixel(0, y);  // bytes blue, green, red
            for (int x = 0; x < w; ++x, dst += 3) {
                switch (f.Format) {
                case SANE_FRAME_GRAY: {
                    int v = sample(f, row, x);
                    // Only grey is inverted; in a colour frame a set bit means full intensity.
                    if (f.Depth == 1) v = 255 - v;  // a set bit is black
                    dst[0] = dst[1] = dst[2] = std::uint8_t(v);
                    break;
                }
                case SANE_FRAME_RGB:
                    dst[2] = std::uint8_t(sample(f, row, 3 * x));
                    dst[1] = std::uint8_t(sample(f, row, 3 * x + 1));
                    dst[0] = std::uint8_t(sample(f, row, 3 * x + 2));
                    break;
                // Separate colour frames each fill one channel and leave the other two as they
                // are.
                case SANE_FRAME_RED: dst[2] = std::uint8_t(sample(f, row, x)); break;
                case SANE_FRAME_GREEN: dst[1] = std::uint8_t(sample(f, row, x)); break;
                case SANE_FRAME_BLUE: dst[0] = std::uint8_t(sample(f, row, x)); break;
                default: break;
                }
            }
        }
    }
    return out;
}

// --- the session

TSaneSession::TSaneSession() {
    SANE_Int version = 0;
    const SANE_Status s = sane_init(&version, nullptr);
    // When this throws, the destructor does not run, so sane_exit is not called for a session that
    // never started.
    if (s != SANE_STATUS_GOOD) throw ELumivraError("Scanning is not available: SANE could not start (" + StatusText(s) + ").");
}

TSaneSession::~TSaneSession() { sane_exit(); }

std::vector<TScanDevice> TSaneSession::Devices() const {
    const SANE_Device** list = nullptr;
    // SANE_FALSE includes network scanners. The list belongs to SANE, so its strings are copied,
    // with null pointers turned into empty ones.
    const SANE_Status s = sane_get_devices(&list, SANE_FALSE);
    if (s != SANE_STATUS_GOOD) throw ELumivraError("The scanners could not be listed: " + StatusText(s) + ".");
    std::vector<TScanDevice> out;
    for (const SANE_Device** d = list; d && *d; ++d)
        out.push_back({(*d)->name ? (*d)->name : "", (*d)->vendor ? (*d)->vendor : "", (*d)->model ? (*d)->model : "",
                       (*d)->type ? (*d)->type : ""});
    return out;
}

TLayerBitmap TSaneSession::Scan(const std::string& device, const std::atomic<bool>* cancel,
                                const std::function<void(int)>& progress) const {
    THandle handle;
    SANE_Status s = sane_open(device.c_str(), &handle.H);
    if (s != SANE_STATUS_GOOD) throw ELumivraError("The scanner " + device + " could not be opened: " + StatusText(s) + ".");
    PreferColour(handle.H);
    TScanAssembler frames;
    std::vector<SANE_Byte> buffer(64 * 1024);
    // One pass per frame: grey and RGB scans need one, a scanner that sends red, green and blue
    // separately needs three.
    for (;;) {
        s = sane_start(handle.H);
        if (s == SANE_STATUS_CANCELLED) return {};
        if (s != SANE_STATUS_GOOD) throw ELumivraError("The scanner " + device + " could not start: " + StatusText(s) + ".");
        SANE_Parameters p{};
        // Asked after sane_start, because before it SANE gives only estimates.
        s = sane_get_parameters(handle.H, &p);
        if (s != SANE_STATUS_GOOD) throw ELumivraError("The scanner " + device + " gave no picture size: " + StatusText(s) + ".");
        frames.BeginFrame(int(p.format), p.depth, p.pixels_per_line, p.bytes_per_line, p.lines);
        // Zero stands for an unknown height and turns progress off. The count is per frame, so it
        // begins again with the next one.
        const long long total = p.lines > 0 ? static_cast<long long>(p.lines) * p.bytes_per_line : 0;
        long long got = 0;
        for (;;) {
            if (cancel && cancel->load()) {
                sane_cancel(handle.H);
                return {};
            }
            SANE_Int len = 0;
            s = sane_read(handle.H, buffer.data(), SANE_Int(buffer.size()), &len);
            // This ends the frame, not the scan; last_frame decides about that.
            if (s == SANE_STATUS_EOF) break;
            if (s == SANE_STATUS_CANCELLED) return {};
            if (s != SANE_STATUS_GOOD) throw ELumivraError("Scanning on " + device + " failed: " + StatusText(s) + ".");
            frames.Add(buffer.data(), std::size_t(len));
            got += len;
            // With 300 of 1200 bytes read this reports 25. The cap covers a device that sends more
            // than it announced.
            if (progress && total > 0) progress(int(std::min<long long>(100, got * 100 / total)));
        }
        if (p.last_frame) break;
    }
    return frames.Picture();
}

} // namespace lumivra
