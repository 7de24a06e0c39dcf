#pragma once
// "Palette..": shows the colour table of the file the picture was opened from, one swatch
// per entry with its index and value under the mouse. Changes nothing.
#include <QDialog>
#include <vector>

#include "core/pixels/Colour.h"

class QLabel;
class QTableWidget;

namespace lumivra {

class TAdjustPaletteForm : public QDialog {
    Q_OBJECT
public:
    explicit TAdjustPaletteForm(QWidget* parent = nullptr);
    // Fills the table with the colours and shows the window modally (prompt service).
    void Execute(const std::vector<TColor>& colours);
    void Prepare(const std::vector<TColor>& colours);
    QTableWidget* Table() const { return FTable; }
    QLabel* CountLabel() const { return FCount; }

    static constexpr int kColumns = 16;

private:
    QTableWidget* FTable = nullptr;
    QLabel* FCount = nullptr;
};

} // namespace lumivra
