/*
 * Turns integers and text into tagged bytes and back, and moves whole files between disk and
 * memory. The reader steps through a buffer it does not own, each read taking the type byte first
 * and then the payload that type calls for. The writer appends to its own buffer, whose bytes can
 * then be handed to the file writer. Values carry no names, so they must be read in the order they
 * were written.
 */
#include "core/engines/ValueStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/Errors.h"

namespace lumivra {

// Compares n with the bytes left, since FPos + n could wrap for a huge n; FPos never exceeds
// FSize, so the subtraction cannot. A failed call leaves the position where it was. The result
// points into the caller's buffer, which must outlive the reader.
const std::uint8_t* TValueReader::Take(std::size_t n) {
    if (n > FSize - FPos) throw ELumivraError(kStreamReadError);
    const std::uint8_t* p = FData + FPos;
    FPos += n;
    return p;
}

namespace {

// Starts at the last byte, the most significant: for 2C 01, v is 0x01 and then 0x012C, which is
// 300.
std::uint32_t LittleEndian(const std::uint8_t* p, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

std::int32_t TValueReader::ReadInteger() {
    switch (*Take(1)) {
    // The narrow signed cast restores the sign before widening: byte FF becomes -1, not 255.
    case kValueInt8: return std::int8_t(*Take(1));
    case kValueInt16: return std::int16_t(LittleEndian(Take(2), 2));
    case kValueInt32: return std::int32_t(LittleEndian(Take(4), 4));
    default: throw ELumivraError(kInvalidValueError);
    }
}

std::string TValueReader::ReadString() {
    const std::uint8_t type = *Take(1);
    std::size_t length;
    switch (type) {
    case kValueString: length = *Take(1); break;
    case kValueLongString:
    case kValueUtf8String: length = LittleEndian(Take(4), 4); break;
    default: throw ELumivraError(kInvalidValueError);
    }
    const std::uint8_t* p = Take(length);  // checks the length against what is left first
    if (type == kValueUtf8String) return std::string(reinterpret_cast<const char*>(p), length);
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        if (p[i] < 0x80) {
            text.push_back(char(p[i]));
        } else {
            // Latin-1 codes 80 to FF need two UTF-8 bytes: E9 gives C0 | 3 = C3 and 80 | 29 = A9.
            text.push_back(char(0xC0 | (p[i] >> 6)));
            text.push_back(char(0x80 | (p[i] & 0x3F)));
        }
    }
    return text;
}

void TValueWriter::WriteInteger(std::int32_t v) {
    // The limits are those of the signed types, so 127 takes one payload byte, while 128 takes
    // two, 80 00.
    if (v >= -128 && v <= 127) {
        FBytes.push_back(kValueInt8);
        PutLittleEndian(FBytes, std::uint32_t(v), 1);
    } else if (v >= -32768 && v <= 32767) {
        FBytes.push_back(kValueInt16);
        PutLittleEndian(FBytes, std::uint32_t(v), 2);
    } else {
        FBytes.push_back(kValueInt32);
        PutLittleEndian(FBytes, std::uint32_t(v), 4);
    }
}

void TValueWriter::WriteString(const std::string& text) {
    bool ascii = true;
    for (const char c : text) ascii = ascii && std::uint8_t(c) < 0x80;
    if (text.size() > 0xFFFFFFFFu) throw ELumivraError("Text too long to store");
    if (ascii && text.size() <= 255) {
        FBytes.push_back(kValueString);
        FBytes.push_back(std::uint8_t(text.size()));
    } else {
        // Text with bytes above 127 needs the UTF-8 form however short it is; the reader would
        // take those bytes as Latin-1 in the other forms and encode them a second time.
        FBytes.push_back(ascii ? kValueLongString : kValueUtf8String);
        PutLittleEndian(FBytes, std::uint32_t(text.size()), 4);
    }
    FBytes.insert(FBytes.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> ReadPresetFile(const std::string& path, std::size_t maxBytes) {
    const auto fail = [&](const std::string& reason) {
        return ELumivraError("Cannot open file \"" + path + "\". " + reason);
    };
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw fail("It is a folder.");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fail(std::strerror(errno));
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so this must come before the conversion to unsigned below.
    if (size < 0) throw fail("The file cannot be read.");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (std::uint64_t(size) > maxBytes) throw fail("The file is too large.");
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) throw fail("The file cannot be read.");
    return bytes;
}

void WritePresetFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    namespace fs = std::filesystem;
    const auto fail = [&](const std::string& reason) {
        return ELumivraError("Cannot create file \"" + path + "\". " + reason);
    };
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw fail("It is a folder.");
    // A temporary name beside the target, so the final rename stays on one file system.
    std::random_device rd;
    const std::string temp = path + ".tmp" + std::to_string(rd() % 1000000u);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw fail(std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Buffered bytes may reach the disk only here, so the stream is tested after the flush to
        // catch a late failure such as a full disk.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            throw fail("The file cannot be written.");
        }
    }
    // The block above has closed the stream, as Windows can refuse to rename an open file. Until
    // this step an existing target keeps its old content.
    fs::rename(temp, path, ec);
    if (ec) {
        // A second code, so that the cleanup does not overwrite the rename error reported below.
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw fail(ec.message());
    }
}

} // namespace lumivra
