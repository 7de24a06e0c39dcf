#pragma once
// Progress of long pixel work. The app shows it in the status bar; the CLI may print it.
#include <functional>

namespace lumivra {

using TProgressHook = std::function<void(int percent)>;

// Hands percent (0..255, as a byte) to the installed hook. A value below 100 shows the
// progress bar at that position, 100 or more hides it.
void ReportProgress(int percent);

// Installs the hook (an empty function removes it) and returns the previous one.
TProgressHook SetProgressHook(TProgressHook hook);

// While one lives, ReportProgress on its thread does nothing: for work that runs beside the
// thread that installed the hook (batch files on worker threads), whose progress would
// otherwise reach a hook made for one thread.
class TMutedProgress {
public:
    TMutedProgress();
    ~TMutedProgress();
    TMutedProgress(const TMutedProgress&) = delete;
    TMutedProgress& operator=(const TMutedProgress&) = delete;

private:
    bool FWasMuted;
};

// Row progress as the effects report it: round(y * 100 / (H - 1)). A raster one pixel high
// reports 100 for its only row.
int RowProgress(int y, int height);

} // namespace lumivra
