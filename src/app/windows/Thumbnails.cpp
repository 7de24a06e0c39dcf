/*
 * Lists a folder's pictures and shows them as thumbnails that worker threads make. Painting drives
 * the work: the delegate asks the loader for a thumbnail, and a miss queues a request and draws a
 * placeholder. A worker takes the newest request, loads the picture and posts the result back to
 * the loader's own thread, where Deliver caches it and emits Ready. The model then reports that
 * row as changed, the view repaints it, and this time the cache answers. The mutex guards the
 * request stack and the stop flag; the cache and the set of requested keys belong to the loader's
 * thread and are not touched by workers.
 */
#include "app/windows/Thumbnails.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "app/document/Clipboard.h"
#include "core/io/ExifThumbnail.h"
#include "core/io/PictureFormats.h"
#include "core/io/PictureIO.h"

namespace lumivra {

// ---------------------------------------------------------------- files

bool IsPictureFile(const QString& path) {
    // A known format without Decode does not count as readable.
    const TPictureFormat* f = FindPictureFormat(path.toStdString());
    return f && f->Decode;
}

QFileInfoList PictureFilesOf(const QString& folder) {
    // An empty path would make QDir stand for the current directory.
    if (folder.isEmpty()) return {};
    QDir dir(folder);
    if (!dir.exists()) return {};
    QFileInfoList out;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::NoSort))
        if (IsPictureFile(fi.fileName())) out << fi;
    std::sort(out.begin(), out.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = NaturalCompare(a.fileName(), b.fileName());
        // Names that compare equal, such as "a7.jpg" and "a07.jpg" or two that differ in case,
        // fall back to the plain comparison, so the order does not depend on how the directory was
        // listed.
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    return out;
}

int NaturalCompare(const QString& a, const QString& b) {
    // Runs of digits compare by their value (leading zeros aside), the rest by letter
    // without regard to case.
    qsizetype i = 0, j = 0;
    // i and j advance separately, since equal numbers can have different lengths: "007" against
    // "7" moves i by 3 and j by 1.
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da[0] == QLatin1Char('0')) da = da.mid(1);
            while (db.size() > 1 && db[0] == QLatin1Char('0')) db = db.mid(1);
            // With leading zeros gone the longer run is the larger number: "10" beats "9" by
            // length. No conversion to an integer is made, so long runs cannot overflow.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is the start of the other; the shorter comes first.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

QImage OrientImage(const QImage& image, int orientation) {
    // Values outside 2 to 8 leave the picture as it is.
    if (orientation <= 1 || orientation > 8 || image.isNull()) return image;
    // The EXIF orientations as mirror, flip and a quarter turn (8 is the other quarter turn).
    if (orientation == 8) return image.transformed(QTransform().rotate(270));
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5;
    QImage out = image.mirrored(mirror, flip);
    // Mirroring comes before the turn. For 5 the flip and the clockwise turn together move pixel
    // (x, y) to (y, x); 6 is the turn alone.
    if (orientation >= 5) out = out.transformed(QTransform().rotate(90));
    return out;
}

namespace {

QImage FitDown(const QImage& img, int side) {
    if (img.isNull() || (img.width() <= side && img.height() <= side)) return img;
    return img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool IsJpegName(const QString& path) {
    const std::string ext = LowerExtension(path.toStdString());
    return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jif" || ext == ".jfif";
}

} // namespace

// Tries three sources from cheapest to dearest: the embedded thumbnail, Qt's reader, then the
// program's own readers. Whichever serves, FitDown limits the result to side without enlarging it.
QImage LoadScaledPicture(const QString& path, int side, bool useEmbedded) {
    try {
        // The embedded thumbnail serves from three quarters of side upwards: for side 160 its
        // longer edge must be at least 120. A smaller one would look coarse, so the file itself is
        // read instead. The orientation comes from the outer file and is applied here.
        if (useEmbedded && IsJpegName(path)) {
            int orientation = 1;
            const std::vector<std::uint8_t> bytes = ReadExifThumbnail(path.toStdString(), &orientation);
            QImage embedded;
            if (!bytes.empty() && embedded.loadFromData(bytes.data(), int(bytes.size()), "JPEG") &&
                std::max(embedded.width(), embedded.height()) * 4 >= side * 3)
                return FitDown(OrientImage(embedded, orientation), side);
        }
        // Qt's readers read only the first image and decode JPEGs at a reduced scale; the
        // program's own readers take the rest.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (reader.canRead()) {
            // This is the size before the automatic turn, which does no harm because the box is
            // square. 6000 x 4000 at side 160 is read at 160 x 106; a very long strip could round
            // to a height of 0, so each edge is kept at 1 or more.
            const QSize size = reader.size();
            if (size.isValid() && (size.width() > side || size.height() > side))
                reader.setScaledSize(size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
            QImage img = reader.read();
            // Shrinks what was read at full scale because the reader could not tell the size
            // beforehand.
            if (!img.isNull()) return FitDown(img, side);
        }
        const std::vector<TPictureImage> images = ReadPicture(path.toStdString());
        if (images.empty()) return {};
        return FitDown(LayerToImage(images[0].Bitmap), side);
    } catch (...) {
        // Workers call this, and an exception leaving a thread function would end the program. A
        // null image stands for any failure.
        return {};
    }
}

// ---------------------------------------------------------------- loader

namespace {
// Requests beyond these are for items scrolled past; painting asks again for any that show.
constexpr std::size_t kMaxQueued = 256;
// Deliver counts costs in kilobytes: a 160 x 160 thumbnail at 4 bytes a pixel costs 100, so about
// 1966 of them fit.
constexpr int kCacheKilobytes = 192 * 1024;
} // namespace

TThumbnailLoader::TThumbnailLoader(int side, QObject* parent) : QObject(parent), FSide(side) {
    FCache.setMaxCost(kCacheKilobytes);
    // hardware_concurrency may return 0 when the count is unknown. Two cores give two workers,
    // eight give four.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::clamp(cores, 1u, 4u);
    for (unsigned i = 0; i < workers; ++i) FWorkers.emplace_back([this] { Work(); });
}

TThumbnailLoader::~TThumbnailLoader() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // Set under the mutex, so a worker about to wait cannot miss it. A worker busy with a
        // picture finishes it first, and join waits for that.
        FStop = true;
        FStack.clear();
    }
    FWake.notify_all();
    for (std::thread& t : FWorkers) t.join();
    // Deliveries the workers posted go with this object's posted events.
}

// Time and size in the key mean that a changed file, once listed again, gets a new thumbnail; the
// old entry stays until the cache evicts it.
QString TThumbnailLoader::KeyOf(const QFileInfo& file) {
    return file.absoluteFilePath() + QLatin1Char('\n') + QString::number(file.lastModified().toMSecsSinceEpoch()) +
           QLatin1Char('\n') + QString::number(file.size());
}

// Call it on the loader's thread, since FCache and FRequested are used without a lock. It does not
// wait for a picture to be made.
TThumbnailLoader::TResult TThumbnailLoader::Thumbnail(const QFileInfo& file) {
    const QString key = KeyOf(file);
    if (const QImage* img = FCache.object(key)) return {true, *img};
    // Repeated paints of an item that is still waiting add no second request.
    if (!FRequested.contains(key)) {
        FRequested.insert(key);
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FStack.push_back({key, file.absoluteFilePath()});
            if (FStack.size() > kMaxQueued) {
                // The oldest request gives way, and its key must go too, or a later paint would
                // take it for still queued and not ask again.
                FRequested.remove(FStack.front().Key);
                FStack.erase(FStack.begin());
            }
        }
        FWake.notify_one();
    }
    return {false, {}};
}

// Pictures already in a worker's hands keep their keys and are still delivered and cached.
void TThumbnailLoader::DropRequests() {
    std::lock_guard<std::mutex> lock(FMutex);
    for (const TRequest& r : FStack) FRequested.remove(r.Key);
    FStack.clear();
}

// A key stays in the set until delivery or dropping, so pictures being made count as well as
// queued ones.
int TThumbnailLoader::Pending() const { return int(FRequested.size()); }

void TThumbnailLoader::Work() {
    for (;;) {
        TRequest r;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait(lock, [this] { return FStop || !FStack.empty(); });
            if (FStop) return;
            r = std::move(FStack.back());  // the latest request: what the view shows now
            FStack.pop_back();
        }
        // Done outside the lock, so other workers and the painting thread can reach the stack
        // meanwhile.
        const QImage img = LoadScaledPicture(r.Path, FSide, true);
        // Queued to this object, so Deliver runs on the loader's thread and not on the worker.
        QMetaObject::invokeMethod(
            this, [this, key = r.Key, path = r.Path, img] { Deliver(key, path, img); }, Qt::QueuedConnection);
    }
}

void TThumbnailLoader::Deliver(const QString& key, const QString& path, const QImage& image) {
    FRequested.remove(key);
    // The cache owns the copy. A null image is stored too, at the minimum cost of 1, so an
    // unreadable file is not tried again at every paint.
    FCache.insert(key, new QImage(image), int(std::max<qsizetype>(1, image.sizeInBytes() / 1024)));
    emit Ready(path);
}

// ---------------------------------------------------------------- model and drawing

class TThumbnailModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    QFileInfoList Files;
    QHash<QString, int> Rows;

    void Set(QFileInfoList files) {
        beginResetModel();
        Files = std::move(files);
        Rows.clear();
        // Lets Changed find a row by path without searching the list.
        for (int i = 0; i < Files.size(); ++i) Rows.insert(Files[i].absoluteFilePath(), i);
        endResetModel();
    }
    void Changed(const QString& path) {
        // A late delivery for a folder no longer shown finds no row and is ignored.
        const int row = Rows.value(path, -1);
        if (row >= 0) emit dataChanged(index(row), index(row));
    }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(Files.size()); }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid() || i.row() >= Files.size()) return {};
        if (role == Qt::DisplayRole) return Files[i.row()].fileName();
        if (role == Qt::ToolTipRole) return Files[i.row()].absoluteFilePath();
        return {};
    }
};

namespace {

class TThumbnailDelegate : public QStyledItemDelegate {
public:
    TThumbnailDelegate(TThumbnailView* view, TThumbnailModel* model)
        : QStyledItemDelegate(view), FView(view), FModel(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return FView->CellSize(); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TThumbnailStyle& st = FView->Style();
        const QRect cell = option.rect;
        const int captionHeight = st.Captions ? option.fontMetrics.height() + 4 : 0;
        // The caption's height is the amount CellSize adds, so it does not eat into the picture. A
        // 200 pixel wide cell with border 14 and height percent 100 leaves an area of 172 x 172.
        const QRect area = cell.adjusted(st.Border, st.Border, -st.Border, -st.Border - captionHeight);
        p->save();
        p->setRenderHint(QPainter::SmoothPixmapTransform);
        // Asking here is what queues the work, so items that are not painted cost nothing.
        const auto thumb = FView->Loader().Thumbnail(FModel->Files[index.row()]);
        if (thumb.Ready && !thumb.Image.isNull() && area.width() > 0 && area.height() > 0) {
            QSize size = thumb.Image.size();
            if (size.width() > area.width() || size.height() > area.height())
                size = size.scaled(area.size(), Qt::KeepAspectRatio);
            // Centred: a 160 x 120 thumbnail in a 172 x 172 area starts 6 pixels in and 26 down.
            const QRect target(area.left() + (area.width() - size.width()) / 2,
                               area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
            // A soft shadow below and to the right of the picture.
            for (int i = 3; i >= 1; --i)
                p->fillRect(target.translated(i, i), QColor(0, 0, 0, 40));
            p->drawImage(target, thumb.Image);
            if (st.BlackBorder) {
                p->setPen(Qt::black);
                // drawRect reaches one pixel past the rectangle's width and height, so the line
                // runs just outside the picture on all four sides.
                p->drawRect(target.adjusted(-1, -1, 0, 0));
            }
        } else {
            // Still being made, or a file that cannot be read.
            p->setPen(QPen(option.palette.color(QPalette::Mid), 1, Qt::DashLine));
            p->drawRect(area.adjusted(area.width() / 6, area.height() / 6, -area.width() / 6, -area.height() / 6));
            // Marks a finished but unreadable file; one still in the making has the dashed box
            // alone.
            if (thumb.Ready) p->drawText(area, Qt::AlignCenter, QStringLiteral("?"));
        }
        if (option.state & QStyle::State_Selected) {
            const QColor frame = st.FrameColor.isValid() ? st.FrameColor : option.palette.color(QPalette::Highlight);
            p->setPen(QPen(frame, st.Frame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            p->setBrush(Qt::NoBrush);
            const int h = st.Frame / 2;
            // The pen is centred on the rectangle. With Frame 3, h is 1 and the frame leaves 2
            // pixels free at every edge of the cell.
            p->drawRect(cell.adjusted(h + 2, h + 2, -h - 3, -h - 3));
        }
        if (st.Captions) {
            const QRect text(cell.left() + 4, area.bottom() + 4, cell.width() - 8, captionHeight);
            p->setPen(option.palette.color(QPalette::Text));
            p->drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                        option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
        }
        p->restore();
    }

private:
    TThumbnailView* FView;
    TThumbnailModel* FModel;
};

} // namespace

// ---------------------------------------------------------------- view

TThumbnailView::TThumbnailView(const TThumbnailStyle& style, QWidget* parent)
    : QListView(parent), FStyle(style), FLoader(new TThumbnailLoader(style.Side, this)), FModel(new TThumbnailModel(this)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The cells are sized from the viewport's width, which would change if the bar came and went.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModel(FModel);
    setItemDelegate(new TThumbnailDelegate(this, FModel));
    connect(FLoader, &TThumbnailLoader::Ready, this, [this](const QString& path) { FModel->Changed(path); });
    // Must follow setModel, which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid() && OnSelect) OnSelect(current.row());
    });
    connect(this, &QListView::activated, this, [this](const QModelIndex& i) {
        if (i.isValid() && OnActivate) OnActivate(i.row());
    });
    UpdateGrid();
}

// Loader, model and delegate are children and are deleted with the view; the loader's destructor
// then joins its workers.
TThumbnailView::~TThumbnailView() = default;

void TThumbnailView::SetFolder(const QString& folder) {
    FFolder = folder;
    // Frees the workers for the new folder's pictures, which are requested when the view paints.
    FLoader->DropRequests();
    FModel->Set(PictureFilesOf(folder));
    scrollToTop();
}

void TThumbnailView::Clear() {
    FFolder.clear();
    FLoader->DropRequests();
    FModel->Set({});
}

int TThumbnailView::Count() const { return int(FModel->Files.size()); }

QString TThumbnailView::FileAt(int index) const {
    // The range check also covers -1 from SelectedIndex, so SelectedFile is empty when nothing is
    // selected.
    return index >= 0 && index < FModel->Files.size() ? FModel->Files[index].absoluteFilePath() : QString();
}

int TThumbnailView::SelectedIndex() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TThumbnailView::SelectedFile() const { return FileAt(SelectedIndex()); }

void TThumbnailView::Select(int index) {
    if (index < 0 || index >= Count()) {
        clearSelection();
        return;
    }
    // This fires currentChanged, and so OnSelect, if the row was not current already.
    setCurrentIndex(FModel->index(index));
    scrollTo(FModel->index(index));
}

void TThumbnailView::SetColumns(int columns) {
    // At least one, because CellSize divides by it.
    columns = std::max(1, columns);
    if (columns == FColumns) return;
    FColumns = columns;
    UpdateGrid();
}

QSize TThumbnailView::CellSize() const {
    // The list wraps an item that would end exactly at the viewport's edge: one pixel spare.
    const int w = std::max(32, (viewport()->width() - 1) / FColumns);
    const int caption = FStyle.Captions ? fontMetrics().height() + 4 : 0;
    return {w, std::max(32, w * FStyle.CellHeightPercent / 100) + caption};
}

void TThumbnailView::UpdateGrid() {
    setGridSize(CellSize());
    doItemsLayout();
}

void TThumbnailView::SetColumnWidth(int width) {
    FColumnWidth = std::max(0, width);
    // A 650 pixel view with column width 200 gets 3 columns; a view narrower than one column gets
    // 1 through SetColumns.
    if (FColumnWidth > 0) SetColumns(this->width() / FColumnWidth);
}

void TThumbnailView::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    if (FColumnWidth > 0) {
        const int columns = std::max(1, width() / FColumnWidth);
        if (columns != FColumns) FColumns = columns;
    }
    // Needed even when the column count stays, since the cell width follows the viewport.
    UpdateGrid();
}

} // namespace lumivra
