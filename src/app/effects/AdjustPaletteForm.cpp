/*
 * Shows a colour table as a grid of swatches, sixteen to a row, under a line of text giving the
 * number of entries. The constructor builds an empty grid once; Prepare refills it for each new
 * table, and Execute calls Prepare and then runs the dialog through the prompt service. The
 * colours are only read, so closing the window hands nothing back.
 */
#include "app/effects/AdjustPaletteForm.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/services/Prompt.h"

namespace lumivra {

TAdjustPaletteForm::TAdjustPaletteForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PaletteForm"));
    setWindowTitle(QStringLiteral("Palette"));
    setModal(true);
    auto* main = new QVBoxLayout(this);
    FCount = new QLabel(this);
    FCount->setObjectName(QStringLiteral("Count"));
    main->addWidget(FCount);
    FTable = new QTableWidget(0, kColumns, this);
    FTable->setObjectName(QStringLiteral("Colours"));
    FTable->horizontalHeader()->hide();
    FTable->verticalHeader()->hide();
    FTable->horizontalHeader()->setDefaultSectionSize(20);
    FTable->verticalHeader()->setDefaultSectionSize(20);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setSelectionMode(QAbstractItemView::NoSelection);
    // Room for sixteen rows of sixteen 20-pixel swatches, 256 entries.
    FTable->setMinimumSize(kColumns * 20 + 24, 16 * 20 + 4);
    main->addWidget(FTable);
    auto* close = new QPushButton(QStringLiteral("OK"), this);
    close->setObjectName(QStringLiteral("OK"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(close);
    main->addLayout(row);
}

void TAdjustPaletteForm::Prepare(const std::vector<TColor>& colours) {
    // Empties the cells left from the previous table: after 256 colours, a table of 20 would
    // otherwise keep old swatches in columns 4 to 15 of its second row.
    FTable->clearContents();
    // Rounds up to whole rows: 17 colours give 32 / 16 = 2 rows, and an empty table gives 15 / 16
    // = 0.
    FTable->setRowCount(int((colours.size() + kColumns - 1) / kColumns));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const TColor c = colours[i];
        auto* item = new QTableWidgetItem;
        item->setBackground(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
        item->setToolTip(QStringLiteral("%1: %2, %3, %4").arg(i).arg(GetRValue(c)).arg(GetGValue(c)).arg(GetBValue(c)));
        FTable->setItem(int(i / kColumns), int(i % kColumns), item);
    }
    FCount->setText(colours.empty() ? QStringLiteral("The picture has no colour table.")
                                    : QStringLiteral("%1 colours").arg(colours.size()));
}

void TAdjustPaletteForm::Execute(const std::vector<TColor>& colours) {
    Prepare(colours);
    TPrompt::Exec(*this);
}

} // namespace lumivra
