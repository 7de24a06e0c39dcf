#pragma once
// Scanning through SANE: the list of scanners and the acquisition of one picture. Plain
// C++ over libsane (no Qt), used by "Scan Image..".
//
// A SANE session (sane_init .. sane_exit) lives as long as one TSaneSession object; only
// one may exist at a time.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/pixels/Raster.h"

namespace lumivra {

struct TScanDevice {
    std::string Name;    // what sane_open takes, such as "test:0"
    std::string Vendor;
    std::string Model;
    std::string Type;
    std::string Label() const;  // "Vendor Model (name)"
};

// The frames of one scan as SANE delivers them, turned into a picture. Frame formats follow
// SANE's numbering: 0 grey, 1 RGB, 2 red, 3 green, 4 blue. Depths 1, 8 and 16 are read (a set
// bit of a 1-bit grey frame is black). Rows beyond the data are left white.
class TScanAssembler {
public:
    // Starts a frame; lines may be -1 when the scanner does not know the height yet.
    void BeginFrame(int format, int depth, int pixelsPerLine, int bytesPerLine, int lines);
    void Add(const std::uint8_t* data, std::size_t size);
    // The picture (opaque). Throws ELumivraError when no frame or no whole line arrived.
    TLayerBitmap Picture() const;

private:
    struct TFrame {
        int Format = 0, Depth = 8, Pixels = 0, BytesPerLine = 0, Lines = -1;
        std::vector<std::uint8_t> Data;
    };
    std::vector<TFrame> FFrames;
};

class TSaneSession {
public:
    TSaneSession();   // throws ELumivraError when SANE cannot start
    ~TSaneSession();
    TSaneSession(const TSaneSession&) = delete;
    TSaneSession& operator=(const TSaneSession&) = delete;

    std::vector<TScanDevice> Devices() const;
    // Scans one picture from the device, in colour when the device offers it. progress
    // gets 0..100 when the height is known. When cancel becomes true the scan stops and an
    // empty bitmap is returned.
    TLayerBitmap Scan(const std::string& device, const std::atomic<bool>* cancel = nullptr,
                      const std::function<void(int)>& progress = {}) const;
};

} // namespace lumivra
