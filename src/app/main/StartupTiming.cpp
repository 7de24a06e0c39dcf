#include "app/main/StartupTiming.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/document/ImageView.h"
#include "app/main/MainForm.h"

namespace lumivra {

namespace {

// The process's start in seconds of CLOCK_BOOTTIME, or a negative value when unknown.
double ProcessStartBootSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string line;
    if (!std::getline(in, line)) return -1.0;
    // The command name (field 2) may hold spaces and parentheses: fields count from the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    // Fields 3..21, then 22 (starttime).
    for (int i = 3; i <= 21; ++i)
        if (!(fields >> field)) return -1.0;
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return -1.0;
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? double(ticks) / double(perSecond) : -1.0;
}

double BootSecondsNow() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

class TPaintTimer : public QObject {
public:
    TPaintTimer(QApplication& app, TMainForm& form, bool waitForPicture)
        : QObject(&form), FForm(form), FWaitForPicture(waitForPicture) {
        app.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::Paint || FDone || !obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        if (w->window() != &FForm) return false;
        // The paint event is about to be handled: the moment after it (and after the rest of
        // this repaint and its flush to the window system) is taken from the event loop.
        if (!FWindowPainted) {
            FWindowPainted = true;
            QTimer::singleShot(0, this, [this] { Report("first window paint"); });
        }
        if (FWaitForPicture && !FPicturePainted && w->parentWidget() &&
            qobject_cast<TImageView*>(w->parentWidget())) {
            FPicturePainted = true;
            QTimer::singleShot(0, this, [this] { Report("first picture paint"); });
        }
        return false;
    }

private:
    void Report(const char* what) {
        std::printf("%s: %.0f ms\n", what, MillisecondsSinceProcessStart());
        std::fflush(stdout);
        if (FWaitForPicture ? std::strcmp(what, "first picture paint") == 0 : true) {
            FDone = true;
            QApplication::exit(0);
        }
    }

    TMainForm& FForm;
    bool FWaitForPicture;
    bool FWindowPainted = false;
    bool FPicturePainted = false;
    bool FDone = false;
};

} // namespace

double MillisecondsSinceProcessStart() {
    static const double start = ProcessStartBootSeconds();
    return start < 0 ? -1.0 : (BootSecondsNow() - start) * 1000.0;
}

void InstallStartupTiming(QApplication& app, TMainForm& form, bool waitForPicture) {
    const char* v = std::getenv("LUMIVRA_QUIT_AFTER_PAINT");
    if (!v || std::strcmp(v, "1") != 0) return;
    new TPaintTimer(app, form, waitForPicture);
}

} // namespace lumivra
