#pragma once
// Splitting per-pixel work across the processor's cores, for effects whose rows are
// computed independently of each other (each row reads only inputs that no other row
// writes, and nothing draws from the shared generator or reports progress), so the result
// is the same bytes as a single-threaded run.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace lumivra {

// Most threads ParallelRows uses; 0 (the default) means one per core. Settable for tests
// and for a host that wants to keep cores free.
inline std::atomic<int>& EffectThreadLimit() {
    static std::atomic<int> limit{0};
    return limit;
}

// Calls body(first, last) for consecutive row ranges covering 0..rows-1, on up to one thread
// per core; small jobs run on the calling thread. Returns when every range is done.
// body must not throw.
template <typename Body>
void ParallelRows(int rows, Body&& body, long long workPerRow = 1 << 12) {
    const int limit = EffectThreadLimit().load();
    static const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    const long long cores = limit > 0 ? limit : hardware;
    // Below about a million pixel operations a thread costs more than it saves.
    const long long work = (long long)rows * std::max(1LL, workPerRow);
    int threads = int(std::min<long long>({cores, (long long)rows, work / (1 << 20) + 1}));
    if (threads <= 1) {
        if (rows > 0) body(0, rows);
        return;
    }
    // Workers take blocks of rows in turn, so uneven rows (the middle of a Mandelbrot set,
    // the centre of a twist) still keep every core busy.
    const int block = std::max(1, rows / (threads * 8));
    std::atomic<int> next{0};
    auto worker = [&] {
        for (;;) {
            const int first = next.fetch_add(block);
            if (first >= rows) return;
            body(first, std::min(rows, first + block));
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (...) {
            break;  // no more threads to be had: the others (and this one) do the rest
        }
    }
    worker();
    for (auto& th : pool) th.join();
}

} // namespace lumivra
