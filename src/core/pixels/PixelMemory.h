#pragma once
// Memory for pixel planes and other picture-sized buffers.
//
// Blocks come zeroed. Large ones (1 MiB and more) are mapped straight from the kernel with
// their pages populated at once, which costs less than touching each page on first write and
// needs no separate pass to clear them; they go back to the kernel when freed instead of
// staying in the heap. Small blocks use calloc. Under AddressSanitizer every block comes from
// calloc, so overruns of pixel buffers are still caught.
//
// TPixelAllocator default-initialises on resize (no fill loop): the block is already zero.
// Only a freshly allocated vector is guaranteed zero this way: growing a vector inside its
// capacity after shrinking it would keep the old bytes, so pixel code sizes its vectors once.
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace lumivra {

void* AllocatePixelMemory(std::size_t bytes);  // throws std::bad_alloc
void FreePixelMemory(void* p, std::size_t bytes) noexcept;

template <class T>
struct TPixelAllocator {
    using value_type = T;
    TPixelAllocator() noexcept = default;
    template <class U>
    TPixelAllocator(const TPixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }

    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
    template <class U>
    bool operator==(const TPixelAllocator<U>&) const noexcept {
        return true;
    }
};

using TPixelBytes = std::vector<std::uint8_t, TPixelAllocator<std::uint8_t>>;

} // namespace lumivra
