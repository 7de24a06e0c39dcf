#pragma once
// The "Layer Effects" dialog: a check list of the eight effects under two headings, one
// parameter group per effect (only the group of the item last toggled is shown), and a
// preview of the ticked effects on a grey square, rendered off the GUI thread after every
// change. "Apply" records "Layer Effects" and runs the ticked effects on the current layer's
// colour and alpha. Created once; ticks and parameters stay between openings.
#include <QDialog>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "core/engines/LayerEffects.h"

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace lumivra {

class TAngleButton;
class TLabelValue;
class TLayerFxWorker;
class TPicSheet;

// The preview view: the bitmap through its alpha over the view's background.
class TLayerFxPreview : public QWidget {
    Q_OBJECT
public:
    explicit TLayerFxPreview(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return FImage; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage FImage;
};

class TLEffectsForm : public QDialog {
    Q_OBJECT
public:
    // Items of the check list; kHeadings are 0 and 5.
    enum TItem {
        itBasic, itDropShadow, itOutline, itOuterGlow, itEmboss,
        itAdvanced, itGradientEdges, itChrome, itBacklight, itTexturize
    };
    static constexpr TColor kPreviewBackground = RGB(0xB9, 0xB9, 0xB9);
    static constexpr int kPreviewSide = 180;

    explicit TLEffectsForm(QWidget* parent = nullptr);
    ~TLEffectsForm() override;

    // "Layer effects..": resets and renders the preview, shows the dialog modally; "Apply"
    // changes the document. Returns whether it was applied.
    bool Execute(TPicSheet& doc);
    // What opening does: reset the preview and render the ticked effects on it.
    void Prepare();
    // "Apply": records "Layer Effects", applies the ticked effects to the current layer.
    void ApplyClick();

    // Lists the gradient (*.grd) and texture (pictures) presets of the two folders. The
    // Gradient Edges gradient is loaded with every listed file in turn (so it holds the last
    // one), the Backlight gradient becomes the default one, the first texture is chosen.
    void LoadPresets(const QString& gradientFolder, const QString& textureFolder);

    // The settings the controls hold.
    const TLayerEffects& Effects() const { return FEffects; }
    // Toggles a check-list item as a click does (headings do nothing).
    void ToggleItem(int item);
    // Waits for the preview being rendered and shows it.
    void FinishPreview();
    const TLayerBitmap& PreviewBitmap() const { return FPreviewBitmap; }

    QListWidget* EffectList() const { return FList; }
    QStackedWidget* Groups() const { return FGroups; }
    // The group page shown for an item (nullptr for the headings).
    QWidget* GroupOf(int item) const;
    TLayerFxPreview* Preview() const { return FPre; }
    QListWidget* EdgesGradients() const { return FJj; }
    QListWidget* BacklightGradients() const { return FJj2; }
    QListWidget* Textures() const { return FJj3; }
    QCheckBox* InverseBox() const { return FInverse; }
    QPushButton* ApplyButton() const { return FApply; }
    QPushButton* CancelButton() const { return FCancel; }
    // A slider or angle picker of a group by its caption ("Radius:", "Angle:", ...).
    TLabelValue* Slider(int item, const QString& caption) const;
    TAngleButton* Angle(int item) const;
    QPushButton* ColourSwatch(int item) const;

    // Asks for a colour; the program's colour selector unless a test sets another.
    std::function<bool(TColor&, const QString&)> ColorPick;

    // Closing (Cancel, Escape) waits while Apply works on the layer.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TSliderRef {
        int Item;
        QString Caption;
        TLabelValue* Control;
    };
    QWidget* MakeGroup(int item, const QString& title);
    TLabelValue* AddSlider(int item, QWidget* group, const QString& caption, int lo, int hi, int* target);
    TAngleButton* AddAngle(int item, QWidget* group, const QString& caption, int* target);
    QPushButton* AddColour(int item, QWidget* group, const QString& prompt, TColor* target);
    QListWidget* AddThumbnails(QWidget* group, const QString& caption, const QString& name);
    void ShowSwatch(QPushButton* swatch, TColor c);
    void PickGradient(QListWidgetItem* item, TZenthGradient* target);
    void PickTexture(int row);
    void Changed();

    TLayerEffects FEffects;
    std::vector<TRaster> FTextures;
    TLayerBitmap FPreviewBitmap;
    TPicSheet* FDoc = nullptr;
    bool FApplying = false;

    QListWidget* FList;
    QStackedWidget* FGroups;
    QWidget* FPages[10] = {};
    TLayerFxPreview* FPre;
    QListWidget* FJj;
    QListWidget* FJj2;
    QListWidget* FJj3;
    QCheckBox* FInverse = nullptr;
    QPushButton* FApply;
    QPushButton* FCancel;
    std::vector<TSliderRef> FSliders;
    TAngleButton* FAngles[10] = {};
    QPushButton* FSwatches[10] = {};
    std::unique_ptr<TLayerFxWorker> FWorker;
};

} // namespace lumivra
