// lumivra-8bf-bridge.exe: runs .8bf filter plug-ins for the editor under Wine. The editor
// starts it with pipes as standard input and output and keeps it for the session; see
// core/plugins/BridgeProtocol.h for the messages.
//
// Isolation inside the process: the pipe's handles are private copies, and the standard
// handles and the C library's streams are pointed away from them (output to the error
// stream, input to nothing), so a plug-in that prints or reads cannot disturb the messages.
// An exception nothing handles (a plug-in's crash) is reported to the editor and ends the
// process at once; no crash dialog is shown. When the editor goes away the process ends too,
// whatever the plug-in is doing.
#include "bridge/BridgeServer.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <fcntl.h>
#include <io.h>

namespace {

using namespace lumivra;
using namespace lumivra::bridge;

HANDLE gIn = INVALID_HANDLE_VALUE;
HANDLE gOut = INVALID_HANDLE_VALUE;

std::wstring Wide(const std::string& s) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring w(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.c_str(), -1, w.data(), n);
    w.resize(std::size_t(n - 1));
    return w;
}

class TWindowsView : public TSharedView {
public:
    explicit TWindowsView(void* view) : FView(view) {}
    ~TWindowsView() override { UnmapViewOfFile(FView); }
    std::uint8_t* Data() override { return static_cast<std::uint8_t*>(FView); }

private:
    void* FView;
};

// The editor's messages are read by a thread of their own into this inbox, so the bridge
// notices at once when the editor has gone (the pipe ends) and leaves, even while a plug-in
// hangs in the main thread.
struct TInbox {
    CRITICAL_SECTION Lock;
    CONDITION_VARIABLE Arrived;
    std::string Bytes;
    std::size_t Pos = 0;
};
TInbox gInbox;

DWORD WINAPI ReadPipe(void*) {
    char buf[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(gIn, buf, DWORD(sizeof buf), &got, nullptr) || got == 0) {
            // Nobody is left to answer to; a plug-in's state is of no use to anyone.
            TerminateProcess(GetCurrentProcess(), 0);
            return 0;
        }
        EnterCriticalSection(&gInbox.Lock);
        gInbox.Bytes.append(buf, got);
        LeaveCriticalSection(&gInbox.Lock);
        WakeConditionVariable(&gInbox.Arrived);
    }
}

class TWindowsChannel : public TBridgeChannel {
public:
    bool Read(void* data, std::size_t n) override {
        EnterCriticalSection(&gInbox.Lock);
        while (gInbox.Bytes.size() - gInbox.Pos < n) SleepConditionVariableCS(&gInbox.Arrived, &gInbox.Lock, INFINITE);
        std::memcpy(data, gInbox.Bytes.data() + gInbox.Pos, n);
        gInbox.Pos += n;
        if (gInbox.Pos == gInbox.Bytes.size()) {
            gInbox.Bytes.clear();
            gInbox.Pos = 0;
        }
        LeaveCriticalSection(&gInbox.Lock);
        return true;
    }
    bool Write(const void* data, std::size_t n) override {
        const auto* p = static_cast<const char*>(data);
        while (n > 0) {
            DWORD put = 0;
            const DWORD ask = DWORD(n < (1u << 20) ? n : (1u << 20));
            if (!WriteFile(gOut, p, ask, &put, nullptr) || put == 0) return false;
            p += put;
            n -= put;
        }
        return true;
    }
    std::unique_ptr<TSharedView> Map(const std::string& path, std::size_t size) override {
        HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return nullptr;
        LARGE_INTEGER fileSize{};
        if (!GetFileSizeEx(file, &fileSize) || std::uint64_t(fileSize.QuadPart) < size) {
            CloseHandle(file);
            return nullptr;
        }
        const std::uint64_t size64 = size;
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READWRITE, DWORD(size64 >> 32), DWORD(size64), nullptr);
        CloseHandle(file);
        if (!mapping) return nullptr;
        void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
        CloseHandle(mapping);  // the view keeps the mapping
        if (!view) return nullptr;
        return std::make_unique<TWindowsView>(view);
    }
};

// Reports an exception nothing handled and ends the process. Builds its frame without the
// heap, which the plug-in may have wrecked.
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* e) {
    std::uint8_t frame[kFrameHeaderSize + 12];
    const std::uint32_t code = e && e->ExceptionRecord ? e->ExceptionRecord->ExceptionCode : 0;
    const std::uint64_t address =
        e && e->ExceptionRecord ? std::uint64_t(reinterpret_cast<std::uintptr_t>(e->ExceptionRecord->ExceptionAddress)) : 0;
    const std::uint32_t words[3] = {kFrameMagic, std::uint32_t(EMessage::Crash), 12};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) frame[w * 4 + i] = std::uint8_t(words[w] >> (8 * i));
    for (int i = 0; i < 4; ++i) frame[12 + i] = std::uint8_t(code >> (8 * i));
    for (int i = 0; i < 8; ++i) frame[16 + i] = std::uint8_t(address >> (8 * i));
    DWORD put = 0;
    WriteFile(gOut, frame, DWORD(sizeof frame), &put, nullptr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

int main() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    const HANDLE self = GetCurrentProcess();
    if (!DuplicateHandle(self, GetStdHandle(STD_INPUT_HANDLE), self, &gIn, 0, FALSE, DUPLICATE_SAME_ACCESS) ||
        !DuplicateHandle(self, GetStdHandle(STD_OUTPUT_HANDLE), self, &gOut, 0, FALSE, DUPLICATE_SAME_ACCESS))
        return 1;
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, nul);
    SetStdHandle(STD_OUTPUT_HANDLE, err ? err : nul);
    std::fflush(stdout);
    _dup2(_fileno(stderr), _fileno(stdout));
    const int nulFd = _open("NUL", _O_RDONLY);
    if (nulFd >= 0) _dup2(nulFd, _fileno(stdin));

    SetUnhandledExceptionFilter(CrashFilter);
    InitializeCriticalSection(&gInbox.Lock);
    InitializeConditionVariable(&gInbox.Arrived);
    HANDLE reader = CreateThread(nullptr, 0, ReadPipe, nullptr, 0, nullptr);
    if (!reader) return 1;
    CloseHandle(reader);
    TWindowsChannel channel;
    TBridgeServer server(channel, std::make_shared<TWindowsPluginPlatform>());
    return server.Serve();
}
