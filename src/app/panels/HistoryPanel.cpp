#include "app/panels/HistoryPanel.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

// Image 0: the root, a small stack of sheets.
QIcon RootIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x37, 0x47, 0x4f));
    for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? QColor(0xff, 0xf8, 0xe1) : QColor(0xcf, 0xd8, 0xdc));
        p.drawRect(1 + 2 * i, 5 - 2 * i, 10, 9);
    }
    return QIcon(pm);
}

// Image 1: an entry, a small round step marker.
QIcon EntryIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x1e, 0x58, 0x8f));
    p.setBrush(QColor(0x64, 0xb5, 0xf6));
    p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
    return QIcon(pm);
}

} // namespace

THistoryPanel::THistoryPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HistoryPanel"));
    FRootIcon = RootIcon();
    FEntryIcon = EntryIcon();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("Htree"));
    FTree->setColumnCount(1);
    FTree->setHeaderHidden(true);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setIconSize(QSize(16, 16));
    layout->addWidget(FTree);
    connect(FTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { PickNode(item); });
}

// Whether the tree already shows these entries, newest first.
static bool ShowsEntries(const QTreeWidget& tree, const THistory& history) {
    if (tree.topLevelItemCount() != 1) return false;
    const QTreeWidgetItem* root = tree.topLevelItem(0);
    const int n = history.Count();
    if (root->childCount() != n) return false;
    for (int k = 0; k < n; ++k)
        if (root->child(n - 1 - k)->text(0) != QString::fromStdString(history.Entry(k).Name)) return false;
    return true;
}

void THistoryPanel::Refresh(TPicSheet* doc) {
    const bool sameDoc = doc == FDoc;
    if (!sameDoc) ++FDocGeneration;
    FDoc = doc;
    // The tree is rebuilt only when what it shows changes: refreshes that leave the history
    // alone (a playing animation refreshes on every frame) must not delete the node under a
    // click in progress, or the click is lost.
    if (sameDoc && doc && ShowsEntries(*FTree, doc->History)) return;
    // A rebuild never counts as picking: the tree's signals are held meanwhile.
    const QSignalBlocker block(FTree);
    FTree->clear();
    if (!doc) return;
    auto* root = new QTreeWidgetItem(FTree, {QStringLiteral("Actions")});
    root->setIcon(0, FRootIcon);
    const THistory& history = doc->History;
    for (int k = 0; k < history.Count(); ++k) {
        // Each entry goes in front of the older ones: the newest is the first child.
        auto* child = new QTreeWidgetItem({QString::fromStdString(history.Entry(k).Name)});
        child->setIcon(0, FEntryIcon);
        root->insertChild(0, child);
    }
    root->setExpanded(true);
}

void THistoryPanel::PickNode(QTreeWidgetItem* item) {
    if (!item || !FDoc) return;
    QTreeWidgetItem* root = item->parent();
    if (!root) return;  // the root itself
    const int nodeCount = 1 + root->childCount();
    const int k = THistory::EntryOfTreeNode(nodeCount, root->indexOfChild(item));
    const int entries = FDoc->History.Count();
    // JumpTo repaints the view and refreshes the main window, which rebuilds this tree: run it
    // once the click is over, and only if the same document with the same entries is shown.
    QTimer::singleShot(0, this, [this, doc = FDoc, generation = FDocGeneration, entries, k] {
        if (FDoc != doc || FDocGeneration != generation || doc->History.Count() != entries) return;
        doc->JumpTo(k);
    });
}

} // namespace lumivra
