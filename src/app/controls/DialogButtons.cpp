/*
 * Builds the button pair for a dialog; neither the buttons nor the row has a parent until the
 * caller installs the row.
 */
#include "app/controls/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace lumivra {

QHBoxLayout* OkCancelRow(QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

} // namespace lumivra
