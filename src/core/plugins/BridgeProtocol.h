#pragma once
// The messages between the editor and the plug-in bridge (lumivra-8bf-bridge.exe, a Windows
// program that runs .8bf modules under Wine). The editor writes to the bridge's standard
// input and reads its standard output; pixels never cross the pipe: both sides map one
// shared file that holds the picture and the mask.
//
// A frame is a 12-byte header (magic, message type, payload length; little-endian 32-bit
// words) and the payload. Payload fields are little-endian integers and strings (a 32-bit
// length, then the bytes). Readers check every length against what is left, and frames
// above kMaxFramePayload are refused, so a confused or hostile peer cannot make the other
// side read past a buffer or allocate without bound.
//
// Shared file layout for a W x H picture: W*H*3 colour bytes (rows top to bottom, pixels
// blue, green, red, as TRaster holds them), then W*H mask bytes (255 = selected). The bridge
// reads both and, when the run says so, writes the filtered colour bytes back in place.
//
// This file is compiled into the editor's core and into the bridge (mingw-w64), so it uses
// nothing but the standard library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/plugins/PluginInfo.h"

namespace lumivra::bridge {

constexpr std::uint32_t kFrameMagic = 0x42564D4C;  // "LMVB" in file order
constexpr std::uint32_t kProtocolVersion = 1;
constexpr std::size_t kFrameHeaderSize = 12;
// Control messages are small; anything larger is a broken peer.
constexpr std::uint32_t kMaxFramePayload = 1u << 16;

enum class EMessage : std::uint32_t {
    Hello = 1,         // bridge -> editor, once at start: protocol version, address bits
    Run = 2,           // editor -> bridge: run one plug-in over the shared file
    Progress = 3,      // bridge -> editor: the plug-in's progress (done, total)
    ColorRequest = 4,  // bridge -> editor: a colour-services call; the bridge waits
    ColorReply = 5,    // editor -> bridge: the info as the editor's handler left it
    Done = 6,          // bridge -> editor: the run's end
    Crash = 7,         // bridge -> editor: an exception nothing handled; the bridge ends
    Quit = 8,          // editor -> bridge: end the process
    Phase = 9,         // bridge -> editor: what the plug-in is doing now (EPhase)
};

enum class EPhase : std::uint32_t {
    Loading = 1,     // loading the module
    Dialog = 2,      // Parameters: the plug-in's own window may be showing
    Filtering = 3,   // Prepare .. Finish
};

// How a run ended (Done).
enum class ERunStatus : std::uint32_t {
    Completed = 0,    // every selector succeeded; the colour bytes hold the result
    Stopped = 1,      // a positive result or a cancel: the run stopped silently; the colour
                      // bytes hold what was written back before the stop
    PluginError = 2,  // a negative result code: Code and Message; nothing written back
    NotLoaded = 3,    // the module could not be loaded or has no such entry
    HostError = 4,    // the bridge could not do its part (shared file, memory, size)
};

struct THello {
    std::uint32_t Version = kProtocolVersion;
    std::uint32_t AddressBits = 0;  // 32 or 64
};

struct TRunRequest {
    std::string ModulePath;   // as the bridge names files (a Windows path under Wine)
    std::string EntryPoint;
    std::string Name;
    std::array<TFilterCaseInfo, 7> FilterCases{};
    std::string SharedPath;   // the shared file, as the bridge names files
    std::uint32_t Width = 0, Height = 0;
    bool HasMask = true;
    bool ShowDialog = true;   // false: no Parameters selector, the filter runs on defaults
};

struct TProgress {
    std::int32_t Done = 0, Total = 0;
};

// The colour-services info fields that mean something across the pipe.
struct TColorExchange {
    std::int16_t Selector = 0;
    std::int16_t SourceSpace = 0, ResultSpace = 0;
    std::uint8_t ResultGamutValid = 0, ResultInGamut = 0;
    std::array<std::int16_t, 4> Components{};
};

struct TRunResult {
    ERunStatus Status = ERunStatus::Completed;
    std::int32_t Code = 0;    // the plug-in's result code (PluginError)
    std::string Message;      // the message to show (PluginError, NotLoaded, HostError)
    bool WroteBack = false;   // the colour bytes of the shared file hold the output
};

struct TCrash {
    std::uint32_t ExceptionCode = 0;
    std::uint64_t Address = 0;
};

// A frame that cannot be read: wrong magic, oversized, truncated or malformed payload.
class EProtocolError : public ELumivraError {
public:
    using ELumivraError::ELumivraError;
};

// Builds a payload.
class TWriter {
public:
    void U8(std::uint8_t v) { FBytes.push_back(v); }
    void U16(std::uint16_t v);
    void U32(std::uint32_t v);
    void U64(std::uint64_t v);
    void I16(std::int16_t v) { U16(std::uint16_t(v)); }
    void I32(std::int32_t v) { U32(std::uint32_t(v)); }
    void Str(const std::string& s);
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<std::uint8_t> FBytes;
};

// Reads a payload; every read past the end throws EProtocolError.
class TReader {
public:
    TReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
    explicit TReader(const std::vector<std::uint8_t>& bytes) : TReader(bytes.data(), bytes.size()) {}
    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    std::int16_t I16() { return std::int16_t(U16()); }
    std::int32_t I32() { return std::int32_t(U32()); }
    std::string Str();
    bool AtEnd() const { return FPos == FSize; }
    // Throws unless every byte was read (a payload longer than its message is malformed).
    void End() const;

private:
    void Need(std::size_t n) const;
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

struct TFrameHeader {
    EMessage Type{};
    std::uint32_t Length = 0;
};

// The 12 header bytes of a frame with this payload.
std::array<std::uint8_t, kFrameHeaderSize> EncodeHeader(EMessage type, std::size_t payloadSize);
// Checks the magic and the length limit; throws EProtocolError.
TFrameHeader DecodeHeader(const std::uint8_t (&bytes)[kFrameHeaderSize]);
// Header and payload in one block, ready to write.
std::vector<std::uint8_t> EncodeFrame(EMessage type, const TWriter& payload);

// Payload encoders and decoders (decoders throw EProtocolError).
TWriter Encode(const THello& m);
TWriter Encode(const TRunRequest& m);
TWriter Encode(const TProgress& m);
TWriter Encode(const TColorExchange& m);
TWriter Encode(const TRunResult& m);
TWriter Encode(const TCrash& m);
TWriter EncodePhase(EPhase phase);
THello DecodeHello(const std::vector<std::uint8_t>& p);
TRunRequest DecodeRun(const std::vector<std::uint8_t>& p);
TProgress DecodeProgress(const std::vector<std::uint8_t>& p);
TColorExchange DecodeColor(const std::vector<std::uint8_t>& p);
TRunResult DecodeResult(const std::vector<std::uint8_t>& p);
TCrash DecodeCrash(const std::vector<std::uint8_t>& p);
EPhase DecodePhase(const std::vector<std::uint8_t>& p);

// Bytes of the shared file for a W x H picture (colour and mask); nullopt when the size
// cannot be described (a side of 0 or more bytes than a size_t holds).
std::optional<std::size_t> SharedFileSize(std::uint32_t width, std::uint32_t height);

// The name of a Windows exception code the bridge reports ("access violation"), or "".
std::string ExceptionName(std::uint32_t code);

} // namespace lumivra::bridge
