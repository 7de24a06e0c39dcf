#pragma once
// Picture work of a dialog on one background thread, so that the dialog stays responsive.
//
// Submit() hands in the newest job: a job still waiting is dropped, a running one is asked
// to stop and its result is never delivered, so dragging a slider never queues work and
// what the dialog shows is always the result of the latest values. A job is stopped at its
// next ReportProgress call (which then throws); a job that never reports runs to its end
// and is dropped. Only one job runs at a time, which keeps the process-wide random
// generator to one thread as long as the GUI thread runs no effect meanwhile.
//
// While attached (from the first Submit until Detach), the worker stands between the
// pixel routines and the progress hook that was installed before: reports of a job whose
// progress is wanted reach that hook on the GUI thread (the status bar), others are
// dropped; reports made on the GUI thread pass through unchanged.
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "core/pixels/Progress.h"

class QEventLoop;

namespace lumivra {

class TPreviewWorker : public QObject {
    Q_OBJECT
public:
    using TJob = std::function<void()>;
    // Runs on the GUI thread with the job's error (null when it finished).
    using TDone = std::function<void(std::exception_ptr error)>;

    explicit TPreviewWorker(QObject* parent = nullptr);
    ~TPreviewWorker() override;

    // The newest job. done runs only if no newer job was handed in meanwhile.
    void Submit(TJob job, TDone done, bool showProgress = false);
    // Runs job as the newest one and returns when it has ended, while the event loop keeps
    // running. Rethrows its error. Returns false when CancelAll stopped it. Whatever job
    // refers to is no longer used when this returns.
    bool RunAndWait(TJob job, bool showProgress = true);
    // Drops the waiting job and asks the running one to stop; neither result is delivered.
    void CancelAll();
    // A job waits, runs, or its result has not been delivered yet.
    bool Busy() const { return FOutstanding > 0; }
    // Processes events until the worker is idle (tests, and before the dialog closes).
    void WaitIdle();
    // Cancels everything, waits for the running job to end and gives the progress hook back.
    void Detach();

private:
    struct TPending {
        std::uint64_t Gen = 0;
        TJob Job;
        TDone Done;
        bool ShowProgress = false;
    };
    void Attach();
    void ThreadLoop();
    void Delivered(std::uint64_t gen, std::exception_ptr error, bool stopped);
    void Dropped(std::uint64_t gen);
    void ForwardProgress(int percent);

    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    bool FQuit = false;
    bool FHasPending = false;
    bool FRunning = false;
    TPending FPending;
    std::atomic<std::uint64_t> FLatest{0};
    std::atomic<int> FLastShown{-1};

    // GUI thread only.
    bool FAttached = false;
    bool FProgressShown = false;
    TProgressHook FPrevHook;
    int FOutstanding = 0;
    std::uint64_t FWaitGen = 0;
    bool FWaitEnded = false;
    bool FWaitStopped = false;
    std::exception_ptr FWaitError;
    QEventLoop* FWaitLoop = nullptr;
};

} // namespace lumivra
