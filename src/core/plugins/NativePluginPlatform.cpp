#include <cstdlib>
#include <limits>

#include "core/plugins/PluginPlatform.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>

namespace lumivra {

void* TNativePluginPlatform::LoadModule(const std::string& path) {
    // RTLD_LOCAL keeps the module's symbols to itself; each load is released after its run.
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* TNativePluginPlatform::FindProc(void* module, const std::string& name) {
    return module ? dlsym(module, name.c_str()) : nullptr;
}

void TNativePluginPlatform::ReleaseModule(void* module) {
    if (module) dlclose(module);
}

void* TNativePluginPlatform::AllocBlock(std::size_t size) {
    return std::calloc(size ? size : 1, 1);
}

void TNativePluginPlatform::FreeBlock(void* address) {
    std::free(address);
}

std::int64_t TNativePluginPlatform::AvailableSpace() {
    // A 64-bit process has far more address space than any plug-in field can hold; the
    // memory actually free is the useful figure.
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::int32_t>::max();
    return std::int64_t(pages) * pageSize;
}

std::shared_ptr<TPluginPlatform> DefaultPluginPlatform() {
    return std::make_shared<TNativePluginPlatform>();
}

} // namespace lumivra
#endif
