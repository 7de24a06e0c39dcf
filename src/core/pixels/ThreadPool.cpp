#include "core/pixels/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace lumivra {

std::atomic<int>& ParallelThreadLimit() {
    static std::atomic<int> limit{0};
    return limit;
}

int ParallelThreadCount() {
    static const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int limit = ParallelThreadLimit().load(std::memory_order_relaxed);
    return limit > 0 ? limit : cores;
}

namespace {

// One loop handed to the pool. Blocks are claimed with an atomic counter; the caller waits
// until every claimed block is finished, so the body (on the caller's stack) outlives every
// call of it. Workers keep the job alive through their shared_ptr.
struct TJob {
    detail::TRangeFn Fn = nullptr;
    void* Context = nullptr;
    int Count = 0;
    int Blocks = 0;
    int MaxHelpers = 0;             // workers that may join besides the caller
    std::atomic<int> Next{0};       // next block to claim
    std::atomic<bool> Failed{false};
    std::mutex Lock;
    std::condition_variable AllDone;
    int Finished = 0;               // blocks finished (under Lock)
    int Helpers = 0;                // workers that joined (under the pool's lock)
    std::exception_ptr Failure;

    // Claims and runs blocks until none is left.
    void Work() {
        for (;;) {
            const int b = Next.fetch_add(1, std::memory_order_relaxed);
            if (b >= Blocks) return;
            if (!Failed.load(std::memory_order_relaxed)) {
                const int first = int(std::int64_t(Count) * b / Blocks);
                const int last = int(std::int64_t(Count) * (b + 1) / Blocks);
                try {
                    Fn(Context, first, last);
                } catch (...) {
                    std::lock_guard<std::mutex> g(Lock);
                    if (!Failure) Failure = std::current_exception();
                    Failed = true;
                }
            }
            std::lock_guard<std::mutex> g(Lock);
            if (++Finished == Blocks) AllDone.notify_all();
        }
    }
};

class TPool {
public:
    static TPool& Instance() {
        // Never destroyed: workers may still sleep on it while the program exits.
        static TPool* pool = new TPool;
        return *pool;
    }

    void Run(const std::shared_ptr<TJob>& job) {
        {
            std::lock_guard<std::mutex> g(FLock);
            Grow(job->MaxHelpers);
            FJobs.push_back(job);
        }
        FWake.notify_all();
        job->Work();
        std::unique_lock<std::mutex> lock(job->Lock);
        job->AllDone.wait(lock, [&] { return job->Finished == job->Blocks; });
        lock.unlock();
        {
            std::lock_guard<std::mutex> g(FLock);
            const auto it = std::find(FJobs.begin(), FJobs.end(), job);
            if (it != FJobs.end()) FJobs.erase(it);
        }
        if (job->Failure) std::rethrow_exception(job->Failure);
    }

private:
    // Starts workers until there are at least n (under FLock). When no thread can be had,
    // the loop still finishes: the caller does every block itself.
    void Grow(int n) {
        while (FWorkers < n) {
            try {
                std::thread([this] { WorkerLoop(); }).detach();
                ++FWorkers;
            } catch (...) {
                return;
            }
        }
    }

    void WorkerLoop() {
        std::unique_lock<std::mutex> lock(FLock);
        for (;;) {
            std::shared_ptr<TJob> job;
            for (auto it = FJobs.begin(); it != FJobs.end();) {
                TJob& j = **it;
                if (j.Next.load(std::memory_order_relaxed) >= j.Blocks) {
                    it = FJobs.erase(it);  // nothing left to claim
                } else if (j.Helpers < j.MaxHelpers) {
                    ++j.Helpers;
                    job = *it;
                    break;
                } else {
                    ++it;
                }
            }
            if (!job) {
                FWake.wait(lock);
                continue;
            }
            lock.unlock();
            job->Work();
            job.reset();
            lock.lock();
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<std::shared_ptr<TJob>> FJobs;
    int FWorkers = 0;  // started, all waiting on FWake when idle
};

} // namespace

namespace detail {

void RunParallel(int count, int threads, int blocks, TRangeFn fn, void* context) {
    auto job = std::make_shared<TJob>();
    job->Fn = fn;
    job->Context = context;
    job->Count = count;
    job->Blocks = std::clamp(blocks, 1, count);
    job->MaxHelpers = threads - 1;
    TPool::Instance().Run(job);
}

} // namespace detail

} // namespace lumivra
