#pragma once
// TIcoSaveFrm: the save options of files that hold several images. "Save", "Save as" and
// "Save All" hand icon, GIF and TIFF targets to it: every layer of the picture is shown as
// one frame, icon frames get a colour depth each, a GIF the frame delay and "Optimize GIF";
// "Save" writes all frames into the one file in layer order (core/io/MultiImageSave).
#include <QDialog>
#include <QImage>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "core/io/MultiImageSave.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace lumivra {

class TLabelValue;
class TMainForm;
class TPicSheet;

// A frame's picture at 128 x 128: zoomed to fit, centred, over a checkerboard where it is
// transparent.
class TFrameView : public QWidget {
    Q_OBJECT
public:
    explicit TFrameView(QWidget* parent = nullptr);
    void SetImage(const QImage& image);  // ARGB; a null image shows the checkerboard only
    const QImage& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage FImage;
};

// One frame panel: the view, the label and the depth list.
struct TIcoFramePanel {
    QFrame* Panel = nullptr;
    TFrameView* View = nullptr;
    QLabel* Label = nullptr;
    QComboBox* Depth = nullptr;  // "1 bpp" .. "32 bpp"
};

class TIcoSaveFrm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPanels = 129;

    explicit TIcoSaveFrm(QWidget* parent = nullptr);
    ~TIcoSaveFrm() override;

    // Prepares the window for the file and the picture's layers, then shows it modally;
    // true when it closed with "Save" having written the file.
    bool ShowFor(TPicSheet& doc, const std::string& fileName);
    // The preparing alone (tests look at the window without showing it).
    void Prepare(TPicSheet& doc, const std::string& fileName);

    // "Save": writes the file and closes with OK. A picture the file cannot hold (more than
    // ten icon frames, icon frames over 256 pixels) or a failed write gives its message and
    // the window stays open, nothing written.
    void SaveClick();

    QPushButton* Button1() const { return FSave; }
    QPushButton* Button2() const { return FCancel; }
    TLabelValue* Frames() const { return FFrames; }
    QCheckBox* OGif() const { return FOGif; }
    QScrollArea* Box() const { return FBox; }
    const TIcoFramePanel& Panel(int i) const { return FPanels[std::size_t(i)]; }
    int FrameCount() const { return FCount; }
    const QString& FileName() const { return FFileName; }
    const QString& Extension() const { return FExt; }  // in capitals, with its dot
    // The depth chosen for frame i (bits per pixel).
    int FrameDepth(int i) const;
    // The settings "Save" would write with.
    TMultiImageSettings Settings() const;

private:
    void BuildPanels();

    QScrollArea* FBox = nullptr;
    QWidget* FBoxContents = nullptr;
    std::vector<TIcoFramePanel> FPanels;
    QPushButton* FSave = nullptr;
    QPushButton* FCancel = nullptr;
    TLabelValue* FFrames = nullptr;
    QCheckBox* FOGif = nullptr;

    QString FFileName;
    QString FExt;
    int FCount = 0;
    TPicSheet* FDoc = nullptr;
};

// The one multi-image window of the main window (made with the window's commands) shown
// for a save of doc to fileName.
bool ShowMultiImageSave(TMainForm& form, TPicSheet& doc, const std::string& fileName);

} // namespace lumivra
