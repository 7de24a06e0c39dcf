/*
 * Hands out zeroed blocks from either the kernel or the heap, chosen by size alone. No header
 * records the choice, so FreePixelMemory repeats the same test and needs the byte count that was
 * allocated.
 */
#include "core/pixels/PixelMemory.h"

#include <cstdlib>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMIVRA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMIVRA_ASAN 1
#endif

namespace lumivra {

namespace {

constexpr std::size_t kMappedFrom = std::size_t(1) << 20;

// The Windows plug-in bridge and the sanitizer builds take every block from the heap.
#if !defined(LUMIVRA_ASAN) && !defined(_WIN32)
#define LUMIVRA_MAPPED_PIXELS 1
bool Mapped(std::size_t bytes) { return bytes >= kMappedFrom; }
#else
bool Mapped(std::size_t) { return false; }
#endif

} // namespace

void* AllocatePixelMemory(std::size_t bytes) {
    // A request for nothing still yields a unique block; FreePixelMemory makes the same
    // adjustment.
    if (bytes == 0) bytes = 1;
#ifdef LUMIVRA_MAPPED_PIXELS
    if (Mapped(bytes)) {
        // Anonymous pages arrive zeroed, matching what calloc gives below.
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        return p;
    }
#endif
    void* p = std::calloc(bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreePixelMemory(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
#ifdef LUMIVRA_MAPPED_PIXELS
    if (Mapped(bytes)) {
        ::munmap(p, bytes);
        // A mapped block must not reach free, which knows only heap blocks.
        return;
    }
#endif
    std::free(p);
}

} // namespace lumivra
