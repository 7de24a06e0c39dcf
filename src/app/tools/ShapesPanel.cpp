/*
 * Shows the shape files of one category as thumbnails and makes the clicked one the current shape.
 * The popup menu's actions call ChooseCategory, which rebuilds the list and stores each file's
 * path in its item; a click passes the item's row to PickShape, which reads that path back through
 * FileOf and loads the shape again into the main window's tool options. The list is empty until a
 * category is chosen.
 */
#include "app/tools/ShapesPanel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>

#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "core/engines/ShapeProvider.h"
#include "core/pixels/Raster.h"
#include "render/QtShapeProvider.h"

namespace lumivra {

namespace {

constexpr int kThumb = 30;
constexpr int kCell = kThumb + 4;  // the thumbnail, its border and a gap
// One row is 6 * 34 = 204 pixels wide.
constexpr int kPerRow = 6;

// A thumbnail: the shape on white, in its own colours, with a black border.
QIcon Thumbnail(const std::string& path) {
    QImage img(kThumb, kThumb, QImage::Format_RGB32);
    img.fill(Qt::white);
    try {
        const auto shape = SystemShapes().LoadShape(path);
        // The shape gets 26 x 26 pixels. Copied at offset 2 they fill pixels 2 to 27, leaving one
        // white pixel between the shape and the border at 0 and 29.
        TRaster r(kThumb - 4, kThumb - 4, clWhite);
        // Drawing goes to the separate raster, so a shape that throws halfway leaves no partial
        // picture in the thumbnail.
        shape->Draw(r, {0, 0, r.Width(), r.Height()});
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) {
                const TColor c = r.GetColor(x, y);
                img.setPixel(x + 2, y + 2, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
    } catch (const std::exception&) {
        // A file that cannot be drawn keeps an empty thumbnail; picking it says why.
    }
    // Drawn after the try block, so a file that failed still gets its frame and can be seen and
    // clicked.
    for (int i = 0; i < kThumb; ++i) {
        img.setPixel(i, 0, qRgb(0, 0, 0));
        img.setPixel(i, kThumb - 1, qRgb(0, 0, 0));
        img.setPixel(0, i, qRgb(0, 0, 0));
        img.setPixel(kThumb - 1, i, qRgb(0, 0, 0));
    }
    return QIcon(QPixmap::fromImage(img));
}

} // namespace

TShapesPanel::TShapesPanel(TMainForm& form, const QString& folder, QWidget* parent)
    : QGroupBox(QStringLiteral("Shapes"), parent), FForm(form), FFolder(folder) {
    setObjectName(QStringLiteral("pnlShapes"));
    setFlat(true);
    FView = new QListWidget;
    FView->setObjectName(QStringLiteral("ShapeView"));
    FView->setViewMode(QListView::IconMode);
    FView->setIconSize(QSize(kThumb, kThumb));
    FView->setGridSize(QSize(kCell, kCell));
    FView->setMovement(QListView::Static);
    FView->setResizeMode(QListView::Adjust);
    FView->setWrapping(true);
    FView->setFlow(QListView::LeftToRight);
    FView->setUniformItemSizes(true);
    FView->setFrameShape(QFrame::NoFrame);
    // Kept on at all times: the fixed width below includes the bar, so the room for six cells does
    // not depend on how many files there are.
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Six thumbnails a row, one row in sight at a time; the wheel or the bar shows the others.
    FView->setFixedSize(kPerRow * kCell + 4 + FView->verticalScrollBar()->sizeHint().width(), kCell + 8);
    // Only a mouse click picks a shape; filling or clearing the list does not touch the current
    // one.
    connect(FView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { PickShape(FView->row(item)); });

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("ShapesPopup"));
    for (const std::string& c : ShapeCategories()) {
        const QString caption = QString::fromStdString(c);
        QAction* a = FPopup->addAction(caption);
        a->setObjectName(caption);
        // The caption is captured by value because it is local to the loop pass, while the action
        // can fire at any later time.
        connect(a, &QAction::triggered, this, [this, caption] { ChooseCategory(caption); });
    }
    FMore = new QToolButton;
    FMore->setObjectName(QStringLiteral("cxButton1"));
    FMore->setText(QStringLiteral(">"));
    FMore->setToolTip(QStringLiteral("Shape categories"));
    // The menu opens when the mouse button is released on the button.
    connect(FMore, &QToolButton::clicked, this, [this] { FPopup->popup(FMore->mapToGlobal(QPoint(FMore->width(), 0))); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    layout->addWidget(FView);
    layout->addWidget(FMore, 0, Qt::AlignTop);
}

// Thumbnails are rendered here one after another, so a large folder holds up the caller until all
// its files have been loaded and drawn. A folder without files leaves the list empty, with
// FCategory still set to the new name.
void TShapesPanel::ChooseCategory(const QString& category) {
    FCategory = category;
    FView->clear();
    const std::string dir = ShapeCategoryFolder(FFolder.toStdString(), category.toStdString());
    for (const std::string& path : ListShapeFiles(dir)) {
        // Passing FView to the constructor appends the item to the list and makes the list its
        // owner.
        auto* item = new QListWidgetItem(Thumbnail(path), QString(), FView);
        const QString file = QString::fromStdString(path);
        item->setData(Qt::UserRole, file);
        item->setToolTip(QFileInfo(file).completeBaseName());
    }
}

// A row outside the list has no item and gives an empty string, which PickShape turns into false
// without an error box.
QString TShapesPanel::FileOf(int row) const {
    const QListWidgetItem* item = FView->item(row);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

bool TShapesPanel::PickShape(int row) {
    const QString file = FileOf(row);
    if (file.isEmpty()) return false;
    try {
        // Loaded into a local first: if this throws, the options still hold the previous picture
        // and its path. Both are then replaced together so that they name the same shape.
        auto shape = SystemShapes().LoadShape(file.toStdString());
        TToolOptions& o = FForm.ToolOptions();
        o.ShapePicture = std::move(shape);
        o.CurrentShape = file.toStdString();
        return true;
    } catch (const std::exception& e) {
        TPrompt::Error(e);
        return false;
    }
}

} // namespace lumivra
