#include "core/plugins/PluginInfo.h"

#include <algorithm>
#include <cstring>

namespace lumivra {

namespace {

std::uint32_t ReadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint32_t ByteSwap32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// Searches from the last key to the first; -1 when absent.
int FindKey(std::uint32_t code) {
    for (int i = int(kPiplKeys.size()) - 1; i >= 0; --i)
        if (kPiplKeys[std::size_t(i)].Code == code) return i;
    return -1;
}

std::int8_t FindKind(std::uint32_t code) {
    for (std::size_t i = 0; i < kPluginKinds.size(); ++i)
        if (kPluginKinds[i].Code == code) return std::int8_t(i);
    return -1;
}

// A length byte, then that many characters. The count is taken as stored, even when it
// reaches past the property's data; it stops only at the end of the resource.
std::string LengthPrefixed(const std::uint8_t* p, const std::uint8_t* end) {
    if (p >= end) return {};
    const std::size_t n = std::min<std::size_t>(*p, std::size_t(end - p - 1));
    return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Characters up to the first zero byte (or the end of the resource).
std::string ZeroTerminated(const std::uint8_t* p, const std::uint8_t* end) {
    const std::uint8_t* z = std::find(p, end, std::uint8_t(0));
    return std::string(reinterpret_cast<const char*>(p), std::size_t(z - p));
}

} // namespace

void ParsePipl(std::span<const std::uint8_t> resource, TPSPluginInfo& info) {
    constexpr std::size_t kHeader = 10, kPropertyHeader = 16;
    if (resource.size() < kHeader) return;
    const std::uint8_t* const begin = resource.data();
    const std::uint8_t* const end = begin + resource.size();
    const auto count = std::int32_t(ReadLE32(begin + 6));
    std::size_t pos = kHeader;
    for (std::int32_t i = 0; i < count; ++i) {
        if (resource.size() - pos < kPropertyHeader) return;
        const std::uint8_t* prop = begin + pos;
        const std::uint32_t code = ReadLE32(prop + 4);
        const std::uint32_t length = ReadLE32(prop + 12);
        const std::uint8_t* data = prop + kPropertyHeader;
        const std::size_t available = std::size_t(end - data);
        const int key = FindKey(code);
        if (code == FourCC("8664")) info.EntryPoint64 = ZeroTerminated(data, end);
        if (key >= 0 && key <= pkEnabled) {
            switch (key) {
            case pkKind:
            case pkRequiredVersion:
            case pkSupportedModes: {
                if (available < 4) return;
                const std::uint32_t v = ReadLE32(data);
                if (key == pkKind) info.Kind = FindKind(v);
                else if (key == pkRequiredVersion) info.Version = std::int32_t(ByteSwap32(v));
                else info.Mode = v;
                break;
            }
            case pkName: info.Name = LengthPrefixed(data, end); break;
            case pkCategory: info.Category = LengthPrefixed(data, end); break;
            case pkEntryPoint: info.EntryPoint = ZeroTerminated(data, end); break;
            case pkEnabled: info.EnableInfo = ZeroTerminated(data, end); break;
            case pkFilterCaseInfo: {
                const std::size_t n = std::min<std::size_t>({length, 28, available});
                // The bytes replace the start of the seven entries; the rest keep their values.
                std::array<std::uint8_t, 28> raw{};
                for (std::size_t e = 0; e < 7; ++e) {
                    const auto& c = info.FilterCases[e];
                    raw[e * 4 + 0] = c.InputHandling;
                    raw[e * 4 + 1] = c.OutputHandling;
                    raw[e * 4 + 2] = c.Flags1;
                    raw[e * 4 + 3] = c.Flags2;
                }
                std::memcpy(raw.data(), data, n);
                for (std::size_t e = 0; e < 7; ++e)
                    info.FilterCases[e] = {raw[e * 4], raw[e * 4 + 1], raw[e * 4 + 2], raw[e * 4 + 3]};
                break;
            }
            default: break;
            }
            info.Present = std::uint16_t(info.Present | (1u << key));
        }
        // The next property follows the data, its stored length taken exactly.
        if (std::uint64_t(length) > available) return;
        pos += kPropertyHeader + length;
    }
}

} // namespace lumivra
