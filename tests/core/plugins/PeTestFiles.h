#pragma once
// Builders for the plug-in tests: PIPL resources and minimal PE modules holding them, made
// byte by byte, with the positions of their parts so that tests can damage them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace lumivra::test {

using TBytes = std::vector<std::uint8_t>;

inline void PutU16(TBytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
inline void PutU32(TBytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}
inline void AppendU32(TBytes& b, std::uint32_t v) { PutU32(b, b.size(), v); }
inline std::uint32_t Code(const char (&c)[5]) {
    return (std::uint32_t(std::uint8_t(c[0])) << 24) | (std::uint32_t(std::uint8_t(c[1])) << 16) |
           (std::uint32_t(std::uint8_t(c[2])) << 8) | std::uint32_t(std::uint8_t(c[3]));
}

struct TProp {
    std::uint32_t Key;
    TBytes Data;
    std::int64_t StoredLength = -1;  // -1: the data's size
};

inline TBytes Str(const std::string& s) { return TBytes(s.begin(), s.end()); }
inline TBytes Pascal(const std::string& s, std::size_t padTo = 0) {
    TBytes b(1 + s.size());
    b[0] = std::uint8_t(s.size());
    std::memcpy(b.data() + 1, s.data(), s.size());
    while (b.size() < padTo) b.push_back(0);
    return b;
}
inline TBytes U32Bytes(std::uint32_t v) {
    TBytes b;
    AppendU32(b, v);
    return b;
}

constexpr std::int64_t kPropertyCount = INT64_MIN;

// A PIPL resource: prefix, version, count (the number of properties unless given), properties.
inline TBytes MakePipl(const std::vector<TProp>& props, std::int64_t count = kPropertyCount) {
    TBytes b{1, 0};
    AppendU32(b, 0);
    AppendU32(b, std::uint32_t(count == kPropertyCount ? std::int64_t(props.size()) : count));
    for (const TProp& p : props) {
        AppendU32(b, Code("8BIM"));
        AppendU32(b, p.Key);
        AppendU32(b, 0);
        AppendU32(b, std::uint32_t(p.StoredLength < 0 ? std::int64_t(p.Data.size()) : p.StoredLength));
        b.insert(b.end(), p.Data.begin(), p.Data.end());
    }
    return b;
}

// A filter's usual properties.
inline TBytes MakeFilterPipl(const std::string& name, const std::string& category, const std::string& entry) {
    TBytes wx86 = Str(entry);
    wx86.resize((entry.size() + 4) & ~std::size_t(3), 0);
    return MakePipl({{Code("kind"), U32Bytes(Code("8BFM"))},
                     {Code("name"), Pascal(name, (name.size() + 4) & ~std::size_t(3))},
                     {Code("catg"), Pascal(category, (category.size() + 4) & ~std::size_t(3))},
                     {Code("wx86"), wx86}});
}

// Where the parts of a built module lie (file offsets).
struct TPeFile {
    TBytes Bytes;
    std::size_t OptionalHeader = 0;
    std::size_t SectionTable = 0;
    std::size_t Resources = 0;       // the resource section: the root directory
    std::size_t PiplTypeEntry = 0;   // the root's entry for "PIPL"
    std::size_t NameDirectory = 0;   // the directory of PIPL names
    std::vector<std::size_t> DataEntries;
};

// A DLL with one resource section at RVA 0x1000 holding one resource type "PIPL" (after a
// numbered type 10 with one entry) with the given resources, named 16000, 16001, ...
inline TPeFile MakePe(const std::vector<TBytes>& pipls, bool pe64 = false) {
    TPeFile f;
    TBytes& b = f.Bytes;
    b.assign(0x200, 0);
    b[0] = 'M', b[1] = 'Z';
    PutU32(b, 0x3C, 0x40);
    PutU32(b, 0x40, 0x00004550);
    PutU16(b, 0x44, pe64 ? 0x8664 : 0x14C);
    PutU16(b, 0x46, 1);                     // sections
    const std::uint16_t optSize = pe64 ? 240 : 224;
    PutU16(b, 0x54, optSize);
    PutU16(b, 0x56, 0x2102);                // DLL
    f.OptionalHeader = 0x58;
    PutU16(b, f.OptionalHeader, pe64 ? 0x20B : 0x10B);
    const std::size_t dirs = f.OptionalHeader + (pe64 ? 112 : 96);
    PutU32(b, f.OptionalHeader + (pe64 ? 108 : 92), 16);
    f.SectionTable = f.OptionalHeader + optSize;
    f.Resources = 0x200;

    // The resource section, offsets relative to its start.
    TBytes r;
    const std::size_t n = pipls.size();
    auto dir = [&](std::size_t at, std::uint16_t named, std::uint16_t ids) {
        PutU16(r, at + 12, named);
        PutU16(r, at + 14, ids);
    };
    // Root: one named type ("PIPL"), one numbered type (10).
    dir(0, 1, 1);
    const std::size_t rootEntries = 16;
    const std::size_t nameDir = rootEntries + 16;
    const std::size_t rcdataDir = nameDir + 16 + 8 * n;
    const std::size_t langDirs = rcdataDir + 16 + 8;
    const std::size_t dataEntries = langDirs + (n + 1) * (16 + 8);
    const std::size_t typeName = dataEntries + (n + 1) * 16;
    std::size_t data = (typeName + 2 + 8 + 3) & ~std::size_t(3);
    r.resize(data, 0);
    PutU32(r, rootEntries, 0x80000000u | std::uint32_t(typeName));
    PutU32(r, rootEntries + 4, 0x80000000u | std::uint32_t(nameDir));
    PutU32(r, rootEntries + 8, 10);
    PutU32(r, rootEntries + 12, 0x80000000u | std::uint32_t(rcdataDir));
    PutU16(r, typeName, 4);
    for (int i = 0; i < 4; ++i) PutU16(r, typeName + 2 + 2 * std::size_t(i), std::uint16_t("PIPL"[i]));
    dir(nameDir, 0, std::uint16_t(n));
    dir(rcdataDir, 0, 1);
    std::vector<TBytes> blobs = pipls;
    blobs.push_back(MakeFilterPipl("Not a PIPL", "RCDATA", "Nothing"));  // the type 10 resource
    for (std::size_t i = 0; i <= n; ++i) {
        const std::size_t lang = langDirs + i * 24;
        if (i < n) {
            PutU32(r, nameDir + 16 + 8 * i, std::uint32_t(16000 + i));
            PutU32(r, nameDir + 16 + 8 * i + 4, 0x80000000u | std::uint32_t(lang));
        } else {
            PutU32(r, rcdataDir + 16, 1);
            PutU32(r, rcdataDir + 20, 0x80000000u | std::uint32_t(lang));
        }
        dir(lang, 0, 1);
        PutU32(r, lang + 16, 0x409);
        PutU32(r, lang + 20, std::uint32_t(dataEntries + i * 16));
        PutU32(r, dataEntries + i * 16, std::uint32_t(0x1000 + data));
        PutU32(r, dataEntries + i * 16 + 4, std::uint32_t(blobs[i].size()));
        if (i < n) f.DataEntries.push_back(f.Resources + dataEntries + i * 16);
        r.resize(data, 0);
        r.insert(r.end(), blobs[i].begin(), blobs[i].end());
        data = (r.size() + 3) & ~std::size_t(3);
    }
    r.resize(data, 0);
    f.PiplTypeEntry = f.Resources + rootEntries;
    f.NameDirectory = f.Resources + nameDir;

    PutU32(b, dirs + 2 * 8, 0x1000);
    PutU32(b, dirs + 2 * 8 + 4, std::uint32_t(r.size()));
    std::memcpy(b.data() + f.SectionTable, ".rsrc\0\0", 8);
    PutU32(b, f.SectionTable + 8, std::uint32_t(r.size()));
    PutU32(b, f.SectionTable + 12, 0x1000);
    PutU32(b, f.SectionTable + 16, std::uint32_t(r.size()));
    PutU32(b, f.SectionTable + 20, std::uint32_t(f.Resources));
    b.insert(b.end(), r.begin(), r.end());
    return f;
}

} // namespace lumivra::test
