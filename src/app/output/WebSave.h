#pragma once
// TWOForm ("Save for Web"): a web format (GIF, JPEG, PNG) and its encoder settings, with the
// picture as the file will show it ("Result"), the error the encoding makes ("Losses") and
// the picture itself ("Source") on three tabs that share zoom and scroll, and the file's
// size against a limit. Every change of a setting runs one preview round trip
// (core/io/WebSave: scratch file, size, decode, losses) on a worker thread; a newer change
// drops the result of an older one, so the window never waits and always ends up showing
// the newest settings. "Save" writes the file the last preview measured.
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

#include "core/io/WebSave.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace lumivra {

class TImageView;
class TLabelValue;
class TPreviewWorker;

// A list that draws its own items: the item's text at its left edge, then a grey remark at
// a fixed distance to the right (" bit" lists and the " Kb" limit list).
class TRemarkCombo : public QComboBox {
    Q_OBJECT
public:
    // remark(index) gives the grey text of an item, drawn `offset` pixels right of its start.
    TRemarkCombo(std::function<QString(int)> remark, int offset, QWidget* parent = nullptr);
    QString Remark(int index) const { return FRemark(index); }
    int RemarkOffset() const { return FOffset; }
    // Draws item index as the list does (tests and the closed box).
    void DrawItem(QPainter& p, const QRect& r, int index, bool selected) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<QString(int)> FRemark;
    int FOffset;
};

class TWOForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGaugeWidth = 81;
    static constexpr int kGaugeHeight = 19;

    explicit TWOForm(QWidget* parent = nullptr);
    ~TWOForm() override;

    // The picture (a copy goes into "Source" and "Result"), the name of the picture's file
    // (proposes the saved file's name) and what its file held besides the pixels (colour
    // profile, EXIF), then the preview, the zoom, and the window shown modally.
    int ShowFor(const TLayerBitmap& bitmap, const QString& pictureFile, const TWriteOptions& metadata = {});
    // The same without showing the window (tests); the preview is started, not awaited.
    void Prepare(const TLayerBitmap& bitmap, const QString& pictureFile, const TWriteOptions& metadata = {});

    // Shows the panel of the chosen format and starts a preview of the present settings.
    void UpdatePreview();
    // Processes events until the newest preview has arrived.
    void WaitForPreview();

    // "Save" and "Cancel".
    void SaveClick();
    void CancelClick();

    // The option "Show file already exists dialog".
    std::function<bool()> ShowFileExists = [] { return true; };

    // The settings the controls show.
    TWebSaveSettings Settings() const;
    // The scratch file of a format: "temp" + extension in the scratch folder.
    static QString ScratchPath(TWebFormat format);

    // What the newest preview gave.
    long long LastSize() const { return FSize; }
    const TLayerBitmap& Result() const { return FResult; }
    const TRaster& Losses() const { return FLosses; }
    const QImage& Gauge() const { return FGauge; }
    int PreviewsShown() const { return FPreviewsShown; }

    // Controls, named as the window's parts.
    QPushButton* Button1() const { return FSave; }
    QPushButton* Button2() const { return FCancel; }
    QTabWidget* Tabs() const { return FTabs; }
    TImageView* V() const { return FV; }
    TImageView* D() const { return FD; }
    TImageView* S() const { return FS; }
    TLabelValue* ZValue() const { return FZValue; }
    QComboBox* FormatBox() const { return FFormatBox; }
    QWidget* GIFPanel() const { return FGifPanel; }
    QWidget* JPGPanel() const { return FJpgPanel; }
    QWidget* PNGPanel() const { return FPngPanel; }
    TRemarkCombo* BitCombo() const { return FBitCombo; }
    QCheckBox* TranBox() const { return FTranBox; }
    QCheckBox* InterBox() const { return FInterBox; }
    TLabelValue* JQuality() const { return FJQuality; }
    TLabelValue* JSmooth() const { return FJSmooth; }
    QComboBox* SpaceBox() const { return FSpaceBox; }
    QCheckBox* HufBox() const { return FHufBox; }
    QCheckBox* ProBox() const { return FProBox; }
    QComboBox* PngBox() const { return FPngBox; }
    TRemarkCombo* PNGBitBox() const { return FPngBitBox; }
    QLabel* PNGBitLabel() const { return FPngBitLabel; }
    QCheckBox* ACheck() const { return FACheck; }
    TLabelValue* CompVal() const { return FCompVal; }
    QLabel* FilterLabel() const { return FFilterLabel; }
    QComboBox* PNGFBox() const { return FPngFBox; }
    TRemarkCombo* LCombo() const { return FLCombo; }
    QLabel* Image1() const { return FImage1; }

    void reject() override;

private:
    void ShowPanels();
    void PreviewArrived(std::shared_ptr<TWebPreview> preview, const TWebSaveSettings& settings);
    void DrawGauge();
    void SetViews();
    void SyncViews(TImageView* from);
    void ZoomChanged(int value);

    TPreviewWorker* FWorker = nullptr;
    QPushButton* FSave = nullptr;
    QPushButton* FCancel = nullptr;
    QTabWidget* FTabs = nullptr;
    TImageView* FV = nullptr;
    TImageView* FD = nullptr;
    TImageView* FS = nullptr;
    TLabelValue* FZValue = nullptr;
    QComboBox* FFormatBox = nullptr;
    QWidget* FGifPanel = nullptr;
    QWidget* FJpgPanel = nullptr;
    QWidget* FPngPanel = nullptr;
    TRemarkCombo* FBitCombo = nullptr;
    QCheckBox* FTranBox = nullptr;
    QCheckBox* FInterBox = nullptr;
    TLabelValue* FJQuality = nullptr;
    TLabelValue* FJSmooth = nullptr;
    QComboBox* FSpaceBox = nullptr;
    QCheckBox* FHufBox = nullptr;
    QCheckBox* FProBox = nullptr;
    QComboBox* FPngBox = nullptr;
    TRemarkCombo* FPngBitBox = nullptr;
    QLabel* FPngBitLabel = nullptr;
    QCheckBox* FACheck = nullptr;
    TLabelValue* FCompVal = nullptr;
    QLabel* FFilterLabel = nullptr;
    QComboBox* FPngFBox = nullptr;
    TRemarkCombo* FLCombo = nullptr;
    QLabel* FImage1 = nullptr;

    std::shared_ptr<const TLayerBitmap> FSource;
    QString FPictureFile;
    TWriteOptions FMetadata;
    bool FPreparing = false;
    bool FSyncing = false;
    int FPreviewsShown = 0;

    // The newest preview.
    bool FPending = false;
    std::exception_ptr FError;
    std::vector<std::uint8_t> FBytes;
    TWebSaveSettings FBytesSettings;
    long long FSize = -1;
    TLayerBitmap FResult;
    TRaster FLosses;
    QImage FGauge;
};

} // namespace lumivra
