/*
 * Builds the address of the local help page and opens addresses in the system's browser, or
 * through GOpener when one is set.
 */
#include "app/main/Help.h"

#include <QDesktopServices>
#include <QFileInfo>

#include "app/services/Paths.h"

namespace lumivra {

namespace {
std::function<bool(const QUrl&)> GOpener;
}

QUrl HelpUrl(int context) {
    const QString page = DataFolder() + QStringLiteral("help/index.html");
    if (!QFileInfo(page).isFile()) return {};
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    // Context 12 gives "#context-12"; 0 or less opens the page at its top.
    if (context > 0) url.setFragment(QStringLiteral("context-%1").arg(context));
    return url;
}

bool OpenHelp(int context) {
    const QUrl url = HelpUrl(context);
    if (url.isEmpty()) return false;
    return OpenWebPage(url);
}

bool OpenWebPage(const QUrl& url) {
    if (GOpener) return GOpener(url);
    return QDesktopServices::openUrl(url);
}

std::function<bool(const QUrl&)> SetUrlOpener(std::function<bool(const QUrl&)> opener) {
    // The old opener is handed back so that a caller can restore it.
    auto old = std::move(GOpener);
    GOpener = std::move(opener);
    return old;
}

} // namespace lumivra
