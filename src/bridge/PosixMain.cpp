// The bridge built for this machine: the same server as lumivra-8bf-bridge.exe, running
// native plug-ins (shared libraries). The tests use it to exercise the editor's client
// without Wine. Standard output is pointed at the error stream and standard input at
// nothing, keeping the pipe's descriptors for the messages. It ends with the editor.
#include "bridge/BridgeServer.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace lumivra;
using namespace lumivra::bridge;

int gIn = -1, gOut = -1;

class TPosixView : public TSharedView {
public:
    TPosixView(void* data, std::size_t size) : FData(data), FSize(size) {}
    ~TPosixView() override { munmap(FData, FSize); }
    std::uint8_t* Data() override { return static_cast<std::uint8_t*>(FData); }

private:
    void* FData;
    std::size_t FSize;
};

class TPosixChannel : public TBridgeChannel {
public:
    bool Read(void* data, std::size_t n) override {
        auto* p = static_cast<char*>(data);
        while (n > 0) {
            const ssize_t got = read(gIn, p, n);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            p += got;
            n -= std::size_t(got);
        }
        return true;
    }
    bool Write(const void* data, std::size_t n) override {
        const auto* p = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t put = write(gOut, p, n);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) return false;
            p += put;
            n -= std::size_t(put);
        }
        return true;
    }
    std::unique_ptr<TSharedView> Map(const std::string& path, std::size_t size) override {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return nullptr;
        struct stat st {};
        if (fstat(fd, &st) != 0 || std::uint64_t(st.st_size) < size) {
            close(fd);
            return nullptr;
        }
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        if (data == MAP_FAILED) return nullptr;
        return std::make_unique<TPosixView>(data, size);
    }
};

} // namespace

int main() {
    // The editor's end is the bridge's end, even while a plug-in hangs.
    const pid_t editor = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != editor) return 0;
    std::signal(SIGPIPE, SIG_IGN);
    gIn = fcntl(0, F_DUPFD_CLOEXEC, 3);
    gOut = fcntl(1, F_DUPFD_CLOEXEC, 3);
    if (gIn < 0 || gOut < 0) return 1;
    std::fflush(stdout);
    dup2(2, 1);
    const int nul = open("/dev/null", O_RDONLY);
    if (nul >= 0) dup2(nul, 0);
    TPosixChannel channel;
    TBridgeServer server(channel, std::make_shared<TNativePluginPlatform>());
    return server.Serve();
}
