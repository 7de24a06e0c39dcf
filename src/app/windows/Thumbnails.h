#pragma once
// Thumbnail views of a folder's pictures (the picture browser and the notes window).
// Thumbnails are made off the GUI thread, shown as they arrive, and cached by file, size and
// modification time; only the items the view paints are asked for, the latest first, so a
// folder of thousands of photos opens at once and scrolls smoothly.
#include <QCache>
#include <QFileInfo>
#include <QImage>
#include <QListView>
#include <QObject>
#include <QSet>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QAbstractListModel;

namespace lumivra {

// Compares file names as people sort them: "2.jpg" before "10.jpg", letters without regard
// to case. Negative, 0 or positive.
int NaturalCompare(const QString& a, const QString& b);
// Picture files the program can read, by extension.
bool IsPictureFile(const QString& path);
// The picture files of a folder, in natural name order (2.jpg before 10.jpg); none for a
// folder that does not exist.
QFileInfoList PictureFilesOf(const QString& folder);

// A picture scaled to fit side x side (never enlarged), turned upright as its EXIF data says.
// With useEmbedded, a JPEG's embedded EXIF thumbnail serves when it is large enough. A file
// that cannot be read gives a null image. Safe on any thread.
QImage LoadScaledPicture(const QString& path, int side, bool useEmbedded);
// Applies an EXIF orientation (1..8) to an image.
QImage OrientImage(const QImage& image, int orientation);

class TThumbnailLoader : public QObject {
    Q_OBJECT
public:
    explicit TThumbnailLoader(int side, QObject* parent = nullptr);
    ~TThumbnailLoader() override;

    struct TResult {
        bool Ready = false;  // false: asked for, comes through Ready
        QImage Image;        // null when ready: the file could not be read
    };
    // The thumbnail from the cache, or a request for it (the most recent requests go first).
    TResult Thumbnail(const QFileInfo& file);
    // Forgets the requests not started yet (the view shows other files now).
    void DropRequests();
    int Side() const { return FSide; }
    // Requests queued or being made (tests wait for 0).
    int Pending() const;

signals:
    void Ready(const QString& path);

private:
    struct TRequest {
        QString Key, Path;
    };
    static QString KeyOf(const QFileInfo& file);
    void Work();
    void Deliver(const QString& key, const QString& path, const QImage& image);

    const int FSide;
    QCache<QString, QImage> FCache;
    QSet<QString> FRequested;  // GUI thread: keys asked for and not delivered
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::vector<TRequest> FStack;  // guarded by FMutex
    int FBusy = 0;                 // guarded by FMutex
    bool FStop = false;
    std::vector<std::thread> FWorkers;
};

// How a view draws its items.
struct TThumbnailStyle {
    int Border = 14;            // around the thumbnail inside its cell
    int Frame = 3;              // selection frame
    QColor FrameColor;          // invalid: the palette's highlight colour
    bool BlackBorder = false;   // a black line around each thumbnail
    bool Captions = true;       // the file name under the thumbnail
    int Side = 160;             // size the thumbnails are made at
    int CellHeightPercent = 100;  // a cell's height (less the caption) in percent of its width
};

class TThumbnailModel;

class TThumbnailView : public QListView {
    Q_OBJECT
public:
    explicit TThumbnailView(const TThumbnailStyle& style, QWidget* parent = nullptr);
    ~TThumbnailView() override;

    // Shows the picture files of a folder (none for a missing folder, or an empty path).
    void SetFolder(const QString& folder);
    void Clear();
    QString Folder() const { return FFolder; }
    int Count() const;
    QString FileAt(int index) const;
    int SelectedIndex() const;  // -1: none
    QString SelectedFile() const;
    void Select(int index);

    void SetColumns(int columns);
    int Columns() const { return FColumns; }
    // Columns from the view's width instead: width div columnWidth (at least one), kept as
    // the view is resized. 0 keeps the columns set.
    void SetColumnWidth(int columnWidth);
    // The cell of an item in viewport coordinates (for tests and painting).
    QSize CellSize() const;
    TThumbnailLoader& Loader() { return *FLoader; }
    const TThumbnailStyle& Style() const { return FStyle; }

    std::function<void(int index)> OnSelect;
    std::function<void(int index)> OnActivate;  // double click or Enter

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void UpdateGrid();
    TThumbnailStyle FStyle;
    TThumbnailLoader* FLoader;
    TThumbnailModel* FModel;
    QString FFolder;
    int FColumns = 3;
    int FColumnWidth = 0;
};

} // namespace lumivra
