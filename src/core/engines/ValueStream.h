#pragma once
// The compact self-describing value encoding of gradient (.grd) and curve (.crv) preset files.
//
// Every value starts with a type byte:
//   2  integer, 1 signed byte        3  integer, 2 signed bytes (little-endian)
//   4  integer, 4 signed bytes       6  string, 1 length byte, then the characters
//  12  string, 4-byte length, then the characters
//  20  string, 4-byte byte count, then the text in UTF-8
// A writer picks the shortest integer form and the ASCII string forms for plain ASCII text;
// a reader accepts every form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivra {

// Messages of a damaged value stream.
inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kInvalidValueError = "Invalid property value";

enum : std::uint8_t {
    kValueInt8 = 2,
    kValueInt16 = 3,
    kValueInt32 = 4,
    kValueString = 6,
    kValueLongString = 12,
    kValueUtf8String = 20,
};

// Reads values from a byte buffer. Running past the end throws ELumivraError(kStreamReadError);
// a value of another type throws ELumivraError(kInvalidValueError).
class TValueReader {
public:
    explicit TValueReader(const std::vector<std::uint8_t>& bytes) : FData(bytes.data()), FSize(bytes.size()) {}
    TValueReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    std::int32_t ReadInteger();
    // Text of a string value as UTF-8. The two ASCII forms hold one byte a character; bytes
    // above 127 there are taken as Latin-1, so the result is always valid UTF-8 text.
    std::string ReadString();

    std::size_t Remaining() const { return FSize - FPos; }
    bool AtEnd() const { return FPos == FSize; }

private:
    const std::uint8_t* Take(std::size_t n);

    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

class TValueWriter {
public:
    void WriteInteger(std::int32_t v);
    // Plain ASCII text takes form 6 (or 12 above 255 characters); other text form 20.
    void WriteString(const std::string& text);
    const std::vector<std::uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<std::uint8_t> FBytes;
};

// The whole file as bytes. Throws ELumivraError "Cannot open file "<path>". <reason>" when
// it cannot be read, and refuses files above maxBytes (preset files are small).
std::vector<std::uint8_t> ReadPresetFile(const std::string& path, std::size_t maxBytes = 16u << 20);

// Writes bytes to path through a temporary file in the same folder renamed over the target,
// so a failure never leaves half a file. Throws ELumivraError "Cannot create file "<path>".
// <reason>" on failure.
void WritePresetFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace lumivra
