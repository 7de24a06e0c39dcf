#pragma once
// The shapes panel of the Shape tool's options (`pnlShapes`, group "Shapes"): the thumbnails
// of one category's shape files (`ShapeView`, 30 x 30, 6 a row) and the button ">"
// (`cxButton1`) that opens the category menu (`ShapesPopup`: "Arrows", "Baloons",
// "Geometric", "Icons", "Nature", "Stars", "Stock"). Picking a thumbnail loads that file as
// the main window's shape picture; a file that cannot be loaded is reported and the shape
// stays as it was. A category shows the files of its folder under the shapes presets folder;
// a missing folder shows none.
#include <QGroupBox>
#include <QString>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolButton;

namespace lumivra {

class TMainForm;

class TShapesPanel : public QGroupBox {
    Q_OBJECT
public:
    // folder: the shapes presets folder (holding one folder per category).
    TShapesPanel(TMainForm& form, const QString& folder, QWidget* parent = nullptr);

    // Empties the thumbnails and shows those of a category's folder (found regardless of
    // letter case, so "arrows" shows "Arrows").
    void ChooseCategory(const QString& category);
    // Loads the shape of a thumbnail (its row) as the current shape. false when it could not
    // be loaded (the error box said why).
    bool PickShape(int row);

    QListWidget* View() const { return FView; }
    QMenu* Popup() const { return FPopup; }
    QToolButton* MoreButton() const { return FMore; }
    const QString& Category() const { return FCategory; }
    // The file behind a thumbnail.
    QString FileOf(int row) const;

private:
    TMainForm& FForm;
    QString FFolder;
    QString FCategory;
    QListWidget* FView = nullptr;
    QMenu* FPopup = nullptr;
    QToolButton* FMore = nullptr;
};

} // namespace lumivra
