/*
 * Runs jobs one at a time on a lazily started thread and brings progress, errors and results back
 * to the GUI thread through queued calls. Each submission gets a new generation number in FLatest,
 * and a job whose number no longer matches is stale. FMutex guards the pending slot and the
 * running and quit flags, while the bookkeeping of waits and outstanding jobs is touched on the
 * GUI thread alone, so it needs no lock.
 */
#include "app/effects/PreviewWorker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace lumivra {

namespace {

// Thrown out of ReportProgress to end a job that a newer one replaced.
struct TJobStopped {};

// The job running on this thread, if it is a worker's thread.
struct TJobContext {
    const TPreviewWorker* Owner = nullptr;
    std::uint64_t Gen = 0;
    bool ShowProgress = false;
};
// Per thread, so the progress hook can tell a report made inside a job from one made elsewhere.
thread_local TJobContext* tJob = nullptr;

} // namespace

TPreviewWorker::TPreviewWorker(QObject* parent) : QObject(parent) {}

TPreviewWorker::~TPreviewWorker() {
    Detach();
    {
        std::lock_guard lk(FMutex);
        FQuit = true;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
}

void TPreviewWorker::Attach() {
    if (FAttached) return;
    FAttached = true;
    // The hook is called on whichever thread reports. Throwing from it unwinds a stale job out of
    // its pixel routine, up to the catch in ThreadLoop.
    FPrevHook = SetProgressHook([this](int percent) {
        if (TJobContext* job = tJob; job && job->Owner == this) {
            if (job->Gen != FLatest.load()) throw TJobStopped{};
            // Equal reports in a row are posted once: 10, 10, 11 queues two calls, not three.
            if (job->ShowProgress && FLastShown.exchange(percent) != percent)
                QMetaObject::invokeMethod(this, [this, percent] { ForwardProgress(percent); }, Qt::QueuedConnection);
            return;
        }
        // Reports of the GUI thread go where they went before; those of other threads
        // (helpers a routine starts) are not the window's business.
        if (QThread::currentThread() == thread() && FPrevHook) FPrevHook(percent);
    });
}

void TPreviewWorker::ForwardProgress(int percent) {
    if (!FAttached || !FPrevHook) return;
    FProgressShown = percent < 100;
    FPrevHook(percent);
}

void TPreviewWorker::Submit(TJob job, TDone done, bool showProgress) {
    Attach();
    std::uint64_t dropped = 0;
    std::uint64_t gen = 0;
    {
        std::lock_guard lk(FMutex);
        // Numbers start at 1, so 0 can mean that nothing was dropped.
        if (FHasPending) dropped = FPending.Gen;
        gen = ++FLatest;
        FPending = {gen, std::move(job), std::move(done), showProgress};
        FHasPending = true;
        ++FOutstanding;
        // The new thread blocks on FMutex until this block ends, then finds FHasPending already
        // set.
        if (!FThread.joinable()) FThread = std::thread([this] { ThreadLoop(); });
    }
    FWake.notify_one();
    if (dropped) Dropped(dropped);
}

void TPreviewWorker::ThreadLoop() {
    std::unique_lock lk(FMutex);
    for (;;) {
        FWake.wait(lk, [this] { return FQuit || FHasPending; });
        if (FQuit) return;
        // The slot is emptied and FRunning set under one lock, so Detach cannot see both flags
        // false while a job is in hand.
        TPending p = std::move(FPending);
        FPending = {};
        FHasPending = false;
        FRunning = true;
        lk.unlock();

        std::exception_ptr error;
        bool stopped = p.Gen != FLatest.load();
        if (!stopped) {
            // Lets the first report through even if it equals the previous job's last one.
            FLastShown = -1;
            TJobContext context{this, p.Gen, p.ShowProgress};
            tJob = &context;
            try {
                p.Job();
            } catch (const TJobStopped&) {
                stopped = true;
            } catch (...) {
                error = std::current_exception();
            }
            tJob = nullptr;
        }
        p.Job = nullptr;  // what the job holds goes here, before the result is announced
        QMetaObject::invokeMethod(
            this,
            [this, gen = p.Gen, error, stopped, done = std::move(p.Done), progress = p.ShowProgress] {
                if (progress) ForwardProgress(100);
                // Checked again here because a newer job may arrive between posting and delivery.
                // FOutstanding falls only after done returns, so Busy() is still true inside done.
                if (!stopped && gen == FLatest.load() && done) done(error);
                Delivered(gen, error, stopped);
            },
            Qt::QueuedConnection);

        lk.lock();
        FRunning = false;
        FIdle.notify_all();
    }
}

void TPreviewWorker::Delivered(std::uint64_t gen, std::exception_ptr error, bool stopped) {
    --FOutstanding;
    if (gen != FWaitGen) return;
    FWaitEnded = true;
    FWaitStopped = stopped || gen != FLatest.load();
    FWaitError = error;
    if (FWaitLoop) FWaitLoop->quit();
}

void TPreviewWorker::Dropped(std::uint64_t gen) {
    --FOutstanding;
    if (gen != FWaitGen) return;
    FWaitEnded = true;
    FWaitStopped = true;
    if (FWaitLoop) FWaitLoop->quit();
}

void TPreviewWorker::CancelAll() {
    std::uint64_t dropped = 0;
    {
        std::lock_guard lk(FMutex);
        if (FHasPending) {
            dropped = FPending.Gen;
            FPending = {};
            FHasPending = false;
        }
        // Makes the running job stale, so its next report throws.
        ++FLatest;
    }
    if (dropped) Dropped(dropped);
}

bool TPreviewWorker::RunAndWait(TJob job, bool showProgress) {
    if (FWaitLoop) return false;  // one wait at a time
    FWaitEnded = false;
    FWaitStopped = false;
    FWaitError = nullptr;
    Submit(std::move(job), nullptr, showProgress);
    // Setting this after Submit is early enough: Delivered arrives as a queued call, which needs
    // the event loop below.
    FWaitGen = FLatest.load();
    if (!FWaitEnded) {
        QEventLoop loop;
        FWaitLoop = &loop;
        loop.exec();
        FWaitLoop = nullptr;
    }
    FWaitGen = 0;
    if (FWaitStopped) return false;
    if (FWaitError) std::rethrow_exception(std::exchange(FWaitError, nullptr));
    return true;
}

void TPreviewWorker::WaitIdle() {
    while (Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TPreviewWorker::Detach() {
    // Cancelling comes first, otherwise the wait below would last for the whole job instead of
    // until its next report.
    CancelAll();
    {
        std::unique_lock lk(FMutex);
        FIdle.wait(lk, [this] { return !FRunning && !FHasPending; });
    }
    if (!FAttached) return;
    if (FProgressShown && FPrevHook) FPrevHook(100);  // a stopped job leaves no bar behind
    FProgressShown = false;
    SetProgressHook(FPrevHook);
    // Progress calls still in the queue see this flag and return without reaching the old hook.
    FAttached = false;
    FPrevHook = nullptr;
}

} // namespace lumivra
