/*
 * Runs Windows filter plug-ins outside the editor, in a bridge process started through Wine or,
 * with a native bridge set, directly. The host picks the bridge by the module's machine type,
 * starts it on first use and keeps it for later runs. Pixels and mask go through a shared mapped
 * file, while small framed messages travel over the child's standard input and output. A run
 * copies the picture in, sends one request, serves messages until Done, and copies pixels back
 * only if the bridge wrote them. A broken exchange ends the process, and the next run starts a
 * fresh one.
 */
#include "core/plugins/BridgeClient.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/plugins/PSFilterHost.h"

extern char** environ;

namespace lumivra {

using namespace bridge;
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

namespace {

constexpr const char* kBridge32 = "lumivra-8bf-bridge.exe";
constexpr const char* kBridge64 = "lumivra-8bf-bridge64.exe";
// Written into the prefix as the last step of making it, so its presence means the making ran to
// the end.
constexpr const char* kPrefixMarker = ".lumivra-prefix";
// Longest single poll or sleep in the loops that call OnWait, and so roughly how often the
// callback gets its turn.
constexpr int kPollMs = 50;

// A variable that is set but empty counts as unset, so an empty PATH or XDG_DATA_HOME gives the
// fallback.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

double SecondsSince(TClock::time_point t) {
    return std::chrono::duration<double>(TClock::now() - t).count();
}

const char* MachineName(EPluginMachine m) {
    switch (m) {
    case EPluginMachine::X86: return "32-bit";
    case EPluginMachine::X64: return "64-bit";
    case EPluginMachine::Unknown: break;
    }
    return "native";
}

std::string InstallWineHint() {
    return "Filter plug-ins are Windows programs and need Wine to run, which was not found. On Debian or "
           "Ubuntu, install it with:\n  sudo dpkg --add-architecture i386 && sudo apt update && sudo apt install "
           "wine wine32 wine64";
}

// Writes to a pipe whose reader may have gone, without the SIGPIPE that would end the
// editor: the signal is blocked for the write and a pending one is taken back.
bool WriteAll(int fd, const void* data, std::size_t n) {
    // The SIGPIPE of a failed write goes to the writing thread, so changing this thread's mask is
    // enough and other threads keep theirs.
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    const auto* p = static_cast<const std::uint8_t*>(data);
    bool ok = true, broken = false;
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        // Our end of the pipe is non-blocking: a full pipe gives EAGAIN, and the loop waits for
        // room instead of failing or spinning.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            poll(&pfd, 1, kPollMs);
            continue;
        }
        if (put <= 0) {
            ok = false;
            broken = errno == EPIPE;
            break;
        }
        p += put;
        n -= std::size_t(put);
    }
    // This has to happen before the old mask returns, or the pending SIGPIPE would be delivered at
    // that moment. The zero timeout makes sigtimedwait a check that does not sleep.
    if (broken) {
        const timespec zero{};
        while (sigtimedwait(&pipeSet, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return ok;
}

// A child process started with posix_spawn, with our ends of its standard input and output.
struct TChild {
    pid_t Pid = 0;
    int In = -1;   // we write: the child's standard input
    int Out = -1;  // we read: the child's standard output
};

// Starts argv[0], looked up in PATH when it has no slash, with env as its whole environment. With
// pipes, the caller owns both returned descriptors; without them, input and output go to /dev/null
// and In and Out stay -1. Throws EPluginRunError when the pipes or the process cannot be made,
// after closing what was opened.
TChild Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool pipes) {
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
    // Close-on-exec keeps these descriptors out of other children started later, which would
    // otherwise hold the pipe open after this bridge is gone.
    if (pipes && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
            if (fd >= 0) close(fd);
        throw EPluginRunError(std::string("The plug-in bridge could not be started: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipes) {
        // dup2 leaves close-on-exec off on the copies, so the child keeps 0 and 1 and loses the
        // originals at exec.
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    // Wine's and the plug-ins' chatter is not the user's business unless asked for.
    if (!std::getenv("LUMIVRA_BRIDGE_DEBUG")) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // A process group of its own: Wine may run the program in a process other than the one
    // started, and ending the group ends it wherever it runs.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child, which is why TPluginBridge can use the
    // pid as its group id.
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop the child's ends. With fromChild[1] still open here, reading would not
    // report end of file when the bridge dies, and with toChild[0] open, writing would not fail
    // with EPIPE.
    if (pipes) {
        close(toChild[0]);
        close(fromChild[1]);
    }
    // posix_spawnp returns its error number instead of relying on errno, so the text comes from
    // rc.
    if (rc != 0) {
        if (pipes) {
            close(toChild[1]);
            close(fromChild[0]);
        }
        throw EPluginRunError("The plug-in bridge could not be started (" + argv[0] + "): " + std::strerror(rc));
    }
    TChild child;
    child.Pid = pid;
    if (pipes) {
        child.In = toChild[1];
        child.Out = fromChild[0];
        // Only our ends become non-blocking; the child's ends are separate open descriptions and
        // keep their blocking reads and writes.
        fcntl(child.Out, F_SETFL, fcntl(child.Out, F_GETFL) | O_NONBLOCK);
        fcntl(child.In, F_SETFL, fcntl(child.In, F_GETFL) | O_NONBLOCK);
    }
    return child;
}

// The environment of a Wine process: ours, with Lumivra's prefix and quiet, prompt-free Wine.
std::vector<std::string> WineEnvironment(const std::string& prefix, bool creating) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string s = *e;
        // The user's own values are dropped, since the ones added below would otherwise be second
        // entries of the same name. WINEARCH is set only while the prefix is made.
        if (s.rfind("WINEPREFIX=", 0) == 0 || s.rfind("WINEDLLOVERRIDES=", 0) == 0 || s.rfind("WINEARCH=", 0) == 0)
            continue;
        if (s.rfind("WINEDEBUG=", 0) == 0 && !std::getenv("LUMIVRA_BRIDGE_DEBUG")) continue;
        // Making the prefix needs no display: no Wine window comes up while it is made.
        if (creating && (s.rfind("DISPLAY=", 0) == 0 || s.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
        env.push_back(s);
    }
    env.push_back("WINEPREFIX=" + prefix);
    // Mono and Gecko would be offered for download while the prefix is made; plug-ins need
    // neither. The menu builder would write Wine's menu entries and file associations into
    // the user's desktop folders.
    env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d");
    if (!std::getenv("LUMIVRA_BRIDGE_DEBUG")) env.push_back("WINEDEBUG=-all");
    // A win64 prefix runs both kinds of program, so one prefix serves the 32-bit and the 64-bit
    // bridge.
    if (creating) env.push_back("WINEARCH=win64");
    return env;
}

std::vector<std::string> PlainEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

// Takes the raw status from waitpid, not an exit code: a process ended by SIGKILL reads "signal
// 9", one that returned 3 reads "exit code 3".
std::string ExitDescription(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    return "unknown status";
}

} // namespace

// ------------------------------------------------------------------ module facts, folders

EPluginMachine ModuleMachine(std::span<const std::uint8_t> b) {
    if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return EPluginMachine::Unknown;
    // The last four bytes of the DOS header, at 0x3C, hold the offset of the PE header, low byte
    // first: 80 00 00 00 means 128.
    const std::uint32_t pe = std::uint32_t(b[0x3C]) | (std::uint32_t(b[0x3D]) << 8) | (std::uint32_t(b[0x3E]) << 16) |
                             (std::uint32_t(b[0x3F]) << 24);
    // Six bytes are needed, four of signature and two of machine type. Testing pe against the size
    // first keeps the unsigned subtraction from wrapping round. With pe = 128 the buffer must hold
    // at least 134 bytes.
    if (pe > b.size() || b.size() - pe < 6) return EPluginMachine::Unknown;
    if (b[pe] != 'P' || b[pe + 1] != 'E' || b[pe + 2] != 0 || b[pe + 3] != 0) return EPluginMachine::Unknown;
    const unsigned machine = unsigned(b[pe + 4]) | (unsigned(b[pe + 5]) << 8);
    if (machine == 0x014C) return EPluginMachine::X86;
    if (machine == 0x8664) return EPluginMachine::X64;
    return EPluginMachine::Unknown;
}

EPluginMachine ReadModuleMachine(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return EPluginMachine::Unknown;
    // The PE header follows the DOS stub, which is small; 64 KiB covers any real module.
    std::vector<std::uint8_t> bytes(64 * 1024);
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A short file fills only part of the buffer. Cutting it to the bytes read makes
    // ModuleMachine's range checks apply to the file's real length.
    bytes.resize(std::size_t(f.gcount()));
    return ModuleMachine(bytes);
}

std::string PluginEntryPoint(const TPSPluginInfo& plugin, EPluginMachine machine) {
    return machine == EPluginMachine::X64 && !plugin.EntryPoint64.empty() ? plugin.EntryPoint64 : plugin.EntryPoint;
}

// Wine maps drive Z: to the root folder by default, so /home/a/x.8bf becomes Z:\home\a\x.8bf. A
// relative path is first made absolute against the current folder.
std::string WinePath(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) p = path;
    std::string s = p.lexically_normal().string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return "Z:" + s;
}

std::string UserDataFolder() {
    std::string base = EnvOr("XDG_DATA_HOME", "");
    // A relative XDG_DATA_HOME is ignored, as its meaning would change with the current folder.
    if (base.empty() || base[0] != '/') base = EnvOr("HOME", "/tmp") + "/.local/share";
    return base + "/lumivra";
}

std::string UserPluginFolder() { return UserDataFolder() + "/plugins"; }

std::string ExecutableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

TBridgeSettings DefaultBridgeSettings() {
    TBridgeSettings s;
    const std::string folder = ExecutableFolder();
    s.BridgeFolder = folder;
    std::error_code ec;
    // A bridge beside the editor wins. Otherwise an editor in /usr/bin looks in /usr/lib/lumivra;
    // when neither folder has one, the editor's own folder stays set and BridgeFor names it in its
    // error.
    if (!fs::exists(fs::path(folder) / kBridge32, ec) && !fs::exists(fs::path(folder) / kBridge64, ec)) {
        const fs::path installed = fs::path(folder).parent_path() / "lib" / "lumivra";
        if (fs::exists(installed / kBridge32, ec) || fs::exists(installed / kBridge64, ec))
            s.BridgeFolder = installed.string();
    }
    s.WinePrefix = EnvOr("LUMIVRA_WINE_PREFIX", UserDataFolder() + "/wine");
    s.Wine = EnvOr("LUMIVRA_WINE", "wine");
    return s;
}

// ------------------------------------------------------------------ shared pixel file

// The file both sides map: in /dev/shm when it is there (memory, never written to disk),
// in a private folder (mode 0700) that goes with the host.
class TSharedPixelFile {
public:
    TSharedPixelFile() {
        std::string base = "/dev/shm";
        if (access(base.c_str(), W_OK | X_OK) != 0) base = EnvOr("TMPDIR", "/tmp");
        std::string templ = base + "/lumivra-XXXXXX";
        if (!mkdtemp(templ.data())) throw EPluginRunError("The shared picture file for plug-ins could not be made.");
        FFolder = templ;
        FPath = FFolder + "/pixels";
        FFd = open(FPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // The destructor does not run for an object whose constructor throws, so the folder is
        // removed by hand.
        if (FFd < 0) {
            rmdir(FFolder.c_str());
            throw EPluginRunError("The shared picture file for plug-ins could not be made.");
        }
    }
    ~TSharedPixelFile() {
        Unmap();
        if (FFd >= 0) close(FFd);
        unlink(FPath.c_str());
        rmdir(FFolder.c_str());
    }
    const std::string& Path() const { return FPath; }
    // At least size bytes, mapped.
    std::uint8_t* Reserve(std::size_t size) {
        // The mapping grows but never shrinks: after a 5 MB request, a 3 MB one returns the same
        // pointer. A larger request maps anew, so pointers from earlier calls are no longer valid.
        // If growing fails, FSize is 0 and the next call starts over.
        if (size > FSize) {
            Unmap();
            if (ftruncate(FFd, off_t(size)) != 0)
                throw EPluginRunError("There is not enough room for the shared picture file of plug-ins.");
            void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, FFd, 0);
            if (p == MAP_FAILED) throw EPluginRunError("The shared picture file for plug-ins could not be mapped.");
            FData = static_cast<std::uint8_t*>(p);
            FSize = size;
        }
        return FData;
    }

private:
    void Unmap() {
        if (FData) munmap(FData, FSize);
        FData = nullptr;
        FSize = 0;
    }
    std::string FFolder, FPath;
    int FFd = -1;
    std::uint8_t* FData = nullptr;
    std::size_t FSize = 0;
};

// ------------------------------------------------------------------ one bridge process

class TPluginBridge {
public:
    TPluginBridge(std::vector<std::string> argv, std::vector<std::string> env, bool wine)
        : FArgv(std::move(argv)), FEnv(std::move(env)), FWine(wine) {}
    ~TPluginBridge() { Stop(); }

    bool Running() const { return FChild.Pid > 0; }
    long Pid() const { return FChild.Pid; }
    bool UsesWine() const { return FWine; }

    // Does nothing if the bridge is already running. Otherwise its first frame must be a Hello
    // with our protocol version; on any other outcome, including a throw from OnWait, the process
    // is killed and the exception passed on.
    void Start(TBridgeEvents& events) {
        if (Running()) return;
        FChild = Spawn(FArgv, FEnv, true);
        FGroup = FChild.Pid;
        // Bytes left over from an earlier process would be read as the start of the new one's
        // frames.
        FInbox.clear();
        try {
            TFrameHeader header;
            std::vector<std::uint8_t> payload;
            const auto begun = TClock::now();
            NextFrame(header, payload, events, EBridgeWait::Starting, begun);
            if (header.Type != EMessage::Hello) throw EProtocolError("The plug-in bridge did not introduce itself.");
            const THello hello = DecodeHello(payload);
            if (hello.Version != kProtocolVersion)
                throw EPluginRunError("The plug-in bridge is of another version than the editor; rebuild both.");
        } catch (...) {
            Kill();
            throw;
        }
    }

    // Sends the request and serves the bridge until the run ends. Any failure ends the bridge.
    TRunResult Run(const TRunRequest& request, TBridgeEvents& events) {
        try {
            Send(EMessage::Run, Encode(request));
            TFrameHeader header;
            std::vector<std::uint8_t> payload;
            EBridgeWait what = EBridgeWait::Loading;
            auto begun = TClock::now();
            for (;;) {
                NextFrame(header, payload, events, what, begun);
                switch (header.Type) {
                case EMessage::Progress: {
                    const TProgress p = DecodeProgress(payload);
                    if (events.OnProgress) events.OnProgress(p.Done, p.Total);
                    break;
                }
                case EMessage::Phase: {
                    const EPhase phase = DecodePhase(payload);
                    what = phase == EPhase::Loading  ? EBridgeWait::Loading
                           : phase == EPhase::Dialog ? EBridgeWait::Dialog
                                                     : EBridgeWait::Filtering;
                    // OnWait reports seconds within the current phase, so each phase starts its
                    // own count. Progress messages leave the count alone.
                    begun = TClock::now();
                    break;
                }
                case EMessage::ColorRequest: {
                    TColorExchange info = DecodeColor(payload);
                    if (events.OnColorServices) events.OnColorServices(info);
                    Send(EMessage::ColorReply, Encode(info));
                    // Time spent in OnColorServices, while the bridge waits for our reply, does
                    // not count as waiting for the plug-in.
                    begun = TClock::now();
                    break;
                }
                // The process stays up after Done and can take another Run.
                case EMessage::Done: return DecodeResult(payload);
                default: throw EProtocolError("The plug-in bridge sent an unexpected message.");
                }
            }
        } catch (...) {
            // After an exchange broken off midway, the next frame could belong to the old run, so
            // the process is not reused. This also covers exceptions thrown by the event
            // callbacks.
            Kill();
            throw;
        }
    }

    // Asks the bridge to leave with a Quit frame, which is a header without payload, and closes
    // its input. After up to 40 waits of 25 ms, about a second, Kill does the rest. Kill also runs
    // after a prompt exit, for group members the bridge left behind.
    void Stop() {
        if (!Running()) return;
        WriteAll(FChild.In, EncodeFrame(EMessage::Quit, TWriter()).data(), kFrameHeaderSize);
        close(FChild.In);
        FChild.In = -1;
        // A bridge that does not leave promptly is ended.
        for (int i = 0; i < 40; ++i) {
            if (waitpid(FChild.Pid, nullptr, WNOHANG) == FChild.Pid) {
                // A collected pid may be given to another process, so it is cleared before Kill
                // could signal it.
                FChild.Pid = 0;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        Kill();
    }

    // Ends the process and its group at once and collects it. Returns its wait status (0
    // when none ran).
    int Kill() {
        int status = 0;
        // A second call finds nothing left to signal, wait for or close. That matters because
        // Ended and Crashed call Kill, and the catch blocks in Start and Run then call it again.
        if (FGroup > 0) kill(-FGroup, SIGKILL);
        FGroup = 0;
        if (FChild.Pid > 0) {
            if (waitpid(FChild.Pid, &status, WNOHANG) != FChild.Pid) {
                kill(FChild.Pid, SIGKILL);
                while (waitpid(FChild.Pid, &status, 0) < 0 && errno == EINTR) {
                }
            }
        }
        for (int* fd : {&FChild.In, &FChild.Out})
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
        FChild = {};
        return status;
    }

    // The bridge's end: what it sent last (a crash report) or how it exited.
    [[noreturn]] void Ended(const std::string& name) {
        // Give the process a moment to finish leaving, so its exit status is known.
        int status = 0;
        bool exited = false;
        for (int i = 0; i < 40 && !exited; ++i) {
            exited = waitpid(FChild.Pid, &status, WNOHANG) == FChild.Pid;
            if (!exited) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (exited) FChild.Pid = 0;
        Kill();
        const std::string what = name.empty() ? std::string("The filter plug-in") : "The filter plug-in \"" + name + "\"";
        if (exited && WIFSIGNALED(status))
            throw EPluginRunError(what + " crashed (" + ExitDescription(status) + "). The picture was not changed.");
        throw EPluginRunError(what + " ended the plug-in bridge (" +
                              (exited ? ExitDescription(status) : std::string("no answer")) +
                              "). The picture was not changed.");
    }

    std::string CurrentName;  // the plug-in being run, for messages

private:
    void Send(EMessage type, const TWriter& payload) {
        const std::vector<std::uint8_t> frame = EncodeFrame(type, payload);
        if (!WriteAll(FChild.In, frame.data(), frame.size())) Ended(CurrentName);
    }

    // Waits for one whole frame, calling OnWait between polls.
    void NextFrame(TFrameHeader& header, std::vector<std::uint8_t>& payload, TBridgeEvents& events, EBridgeWait what,
                   TClock::time_point begun) {
        for (;;) {
            // A frame may arrive in pieces and one read may bring several, so bytes gather in
            // FInbox. Only a complete frame is taken out; the rest stays for the next call.
            if (FInbox.size() >= kFrameHeaderSize) {
                std::uint8_t head[kFrameHeaderSize];
                std::memcpy(head, FInbox.data(), kFrameHeaderSize);
                header = DecodeHeader(head);
                if (FInbox.size() >= kFrameHeaderSize + header.Length) {
                    payload.assign(FInbox.begin() + kFrameHeaderSize, FInbox.begin() + long(kFrameHeaderSize + header.Length));
                    FInbox.erase(FInbox.begin(), FInbox.begin() + long(kFrameHeaderSize + header.Length));
                    // A crash report can come in place of any awaited frame, so it is handled here
                    // for Start and Run alike; Crashed throws.
                    if (header.Type == EMessage::Crash) Crashed(DecodeCrash(payload));
                    return;
                }
            }
            pollfd pfd{FChild.Out, POLLIN, 0};
            const int ready = poll(&pfd, 1, kPollMs);
            if (ready > 0) {
                std::uint8_t buf[4096];
                const ssize_t got = read(FChild.Out, buf, sizeof buf);
                if (got > 0) {
                    FInbox.insert(FInbox.end(), buf, buf + got);
                    continue;
                }
                // Reading 0 bytes means the child's end is closed. EAGAIN and EINTR only mean that
                // nothing has come yet.
                if (got == 0 || (errno != EAGAIN && errno != EINTR)) Ended(CurrentName);
            } else if (ready < 0 && errno != EINTR) {
                Ended(CurrentName);
            }
            if (events.OnWait) events.OnWait(what, SecondsSince(begun));
        }
    }

    [[noreturn]] void Crashed(const TCrash& crash) {
        Kill();
        char code[32], address[32];
        std::snprintf(code, sizeof code, "%08X", crash.ExceptionCode);
        std::snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(crash.Address));
        const std::string name = ExceptionName(crash.ExceptionCode);
        const std::string what =
            CurrentName.empty() ? std::string("The filter plug-in") : "The filter plug-in \"" + CurrentName + "\"";
        throw EPluginRunError(what + " crashed (" + (name.empty() ? std::string() : name + ", ") + "exception " + code +
                              " at " + address + "). The picture was not changed.");
    }

    std::vector<std::string> FArgv, FEnv;
    bool FWine;
    TChild FChild;
    pid_t FGroup = 0;  // the bridge's process group, while it may have members
    std::vector<std::uint8_t> FInbox;
};

// ------------------------------------------------------------------ the host

TBridgeFilterHost::TBridgeFilterHost(TBridgeSettings settings) : FSettings(std::move(settings)) {}

TBridgeFilterHost::~TBridgeFilterHost() { Shutdown(); }

void TBridgeFilterHost::Shutdown() {
    // Bridges are stopped one after another, so one that ignores Quit holds up the rest by about a
    // second. The destructors run by clear call Stop again, which then returns at once.
    for (auto& [machine, bridge] : FBridges) bridge->Stop();
    FBridges.clear();
}

long TBridgeFilterHost::BridgeProcessId(EPluginMachine machine) const {
    // A native bridge is filed under Unknown whatever machine was asked for, as in BridgeFor. The
    // lookup uses find because indexing would add an empty entry.
    if (!FSettings.NativeBridge.empty()) machine = EPluginMachine::Unknown;
    const auto it = FBridges.find(machine);
    return it == FBridges.end() ? 0 : it->second->Pid();
}

namespace {

std::string FindProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
    const std::string path = EnvOr("PATH", "/usr/local/bin:/usr/bin:/bin");
    std::size_t start = 0;
    while (start <= path.size()) {
        // Without a further colon find gives npos, which min turns into the path's length; start
        // then passes the end and the loop stops. Empty entries are skipped.
        const std::size_t end = std::min(path.find(':', start), path.size());
        const std::string dir = path.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

std::string TBridgeFilterHost::FindWine64() const {
    // The 64-bit loader runs a 64-bit program in the process it starts; the "wine" script
    // may hand it to a new process, which the editor could not follow to its exit status.
    if (FSettings.Wine != "wine") return FindWine();
    for (const char* candidate : {"wine64", "/usr/lib/wine/wine64", "/usr/lib64/wine/wine64", "/usr/lib/x86_64-linux-gnu/wine/wine64"}) {
        const std::string found = FindProgram(candidate);
        if (!found.empty()) return found;
    }
    return FindWine();
}

std::string TBridgeFilterHost::FindWine() const { return FindProgram(FSettings.Wine); }

// Makes the prefix once, in steps whose order matters: look for the marker, take the lock, look
// again, run wineboot, check its result, write the marker last. An interrupted or failed attempt
// leaves no marker and is repeated next time.
void TBridgeFilterHost::EnsureWinePrefix() {
    const std::string wine = FindWine();
    if (wine.empty()) throw EPluginRunError(InstallWineHint());
    const fs::path prefix = FSettings.WinePrefix;
    std::error_code ec;
    if (fs::exists(prefix / kPrefixMarker, ec)) return;
    // The error is not looked at here, because opening the lock file in a missing folder fails and
    // reports it.
    fs::create_directories(prefix.parent_path(), ec);
    // One maker at a time: another editor or CLI may be making the same prefix.
    const std::string lockPath = prefix.string() + ".lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) throw EPluginRunError("The Wine prefix for plug-ins cannot be made in " + prefix.string() + ".");
    // Releases the lock on every way out, including a throw from OnWait or Spawn.
    struct TLockGuard {
        int Fd;
        ~TLockGuard() {
            flock(Fd, LOCK_UN);
            close(Fd);
        }
    } guard{lock};
    const auto begun = TClock::now();
    bool told = false;
    auto tell = [&] {
        if (!told && Events.OnNotice)
            Events.OnNotice("Setting up Wine for filter plug-ins in " + prefix.string() +
                            " (first run only; this takes a little while)...");
        told = true;
    };
    while (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        tell();
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        if (Events.OnWait) Events.OnWait(EBridgeWait::PreparingWine, SecondsSince(begun));
    }
    if (fs::exists(prefix / kPrefixMarker, ec)) return;  // made by the other one meanwhile
    tell();
    TChild child = Spawn({wine, "wineboot", "--init"}, WineEnvironment(prefix.string(), true), false);
    int status = 0;
    try {
        for (;;) {
            const pid_t r = waitpid(child.Pid, &status, WNOHANG);
            if (r == child.Pid) break;
            if (r < 0 && errno != EINTR) throw EPluginRunError("Wine could not set up its prefix for plug-ins.");
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            if (Events.OnWait) Events.OnWait(EBridgeWait::PreparingWine, SecondsSince(begun));
        }
    } catch (...) {
        // Also reached when OnWait throws. The child is killed and collected before the guard
        // releases the lock.
        kill(child.Pid, SIGKILL);
        waitpid(child.Pid, nullptr, 0);
        throw;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(prefix / "drive_c", ec))
        throw EPluginRunError("Wine could not set up its prefix for plug-ins in " + prefix.string() + " (" +
                              ExitDescription(status) + ").");
    std::ofstream(prefix / kPrefixMarker) << "Wine prefix of Lumivra's filter plug-in bridge\n";
}

TPluginBridge& TBridgeFilterHost::BridgeFor(EPluginMachine machine) {
    const bool native = !FSettings.NativeBridge.empty();
    if (native) machine = EPluginMachine::Unknown;
    // Indexing creates an empty slot. The error paths below erase it again, because Shutdown and
    // BridgeProcessId follow the pointer without a check.
    auto& slot = FBridges[machine];
    if (!slot) {
        if (native) {
            slot = std::make_unique<TPluginBridge>(FSettings.NativeBridge, PlainEnvironment(), false);
        } else {
            const std::string wine = FindWine();
            if (wine.empty()) {
                FBridges.erase(machine);
                throw EPluginRunError(InstallWineHint());
            }
            const fs::path exe = fs::path(FSettings.BridgeFolder) / (machine == EPluginMachine::X64 ? kBridge64 : kBridge32);
            std::error_code ec;
            if (!fs::exists(exe, ec)) {
                FBridges.erase(machine);
                throw EPluginRunError(std::string("The ") + MachineName(machine) + " plug-in bridge " +
                                      exe.filename().string() + " is missing from " + FSettings.BridgeFolder +
                                      "; it is built with mingw-w64 beside the editor.");
            }
            const std::string loader = machine == EPluginMachine::X64 ? FindWine64() : wine;
            slot = std::make_unique<TPluginBridge>(std::vector<std::string>{loader, exe.string()},
                                                   WineEnvironment(FSettings.WinePrefix, false), true);
        }
    }
    return *slot;
}

void TBridgeFilterHost::StartBridge(EPluginMachine machine) {
    TPluginBridge& bridge = BridgeFor(machine);
    if (bridge.Running()) return;
    if (bridge.UsesWine()) EnsureWinePrefix();
    // No plug-in is involved yet, so an error here speaks of "The filter plug-in" without a name.
    bridge.CurrentName.clear();
    bridge.Start(Events);
}

// Applies the filter to colour in place. Returns true when colour was replaced, false for an empty
// picture or a run that wrote nothing back, and throws otherwise. Colour is written in one place
// only, after the bridge has answered, so a throw leaves it as it was.
bool TBridgeFilterHost::Run(const TPSPluginInfo& plugin, TRaster& colour, const TByteMap& mask, bool showDialog) {
    if (colour.Empty()) return false;
    if (mask.Width() != colour.Width() || mask.Height() != colour.Height())
        throw ELumivraError("The selection mask and the picture differ in size.");
    const bool native = !FSettings.NativeBridge.empty();
    EPluginMachine machine = EPluginMachine::Unknown;
    if (!native) {
        std::error_code ec;
        if (!fs::is_regular_file(plugin.FileName, ec))
            throw EPluginRunError("The plug-in module could not be loaded: " + plugin.FileName);
        // A 32-bit module cannot be loaded into a 64-bit process or the other way round, so the
        // module's header, not its name, chooses the bridge.
        machine = ReadModuleMachine(plugin.FileName);
        if (machine == EPluginMachine::Unknown)
            throw EPluginRunError("\"" + plugin.FileName + "\" is not a Windows filter module for x86 or x86-64.");
    }
    TPluginBridge& bridge = BridgeFor(machine);
    if (!bridge.Running()) {
        if (bridge.UsesWine()) EnsureWinePrefix();
        // Set before Start so that a failure while starting names this plug-in. The assignment
        // after the block does the same for a bridge already running.
        bridge.CurrentName = plugin.Name;
        bridge.Start(Events);
    }
    bridge.CurrentName = plugin.Name;

    const std::uint32_t w = std::uint32_t(colour.Width()), h = std::uint32_t(colour.Height());
    const std::size_t colourBytes = colour.SizeBytes();
    if (!FShared) FShared = std::make_unique<TSharedPixelFile>();
    std::uint8_t* shared = FShared->Reserve(*SharedFileSize(w, h));
    // The file holds all colour bytes first, with the mask bytes directly behind them.
    std::memcpy(shared, colour.Data(), colourBytes);
    std::memcpy(shared + colourBytes, mask.Data(), mask.SizeBytes());

    TRunRequest request;
    request.ModulePath = bridge.UsesWine() ? WinePath(plugin.FileName) : plugin.FileName;
    request.EntryPoint = PluginEntryPoint(plugin, machine);
    request.Name = plugin.Name;
    request.FilterCases = plugin.FilterCases;
    request.SharedPath = bridge.UsesWine() ? WinePath(FShared->Path()) : FShared->Path();
    request.Width = w;
    request.Height = h;
    request.HasMask = true;
    request.ShowDialog = showDialog;
    const TRunResult result = bridge.Run(request, Events);
    switch (result.Status) {
    // A stopped run is treated like a completed one: WroteBack alone decides whether the pixels
    // are taken.
    case ERunStatus::Completed:
    case ERunStatus::Stopped:
        if (!result.WroteBack) return false;
        std::memcpy(colour.Data(), shared, colourBytes);
        return true;
    case ERunStatus::PluginError: throw EPluginError(result.Code, result.Message);
    case ERunStatus::NotLoaded:
        throw EPluginRunError("The plug-in module could not be loaded (or has no entry \"" + request.EntryPoint +
                              "\"): " + plugin.FileName);
    // Goes on to the throw below, which gives the bridge's own message or, if that is empty, a
    // general one.
    case ERunStatus::HostError: break;
    }
    throw EPluginRunError(result.Message.empty() ? std::string("The plug-in bridge failed.") : result.Message);
}

// ------------------------------------------------------------------ layers

TByteMap PluginMask(int width, int height, const TByteMap* selection) {
    TByteMap mask(width, height, 255);
    if (!selection) return mask;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* m = mask.Row(y);
        // Rows and columns beyond a smaller selection count as unselected: with width 10 and a
        // selection 6 wide, columns 6 to 9 get 0.
        if (y >= selection->Height()) {
            std::memset(m, 0, std::size_t(width));
            continue;
        }
        const std::uint8_t* s = selection->Row(y);
        const int inside = std::min(width, selection->Width());
        // The mask has just two values: a selection value of 1 becomes 255 just as 200 does.
        for (int x = 0; x < inside; ++x) m[x] = s[x] ? 255 : 0;
        if (inside < width) std::memset(m + inside, 0, std::size_t(width - inside));
    }
    return mask;
}

bool ApplyPluginToLayer(TBridgeFilterHost& host, const TPSPluginInfo& plugin, TLayerBitmap& layer,
                        const TByteMap* selection, bool showDialog) {
    if (layer.Empty()) return false;
    const TByteMap mask = PluginMask(layer.Width(), layer.Height(), selection);
    // Only the colour travels; the alpha channel is never touched.
    return host.Run(plugin, layer.Colour, mask, showDialog);
}

} // namespace lumivra
