#pragma once
// The "OK" (default) and "Cancel" buttons at the bottom right of a dialog.
class QHBoxLayout;
class QPushButton;

namespace lumivra {

// Creates both buttons and returns the row that holds them, right-aligned.
QHBoxLayout* OkCancelRow(QPushButton*& ok, QPushButton*& cancel);

} // namespace lumivra
