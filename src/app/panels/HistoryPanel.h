#pragma once
// The "History" tab of the layers bar: the tree `Htree` with one root "Actions" and one child
// per history entry of the document shown, newest first. Picking a child brings the picture
// back to that entry.
#include <QIcon>
#include <QWidget>

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;

namespace lumivra {

class TPicSheet;

class THistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit THistoryPanel(QWidget* parent = nullptr);

    // Rebuilds the tree from the document's history; nullptr clears it.
    void Refresh(TPicSheet* doc);
    QTreeWidget* Htree() const { return FTree; }

    // Picking a node, as a click does: the root does nothing; the child of entry k restores
    // entry k. The jump runs from the event loop, after the click has been handled, because
    // it rebuilds the tree (and so deletes the node that was picked).
    void PickNode(QTreeWidgetItem* item);

private:
    QTreeWidget* FTree;
    QIcon FRootIcon, FEntryIcon;  // images 0 and 1
    TPicSheet* FDoc = nullptr;
    // Counts the changes of the document shown, so that a pending jump never reaches a
    // different document that happens to sit at the same address.
    std::uint64_t FDocGeneration = 0;
};

} // namespace lumivra
