/*
 * Shows a document's layers as a column of rows with thumbnails and lets the user change them.
 * Refresh copies the document's state into a fixed set of reused rows, whose tags hold layer
 * indexes. Row events go the other way: they read the tag, change the document and end in
 * AfterRowEvent, which brings the rows up to date again. Thumbnails are kept under keys made of
 * document, layer, version, size and drawing options, so a refresh redraws just those whose key
 * differs. BindLayerCommands connects the menu commands, and the panel's buttons trigger those
 * same commands.
 */
#include "app/panels/LayersPanel.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/controls/ChannelPanel.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/document/LayerPropertiesForm.h"
#include "app/main/MainForm.h"
#include "app/services/Settings.h"
#include "core/picture/BlendModes.h"
#include "core/picture/LayerCommands.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/RasterOps.h"
#include "core/pixels/Resample.h"

namespace lumivra {

// A settings file may hold any number; rows taller than this would only make huge thumbnails.
constexpr int kMaxLayerRowSize = 1000;

// ---------------------------------------------------------------- thumbnails

QSize LayerThumbnailSize(int layerWidth, int layerHeight, int rowHeight) {
    // The thumbnail is 4 less than the row's height, and its width follows the layer's shape up to
    // twice that. In a row of 50, an 800 x 600 layer gives 61 x 46; a 2000 x 500 one would be 184
    // wide, so it is cut to 92 and its height becomes 23. The products are 64-bit so that huge
    // layers do not overflow them.
    std::int64_t t = rowHeight - 4;
    if (layerWidth <= 0 || layerHeight <= 0) return {1, int(std::max<std::int64_t>(t, 1))};
    std::int64_t u = t * layerWidth / layerHeight;
    if (u > 2 * std::int64_t(rowHeight) - 8) {
        u = 2 * (std::int64_t(rowHeight) - 4);
        t = u * layerHeight / layerWidth;
    }
    // A layer hundreds of times taller than wide (or the reverse) would round a side to 0;
    // it keeps one pixel so the row still shows the frame.
    return {int(std::max<std::int64_t>(u, 1)), int(std::max<std::int64_t>(t, 1))};
}

// The size must be at least 1 x 1, which LayerThumbnailSize ensures, since the frame writes the
// first and last row and column.
QImage RenderLayerThumbnail(const TLayer& layer, QSize size, TColor background, bool smooth) {
    QImage img(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    img.fill(QColor(GetRValue(background), GetGValue(background), GetBValue(background)));
    const int iw = w - 2, ih = h - 2;
    // The frame takes one pixel on every side, so a side of 1 or 2 leaves no room for the picture
    // and only the frame is drawn.
    if (iw > 0 && ih > 0 && !layer.Bitmap.Empty()) {
        TLayerBitmap small;
        ResampleThumbnail(layer.Bitmap, small, iw, ih, smooth ? TResampleFilter::Triangle : TResampleFilter::None);
        // The painter is a temporary that ends with this statement, so painting is over before the
        // frame writes to the scan lines.
        QPainter(&img).drawImage(1, 1, RasterToImage(FlattenOver(small, background)));
    }
    // The frame, pixel by pixel so that one-pixel sides work too.
    const QRgb black = qRgb(0, 0, 0);
    for (int x = 0; x < w; ++x) {
        reinterpret_cast<QRgb*>(img.scanLine(0))[x] = black;
        reinterpret_cast<QRgb*>(img.scanLine(h - 1))[x] = black;
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        line[0] = black;
        line[w - 1] = black;
    }
    return img;
}

// ---------------------------------------------------------------- the panel

TLayersPanel::TLayersPanel(TSettings& settings, QWidget* parent) : QWidget(parent), FSettings(settings) {
    setObjectName(QStringLiteral("LayersPanel"));

    FMode = new QComboBox;
    FMode->setObjectName(QStringLiteral("cxcbLayermode"));
    // The item's index is handed on as the blend mode, so the names must come in the order of the
    // mode numbers.
    for (const std::string& name : BlendModeNames()) FMode->addItem(QString::fromStdString(name));
    FMode->setMaxVisibleItems(20);
    FAlpha = new TLabelValue;
    FAlpha->setObjectName(QStringLiteral("lvLayerAlpha"));
    FAlpha->SetMin(0);
    FAlpha->SetMax(255);
    FAlpha->SetValue(255);
    FAlpha->SetCaption(QStringLiteral("Opacity"));

    FScroll = new QScrollArea;
    FScroll->setObjectName(QStringLiteral("Chsb"));
    // Refresh sizes the row box itself, to the number of layers times the row height.
    FScroll->setWidgetResizable(false);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FRowBox = new QWidget;
    FRowBox->setObjectName(QStringLiteral("ChsbRows"));
    FScroll->setWidget(FRowBox);
    // The viewport is watched rather than the panel because its width also changes when the
    // vertical scroll bar comes or goes.
    FScroll->viewport()->installEventFilter(this);
    // Rows are made once and reused. A row does not know its layer except through the tag that
    // Refresh gives it, so the handlers look the layer up by tag.
    for (int i = 0; i < kLayerRowCount; ++i) {
        auto* row = new TChannelPanel(FRowBox);
        row->setObjectName(QStringLiteral("LayerRow%1").arg(i));
        row->hide();
        row->OnRowRelease = [this](TChannelPanel* r, Qt::MouseButton b, QPoint at) { RowRelease(r, b, at); };
        row->OnCaptionClick = [this](TChannelPanel* r) { MakeCurrent(r); };
        row->OnVisibleClick = [this](TChannelPanel* r) { VisibleClick(r); };
        row->OnLockedClick = [this](TChannelPanel* r) { LockedClick(r); };
        FRows[std::size_t(i)] = row;
    }

    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("LayerPopup"));
    const char* const sizeNames[4] = {"Smaller", "Medium", "Bigger", "Biggest"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = FPopup->addAction(QString::fromUtf8(sizeNames[i]));
        a->setObjectName(QString::fromUtf8(sizeNames[i]));
        // Copied into the lambda, so each action keeps its own size after the loop has moved on.
        const int size = kLayerRowSizes[i];
        connect(a, &QAction::triggered, this, [this, size] { SetRowHeight(size); });
    }

    auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* tip) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromUtf8(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(QString::fromUtf8(tip));
        b->setAutoRaise(true);
        return b;
    };
    FNewButton = button("NewLayerButton", QStyle::SP_FileIcon, "Create Transparent Layer");
    FDeleteButton = button("DeleteLayerButton", QStyle::SP_TrashIcon, "Delete Layer");
    FUpButton = button("MoveUpButton", QStyle::SP_ArrowUp, "Move Up");
    FDownButton = button("MoveDownButton", QStyle::SP_ArrowDown, "Move Down");
    FPropertiesButton = button("PropertiesButton", QStyle::SP_FileDialogDetailedView, "Layer Properties");

    auto* top = new QHBoxLayout;
    top->addWidget(FMode, 1);
    top->addWidget(FAlpha, 1);
    auto* bottom = new QHBoxLayout;
    for (QToolButton* b : {FNewButton, FDeleteButton, FUpButton, FDownButton, FPropertiesButton}) bottom->addWidget(b);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(FScroll, 1);
    layout->addLayout(bottom);

    // The signal also fires when Refresh sets the index in code. FUpdating tells that apart from
    // the user's choice; without it, showing a layer's mode would set it again as an edit.
    connect(FMode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        if (FUpdating || !FDoc || mode < 0) return;
        SetLayerBlendMode(*FDoc, mode);
    });
    FAlpha->OnChange = [this](TLabelValue* v) {
        if (FUpdating || !FDoc) return;
        SetLayerOpacity(*FDoc, v->Value());
    };

    setEnabled(false);
}

// Clamped when read, so the stored setting may hold any number and the rows still get a usable
// height.
int TLayersPanel::RowHeight() const { return std::clamp(FSettings.LSize, kMinLayerRowSize, kMaxLayerRowSize); }

void TLayersPanel::Refresh(TPicSheet* doc) {
    // A document without layers counts as none, so the code below may ask for the current layer.
    TPicSheet* const shown = doc && doc->Pic.LayerCount() > 0 ? doc : nullptr;
    if (shown != FDoc) {
        // Another document (or none): its thumbnails are drawn afresh, whatever the pointers
        // and versions say.
        FThumbKeys.fill({});
        FMaskKeys.fill({});
    }
    FDoc = shown;
    setEnabled(FDoc != nullptr);
    const int H = RowHeight();
    const int width = FScroll->viewport()->width();
    // Rows filled so far. It falls behind the layer index k as soon as a mask is met, because
    // masks get no row of their own.
    int used = 0;
    int n = 0;
    TChannelPanel* currentRow = nullptr;
    if (FDoc) {
        const TLayerStack& layers = FDoc->Pic.Layers;
        n = layers.Count();
        const int current = layers.CurrentIndex();
        const TColor background = FSettings.OptBackcolor;
        const bool smooth = FSettings.PreviewsQuality;
        for (int k = 0; k < n; ++k) {
            const TLayer& layer = layers[k];
            if (layer.IsMask) {
                // A mask belongs to the layer below: it is drawn into that row's mask picture.
                if (used > 0 && used <= kLayerRowCount) {
                    TChannelPanel* row = FRows[std::size_t(used - 1)];
                    if (current == k) currentRow = row;
                    // The row's thumbnail was brought up to date when its layer was visited,
                    // earlier in this loop, so the mask picture gets the same size.
                    const QSize size = row->Thumbnail().size();
                    // The layer stands in the third place here and in the second for a row's own
                    // picture, so the two kinds of key differ.
                    const TThumbKey key{FDoc, nullptr, &layer, FDoc->Version(), size.width(), size.height(),
                                        background, smooth};
                    if (!(FMaskKeys[std::size_t(used - 1)] == key)) {
                        row->SetMaskImage(RenderLayerThumbnail(layer, size, background, smooth));
                        FMaskKeys[std::size_t(used - 1)] = key;
                    }
                }
                continue;
            }
            if (used >= kLayerRowCount) break;  // layers beyond the last row are not shown
            const int i = used++;
            TChannelPanel* row = FRows[std::size_t(i)];
            row->SetChannelDrawable(k == current);
            row->SetChannelVisible(layer.Visible);
            row->SetChannelLocked(layer.Locked);
            row->SetChannelCaption(QString::fromStdString(layer.Name));
            // Layer 0 lies at the bottom, as in the picture: with 3 layers, no masks and H = 50,
            // row 0 is at y = 100 and row 2 at y = 0.
            row->setGeometry(0, (n - i - 1) * H, width, H);
            // The layer's index, not the row's: the two differ above a mask.
            row->SetTag(k);
            row->SetWithMask(k + 1 < n && layers[k + 1].IsMask);
            const QSize size = LayerThumbnailSize(layer.Width(), layer.Height(), H);
            const TThumbKey key{FDoc, &layer, nullptr, FDoc->Version(), size.width(), size.height(), background, smooth};
            // The version is part of the key, so a change to the document redraws the thumbnails
            // of all the rows shown, while refreshes without one cost no resampling.
            if (!(FThumbKeys[std::size_t(i)] == key)) {
                row->SetThumbnail(RenderLayerThumbnail(layer, size, background, smooth));
                FThumbKeys[std::size_t(i)] = key;
            }
            row->show();
            if (k == current) currentRow = row;
        }
    }
    for (int i = used; i < kLayerRowCount; ++i) {
        FRows[std::size_t(i)]->hide();
        // Clears the mark left from an earlier use, as hidden rows are reused later.
        FRows[std::size_t(i)]->SetWithMask(false);
    }
    FRowBox->resize(width, n * H);
    // After the resize, so that the scroll range already covers the row.
    if (currentRow) FScroll->ensureWidgetVisible(currentRow, 0, 0);

    if (FDoc) {
        const TLayer& layer = FDoc->Pic.CurrentLayer();
        FUpdating = true;
        // A mode outside the list is shown as the nearest valid one. The layer keeps its own
        // value, because the handler ignores changes while FUpdating is set.
        FMode->setCurrentIndex(std::clamp(layer.BlendMode, 0, kBlendModeCount - 1));
        FAlpha->SetValue(layer.Opacity);
        FUpdating = false;
    }
}

void TLayersPanel::FitRowWidths() {
    const int width = FScroll->viewport()->width();
    FRowBox->resize(width, FRowBox->height());
    for (TChannelPanel* row : FRows)
        if (!row->isHidden()) row->resize(width, row->height());
}

bool TLayersPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FScroll->viewport() && e->type() == QEvent::Resize) FitRowWidths();
    // The event is passed on, so the scroll area still handles its own resize.
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- row events

void TLayersPanel::RowRelease(TChannelPanel* row, Qt::MouseButton button, QPoint globalPos) {
    if (button == Qt::LeftButton)
        MakeCurrent(row);
    else if (button == Qt::RightButton)
        FPopup->popup(globalPos);
}

void TLayersPanel::MakeCurrent(TChannelPanel* row) {
    // The tag dates from the last Refresh; if layers have gone since then, it may point past the
    // end, and the event is dropped. The two handlers below check the same.
    if (!FDoc || row->Tag() >= FDoc->Pic.LayerCount()) return;
    if (FDoc->Pic.Layers.CurrentIndex() != row->Tag()) SetCurrentLayer(*FDoc, row->Tag());
    AfterRowEvent();
}

void TLayersPanel::VisibleClick(TChannelPanel* row) {
    if (!FDoc || row->Tag() >= FDoc->Pic.LayerCount()) return;
    // The new state is read from the row, so the row must have switched its own mark before it
    // calls this.
    SetLayerVisible(*FDoc, row->Tag(), row->ChannelVisible());
    AfterRowEvent();
}

void TLayersPanel::LockedClick(TChannelPanel* row) {
    if (!FDoc || row->Tag() >= FDoc->Pic.LayerCount()) return;
    // The lock of any row, not only the current layer's; nothing to repaint in the picture.
    FDoc->Pic.Layers[row->Tag()].Locked = row->ChannelLocked();
    AfterRowEvent();
}

void TLayersPanel::SetRowHeight(int h) {
    // Another height changes the thumbnail sizes and with them the keys, so the refresh that
    // follows draws the pictures anew.
    FSettings.LSize = h;
    AfterRowEvent();
}

void TLayersPanel::AfterRowEvent() {
    // Until BindLayerCommands sets OnRefresh, the panel refreshes just itself.
    if (OnRefresh)
        OnRefresh();
    else
        Refresh(FDoc);
}

// ---------------------------------------------------------------- commands

namespace {

// Binds a command that works on the active document. It does nothing unless a document is active
// and shown; otherwise it runs fn and then refreshes the main window, so the functions passed in
// need not do so.
void OnLayers(TMainForm& form, const QString& path, std::function<void(TPicSheet&)> fn) {
    form.SetCommandHandler(path, [&form, fn = std::move(fn)] {
        TPicSheet* doc = form.ActiveDocument();
        if (!doc || !form.DocumentShown()) return;
        fn(*doc);
        form.RefreshMainWindow();
    });
}

} // namespace

void BindLayerCommands(TMainForm& form) {
    // An existing properties window is reused, so binding again does not add a second one to the
    // form.
    TLPForm* properties = form.findChild<TLPForm*>(QString(), Qt::FindDirectChildrenOnly);
    if (!properties) properties = new TLPForm(&form);

    OnLayers(form, QStringLiteral("Layers|Layer Properties.."), [properties](TPicSheet& d) { properties->Execute(d); });
    OnLayers(form, QStringLiteral("Layers|Create layer|White"), [](TPicSheet& d) { CreateWhiteLayer(d); });
    OnLayers(form, QStringLiteral("Layers|Create layer|Transparent"), [](TPicSheet& d) { CreateTransparentLayer(d); });
    OnLayers(form, QStringLiteral("Layers|Create layer|From Selection"),
             [](TPicSheet& d) { CreateLayerFromSelection(d); });
    OnLayers(form, QStringLiteral("Layers|Move Up"), [](TPicSheet& d) { MoveLayerUp(d); });
    OnLayers(form, QStringLiteral("Layers|Move Down"), [](TPicSheet& d) { MoveLayerDown(d); });
    OnLayers(form, QStringLiteral("Layers|Lock"), [](TPicSheet& d) { SetLayerLocked(d, true); });
    OnLayers(form, QStringLiteral("Layers|Unlock"), [](TPicSheet& d) { SetLayerLocked(d, false); });
    OnLayers(form, QStringLiteral("Layers|Delete"), [](TPicSheet& d) { DeleteLayer(d); });
    OnLayers(form, QStringLiteral("Layers|Flattern image"), [](TPicSheet& d) { FlattenImage(d); });

    TLayersPanel* panel = form.LayersPanel();
    // The menu commands are bound by now, so they work on a form without this panel as well.
    if (!panel) return;
    panel->OnRefresh = [&form] { form.RefreshMainWindow(); };
    // The paths must match the command names exactly, down to the two dots of the last one, or the
    // lookup below finds no command for the button.
    const std::pair<QToolButton*, const char*> buttons[] = {
        {panel->NewLayerButton(), "Layers|Create layer|Transparent"},
        {panel->DeleteLayerButton(), "Layers|Delete"},
        {panel->MoveUpButton(), "Layers|Move Up"},
        {panel->MoveDownButton(), "Layers|Move Down"},
        {panel->PropertiesButton(), "Layers|Layer Properties.."},
    };
    for (const auto& [button, path] : buttons) {
        // Looked up once, at binding, so the form's commands must exist by then. A button whose
        // command was not found does nothing when clicked.
        QAction* command = form.Command(QString::fromUtf8(path));
        QObject::connect(button, &QToolButton::clicked, &form, [command] {
            if (command) command->trigger();
        });
    }
}

} // namespace lumivra
