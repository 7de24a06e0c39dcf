/*
 * Gives the application its dark appearance: the scale factor policy, the colour palette and the
 * Fusion style.
 */
#include "app/main/Look.h"

#include <QApplication>
#include <QStyleFactory>

namespace lumivra {

// Must run before the application object is created, as Qt requires for this policy. Fractional
// factors such as 1.5 are then used unrounded.
void PrepareHighDpi() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QPalette DarkPalette() {
    const QColor window(53, 53, 53), base(35, 35, 35), alternate(45, 45, 45), button(60, 60, 60);
    const QColor text(230, 230, 230), disabledText(140, 140, 140);
    QPalette p;
    // Setting a role without a group sets it for the active, inactive and disabled groups alike.
    // The disabled colours therefore have to come last, or these calls would overwrite them.
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, alternate);
    p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(85, 85, 85));
    p.setColor(QPalette::Midlight, QColor(70, 70, 70));
    p.setColor(QPalette::Mid, QColor(44, 44, 44));
    p.setColor(QPalette::Dark, QColor(30, 30, 30));
    p.setColor(QPalette::Shadow, QColor(15, 15, 15));
    p.setColor(QPalette::Highlight, QColor(38, 100, 180));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 70));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    // Disabled fields and buttons take the window's colour and so look flat.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Button, window);
    return p;
}

void ApplyLook(QApplication& app) {
    // create returns null for an unknown style; the current one then stays, and the palette is
    // still applied. The application takes ownership of the style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(DarkPalette());
}

} // namespace lumivra
