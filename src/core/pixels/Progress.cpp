/*
 * Passes progress to one hook shared by the process, unless the calling thread is muted.
 */
#include "core/pixels/Progress.h"

#include <utility>

#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {
TProgressHook& Hook() {
    static TProgressHook hook;
    return hook;
}
thread_local bool tMuted = false;
}

// Saving the earlier state lets mutes nest: when an inner one ends, the thread stays muted for the
// outer one.
TMutedProgress::TMutedProgress() : FWasMuted(std::exchange(tMuted, true)) {}
TMutedProgress::~TMutedProgress() { tMuted = FWasMuted; }

void ReportProgress(int percent) {
    if (tMuted) return;
    auto& hook = Hook();
    if (hook) hook(percent & 0xFF);
}

TProgressHook SetProgressHook(TProgressHook hook) {
    return std::exchange(Hook(), std::move(hook));
}

int RowProgress(int y, int height) {
    // Also avoids dividing by zero below.
    if (height <= 1) return 100;
    return int(RoundEven(double(y) * 100.0 / double(height - 1)));
}

} // namespace lumivra
