#pragma once
// The editor's look: the Fusion style with a dark palette (the original program wore a dark
// skin), and high-DPI scaling that keeps fractional screen scales (125 %, 150 %) as they are
// instead of rounding them to whole numbers.
#include <QPalette>

class QApplication;

namespace lumivra {

// Call before the QApplication is created.
void PrepareHighDpi();
// The dark palette: light text on dark grounds, every text colour readable on the ground it
// is drawn on (contrast ratio at least 4.5, disabled texts at least 3).
QPalette DarkPalette();
// Fusion and the dark palette for the whole application.
void ApplyLook(QApplication& app);

} // namespace lumivra
