/*
 * Builds the fixed-size tile dialog, filters what can be typed into its two count fields and runs
 * the tile command on OK. Execute lends the document to the dialog for the length of the modal
 * run, and OkClick works on it through FDoc.
 */
#include "app/effects/TileForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/controls/LabelValue.h"
#include "app/services/Prompt.h"
#include "core/effects/Tile.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

TTileForm::TTileForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TileForm"));
    setWindowTitle(QStringLiteral("Tile Image"));
    setModal(true);
    // All positions are absolute and leave a margin of 8: the group box ends at 8 + 436 = 444, as
    // does Cancel at 358 + 86, in a width of 452.
    setFixedSize(452, 139);

    auto* box = new QGroupBox(QStringLiteral("Tile:"), this);
    box->setGeometry(8, 8, 436, 88);
    auto* l1 = new QLabel(QStringLiteral("Horizontal repeat:"), box);
    l1->setGeometry(12, 24, 130, 22);
    FEdit1 = new QLineEdit(QStringLiteral("2"), box);
    FEdit1->setObjectName(QStringLiteral("Edit1"));
    FEdit1->setGeometry(146, 24, 60, 22);
    auto* l2 = new QLabel(QStringLiteral("Vertical repeat:"), box);
    l2->setGeometry(12, 54, 130, 22);
    FEdit2 = new QLineEdit(QStringLiteral("2"), box);
    FEdit2->setObjectName(QStringLiteral("Edit2"));
    FEdit2->setGeometry(146, 54, 60, 22);
    FSeamless = new QCheckBox(QStringLiteral("Seamless"), box);
    FSeamless->setObjectName(QStringLiteral("sCheck"));
    FSeamless->setGeometry(240, 24, 150, 22);
    // Without these two calls eventFilter would never see the fields' key presses.
    FEdit1->installEventFilter(this);
    FEdit2->installEventFilter(this);

    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName(QStringLiteral("Button2"));
    FOk->setGeometry(264, 106, 86, 25);
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button3"));
    FCancel->setGeometry(358, 106, 86, 25);
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returning true swallows the key press, false lets the field handle it.
bool TTileForm::eventFilter(QObject* watched, QEvent* e) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == FEdit1 || edit == FEdit2) && e->type() == QEvent::KeyPress) {
        // The value controls' key filter: backspace, digits and one comma.
        auto* k = static_cast<QKeyEvent*>(e);
        // These keys skip the character filter although some carry text, so Tab still moves the
        // focus, Enter reaches the default button and Escape closes the dialog.
        switch (k->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: return false;
        default: break;
        }
        const QString t = k->text();
        if (t.isEmpty()) return false;  // arrows, Delete, Home, ...
        QChar ch = t.at(0);
        if (!TLabelValue::FilterKey(edit->text(), edit->cursorPosition(), ch)) return true;
        // FilterKey may replace the character. The replacement is then inserted by hand and the
        // original key swallowed, or both would appear.
        if (ch != t.at(0)) {
            edit->insert(QString(ch));
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, e);
}

int TTileForm::Execute(TPicSheet& doc) {
    FDoc = &doc;
    const int result = TPrompt::Exec(*this);
    if (result != QDialog::Accepted) doc.Undo();
    // The document is only borrowed; with FDoc null, a later OkClick does nothing.
    FDoc = nullptr;
    return result;
}

void TTileForm::OkClick() {
    if (!FDoc) return;
    // The counts are read inside the command, so a bad number is handled like any failure of the
    // tiling: done is false and the dialog stays open.
    const bool done = RunCommand([this] {
        const int across = TextToInteger(FEdit1->text().toStdString());
        const int down = TextToInteger(FEdit2->text().toStdString());
        TileCommand(*FDoc, across, down, FSeamless->isChecked());
    });
    if (done) accept();
}

} // namespace lumivra
