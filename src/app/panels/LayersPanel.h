#pragma once
// TLayersPanel: the "Layers" page of the layers bar. A scroll box of layer rows (129 of
// them, made once and reused on every refresh, the bottom layer lowest), the blend-mode
// combo and the opacity slider of the current layer, and the buttons for a new transparent
// layer, delete, move up, move down and the layer properties.
//
// BindLayerCommands gives the Layers menu commands their handlers and wires the panel's
// buttons to the same commands.
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "core/pixels/Colour.h"

class QComboBox;
class QMenu;
class QScrollArea;
class QToolButton;

namespace lumivra {

class TChannelPanel;
class TLabelValue;
class TMainForm;
class TPicSheet;
struct TLayer;
struct TSettings;

constexpr int kLayerRowCount = 129;
// The row heights of the pop-up menu: "Smaller", "Medium", "Bigger", "Biggest".
constexpr int kLayerRowSizes[4] = {30, 40, 60, 90};

// The thumbnail size of a w x h layer in rows of height rowHeight: height rowHeight - 4 and
// the width to match, but never wider than 2 * (rowHeight - 4) (then the height follows the
// width). Sides are at least one pixel.
QSize LayerThumbnailSize(int layerWidth, int layerHeight, int rowHeight);
// The thumbnail picture: the background colour, the layer with its alpha scaled into the
// rectangle inset by one pixel (smoothed or nearest pixel), a black one-pixel frame.
QImage RenderLayerThumbnail(const TLayer& layer, QSize size, TColor background, bool smooth);

class TLayersPanel : public QWidget {
    Q_OBJECT
public:
    // The panel reads the row height ("LSize"), the thumbnail background and the preview
    // quality from the settings, and writes the row height chosen in the pop-up menu.
    explicit TLayersPanel(TSettings& settings, QWidget* parent = nullptr);

    // Shows the document's layers; nullptr hides every row and disables the panel.
    void Refresh(TPicSheet* doc);
    TPicSheet* Document() const { return FDoc; }
    // The row height in use: "LSize", never below 25.
    int RowHeight() const;

    // Called after a row event changed the document (eye, lock, current layer, row height):
    // the main window refreshes (and so this panel).
    std::function<void()> OnRefresh;

    QScrollArea* Chsb() const { return FScroll; }
    TChannelPanel* Row(int i) const { return FRows[std::size_t(i)]; }
    QComboBox* LayerModeCombo() const { return FMode; }
    TLabelValue* LayerAlpha() const { return FAlpha; }
    QMenu* LayerPopup() const { return FPopup; }
    QToolButton* NewLayerButton() const { return FNewButton; }
    QToolButton* DeleteLayerButton() const { return FDeleteButton; }
    QToolButton* MoveUpButton() const { return FUpButton; }
    QToolButton* MoveDownButton() const { return FDownButton; }
    QToolButton* PropertiesButton() const { return FPropertiesButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void RowRelease(TChannelPanel* row, Qt::MouseButton button, QPoint globalPos);
    void MakeCurrent(TChannelPanel* row);
    void VisibleClick(TChannelPanel* row);
    void LockedClick(TChannelPanel* row);
    void SetRowHeight(int h);
    void AfterRowEvent();
    void FitRowWidths();

    // What a row's pictures were last drawn from, so a refresh that changed nothing in the
    // picture does not draw them again.
    struct TThumbKey {
        const void* Doc = nullptr;
        const void* Layer = nullptr;
        const void* MaskLayer = nullptr;
        std::uint64_t Version = ~std::uint64_t(0);
        int Width = 0, Height = 0;
        TColor Background = 0;
        bool Smooth = false;
        bool operator==(const TThumbKey&) const = default;
    };

    TSettings& FSettings;
    TPicSheet* FDoc = nullptr;
    bool FUpdating = false;
    std::array<TChannelPanel*, kLayerRowCount> FRows{};
    std::array<TThumbKey, kLayerRowCount> FThumbKeys{};
    std::array<TThumbKey, kLayerRowCount> FMaskKeys{};
    QScrollArea* FScroll;
    QWidget* FRowBox;
    QComboBox* FMode;
    TLabelValue* FAlpha;
    QMenu* FPopup;
    QToolButton* FNewButton;
    QToolButton* FDeleteButton;
    QToolButton* FUpButton;
    QToolButton* FDownButton;
    QToolButton* FPropertiesButton;
};

// The Layers menu commands and the panel's buttons; each command ends with a refresh of
// the main window.
void BindLayerCommands(TMainForm& form);

} // namespace lumivra
