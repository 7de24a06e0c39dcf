#pragma once
// Splitting per-pixel work across the processor's cores, for effects whose rows are
// computed independently of each other (each row reads only inputs that no other row
// writes, and nothing draws from the shared generator or reports progress), so the result
// is the same bytes as a single-threaded run. Runs on the shared pool of core/pixels.
#include <algorithm>
#include <atomic>

#include "core/pixels/ThreadPool.h"

namespace lumivra {

// Most threads a parallel loop uses; 0 (the default) means one per core. The same limit as
// ParallelThreadLimit: every parallel loop of the program shares it.
inline std::atomic<int>& EffectThreadLimit() { return ParallelThreadLimit(); }

// Calls body(first, last) for consecutive row ranges covering 0..rows-1, on up to one thread
// per core; small jobs run on the calling thread. Returns when every range is done.
template <typename Body>
void ParallelRows(int rows, Body&& body, long long workPerRow = 1 << 12) {
    ParallelFor(rows, std::max(1LL, workPerRow), std::forward<Body>(body));
}

} // namespace lumivra
