#pragma once
// What a filter plug-in module says about itself: one TPSPluginInfo per PIPL resource, and
// the parser that fills it from the resource's bytes. Nothing here touches the platform.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lumivra {

// A four-character code as the plug-in interface stores it: a 32-bit integer whose bytes,
// most significant first, spell the code ("kind" = 0x6B696E64). In little-endian files the
// bytes lie in reverse order.
constexpr std::uint32_t FourCC(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

// The PIPL property keys, by index (the index is the bit in TPSPluginInfo::Present).
enum EPiplKey : int {
    pkKind = 0,
    pkName = 1,
    pkCategory = 2,
    pkEntryPoint = 3,
    pkFilterCaseInfo = 4,
    pkRequiredVersion = 5,
    pkSupportedModes = 6,
    pkEnabled = 7,
    pkPriority = 8,  // recognised, stored nowhere
};

struct TPiplKey {
    std::uint32_t Code;
    const char* Name;
};
inline constexpr std::array<TPiplKey, 9> kPiplKeys{{
    {FourCC("kind"), "Kind"},
    {FourCC("name"), "Name"},
    {FourCC("catg"), "Category"},
    {FourCC("wx86"), "Entrypoint"},
    {FourCC("fici"), "Filter Case Info"},
    {FourCC("vers"), "Required Version"},
    {FourCC("mode"), "Supported Modes"},
    {FourCC("enbl"), "Enabled"},
    {FourCC("prty"), "Priority"},
}};

// Module kinds; TPSPluginInfo::Kind is an index into this table.
struct TPluginKind {
    std::uint32_t Code;
    const char* Name;
};
inline constexpr std::array<TPluginKind, 5> kPluginKinds{{
    {FourCC("8BFM"), "Filter Module"},
    {FourCC("8BSM"), "Selection Module"},
    {FourCC("8BAM"), "Import Module"},
    {FourCC("8BEM"), "Export Module"},
    {FourCC("8BIF"), "Format Module"},
}};

// Image modes by index (the bits of "mode").
inline constexpr std::array<const char*, 10> kImageModeNames{
    "Bitmap", "GrayScale", "Indexed", "RGB", "CMYK", "HSL", "HSB", "MultiChannel", "DuoTone", "LAB"};

// One filter case's entry of "fici": how the plug-in wants its input and output handled.
struct TFilterCaseInfo {
    std::uint8_t InputHandling = 0;
    std::uint8_t OutputHandling = 0;
    std::uint8_t Flags1 = 0;
    std::uint8_t Flags2 = 0;
    bool operator==(const TFilterCaseInfo&) const = default;
};

// Flags 1, bit 3: the plug-in writes outside the selection, so the host must not mask.
constexpr std::uint8_t kFilterCaseWritesOutsideSelection = 0x08;

struct TPSPluginInfo {
    std::uint16_t Present = 0;   // bit i: property with key index i (0..7) was found
    std::string FileName;        // full path of the module
    std::int8_t Kind = 0;        // index into kPluginKinds; -1 unknown; 0 when absent
    std::int32_t Version = 0;    // "vers" with its four bytes reversed
    std::string Name;            // menu title
    std::string Category;        // submenu
    std::string EntryPoint;      // exported entry procedure
    std::string EnableInfo;      // enabling expression, kept as text
    std::uint32_t Mode = 0;      // "mode" as stored
    std::array<TFilterCaseInfo, 7> FilterCases{};  // filter cases 1..7
    // "8664": the entry procedure of a 64-bit module (which may hold "wx86" too, or not at
    // all). Not in the key table: it sets no bit of Present.
    std::string EntryPoint64;

    bool Has(EPiplKey key) const { return (Present >> key) & 1; }
    bool operator==(const TPSPluginInfo&) const = default;
};

// Fills info from one PIPL resource. Never throws and never reads outside the bytes: a
// property that runs past the end of the resource ends the parse, keeping what was read.
void ParsePipl(std::span<const std::uint8_t> resource, TPSPluginInfo& info);

} // namespace lumivra
