#pragma once
// The pictures of the tool buttons and toolbar commands: our own SVG drawings (src/app/icons,
// compiled in as resources), rendered at the sizes toolbars use.
#include <QIcon>
#include <QString>

namespace lumivra {

// The icon of a tool button or toolbar command by its caption ("Rectangle Selection",
// "Zoom In", "Navigator", "Get New Version!" ...): the file named after the caption in
// lower case with dashes. A caption without a drawing gives a null icon.
QIcon ToolIcon(const QString& caption);
// Whether a caption has a drawing of its own.
bool HasToolIcon(const QString& caption);

} // namespace lumivra
