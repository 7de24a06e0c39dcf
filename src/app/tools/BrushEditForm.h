#pragma once
// TbrushEditForm ("Brush editor"): edits a brush of its own. Group "Brush options:" holds the
// tip thumbnails of the brush presets folder (`m`), the four modes with the group of options
// each one has (only the chosen one enabled), and the size, opacity, jitter and spacing
// sliders; "Preview:" shows the brush stamped along a sine wave (`b2`), drawn again at every
// change.
//
// Execute shows it: the sliders take the brush's values, "Opacity:" the main window's
// "iAlpha"; the foreground colour is remembered. The colour swatch sets the brush's colour
// and the main window's foreground colour at once; Cancel puts the remembered colour back.
// On OK the caller takes Brush() (and Opacity() for "iAlpha").
#include <QDialog>

#include "core/engines/ZenthBrush.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace lumivra {

class TGrEditForm;
class TLabelValue;
class TMainForm;

class TbrushEditForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPreviewWidth = 440;
    static constexpr int kPreviewHeight = 110;
    static const QString kColourPrompt;  // "Select brush color:"
    static const char* const kModes[4];  // "Color", "Gradient", "Blur", "Sharpen"

    // gradientEditor: the editor the "Gradient" mode opens.
    TbrushEditForm(TMainForm& form, TGrEditForm& gradientEditor, QWidget* parent = nullptr);

    int Execute();
    TZenthBrush& Brush() { return FBrush; }
    // The "Opacity:" slider (the value for "iAlpha" on OK).
    int Opacity() const;

    // The tip thumbnails of a folder (every JPEG there, sorted).
    void LoadPresets(const QString& folder);
    // Picking a thumbnail: its file becomes the tip (a picture that cannot be read keeps the
    // tip and says why).
    void PickPreset(int row);
    // Choosing a mode as its radio button does (Gradient opens the gradient editor).
    void ChooseMode(int mode);
    void SwatchClick();
    void GradientClick();
    // The preview drawn again from the brush.
    void UpdatePreview();

    QListWidget* Presets() const { return FPresets; }
    QRadioButton* ModeButton(int mode) const { return FModeButtons[mode]; }
    QGroupBox* ModeGroup(int mode) const { return FModeGroups[mode]; }
    TLabelValue* Slider(const QString& caption) const;
    QPushButton* Swatch() const { return FSwatch; }
    QPushButton* GradientPicture() const { return FGradientPicture; }
    QLabel* Preview() const { return FPreview; }
    const TLayerBitmap& PreviewBitmap() const { return FPreviewBitmap; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    TLabelValue* AddSlider(QWidget* group, const QString& caption, int lo, int hi);
    void ShowMode();
    void ShowSwatch();
    void ShowGradient();
    void ControlsFromBrush();

    TMainForm& FForm;
    TGrEditForm& FGradientEditor;
    TZenthBrush FBrush;
    TColor FRememberedFore = 0;
    bool FLoading = true;  // until the controls first show the brush
    QListWidget* FPresets;
    QRadioButton* FModeButtons[4] = {};
    QGroupBox* FModeGroups[4] = {};
    QList<TLabelValue*> FSliders;
    QPushButton* FSwatch;
    QPushButton* FGradientPicture;
    QLabel* FPreview;
    TLayerBitmap FPreviewBitmap;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
