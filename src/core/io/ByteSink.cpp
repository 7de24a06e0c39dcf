/*
 * Splits integers into bytes for any sink, and gathers file output in a 1 MiB buffer bound for a
 * temporary file. Write fills the buffer, Flush empties it through WriteOut, and Commit flushes,
 * syncs, closes and renames in that order. FFd doubles as the state: while it is not negative, the
 * temporary file is open and the destructor will delete it.
 */
#include "core/io/ByteSink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/Errors.h"

namespace lumivra::io {

void TByteSink::PutU16LE(std::uint32_t v) {
    // The casts keep the low eight bits, so 0x1234 goes out as 34 12 and bits above the sixteenth
    // are dropped.
    const std::uint8_t b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    Write(b, 2);
}

void TByteSink::PutU32LE(std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    Write(b, 4);
}

void TByteSink::PutU32BE(std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
    Write(b, 4);
}

namespace {
constexpr std::size_t kFileBuffer = std::size_t(1) << 20;
}

TAtomicFileSink::TAtomicFileSink(const std::string& path) : FPath(path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    // Saving over a symbolic link replaces the file it points to and keeps the link.
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    FTarget = target.string();
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // A target of out/a.png gives out/.a.png.XXXXXX. Staying in the same folder matters because
    // rename cannot move a file between file systems.
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    FFd = ::mkstemp(pattern.data());
    if (FFd < 0) throw ELumivraError(path + ": cannot create the file (" + std::strerror(errno) + ")");
    FTemp = pattern;
    // Keep the permissions of the file being replaced; new files get the usual ones.
    struct stat st {};
    mode_t mode = 0666;
    if (::stat(FTarget.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can only be read by setting it, hence the second call that puts it back. A mask
        // of 022 turns 0666 into 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(FFd, mode);
}

TAtomicFileSink::~TAtomicFileSink() {
    if (FFd >= 0) {
        ::close(FFd);
        ::unlink(FTemp.c_str());
    }
}

// The error code comes in as a value because close and unlink may overwrite errno before the
// message is built.
void TAtomicFileSink::Fail(const char* what, int error) {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
    ::unlink(FTemp.c_str());
    throw ELumivraError(FPath + ": " + what + " (" + std::strerror(error) + ")");
}

void TAtomicFileSink::WriteOut(const std::uint8_t* data, std::size_t size) {
    if (FFd < 0) throw ELumivraError(FPath + ": the file is already closed");
    std::size_t done = 0;
    while (done < size) {
        // write may accept fewer bytes than asked, so the loop carries on from where it stopped.
        const ssize_t n = ::write(FFd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write the file", errno);
        }
        done += std::size_t(n);
    }
}

void TAtomicFileSink::Flush() {
    if (FUsed) WriteOut(FBuffer.data(), FUsed);
    FUsed = 0;
}

void TAtomicFileSink::Write(const std::uint8_t* data, std::size_t size) {
    if (size >= kFileBuffer) {  // large blocks go straight through
        // Buffered bytes are older than this block and must reach the file first.
        Flush();
        WriteOut(data, size);
        return;
    }
    if (FBuffer.empty()) FBuffer.resize(kFileBuffer);
    // size is below the buffer's capacity here, so it fits once the buffer has been flushed.
    if (FUsed + size > FBuffer.size()) Flush();
    std::memcpy(FBuffer.data() + FUsed, data, size);
    FUsed += size;
}

void TAtomicFileSink::Commit() {
    Flush();
    if (::fsync(FFd) != 0 && errno != EINVAL) Fail("cannot write the file", errno);
    // FFd is cleared before closing so that the destructor cannot close the same descriptor again.
    const int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(FTemp.c_str());
        throw ELumivraError(FPath + ": cannot write the file (" + std::strerror(error) + ")");
    }
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0) {
        const int error = errno;
        ::unlink(FTemp.c_str());
        throw ELumivraError(FPath + ": cannot replace the file (" + std::strerror(error) + ")");
    }
}

} // namespace lumivra::io
