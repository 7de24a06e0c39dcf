#pragma once
// Where an encoder's bytes go, without holding a whole file in memory when it goes to disk.
//
// TByteSink takes bytes in order. TMemorySink appends them to a vector (EncodePicture);
// TAtomicFileSink streams them through a buffer into a temporary file beside the target and
// renames it over the target only on Commit(), so a failed or abandoned write never leaves a
// half-written picture and never touches the file being replaced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumivra::io {

class TByteSink {
public:
    virtual ~TByteSink() = default;
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
    void Put(std::uint8_t b) { Write(&b, 1); }
    void PutU16LE(std::uint32_t v);
    void PutU32LE(std::uint32_t v);
    void PutU32BE(std::uint32_t v);
};

class TMemorySink final : public TByteSink {
public:
    explicit TMemorySink(std::vector<std::uint8_t>& bytes) : FBytes(bytes) {}
    void Write(const std::uint8_t* data, std::size_t size) override { FBytes.insert(FBytes.end(), data, data + size); }

private:
    std::vector<std::uint8_t>& FBytes;
};

class TAtomicFileSink final : public TByteSink {
public:
    // Creates the temporary file; throws ELumivraError naming path when it cannot.
    explicit TAtomicFileSink(const std::string& path);
    // Without Commit() the temporary file is removed and the target left as it was.
    ~TAtomicFileSink() override;
    TAtomicFileSink(const TAtomicFileSink&) = delete;
    TAtomicFileSink& operator=(const TAtomicFileSink&) = delete;

    void Write(const std::uint8_t* data, std::size_t size) override;
    // Writes what is buffered, syncs, and renames the file over the target (keeping the
    // permissions of the file it replaces; a symbolic link keeps pointing at the new file).
    void Commit();

private:
    void Flush();
    void WriteOut(const std::uint8_t* data, std::size_t size);
    [[noreturn]] void Fail(const char* what, int error);

    std::string FPath;    // as the caller named it, for messages
    std::string FTarget;  // the file replaced (the link's target for a symbolic link)
    std::string FTemp;
    int FFd = -1;
    std::vector<std::uint8_t> FBuffer;
    std::size_t FUsed = 0;
};

} // namespace lumivra::io
