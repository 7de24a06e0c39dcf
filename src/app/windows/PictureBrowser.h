#pragma once
// The picture browser "Browser": a folder tree, a preview of the chosen picture, the
// folder's pictures as thumbnails and the picture's EXIF tags; "Open" hands the picture to
// the editor. It does not block the main window.
#include <QDialog>
#include <QImage>

#include <functional>

class QFileSystemModel;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeView;

namespace lumivra {

class TThumbnailView;

// The preview: the picture zoomed to fit, smoothly.
class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    explicit TPreviewImage(QWidget* parent = nullptr);
    void SetPicture(const QImage& image);
    const QImage& Picture() const { return FImage; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage FImage;
};

class TPBForm : public QDialog {
    Q_OBJECT
public:
    explicit TPBForm(QWidget* parent = nullptr);

    // Shows the window (not modal) with the thumbnails of the folder selected in the tree;
    // the first showing selects startFolder when it exists.
    void ShowBrowser(const QString& startFolder = QString());
    // Selects a folder in the tree and fills the thumbnails from it.
    void SelectFolder(const QString& folder);
    QString Folder() const;
    // Loads the file of thumbnail k into the preview, remembers it and fills the tag table.
    void SelectThumbnail(int k);
    QString FileName() const { return FFileName; }
    void OpenClick();

    // Receives the remembered file name on "Open" (empty before any selection).
    std::function<void(const QString&)> OnOpen;

    static constexpr int kTagRows = 47;  // row 0 stays empty

    QTreeView* Tree() const { return FTree; }
    TPreviewImage* Preview() const { return FImage; }
    TThumbnailView* Thumbnails() const { return FIM; }
    QTableWidget* Grid() const { return FGrid; }
    QPushButton* OpenButton() const { return FOpen; }
    QPushButton* CloseButton() const { return FClose; }

private:
    void FillThumbnails(const QString& folder);
    void ClearTags();

    QFileSystemModel* FFolders;
    QTreeView* FTree;
    TPreviewImage* FImage;
    TThumbnailView* FIM;
    QTableWidget* FGrid;
    QPushButton* FOpen;
    QPushButton* FClose;
    QString FFileName;
    bool FShownOnce = false;
};

} // namespace lumivra
