#pragma once
// Help pages beside the program (help/index.html), opened in the system's browser. Context
// numbers are anchors "#context-N" of the index page.
#include <QUrl>
#include <functional>

namespace lumivra {

// The project's web page ("Get New Version!").
inline constexpr const char* kLumivraWebPage = "https://lumivra.org/";

// The help page for a context number (0: the default topic); an empty URL when the help
// pages are missing.
QUrl HelpUrl(int context);
// Opens it; false when the page is missing or the browser could not be started.
bool OpenHelp(int context);
// Opens a web page in the system's browser.
bool OpenWebPage(const QUrl& url);
// Replaces the browser (tests); an empty function restores it. Returns the previous one.
std::function<bool(const QUrl&)> SetUrlOpener(std::function<bool(const QUrl&)> opener);

} // namespace lumivra
