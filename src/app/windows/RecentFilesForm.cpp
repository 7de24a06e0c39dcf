/*
 * Lets the user pick a recently opened picture from a modal list. ShowRecentFiles fills the list,
 * runs the window and, once it has closed with OK, hands FChosen to OnOpen. OK and a double click
 * both end in OkClick, which either sets FChosen and accepts, or takes a vanished file off the
 * list and leaves the window open. Paths found missing collect in FDropped, which Fill consults,
 * so they stay out of later showings of the same window object.
 */
#include "app/windows/RecentFilesForm.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/controls/DialogButtons.h"
#include "app/services/Prompt.h"

namespace lumivra {

namespace {

// The window colour, the icon at the top left corner and the text in the window-text colour
// 20 pixels right and 1 down. The chosen line is shown in the selection colours, so that
// one can see which picture OK opens.
class TRecentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        p->fillRect(option.rect, pal.color(selected ? QPalette::Highlight : QPalette::Base));
        p->drawPixmap(option.rect.topLeft(), TRecForm::ItemIcon());
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The icon is 16 pixels wide, so the text starts 4 pixels after it.
        const QRect text = option.rect.adjusted(20, 1, 0, 0);
        p->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                    option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Room for the 16 pixel icon and 2 to spare; the zero width leaves the base class's width
        // alone.
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 18));
    }
};

} // namespace

QPixmap TRecForm::ItemIcon() {
    // A small picture: a framed landscape.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x45, 0x5a, 0x64));
    p.setBrush(QColor(0xbb, 0xde, 0xfb));
    // Half coordinates put the one pixel outline on pixel centres, so antialiasing does not blur
    // it.
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xb3, 0x00));
    p.drawEllipse(QPointF(10.5, 6), 1.8, 1.8);
    p.setBrush(QColor(0x38, 0x8e, 0x3c));
    const QPointF hill[] = {{2, 13}, {6.5, 7}, {11, 13}};
    p.drawPolygon(hill, 3);
    return pm;
}

TRecForm::TRecForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RecForm"));
    setWindowTitle(QStringLiteral("Recent Files"));
    resize(578, 377);
    FList = new QListWidget;
    FList->setObjectName(QStringLiteral("ListBox1"));
    // The list does not take ownership of a delegate; FList as its parent deletes it.
    FList->setItemDelegate(new TRecentDelegate(FList));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Recent files to open:")));
    layout->addWidget(FList, 1);
    // Sets FOk and FCancel, so the names and connections below must come after it.
    layout->addLayout(OkCancelRow(FOk, FCancel));
    FOk->setObjectName(QStringLiteral("Button1"));
    FCancel->setObjectName(QStringLiteral("Button2"));
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
}

void TRecForm::Fill(const QStringList& strip) {
    FList->clear();
    for (const QString& path : strip)
        if (!FDropped.contains(path)) FList->addItem(path);
}

QStringList TRecForm::Lines() const {
    QStringList out;
    for (int i = 0; i < FList->count(); ++i) out << FList->item(i)->text();
    return out;
}

bool TRecForm::ShowRecentFiles(const QStringList& strip) {
    Fill(strip);
    // A choice left from an earlier showing must not reach OnOpen.
    FChosen.clear();
    // Centred on the parent: at 578 x 377 the window's own centre is (288, 188), so a parent
    // centred at (500, 400) puts the corner at (212, 212).
    if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    if (ok && !FChosen.isEmpty() && OnOpen) OnOpen(FChosen);
    return ok;
}

void TRecForm::OkClick() {
    QListWidgetItem* item = FList->currentItem();
    // A list can have a current line that is not selected; that does not count as a choice.
    if (!item || !item->isSelected()) return;
    // A copy, because the item may be deleted below while the path is still needed for the notice
    // and OnDropped.
    const QString path = item->text();
    if (!QFileInfo(path).isFile()) {
        FDropped.insert(path);
        // Deleting the item also removes its line from the list.
        delete item;
        TPrompt::Notice(QStringLiteral("The file no longer exists and is taken off the list:\n") + path);
        if (OnDropped) OnDropped(path);
        return;
    }
    FChosen = path;
    accept();
}

} // namespace lumivra
