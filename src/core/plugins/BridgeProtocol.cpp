/*
 * Turns the messages between the editor and the plug-in bridge into bytes and back. An encoder
 * appends its fields to a TWriter, and EncodeFrame puts the 12-byte header in front of the result.
 * On the other side DecodeHeader checks the header first and gives the payload length, then the
 * decoder for that type walks the payload with a TReader. Nothing in the payload names its fields,
 * so a decoder must read them in the exact order and width its encoder wrote them. Bad input
 * surfaces as EProtocolError, never as a partly filled message.
 */
#include "core/plugins/BridgeProtocol.h"

#include <algorithm>
#include <limits>

namespace lumivra::bridge {

// Low byte first by shifting, so the result doesn't depend on the machine's byte order: 0x1234
// becomes 34 12.
void TWriter::U16(std::uint16_t v) {
    FBytes.push_back(std::uint8_t(v));
    FBytes.push_back(std::uint8_t(v >> 8));
}

void TWriter::U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes.push_back(std::uint8_t(v >> (8 * i)));
}

void TWriter::U64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) FBytes.push_back(std::uint8_t(v >> (8 * i)));
}

// The length goes first and no terminator follows, so zero bytes inside the string survive. "AB"
// becomes 02 00 00 00 41 42.
void TWriter::Str(const std::string& s) {
    U32(std::uint32_t(s.size()));
    FBytes.insert(FBytes.end(), s.begin(), s.end());
}

void TReader::Need(std::size_t n) const {
    // FPos never passes FSize, so the subtraction cannot wrap. Testing FPos + n instead could
    // overflow for a large n, notably where size_t is 32 bits.
    if (n > FSize - FPos) throw EProtocolError("The plug-in bridge sent a damaged message.");
}

std::uint8_t TReader::U8() {
    Need(1);
    return FData[FPos++];
}

std::uint16_t TReader::U16() {
    Need(2);
    const std::uint16_t v = std::uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return v;
}

std::uint32_t TReader::U32() {
    Need(4);
    std::uint32_t v = 0;
    // The cast comes before the shift because a byte would otherwise be promoted to a signed int,
    // and a shift by 24 could reach its sign bit.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(FData[FPos + std::size_t(i)]) << (8 * i);
    FPos += 4;
    return v;
}

std::uint64_t TReader::U64() {
    Need(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(FData[FPos + std::size_t(i)]) << (8 * i);
    FPos += 8;
    return v;
}

std::string TReader::Str() {
    const std::uint32_t n = U32();
    // Checked before the string is built, so a false length throws instead of causing a large
    // allocation or a read past the payload.
    Need(n);
    std::string s(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return s;
}

void TReader::End() const {
    if (FPos != FSize) throw EProtocolError("The plug-in bridge sent a damaged message.");
}

// Byte i of word w lands at w * 4 + i. A payload of 300 bytes puts 2C 01 00 00 at offsets 8 to 11.
std::array<std::uint8_t, kFrameHeaderSize> EncodeHeader(EMessage type, std::size_t payloadSize) {
    std::array<std::uint8_t, kFrameHeaderSize> h{};
    const std::uint32_t words[3] = {kFrameMagic, std::uint32_t(type), std::uint32_t(payloadSize)};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) h[std::size_t(w * 4 + i)] = std::uint8_t(words[w] >> (8 * i));
    return h;
}

TFrameHeader DecodeHeader(const std::uint8_t (&bytes)[kFrameHeaderSize]) {
    TReader r(bytes, kFrameHeaderSize);
    if (r.U32() != kFrameMagic) throw EProtocolError("The plug-in bridge sent something that is not a message.");
    TFrameHeader h;
    // The number is taken over unchecked, so the caller may get a value that matches no EMessage
    // name.
    h.Type = EMessage(r.U32());
    h.Length = r.U32();
    // A length of exactly 65536 still passes.
    if (h.Length > kMaxFramePayload) throw EProtocolError("The plug-in bridge sent an oversized message.");
    return h;
}

std::vector<std::uint8_t> EncodeFrame(EMessage type, const TWriter& payload) {
    const auto header = EncodeHeader(type, payload.Bytes().size());
    std::vector<std::uint8_t> frame(kFrameHeaderSize + payload.Bytes().size());
    std::copy(header.begin(), header.end(), frame.begin());
    std::copy(payload.Bytes().begin(), payload.Bytes().end(), frame.begin() + long(kFrameHeaderSize));
    return frame;
}

TWriter Encode(const THello& m) {
    TWriter w;
    w.U32(m.Version);
    w.U32(m.AddressBits);
    return w;
}

THello DecodeHello(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    THello m;
    m.Version = r.U32();
    m.AddressBits = r.U32();
    r.End();
    return m;
}

TWriter Encode(const TRunRequest& m) {
    TWriter w;
    w.Str(m.ModulePath);
    w.Str(m.EntryPoint);
    w.Str(m.Name);
    // The array has a fixed seven entries, so no count is written; they take 28 bytes.
    for (const TFilterCaseInfo& c : m.FilterCases) {
        w.U8(c.InputHandling);
        w.U8(c.OutputHandling);
        w.U8(c.Flags1);
        w.U8(c.Flags2);
    }
    w.Str(m.SharedPath);
    w.U32(m.Width);
    w.U32(m.Height);
    w.U8(m.HasMask ? 1 : 0);
    w.U8(m.ShowDialog ? 1 : 0);
    return w;
}

TRunRequest DecodeRun(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    TRunRequest m;
    m.ModulePath = r.Str();
    m.EntryPoint = r.Str();
    m.Name = r.Str();
    for (TFilterCaseInfo& c : m.FilterCases) {
        c.InputHandling = r.U8();
        c.OutputHandling = r.U8();
        c.Flags1 = r.U8();
        c.Flags2 = r.U8();
    }
    m.SharedPath = r.Str();
    m.Width = r.U32();
    m.Height = r.U32();
    // Any nonzero byte counts as true, though the encoder writes only 0 or 1.
    m.HasMask = r.U8() != 0;
    m.ShowDialog = r.U8() != 0;
    r.End();
    return m;
}

TWriter Encode(const TProgress& m) {
    TWriter w;
    // Signed values travel as their unsigned bit pattern: -1 is sent as FF FF FF FF and read back
    // as -1.
    w.I32(m.Done);
    w.I32(m.Total);
    return w;
}

TProgress DecodeProgress(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    TProgress m;
    m.Done = r.I32();
    m.Total = r.I32();
    r.End();
    return m;
}

TWriter Encode(const TColorExchange& m) {
    TWriter w;
    w.I16(m.Selector);
    w.I16(m.SourceSpace);
    w.I16(m.ResultSpace);
    // The two gamut fields stay raw bytes, not normalised to 0 or 1, so the other side sees the
    // same values.
    w.U8(m.ResultGamutValid);
    w.U8(m.ResultInGamut);
    for (std::int16_t c : m.Components) w.I16(c);
    return w;
}

TColorExchange DecodeColor(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    TColorExchange m;
    m.Selector = r.I16();
    m.SourceSpace = r.I16();
    m.ResultSpace = r.I16();
    m.ResultGamutValid = r.U8();
    m.ResultInGamut = r.U8();
    for (std::int16_t& c : m.Components) c = r.I16();
    r.End();
    return m;
}

TWriter Encode(const TRunResult& m) {
    TWriter w;
    w.U32(std::uint32_t(m.Status));
    w.I32(m.Code);
    w.Str(m.Message);
    w.U8(m.WroteBack ? 1 : 0);
    return w;
}

TRunResult DecodeResult(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    TRunResult m;
    const std::uint32_t status = r.U32();
    // Completed is 0, so only the upper bound needs a test; 5 is refused. A status added after
    // HostError must move this bound, or it will be rejected.
    if (status > std::uint32_t(ERunStatus::HostError)) throw EProtocolError("The plug-in bridge sent a damaged message.");
    m.Status = ERunStatus(status);
    m.Code = r.I32();
    m.Message = r.Str();
    m.WroteBack = r.U8() != 0;
    r.End();
    return m;
}

TWriter Encode(const TCrash& m) {
    TWriter w;
    w.U32(m.ExceptionCode);
    // Always 64 bits wide, so the payload is 12 bytes whatever the bridge's own address size.
    w.U64(m.Address);
    return w;
}

TCrash DecodeCrash(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    TCrash m;
    m.ExceptionCode = r.U32();
    m.Address = r.U64();
    r.End();
    return m;
}

TWriter EncodePhase(EPhase phase) {
    TWriter w;
    w.U32(std::uint32_t(phase));
    return w;
}

EPhase DecodePhase(const std::vector<std::uint8_t>& p) {
    TReader r(p);
    const std::uint32_t v = r.U32();
    r.End();
    // Phases start at 1, so both ends are tested: 0 and 4 are refused.
    if (v < std::uint32_t(EPhase::Loading) || v > std::uint32_t(EPhase::Filtering))
        throw EProtocolError("The plug-in bridge sent a damaged message.");
    return EPhase(v);
}

std::optional<std::size_t> SharedFileSize(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    // Widening one factor first makes the product 64-bit, which two 32-bit sides cannot overflow.
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // Dividing the limit avoids overflow in the later multiplication by 4, three colour bytes and
    // one mask byte per pixel. A 640 x 480 picture has 307200 pixels and needs 1228800 bytes.
    if (pixels > std::numeric_limits<std::size_t>::max() / 4) return std::nullopt;
    return std::size_t(pixels) * 4;
}

std::string ExceptionName(std::uint32_t code) {
    switch (code) {
    case 0xC0000005: return "access violation";
    case 0xC0000094: return "integer division by zero";
    case 0xC0000095: return "integer overflow";
    case 0xC000008E: return "floating-point division by zero";
    case 0xC0000090: return "invalid floating-point operation";
    case 0xC00000FD: return "stack overflow";
    case 0xC000001D: return "illegal instruction";
    case 0xC0000096: return "privileged instruction";
    case 0x80000003: return "breakpoint";
    case 0xC0000409: return "stack buffer overrun";
    case 0xC0000374: return "heap corruption";
    // An unlisted code gives an empty string, so the caller needs its own wording for that case.
    default: return "";
    }
}

} // namespace lumivra::bridge
