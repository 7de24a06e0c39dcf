#pragma once
// The preview worker of the layer-effects and lens-flare dialogs: one thread that renders
// while the GUI thread goes on handling the sliders. A job submitted while another runs
// replaces any job still waiting, and only the newest job's result is delivered, on the
// receiver's (GUI) thread. Jobs work on copies of what they need and touch nothing shared.
#include <QMetaObject>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace lumivra {

class TLayerFxWorker {
public:
    // Runs on the worker; returns what the GUI thread then does with the result (or an
    // empty function for nothing).
    using TJob = std::function<std::function<void()>()>;

    explicit TLayerFxWorker(QObject* receiver) : FReceiver(receiver), FThread([this] { Loop(); }) {}
    TLayerFxWorker(const TLayerFxWorker&) = delete;
    TLayerFxWorker& operator=(const TLayerFxWorker&) = delete;
    ~TLayerFxWorker() {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FQuit = true;
            FPending = nullptr;
        }
        FWake.notify_all();
        FThread.join();
    }

    void Submit(TJob job) {
        {
            std::lock_guard<std::mutex> lock(FLock);
            FPending = std::move(job);
            ++FSubmitted;
        }
        FWake.notify_all();
    }

    // Waits until nothing runs or waits and delivers the newest result now (dialogs before
    // they use the preview, tests).
    void Finish() {
        {
            std::unique_lock<std::mutex> lock(FLock);
            FIdle.wait(lock, [this] { return !FBusy && !FPending; });
        }
        Deliver();
    }

private:
    void Loop() {
        for (;;) {
            TJob job;
            std::uint64_t generation = 0;
            {
                std::unique_lock<std::mutex> lock(FLock);
                FWake.wait(lock, [this] { return FQuit || FPending; });
                if (FQuit) return;
                job = std::move(FPending);
                FPending = nullptr;
                generation = FSubmitted;
                FBusy = true;
            }
            std::function<void()> result;
            try {
                result = job();
            } catch (...) {
                result = nullptr;  // a preview that cannot be made keeps the last one
            }
            bool post = false;
            {
                std::lock_guard<std::mutex> lock(FLock);
                FBusy = false;
                if (generation == FSubmitted && result) {
                    FResult = std::move(result);
                    post = true;
                }
            }
            FIdle.notify_all();
            if (post) QMetaObject::invokeMethod(FReceiver, [this] { Deliver(); }, Qt::QueuedConnection);
        }
    }

    void Deliver() {
        std::function<void()> result;
        {
            std::lock_guard<std::mutex> lock(FLock);
            result = std::move(FResult);
            FResult = nullptr;
        }
        if (result) result();
    }

    QObject* FReceiver;
    std::mutex FLock;
    std::condition_variable FWake, FIdle;
    TJob FPending;
    std::function<void()> FResult;
    std::uint64_t FSubmitted = 0;
    bool FBusy = false;
    bool FQuit = false;
    std::thread FThread;  // last: starts once everything above exists
};

} // namespace lumivra
