/*
 * Sends a colour request to the installed hook, or to Qt's colour dialog while none is set.
 */
#include "app/document/ColorPick.h"

#include <QApplication>
#include <QColorDialog>

namespace lumivra {

namespace {
// A local static is built on first use, so a hook can be installed even during static
// initialisation.
TColorPick& Hook() {
    static TColorPick hook;
    return hook;
}
} // namespace

void SetColorPickHook(TColorPick pick) { Hook() = std::move(pick); }

bool PickColour(TColor& colour, const QString& prompt) {
    if (Hook()) return Hook()(colour, prompt);
    const QColor c = QColorDialog::getColor(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                                            QApplication::activeWindow(), prompt);
    // Cancel yields an invalid QColor; colour then stays unchanged.
    if (!c.isValid()) return false;
    colour = RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
    return true;
}

} // namespace lumivra
