/*
 * Browses folders for pictures, with a folder tree, thumbnails, a preview and a table of Exif
 * values. A new current folder in the tree refills the thumbnails; selecting one loads its preview
 * and tags and stores its path in FFileName, which OpenClick gives to OnOpen. The window is not
 * modal and is hidden rather than closed by its buttons, so folder and selection survive until
 * ShowBrowser is called again.
 */
#include "app/windows/PictureBrowser.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/windows/Thumbnails.h"
#include "core/io/Exif.h"

namespace lumivra {

// ---------------------------------------------------------------- preview

TPreviewImage::TPreviewImage(QWidget* parent) : QWidget(parent) {
    setMinimumSize(60, 60);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

// A null image leaves just the background.
void TPreviewImage::SetPicture(const QImage& image) {
    FImage = image;
    update();
}

void TPreviewImage::paintEvent(QPaintEvent*) {
    if (FImage.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = rect().adjusted(4, 4, -4, -4);
    // Fits the picture into the area and centres it, enlarging small ones too. In a 208 x 108
    // widget the area is 200 x 100, so a 400 x 400 picture is drawn 100 x 100 with its corner at
    // 54, 4.
    QSize size = FImage.size().scaled(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    // Scaled with a smoothing filter first when shrinking a lot; drawing smooths the rest.
    if (FImage.width() > 2 * size.width())
        p.drawImage(target, FImage.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else
        p.drawImage(target, FImage);
}

// ---------------------------------------------------------------- tag table

namespace {

// Column 0 on the button face, column 1 on the window colour; a frame in the button shadow
// colour and the text 2 pixels right and down from the cell's corner.
class TTagDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole cell without the base class, so no selection or focus mark appears. Text
    // too wide for its column ends in an ellipsis.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        p->fillRect(r, pal.color(index.column() == 0 ? QPalette::Button : QPalette::Base));
        p->setPen(pal.color(QPalette::Dark));
        p->drawRect(r.adjusted(0, 0, -1, -1));
        p->setPen(pal.color(QPalette::Text));
        const QString text = index.data().toString();
        const QRect textRect = r.adjusted(2, 2, -2, 0);
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop,
                    option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width()));
    }
};

// Takes the first that exists: the wanted folder, the user's pictures folder, then the home
// folder.
QString StartFolder(const QString& wanted) {
    if (!wanted.isEmpty() && QFileInfo(wanted).isDir()) return QDir(wanted).absolutePath();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
    return QDir::homePath();
}

} // namespace

// ---------------------------------------------------------------- window

TPBForm::TPBForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PBForm"));
    setWindowTitle(QStringLiteral("Browser"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(true);
    resize(838, 471);

    FFolders = new QFileSystemModel(this);
    // Folders only; the files show up as thumbnails instead.
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setRootPath(QStringLiteral("/"));
    FTree = new QTreeView;
    FTree->setObjectName(QStringLiteral("Tree"));
    FTree->setModel(FFolders);
    // Leaves just the name column of the file system model.
    for (int c = 1; c < FFolders->columnCount(); ++c) FTree->hideColumn(c);
    FTree->setHeaderHidden(true);
    FTree->setMinimumHeight(100);

    FImage = new TPreviewImage;
    FImage->setObjectName(QStringLiteral("image"));

    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(FTree);
    left->addWidget(FImage);
    left->setSizes({280, 191});

    TThumbnailStyle style;
    style.Border = 14;
    style.Frame = 3;
    FIM = new TThumbnailView(style);
    FIM->setObjectName(QStringLiteral("IM"));
    FIM->SetColumnWidth(100);

    auto* right = new QWidget;
    right->setMinimumWidth(221);
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    FOpen = new QPushButton(QStringLiteral("Open"));
    FOpen->setObjectName(QStringLiteral("Button1"));
    FClose = new QPushButton(QStringLiteral("Close"));
    FClose->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(FOpen);
    buttons->addWidget(FClose);
    rl->addLayout(buttons);

    FGrid = new QTableWidget(kTagRows, 2);
    FGrid->setObjectName(QStringLiteral("grid"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setColumnWidth(0, 110);
    FGrid->setColumnWidth(1, 105);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setShowGrid(false);
    // A view does not own its delegate, so the grid is made its parent to have it deleted.
    FGrid->setItemDelegate(new TTagDelegate(FGrid));
    const TExifData empty = EmptyExif();
    // Every cell gets its item now, because ClearTags and SelectThumbnail use item() without a
    // null check.
    for (int r = 0; r < kTagRows; ++r)
        for (int c = 0; c < 2; ++c) FGrid->setItem(r, c, new QTableWidgetItem);
    // Row 0 stays blank, so table row r shows Exif row r - 1. The names are fixed here once, and
    // later only column 1 changes.
    for (int r = 1; r < kTagRows; ++r)
        FGrid->item(r, 0)->setText(QString::fromStdString(empty.Rows[std::size_t(r - 1)].Name));
    rl->addWidget(FGrid, 1);

    auto* split = new QSplitter(Qt::Horizontal);
    split->addWidget(left);
    split->addWidget(FIM);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({220, 397, 221});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(split);

    // The tree's folders load in the background: once the chosen folder's parents are read,
    // it is scrolled into view again.
    connect(FFolders, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        const QString current = FFolders->filePath(FTree->currentIndex());
        // The added slash keeps the match to whole folder names: with "/home/pics" loaded,
        // "/home/pics/trip" matches but "/home/pics2" does not.
        if (!current.isEmpty() && (current == loaded || current.startsWith(QDir(loaded).absolutePath() + QLatin1Char('/'))))
            FTree->scrollTo(FTree->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    // Must come after setModel, which gives the tree its selection model.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { FillThumbnails(FFolders->filePath(current)); });
    FIM->OnSelect = [this](int k) { SelectThumbnail(k); };
    // Selecting first makes FFileName the activated picture before it is opened.
    FIM->OnActivate = [this](int k) {
        SelectThumbnail(k);
        OpenClick();
    };
    connect(FOpen, &QPushButton::clicked, this, [this] { OpenClick(); });
    connect(FClose, &QPushButton::clicked, this, &QWidget::hide);
}

// The start folder counts on the first call only; later calls keep the user's folder and window
// position.
void TPBForm::ShowBrowser(const QString& startFolder) {
    if (!FShownOnce) {
        FShownOnce = true;
        if (QWidget* p = parentWidget()) move(p->geometry().center() - rect().center());
        SelectFolder(StartFolder(startFolder));
    } else {
        FillThumbnails(Folder());  // the folder's files may have changed meanwhile
    }
    show();
    raise();
    activateWindow();
}

// Setting a new current index fills the thumbnails through the signal. That signal does not come
// when the folder is already current or the model has no index for it, so those two cases fill
// directly.
void TPBForm::SelectFolder(const QString& folder) {
    const QModelIndex i = FFolders->index(folder);
    if (!i.isValid()) {
        FillThumbnails(folder);
        return;
    }
    if (FTree->currentIndex() == i)
        FillThumbnails(folder);
    else
        FTree->setCurrentIndex(i);
    FTree->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

// Asks the thumbnail view rather than the tree, as a folder without a tree index can be shown too.
QString TPBForm::Folder() const { return FIM->Folder(); }

void TPBForm::FillThumbnails(const QString& folder) {
    FIM->SetColumnWidth(100);
    FIM->SetFolder(folder);
}

void TPBForm::ClearTags() {
    for (int r = 0; r < kTagRows; ++r) FGrid->item(r, 1)->setText(QString());
}

// An empty name from FileAt leaves the preview, tags and FFileName as they were.
void TPBForm::SelectThumbnail(int k) {
    const QString file = FIM->FileAt(k);
    if (file.isEmpty()) return;
    // The preview is drawn at most twice the window's size, so a large photo loads quickly.
    const int side = std::max(1024, 2 * std::max(FImage->width(), FImage->height()));
    // A preview of 300 x 200 asks for a side of 1024, one 900 wide for 1800.
    FImage->SetPicture(LoadScaledPicture(file, side, false));
    const TExifData exif = ReadExif(file.toStdString());
    FFileName = file;
    ClearTags();
    for (int r = 1; r < kTagRows; ++r) FGrid->item(r, 1)->setText(QString::fromStdString(exif.Rows[std::size_t(r - 1)].Value));
    FGrid->viewport()->update();
}

// OnOpen runs before the window is hidden. It receives an empty name when no thumbnail has been
// selected yet, so the handler has to allow for that.
void TPBForm::OpenClick() {
    if (OnOpen) OnOpen(FFileName);
    hide();
}

} // namespace lumivra
