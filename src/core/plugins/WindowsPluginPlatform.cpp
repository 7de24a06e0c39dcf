// Windows side of the filter host (the bridge): modules, global memory and GDI.
#ifdef _WIN32
// Our headers first: <windows.h> defines macros (RGB, GetRValue) with the names of ours.
#include "core/plugins/PluginPlatform.h"

#include <string>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace lumivra {

void* TWindowsPluginPlatform::LoadModule(const std::string& path) {
    // Paths are UTF-8 (the editor's file names); the wide call takes any character, where
    // the ANSI one would mangle names outside the code page.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
    std::wstring wide(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, wide.data(), n);
    // No "missing DLL" message boxes: a module that cannot load just fails.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryW(wide.c_str());
    SetErrorMode(oldMode);
    return reinterpret_cast<void*>(module);
}

void* TWindowsPluginPlatform::FindProc(void* module, const std::string& name) {
    if (!module) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name.c_str()));
}

void TWindowsPluginPlatform::ReleaseModule(void* module) {
    if (module) FreeLibrary(static_cast<HMODULE>(module));
}

void* TWindowsPluginPlatform::AllocBlock(std::size_t size) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

void TWindowsPluginPlatform::FreeBlock(void* address) {
    if (!address) return;
    HGLOBAL h = GlobalHandle(address);
    if (!h) return;  // not a global-memory block: leave it alone
    GlobalUnlock(h);
    GlobalFree(h);
}

std::int64_t TWindowsPluginPlatform::AvailableSpace() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return std::int64_t(status.dwAvailVirtual);
}

void TWindowsPluginPlatform::DrawPixels(void* deviceContext, int x, int y, const TRaster& bitmap) {
    if (!deviceContext || bitmap.Empty()) return;
    const int w = bitmap.Width(), h = bitmap.Height();
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const std::uint8_t* p = bitmap.Pixel(col, row);
            pixels[std::size_t(row) * w + col] = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(static_cast<HDC>(deviceContext), x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels.data(),
                      &info, DIB_RGB_COLORS);
}

std::shared_ptr<TPluginPlatform> DefaultPluginPlatform() {
    return std::make_shared<TWindowsPluginPlatform>();
}

} // namespace lumivra
#endif
