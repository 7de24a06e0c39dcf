#pragma once
// What the filter host needs from the operating system: loading a module and finding its
// entry, the memory blocks plug-ins get through the buffer procedures and parameter
// handles, the free-space figure, and drawing a bitmap onto a device context.
//
// NativePluginPlatform (dlopen and the C heap) runs plug-ins built for this process: the
// tests' plug-in and native plug-ins. On Windows (the bridge) WindowsPluginPlatform uses
// LoadLibrary, global memory and GDI, as .8bf modules expect.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/pixels/Raster.h"

namespace lumivra {

class TPluginPlatform {
public:
    virtual ~TPluginPlatform() = default;

    // The loaded module, or nullptr when it cannot be loaded.
    virtual void* LoadModule(const std::string& path) = 0;
    // The exported procedure of that name, or nullptr.
    virtual void* FindProc(void* module, const std::string& name) = 0;
    virtual void ReleaseModule(void* module) = 0;

    // A zero-filled block that stays at its address until freed; nullptr when no memory.
    virtual void* AllocBlock(std::size_t size) = 0;
    // Releases a block made by AllocBlock, or a block a plug-in made with the platform's
    // allocator (global memory on Windows, malloc natively), such as its parameters.
    virtual void FreeBlock(void* address) = 0;
    // Free address space of the process in bytes.
    virtual std::int64_t AvailableSpace() = 0;

    // Draws the bitmap opaquely onto the device context, its top left corner at (x, y).
    virtual void DrawPixels(void* deviceContext, int x, int y, const TRaster& bitmap) = 0;
};

// dlopen/dlsym/dlclose, calloc/free. Drawing goes nowhere (override DrawPixels to see it).
class TNativePluginPlatform : public TPluginPlatform {
public:
    void* LoadModule(const std::string& path) override;
    void* FindProc(void* module, const std::string& name) override;
    void ReleaseModule(void* module) override;
    void* AllocBlock(std::size_t size) override;
    void FreeBlock(void* address) override;
    std::int64_t AvailableSpace() override;
    void DrawPixels(void*, int, int, const TRaster&) override {}
};

#ifdef _WIN32
class TWindowsPluginPlatform : public TPluginPlatform {
public:
    void* LoadModule(const std::string& path) override;
    void* FindProc(void* module, const std::string& name) override;
    void ReleaseModule(void* module) override;
    void* AllocBlock(std::size_t size) override;
    void FreeBlock(void* address) override;
    std::int64_t AvailableSpace() override;
    void DrawPixels(void* deviceContext, int x, int y, const TRaster& bitmap) override;
};
#endif

// The platform of this build: Windows when built for Windows, native otherwise.
std::shared_ptr<TPluginPlatform> DefaultPluginPlatform();

} // namespace lumivra
