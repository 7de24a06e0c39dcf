#pragma once
// The command table of the main window: every menu command with its caption and shortcut.
// A command is enabled when its feature is built (it has a handler) and, for commands that
// act on a picture, when a document is shown.
#include <QString>
#include <vector>

namespace lumivra {

enum class TCommandNeeds {
    Nothing,        // always available (once it has a handler)
    Document,       // a document is shown
    TwoDocuments    // at least two documents are open ("Save All")
};

struct TCommandDef {
    QString Menu;      // "File", "Image|Adjust", "Filters|Blur/Sharpen": submenus after "|"
    QString Caption;   // exactly as the menu shows it
    QString Shortcut;  // empty: none
    TCommandNeeds Needs = TCommandNeeds::Document;
};

// The top-level menus, in menu-bar order.
const std::vector<QString>& MainMenus();
// Every command in menu order (submenus are created on first use of their path).
const std::vector<TCommandDef>& CommandTable();

} // namespace lumivra
