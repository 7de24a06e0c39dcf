#include "render/OffscreenGui.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace lumivra {

namespace {

// Qt's own notices (a missing runtime folder and the like) are not the command's output; its
// critical and fatal messages still reach stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) fprintf(stderr, "%s\n", qPrintable(text));
}

} // namespace

void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    qInstallMessageHandler(QuietMessages);
    // The platform is named on the argument list, so a display setting of the environment
    // (QT_QPA_PLATFORM, DISPLAY) does not matter.
    static int argc = 3;
    static char arg0[] = "lumivra-cli", arg1[] = "-platform", arg2[] = "offscreen";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace lumivra
