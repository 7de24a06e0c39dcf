#pragma once
// The one pool of worker threads every parallel pixel loop runs on.
//
// ParallelFor splits 0..count-1 into blocks that the calling thread and the pool's workers
// take in turn. A body must compute each index the same way whichever thread runs it and
// whatever the blocks are (each index writes only its own output and reads nothing another
// index writes), so the result is the same bytes for any number of threads. The calling
// thread always works too, so a loop inside a loop (or a loop on a thread of its own, such
// as a batch worker) never waits on a worker that waits on it.
#include <atomic>
#include <cstdint>
#include <type_traits>

namespace lumivra {

// Most threads a loop uses, the calling one included; 0 (the default) means one per core.
// Settable for tests, benchmarks and a host that wants to keep cores free.
std::atomic<int>& ParallelThreadLimit();
// The threads a loop may use now: the limit, or the number of cores.
int ParallelThreadCount();

namespace detail {
using TRangeFn = void (*)(void* context, int first, int last);
// blocks: how many blocks to cut count into at most (each block at least one index).
void RunParallel(int count, int threads, int blocks, TRangeFn fn, void* context);
} // namespace detail

// Calls body(first, last) for consecutive ranges covering 0..count-1 and returns when all
// are done. workPerIndex: a rough count of byte or pixel operations one index costs; below
// about a million operations in all the loop runs on the calling thread alone. An exception
// thrown by body stops the blocks not yet started and is thrown again here.
template <typename Body>
void ParallelFor(int count, std::int64_t workPerIndex, Body&& body) {
    if (count <= 0) return;
    const std::int64_t work = std::int64_t(count) * (workPerIndex > 0 ? workPerIndex : 1);
    std::int64_t threads = ParallelThreadCount();
    threads = std::min<std::int64_t>(threads, work / (std::int64_t(1) << 20) + 1);
    threads = std::min<std::int64_t>(threads, count);
    if (threads <= 1) {
        body(0, count);
        return;
    }
    using TBody = std::remove_reference_t<Body>;
    // Blocks of a few per thread, so uneven rows still keep every thread busy.
    detail::RunParallel(
        count, int(threads), int(std::min<std::int64_t>(count, threads * 8)),
        [](void* context, int first, int last) { (*static_cast<TBody*>(context))(first, last); },
        const_cast<void*>(static_cast<const void*>(&body)));
}

} // namespace lumivra
