/*
 * Finds resources of one type in a PE file held in memory and returns views of their bytes. The
 * header pass runs first, because it yields the resource directory's RVA and the section table
 * that later address lookups depend on. The walk then goes from type to name to language, turning
 * directory offsets into RVAs and those into file offsets, with a range check before each read. A
 * malformed part ends its own branch, so resources found elsewhere are still returned. A separate
 * loader brings a module file into memory under a size limit.
 */
#include "core/plugins/PeResources.h"

#include <cctype>
#include <fstream>
#include <optional>

namespace lumivra {

namespace {

// U16 and U32 index the bytes without a check, so callers first establish the range through Has or
// RvaToOffset. RvaToOffset finds nothing until ReadHeaders has filled FSections.
class TPeReader {
public:
    explicit TPeReader(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

    bool Has(std::uint64_t offset, std::uint64_t size) const {
        // Subtracting after the first test avoids the wrap that offset + size could have. With 100
        // bytes, offset 96 and size 4 pass, while size 5 fails.
        return offset <= FBytes.size() && size <= FBytes.size() - offset;
    }
    std::uint16_t U16(std::uint64_t o) const { return std::uint16_t(FBytes[o] | (FBytes[o + 1] << 8)); }
    std::uint32_t U32(std::uint64_t o) const {
        return std::uint32_t(FBytes[o]) | (std::uint32_t(FBytes[o + 1]) << 8) |
               (std::uint32_t(FBytes[o + 2]) << 16) | (std::uint32_t(FBytes[o + 3]) << 24);
    }

    struct TSection {
        std::uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
    };

    // Maps size bytes at a relative virtual address to a file offset; nothing when any of
    // them lies outside the raw data of one section.
    std::optional<std::uint64_t> RvaToOffset(std::uint32_t rva, std::uint64_t size) const {
        for (const TSection& s : FSections) {
            if (rva < s.VirtualAddress) continue;
            const std::uint64_t delta = rva - s.VirtualAddress;
            // The limit is RawSize, not VirtualSize, since bytes beyond the raw data exist only in
            // a loaded image. For a section at 0x1000 with RawSize 0x200 and RawOffset 0x400, RVA
            // 0x1010 has delta 0x10 and maps to 0x410.
            if (delta + size > s.RawSize) continue;
            const std::uint64_t offset = std::uint64_t(s.RawOffset) + delta;
            if (!Has(offset, size)) return std::nullopt;
            return offset;
        }
        return std::nullopt;
    }

    // The resource directory's RVA and size, after reading the headers and section table.
    bool ReadHeaders(std::uint32_t& resourceRva, std::uint32_t& resourceSize) {
        if (!Has(0, 0x40) || FBytes[0] != 'M' || FBytes[1] != 'Z') return false;
        const std::uint64_t pe = U32(0x3C);
        // The 24 bytes are the 4-byte signature and the 20-byte file header, which covers the
        // reads at pe + 6 and pe + 20.
        if (!Has(pe, 24) || U32(pe) != 0x00004550) return false;  // "PE\0\0"
        const std::uint16_t sectionCount = U16(pe + 6);
        const std::uint16_t optionalSize = U16(pe + 20);
        const std::uint64_t opt = pe + 24;
        if (!Has(opt, optionalSize) || optionalSize < 2) return false;
        std::uint64_t countAt, dirsAt;
        switch (U16(opt)) {
        case 0x10B: countAt = 92, dirsAt = 96; break;    // PE32
        case 0x20B: countAt = 108, dirsAt = 112; break;  // PE32+
        default: return false;
        }
        // The resource entry is the third data directory (index 2, 8 bytes each), so three must be
        // present. For PE32 that needs 96 + 24 = 120 bytes, and the RVA is read at opt + 112.
        if (optionalSize < dirsAt + 3 * 8 || U32(opt + countAt) < 3) return false;
        resourceRva = U32(opt + dirsAt + 2 * 8);
        resourceSize = U32(opt + dirsAt + 2 * 8 + 4);
        // The section table starts where the stored header size ends, not at a fixed distance.
        const std::uint64_t table = opt + optionalSize;
        // Checking the whole table first also bounds the reserve below by what the file really
        // holds.
        if (!Has(table, std::uint64_t(sectionCount) * 40)) return false;
        FSections.reserve(sectionCount);
        for (std::uint64_t i = 0; i < sectionCount; ++i) {
            const std::uint64_t s = table + i * 40;
            FSections.push_back({U32(s + 12), U32(s + 8), U32(s + 16), U32(s + 20)});
        }
        return resourceRva != 0;
    }

private:
    std::span<const std::uint8_t> FBytes;
    std::vector<TSection> FSections;
};

struct TDirEntry {
    bool Named;
    std::uint32_t NameOrId;  // offset of the name string, or the numeric id
    bool IsDirectory;
    std::uint32_t Target;    // offset within the resource directory
};

constexpr std::uint32_t kHighBit = 0x80000000u;

} // namespace

std::vector<std::span<const std::uint8_t>> FindPeResources(std::span<const std::uint8_t> module,
                                                           const std::string& type) {
    std::vector<std::span<const std::uint8_t>> found;
    TPeReader pe(module);
    std::uint32_t resRva = 0, resSize = 0;
    if (!pe.ReadHeaders(resRva, resSize)) return found;

    // Every offset inside the directory is relative to its start. Reads are checked
    // against the file and its sections; the walk has exactly three levels (type, name,
    // language), so entries that point back at a directory cannot make it loop.
    auto at = [&](std::uint32_t offset, std::uint64_t size) -> std::optional<std::uint64_t> {
        // Keeps the 32-bit sum resRva + offset from wrapping round to a low, unrelated address.
        if (std::uint64_t(offset) + size > 0xFFFFFFFFull - resRva) return std::nullopt;
        return pe.RvaToOffset(resRva + offset, size);
    };
    auto entries = [&](std::uint32_t dirOffset) {
        std::vector<TDirEntry> list;
        const auto dir = at(dirOffset, 16);
        if (!dir) return list;
        // Named and numbered entries are counted separately but lie in one run. Counts of 2 and 3
        // give 5 entries, 40 bytes starting 16 past the directory. That range is checked before
        // the list is reserved, so a false count allocates nothing.
        const std::uint32_t n = std::uint32_t(pe.U16(*dir + 12)) + pe.U16(*dir + 14);
        const auto all = at(dirOffset + 16, std::uint64_t(n) * 8);
        if (!all) return list;
        list.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t name = pe.U32(*all + i * 8), target = pe.U32(*all + i * 8 + 4);
            // The top bit of each word is a flag, and the low 31 bits are the value. A target of
            // 0x80000030 is a directory at offset 0x30.
            list.push_back({(name & kHighBit) != 0, name & ~kHighBit, (target & kHighBit) != 0, target & ~kHighBit});
        }
        return list;
    };
    auto nameIs = [&](const TDirEntry& e, const std::string& want) {
        if (!e.Named) return false;
        const auto len = at(e.NameOrId, 2);
        if (!len) return false;
        const std::uint16_t n = pe.U16(*len);
        if (n != want.size()) return false;
        // The name is a count followed by 16-bit characters with no terminator, so its extent
        // comes from n alone.
        const auto chars = at(e.NameOrId + 2, std::uint64_t(n) * 2);
        if (!chars) return false;
        for (std::uint16_t i = 0; i < n; ++i) {
            const std::uint16_t c = pe.U16(*chars + i * 2u);
            // Rejecting characters above 0x7F first keeps the toupper argument within the range it
            // accepts.
            if (c > 0x7F || std::toupper(c) != std::toupper(static_cast<unsigned char>(want[i]))) return false;
        }
        return true;
    };

    for (const TDirEntry& typeEntry : entries(0)) {
        if (!typeEntry.IsDirectory || !nameIs(typeEntry, type)) continue;
        for (const TDirEntry& nameEntry : entries(typeEntry.Target)) {
            if (!nameEntry.IsDirectory) continue;
            for (const TDirEntry& langEntry : entries(nameEntry.Target)) {
                if (langEntry.IsDirectory) continue;
                const auto dataEntry = at(langEntry.Target, 16);
                if (!dataEntry) break;
                const std::uint32_t rva = pe.U32(*dataEntry), size = pe.U32(*dataEntry + 4);
                // The data entry holds an RVA of the image, not an offset in the directory, so it
                // bypasses the at helper.
                if (const auto data = pe.RvaToOffset(rva, size))
                    found.push_back(module.subspan(std::size_t(*data), size));
                // Ends the languages of this name even when its data could not be located.
                break;
            }
        }
        break;  // one type directory per type name
    }
    (void)resSize;
    return found;
}

bool ReadModuleFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // The file was opened at its end, so the position is its size; -1 signals failure and is
    // tested before the unsigned cast.
    const std::streamoff size = in.tellg();
    if (size < 0 || std::uint64_t(size) > kMaxModuleFileSize) return false;
    bytes.resize(std::size_t(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return false;
    return true;
}

} // namespace lumivra
