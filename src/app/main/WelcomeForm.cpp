/*
 * Shows a modal start dialog with four picture buttons and a check box. A click stores its action
 * and accepts the dialog, so the caller can read the choice and the check box once it has closed.
 * The button pictures are drawn in code, and since the window has no frame, the dialog paints its
 * own border and places itself on the screen.
 */
#include "app/main/WelcomeForm.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivra {

namespace {

// The picture of an action: a tile with a simple emblem.
QIcon ActionIcon(int kind) {
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tints[4] = {QColor(0x1e, 0x88, 0xe5), QColor(0x43, 0xa0, 0x47), QColor(0xfb, 0x8c, 0x00),
                             QColor(0x8e, 0x24, 0xaa)};
    // kind indexes the four tints and must be 0 to 3; the default case below therefore stands for
    // 3.
    p.setBrush(tints[kind]);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // Without a brush the folder and the clock are outlines, and the tile's tint shows through.
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case 0:  // a plus
        p.drawLine(32, 18, 32, 46);
        p.drawLine(18, 32, 46, 32);
        break;
    case 1:  // a folder
        p.drawRect(16, 24, 32, 22);
        p.drawLine(16, 24, 24, 18);
        break;
    case 2:  // a clock
        p.drawEllipse(QPointF(32, 32), 15, 15);
        p.drawLine(32, 32, 32, 22);
        p.drawLine(32, 32, 40, 36);
        break;
    default:  // a question mark
        QFont f;
        f.setPixelSize(34);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(4, 4, 56, 56), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    return QIcon(pm);
}

} // namespace

TWelcomeForm::TWelcomeForm(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog) {
    setObjectName(QStringLiteral("WelcomeForm"));
    setWindowTitle(QStringLiteral("Lumivra Welcome Screen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    auto* head = new QLabel(QStringLiteral("Lumivra Welcome Screen"));
    head->setObjectName(QStringLiteral("Heading"));
    QFont f = head->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    head->setFont(f);
    layout->addWidget(head);
    auto* row = new QHBoxLayout;
    // Captions, actions, icon kinds and FButtons share one index; ActionButton relies on the same
    // order, so a change here must be made there too.
    const char* captions[4] = {"Create new image", "Open image", "Open recent image", "Help Topics"};
    const TAction actions[4] = {TAction::Create, TAction::Open, TAction::Recent, TAction::Help};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromUtf8(captions[i]));
        b->setText(QString::fromUtf8(captions[i]));
        b->setIcon(ActionIcon(i));
        b->setIconSize(QSize(64, 64));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(120);
        // Copied into the handler by value, because the array is gone when the button is clicked.
        const TAction a = actions[i];
        connect(b, &QToolButton::clicked, this, [this, a] { Choose(a); });
        row->addWidget(b);
        FButtons[i] = b;
    }
    layout->addLayout(row);
    FCheck = new QCheckBox(QStringLiteral("Dont show this dialog in the future"));
    layout->addWidget(FCheck);
}

// None has no button and gives null, so callers must check.
QToolButton* TWelcomeForm::ActionButton(TAction a) const {
    switch (a) {
    case TAction::Create: return FButtons[0];
    case TAction::Open: return FButtons[1];
    case TAction::Recent: return FButtons[2];
    case TAction::Help: return FButtons[3];
    case TAction::None: break;
    }
    return nullptr;
}

bool TWelcomeForm::DontShowAgain() const { return FCheck->isChecked(); }

// The choice is stored first, as accept() ends the dialog; closing it another way leaves FChoice
// untouched.
void TWelcomeForm::Choose(TAction a) {
    FChoice = a;
    accept();
}

void TWelcomeForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // The size must be settled before centring, which uses half of it.
    adjustSize();
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        // On a free area of 1920 by 1040 at the origin the centre is (959, 519); a 600 by 300
        // dialog has its own at (299, 149) and moves to (660, 370).
        move(g.center() - rect().center());
    }
}

void TWelcomeForm::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::Dark));
    // A one-pixel outline reaches one pixel past the rectangle's width and height; shrinking by 1
    // keeps the right and bottom edges inside, at x = 599 for a width of 600.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace lumivra
