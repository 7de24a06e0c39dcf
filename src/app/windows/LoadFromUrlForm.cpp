/*
 * Asks for an address in a small modal window and decides what happens to an address. A caller
 * runs Execute, reads Address when it returns true, and can hand the text to OpenFromAddress,
 * which needs no window. The edit is not reset between runs, so a window that is kept shows the
 * last text again.
 */
#include "app/windows/LoadFromUrlForm.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/main/MainDocuments.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"

namespace lumivra {

namespace {

// The window's picture: a globe.
QPixmap GlobePicture() {
    QPixmap pm(48, 48);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1e, 0x88, 0xe5));
    p.setPen(QPen(QColor(0x0d, 0x47, 0xa1), 2));
    p.drawEllipse(QRectF(4, 4, 40, 40));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.drawEllipse(QRectF(15, 4, 18, 40));
    p.drawLine(QPointF(24, 4), QPointF(24, 44));
    p.drawLine(QPointF(4, 24), QPointF(44, 24));
    // The two parallels stop just inside the outline: 10 pixels off the centre, a circle of radius
    // 20 reaches about 17 to each side, and these lines reach 16.
    p.drawLine(QPointF(8, 14), QPointF(40, 14));
    p.drawLine(QPointF(8, 34), QPointF(40, 34));
    return pm;
}

} // namespace

TURLForm::TURLForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("URLForm"));
    setWindowTitle(QStringLiteral("Open From Url"));
    setFixedSize(620, 99);
    auto* picture = new QLabel;
    picture->setPixmap(GlobePicture());
    FEdit = new QLineEdit(QStringLiteral("http://"));
    FEdit->setObjectName(QStringLiteral("Edit1"));
    FOpen = new QPushButton(QStringLiteral("Open"));
    FOpen->setObjectName(QStringLiteral("Button1"));
    // Enter in the edit presses the default button, so it acts as Open.
    FOpen->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"));
    FCancel->setObjectName(QStringLiteral("Button2"));
    connect(FOpen, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(QStringLiteral("Enter URL Here:")));
    column->addWidget(FEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOpen);
    buttons->addWidget(FCancel);
    column->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(column, 1);
}

bool TURLForm::Execute() {
    // Without a parent the window's position is left to the system.
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
    return TPrompt::Exec(*this) == QDialog::Accepted;
}

void TURLForm::showEvent(QShowEvent* e) {
    // The zero timer puts the caret work off until the event loop runs again, after the show event
    // has been handled.
    QDialog::showEvent(e);
    // The caret after the text, nothing selected: typing goes on after "http://".
    QTimer::singleShot(0, this, [this] {
        FEdit->setFocus();
        FEdit->deselect();
        FEdit->end(false);
    });
}

QString TURLForm::Address() const { return FEdit->text().trimmed(); }

// Empty text is dropped before the test that throws, so it raises no message. The result of open
// is ignored.
void OpenFromAddress(const QString& address, const std::function<bool(const QString&)>& open) {
    if (address.isEmpty()) return;
    if (IsWebAddress(address) || QFileInfo(address).isFile()) {
        open(address);
        return;
    }
    throw ELumivraError((QStringLiteral("Only http and https addresses can be opened: ") + address).toStdString());
}

} // namespace lumivra
