#pragma once
// The "Options" window: the user preferences of the settings file's "Options" section on
// seven pages chosen from a tree, and the picture file types the desktop opens with Lumivra.
#include <QDialog>

#include <functional>
#include <vector>

#include "core/pixels/Colour.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumivra {

class TLabelValue;
struct TSettings;

// A colour swatch of the window; a click asks the colour selector with the swatch's prompt.
class TColorShape : public QWidget {
    Q_OBJECT
public:
    TColorShape(const QString& prompt, QWidget* parent = nullptr);
    TColor Colour() const { return FColour; }
    void SetColour(TColor c);
    QString Prompt() const { return FPrompt; }
    // Opens the colour selector as a click does; OK there takes its colour.
    void Click();
    // The colour selector; PickColour (the program's selector) when empty.
    std::function<bool(TColor&, const QString&)> ColorPick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TColor FColour = 0;
    QString FPrompt;
};

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    // Loads the controls from the preferences and the desktop's current defaults, shows the
    // window modally; OK runs the association pass and stores the preferences. Returns
    // whether OK was chosen.
    bool ShowOptions(TSettings& settings);
    // The controls from / into the preferences.
    void LoadControls(const TSettings& s);
    void StoreControls(TSettings& s) const;
    void OkClick();

    // The page the tree's node shows: its index among its siblings (the root and its first
    // child both show page 0).
    static int PageOfNode(const QTreeWidgetItem* node);
    int CurrentPage() const;

    // The association pass, replaceable in tests; ApplyFileAssociations by default.
    std::function<void(const std::vector<bool>&)> Associate;
    // The types the desktop opens with the program now; CurrentFileAssociations by default.
    std::function<std::vector<bool>()> HeldTypes;

    QTreeWidget* Tree() const { return FTree; }
    QStackedWidget* Pages() const { return FPages; }
    TColorShape* Shape(int i) const { return FShapes[i - 1]; }  // Shape1..Shape4
    TLabelValue* AnimationSpeed() const { return FSpeed; }
    TLabelValue* ZoomThreshold() const { return FZoom; }
    TLabelValue* GraphicQuality() const { return FQuality; }
    QRadioButton* GridButton(const QString& caption) const;
    QCheckBox* CheckBox(int i) const { return FChecks[i - 1]; }  // CheckBox1..CheckBox5
    QRadioButton* QualityButton() const { return FQualityButton; }
    QRadioButton* SpeedButton() const { return FSpeedButton; }
    QRadioButton* PhotoStyleButton() const { return FPhotoStyle; }
    QRadioButton* CustomStyleButton() const { return FCustomStyle; }
    QListWidget* Extensions() const { return FExt; }
    QPushButton* SelectAllButton() const { return FSelectAll; }
    QPushButton* DeselectAllButton() const { return FDeselectAll; }
    QPushButton* OkButton() const { return FOk; }
    QPushButton* CancelButton() const { return FCancel; }
    // The boxes of the file types list.
    std::vector<bool> CheckedTypes() const;

private:
    QWidget* MakePage(const QString& caption);
    TSettings* FSettings = nullptr;
    std::vector<bool> FHeldAtOpening;
    QTreeWidget* FTree;
    QStackedWidget* FPages;
    TColorShape* FShapes[4];
    TLabelValue* FSpeed;
    TLabelValue* FZoom;
    TLabelValue* FQuality;
    QRadioButton* FNone;
    QRadioButton* FGrid;
    QRadioButton* FPoints;
    QCheckBox* FChecks[5];
    QRadioButton* FQualityButton;
    QRadioButton* FSpeedButton;
    QRadioButton* FPhotoStyle;
    QRadioButton* FCustomStyle;
    QListWidget* FExt;
    QPushButton* FSelectAll;
    QPushButton* FDeselectAll;
    QPushButton* FOk;
    QPushButton* FCancel;
};

} // namespace lumivra
