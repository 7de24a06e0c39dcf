/*
 * Edits a set of layer effects, previews them and applies them to the current layer. Each slider,
 * dial and swatch holds a pointer to its field in FEffects, and a change is written there before
 * Changed() submits a copy of the settings to FWorker, which renders them on a sample shape. The
 * row numbers of the check list also index the pages, dials, swatches and on/off flags, so their
 * order must agree. ApplyClick() renders a copy of the layer on a separate thread while a nested
 * event loop keeps the window alive. FApplying blocks a second Apply and closing during that time.
 */
#include "app/effects/LayerEffectsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>
#include <thread>

#include "app/controls/AngleButton.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/document/ColorPick.h"
#include "app/effects/LayerFxWorker.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "core/engines/PresetFiles.h"
#include "core/io/PictureFormats.h"
#include "core/io/PictureIO.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Canvas.h"
#include "core/pixels/Progress.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

namespace {

// A gradient's thumbnail: 32 x 33, the gradient drawn 30 pixels wide inside a black frame.
QImage GradientThumbnail(const TZenthGradient& g) {
    // The strip fills columns 1 to 30 of the 32, leaving columns 0 and 31 to the frame. It is as
    // tall as the thumbnail, so the frame is drawn afterwards, over its top and bottom rows, with
    // a clear brush that leaves the gradient visible.
    TRaster strip(30, 33);
    g.DrawPreview(strip);
    TRaster thumb(32, 33, clWhite);
    TCanvas cv(thumb);
    cv.Draw(1, 0, strip);
    cv.PenColor = clBlack;
    cv.BrushStyle = TBrushStyle::Clear;
    cv.Rectangle(0, 0, 32, 33);
    return RasterToImage(thumb);
}

// Extensions of the picture formats this program can read.
std::vector<std::string> ReadableExtensions() {
    std::vector<std::string> out;
    // A format without a Decode function is skipped, so its extensions do not bring in texture
    // files that ReadPicture() could not open.
    for (const TPictureFormat& f : PictureFormats())
        if (f.Decode)
            for (const std::string& e : f.Extensions) out.push_back(e);
    return out;
}

QListWidgetItem* ThumbnailItem(QListWidget* list, const QImage& image, const QString& caption, const QString& path) {
    auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(image)), caption, list);
    // PickGradient() reads the path back from this role to load the file again; the caption alone
    // has neither folder nor extension.
    item->setData(Qt::UserRole, path);
    item->setToolTip(caption);
    return item;
}

} // namespace

// --- preview view

TLayerFxPreview::TLayerFxPreview(QWidget* parent) : QWidget(parent) {
    setFixedSize(TLEffectsForm::kPreviewSide, TLEffectsForm::kPreviewSide);
}

QSize TLayerFxPreview::sizeHint() const { return {TLEffectsForm::kPreviewSide, TLEffectsForm::kPreviewSide}; }

void TLayerFxPreview::SetImage(const QImage& image) {
    FImage = image;
    update();
}

void TLayerFxPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TColor bg = TLEffectsForm::kPreviewBackground;
    p.fillRect(rect(), QColor(GetRValue(bg), GetGValue(bg), GetBValue(bg)));
    // Before the first render is delivered there is no image, and only the background is painted.
    if (!FImage.isNull()) p.drawImage(0, 0, FImage);  // zoom 100
}

// --- dialog

TLEffectsForm::TLEffectsForm(QWidget* parent) : QDialog(parent), FWorker(std::make_unique<TLayerFxWorker>(this)) {
    setObjectName(QStringLiteral("LEffectsForm"));
    setWindowTitle(QStringLiteral("Layer Effects"));
    setModal(true);

    // The check list. Its two headings are written "//Basic" and "//Advanced" in the item
    // list; a check list shows such items as plain headings without a box.
    FList = new QListWidget;
    FList->setObjectName(QStringLiteral("rz"));
    // The position in this array is the item number used throughout the form. Rows 0 and 5 are the
    // headings; moving an entry means changing the flags table in ToggleItem() and the item
    // constants with it.
    const char* items[] = {"//Basic", "Drop Shadow", "Outline", "Outer Glow", "Emboss",
                           "//Advanced", "Gradient Edges", "Chrome", "Backlight", "Texturize"};
    for (int i = 0; i < 10; ++i) {
        const QString text = QString::fromUtf8(items[i]);
        auto* item = new QListWidgetItem(FList);
        item->setData(Qt::UserRole, text);
        if (text.startsWith(QStringLiteral("//"))) {
            item->setText(text.mid(2));
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
            // A heading can be neither selected nor checked, but a click on it still emits
            // itemClicked; ToggleItem() drops it because no page belongs to its row.
            item->setFlags(Qt::ItemIsEnabled);
        } else {
            item->setText(text);
            // The box is toggled by a click anywhere on the item, not by the box alone.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Setting a state is enough to make the box appear. With ItemIsUserCheckable added, Qt
            // would flip the box on a click and ToggleItem() would flip it straight back.
            item->setCheckState(Qt::Unchecked);
        }
    }
    FList->setFixedWidth(150);
    // Key presses go to the list and not to the form, so the space bar has to be caught through a
    // filter.
    FList->installEventFilter(this);
    connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ToggleItem(FList->row(item)); });

    FGroups = new QStackedWidget;
    FGroups->setObjectName(QStringLiteral("Groups"));
    FGroups->addWidget(new QWidget);  // nothing toggled yet
    FGroups->setMinimumWidth(280);

    // Drop Shadow
    QWidget* g = MakeGroup(itDropShadow, QStringLiteral("Drop Shadow Parameters:"));
    // The helpers take the address of a field in FEffects and keep it in the handlers. FEffects
    // may be assigned field by field later, as LoadPresets() does, but the fields must stay where
    // they are.
    AddAngle(itDropShadow, g, QStringLiteral("Angle:"), &FEffects.ShadowAngle)->setObjectName(QStringLiteral("AB1"));
    AddSlider(itDropShadow, g, QStringLiteral("Radius:"), 1, 50, &FEffects.ShadowRadius);
    AddSlider(itDropShadow, g, QStringLiteral("Blur Factor:"), 1, 30, &FEffects.ShadowBlur);
    AddSlider(itDropShadow, g, QStringLiteral("Opacity:"), 1, 100, &FEffects.ShadowOpacity);
    AddColour(itDropShadow, g, QStringLiteral("Select Shadow Color:"), &FEffects.ShadowColor)
        ->setObjectName(QStringLiteral("ShadowShape"));
    // Outline
    g = MakeGroup(itOutline, QStringLiteral("Outline Parameters:"));
    AddSlider(itOutline, g, QStringLiteral("Line Width:"), 1, 50, &FEffects.OutlineWidth);
    AddColour(itOutline, g, QStringLiteral("Select Outline Color:"), &FEffects.OutlineColor)
        ->setObjectName(QStringLiteral("OutlineShape"));
    // Outer Glow
    g = MakeGroup(itOuterGlow, QStringLiteral("Outer Glow Parameters:"));
    AddSlider(itOuterGlow, g, QStringLiteral("Glow Radius:"), 1, 50, &FEffects.GlowRadius);
    AddSlider(itOuterGlow, g, QStringLiteral("Blur Radius:"), 1, 50, &FEffects.GlowBlur);
    AddColour(itOuterGlow, g, QStringLiteral("Select OuterGlow Color:"), &FEffects.GlowColor)
        ->setObjectName(QStringLiteral("OutGlowShape"));
    // Emboss
    g = MakeGroup(itEmboss, QStringLiteral("Emboss Parameters:"));
    AddAngle(itEmboss, g, QStringLiteral("Angle:"), &FEffects.EmbossAngle)->setObjectName(QStringLiteral("AngleButton1"));
    AddSlider(itEmboss, g, QStringLiteral("Width:"), 1, 40, &FEffects.EmbossWidth);
    AddSlider(itEmboss, g, QStringLiteral("Opacity:"), 1, 100, &FEffects.EmbossOpacity);
    AddSlider(itEmboss, g, QStringLiteral("Blur:"), 1, 30, &FEffects.EmbossBlur);
    // Gradient Edges
    g = MakeGroup(itGradientEdges, QStringLiteral("Gradient Edges:"));
    FJj = AddThumbnails(g, QStringLiteral("Gradient:"), QStringLiteral("jj"));
    AddSlider(itGradientEdges, g, QStringLiteral("-"), 1, 100, &FEffects.EdgeRings);
    FInverse = new QCheckBox(QStringLiteral("Inverse"));
    FInverse->setObjectName(QStringLiteral("Inverse"));
    g->layout()->addWidget(FInverse);
    connect(FInverse, &QCheckBox::toggled, this, [this](bool on) {
        FEffects.EdgesInverse = on;
        Changed();
    });
    // Gradients are picked on a click, not on a change of row, so LoadPresets() can set the
    // current row without loading the file a second time.
    connect(FJj, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { PickGradient(it, &FEffects.EdgesGradient); });
    // Chrome
    g = MakeGroup(itChrome, QStringLiteral("Crome:"));
    AddAngle(itChrome, g, QStringLiteral("Angle:"), &FEffects.ChromeAngle)->setObjectName(QStringLiteral("AngleButton2"));
    AddSlider(itChrome, g, QStringLiteral("Width:"), 1, 50, &FEffects.ChromeWidth);
    AddSlider(itChrome, g, QStringLiteral("Opacity:"), 1, 100, &FEffects.ChromeOpacity);
    AddSlider(itChrome, g, QStringLiteral("Blur:"), 1, 50, &FEffects.ChromeBlur);
    // Backlight
    g = MakeGroup(itBacklight, QStringLiteral("Backlight:"));
    AddAngle(itBacklight, g, QStringLiteral("Direction:"), &FEffects.BacklightAngle)
        ->setObjectName(QStringLiteral("AngleButton3"));
    AddSlider(itBacklight, g, QStringLiteral("Distance:"), 1, 200, &FEffects.BacklightDistance);
    AddSlider(itBacklight, g, QStringLiteral("Expand(%):"), 1, 100, &FEffects.BacklightExpand);
    AddSlider(itBacklight, g, QStringLiteral("Blur:"), 1, 10, &FEffects.BacklightBlur);
    AddSlider(itBacklight, g, QStringLiteral("Spacing:"), 1, 30, &FEffects.BacklightSpacing);
    FJj2 = AddThumbnails(g, QStringLiteral("Gradient:"), QStringLiteral("jj2"));
    connect(FJj2, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { PickGradient(it, &FEffects.BacklightGradient); });
    // Texturize
    g = MakeGroup(itTexturize, QStringLiteral("Texturize:"));
    FJj3 = AddThumbnails(g, QStringLiteral("Texture:"), QStringLiteral("jj3"));
    AddSlider(itTexturize, g, QStringLiteral("Scale (%)"), 10, 200, &FEffects.TextureScale);
    AddSlider(itTexturize, g, QStringLiteral("Opaque:"), 1, 100, &FEffects.TextureOpaque);
    // Textures follow the current row, so the arrow keys pick them too. The price is that
    // LoadPresets() must block this list's signals while it rebuilds the rows.
    connect(FJj3, &QListWidget::currentRowChanged, this, [this](int row) { PickTexture(row); });

    FPre = new TLayerFxPreview;
    FPre->setObjectName(QStringLiteral("Pre"));
    auto* previewGroup = new QGroupBox(QStringLiteral("Preview:"));
    auto* pv = new QVBoxLayout(previewGroup);
    pv->addWidget(FPre, 0, Qt::AlignCenter);

    FApply = new QPushButton(QStringLiteral("Apply"));
    FApply->setObjectName(QStringLiteral("Apply"));
    FApply->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"));
    FCancel->setObjectName(QStringLiteral("Cancel"));
    connect(FApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(previewGroup);
    right->addStretch(1);
    right->addWidget(FApply);
    right->addWidget(FCancel);
    // The widgets above were created without a parent; installing this layout on the form makes
    // the form their parent, and with that their owner.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(FList);
    layout->addWidget(FGroups, 1);
    layout->addLayout(right);

    const QString data = DataFolder();
    // This comes last because it fills the three thumbnail lists and ends in Changed(), whose
    // result is shown in FPre. The folder names are appended directly, so DataFolder() has to end
    // in a separator.
    LoadPresets(data + QStringLiteral("presets/gradients"), data + QStringLiteral("presets/textures"));
}

TLEffectsForm::~TLEffectsForm() = default;

bool TLEffectsForm::eventFilter(QObject* watched, QEvent* e) {
    // The space bar toggles the current item of the check list, as a click does.
    if (watched == FList && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        ToggleItem(FList->currentRow());
        // Returning true consumes the key, so the list does not act on it as well.
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// Builds one parameter page and returns the group box inside it, to which the Add helpers append
// their controls. The stretch under the box keeps it at the top of a taller stack. Registering the
// page in FPages is also what makes the row react in ToggleItem().
QWidget* TLEffectsForm::MakeGroup(int item, const QString& title) {
    auto* box = new QGroupBox(title);
    box->setObjectName(QStringLiteral("Group%1").arg(item));
    auto* v = new QVBoxLayout(box);
    v->setSpacing(4);
    auto* page = new QWidget;
    auto* pl = new QVBoxLayout(page);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->addWidget(box);
    pl->addStretch(1);
    FGroups->addWidget(page);
    FPages[item] = page;
    return box;
}

TLabelValue* TLEffectsForm::AddSlider(int item, QWidget* group, const QString& caption, int lo, int hi, int* target) {
    auto* s = new TLabelValue;
    s->SetMin(lo);
    s->SetMax(hi);
    // The value is set silently and the handler is attached afterwards, so building the form does
    // not submit a preview for each slider.
    s->SetValueSilently(*target);
    s->SetCaption(caption);
    s->setMinimumSize(200, 30);
    s->OnChange = [this, target](TLabelValue* c) {
        *target = c->Value();
        Changed();
    };
    group->layout()->addWidget(s);
    // Captions recur between the groups, "Blur:" for example, so the item number is stored as well
    // for Slider() to tell them apart.
    FSliders.push_back({item, caption, s});
    return s;
}

TAngleButton* TLEffectsForm::AddAngle(int item, QWidget* group, const QString& caption, int* target) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(caption));
    auto* a = new TAngleButton;
    a->setFixedSize(40, 40);
    // The dial takes its starting angle from the settings before its handler exists, so this does
    // not count as an edit.
    a->SetAngle(*target);
    a->OnChange = [this, target](TAngleButton* b) {
        *target = b->Angle();
        Changed();
    };
    row->addWidget(a);
    row->addStretch(1);
    // addLayout() belongs to the box layouts, not to QLayout. The unchecked cast relies on the
    // group coming from MakeGroup(), which gives it a QVBoxLayout; AddColour() depends on the
    // same.
    static_cast<QVBoxLayout*>(group->layout())->addLayout(row);
    // There is one slot per item, so a second dial in the same group would replace the first in
    // what Angle() returns.
    FAngles[item] = a;
    return a;
}

QPushButton* TLEffectsForm::AddColour(int item, QWidget* group, const QString& prompt, TColor* target) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Color:")));
    auto* swatch = new QPushButton;
    swatch->setFixedSize(40, 20);
    swatch->setFlat(true);
    ShowSwatch(swatch, *target);
    connect(swatch, &QPushButton::clicked, this, [this, swatch, prompt, target] {
        // The pick works on a copy, so a cancelled choice leaves the setting, the swatch and the
        // preview as they were. ColorPick, when set, takes the place of the standard PickColour()
        // dialog.
        TColor c = *target;
        const bool ok = ColorPick ? ColorPick(c, prompt) : PickColour(c, prompt);
        if (!ok) return;
        *target = c;
        ShowSwatch(swatch, c);
        Changed();
    });
    row->addWidget(swatch);
    row->addStretch(1);
    static_cast<QVBoxLayout*>(group->layout())->addLayout(row);
    FSwatches[item] = swatch;
    return swatch;
}

QListWidget* TLEffectsForm::AddThumbnails(QWidget* group, const QString& caption, const QString& name) {
    group->layout()->addWidget(new QLabel(caption));
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setViewMode(QListView::IconMode);
    // This is the exact size GradientThumbnail() draws, so gradients are shown unscaled; texture
    // thumbnails are at most 32 x 32 and fit inside.
    list->setIconSize(QSize(32, 33));
    list->setGridSize(QSize(70, 56));
    list->setMovement(QListView::Static);
    list->setResizeMode(QListView::Adjust);
    list->setWrapping(true);
    list->setFixedHeight(124);
    group->layout()->addWidget(list);
    return list;
}

void TLEffectsForm::ShowSwatch(QPushButton* swatch, TColor c) {
    swatch->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3); border: 1px solid black;")
                              .arg(GetRValue(c))
                              .arg(GetGValue(c))
                              .arg(GetBValue(c)));
}

// Rebuilds the gradient and texture lists from two folders and resets the settings that depend on
// them. Files that fail to load are skipped one by one, so a bad file does not cost the user the
// others.
void TLEffectsForm::LoadPresets(const QString& gradientFolder, const QString& textureFolder) {
    FJj->clear();
    FJj2->clear();
    // Both gradients go back to their default. The loop below then loads into the Gradient Edges
    // one only, so the Backlight gradient keeps the default until the user clicks a thumbnail.
    FEffects.EdgesGradient = TZenthGradient();
    FEffects.BacklightGradient = TZenthGradient();
    for (const std::string& path : ListPresetFiles(gradientFolder.toStdString(), {".grd"})) {
        // Each file goes through the Gradient Edges gradient, which keeps the last one read.
        try {
            FEffects.EdgesGradient.Load(path);
        } catch (const std::exception&) {
            continue;  // a damaged file is left out of the lists
        }
        const QImage thumb = GradientThumbnail(FEffects.EdgesGradient);
        const QString file = QString::fromStdString(path);
        const QString caption = QFileInfo(file).completeBaseName();
        ThumbnailItem(FJj, thumb, caption, file);
        ThumbnailItem(FJj2, thumb, caption, file);
    }
    // Highlights the last row, since that file was the last one added to the list: with 12
    // readable files it is row 11. The Backlight list gets no such selection here.
    if (FJj->count() > 0) FJj->setCurrentRow(FJj->count() - 1);

    // clear() changes the current row, which would call PickTexture() while the rows and FTextures
    // are out of step.
    FJj3->blockSignals(true);
    FJj3->clear();
    FTextures.clear();
    for (const std::string& path : ListPresetFiles(textureFolder.toStdString(), ReadableExtensions())) {
        TRaster texture;
        try {
            std::vector<TPictureImage> images = ReadPicture(path);
            // Only the first image of a file is used. A file without pixels is skipped before
            // anything is added, because row n of the list must stay the picture at FTextures[n].
            if (images.empty() || images.front().Bitmap.Empty()) continue;
            texture = std::move(images.front().Bitmap.Colour);
        } catch (const std::exception&) {
            continue;  // unreadable pictures are left out
        }
        // The aspect is kept, so a 64 x 32 texture becomes a 32 x 16 thumbnail. The full-size
        // texture is what goes into FTextures.
        const QImage thumb = RasterToImage(texture).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString file = QString::fromStdString(path);
        ThumbnailItem(FJj3, thumb, QFileInfo(file).completeBaseName(), file);
        FTextures.push_back(std::move(texture));
    }
    FJj3->blockSignals(false);
    // The first texture becomes the current one, or an empty raster when none could be read.
    FEffects.Texture = FTextures.empty() ? TRaster() : FTextures.front();
    if (!FTextures.empty()) {
        // The texture was already set above, so the row is only highlighted; letting the signal
        // through would copy the texture again and submit an extra preview.
        FJj3->blockSignals(true);
        FJj3->setCurrentRow(0);
        FJj3->blockSignals(false);
    }
    // One preview covers the whole load, whatever the number of files.
    Changed();
}

void TLEffectsForm::PickGradient(QListWidgetItem* item, TZenthGradient* target) {
    if (!item) return;
    try {
        // The file is read again from its path, because the list items hold just the thumbnail and
        // not the gradient.
        target->Load(item->data(Qt::UserRole).toString().toStdString());
    } catch (const std::exception& e) {
        TPrompt::Error(e);  // the gradient stays as it was
        return;
    }
    Changed();
}

void TLEffectsForm::PickTexture(int row) {
    // Qt reports row -1 when the list has no current item, so the lower bound is needed as well as
    // the upper one.
    if (row < 0 || row >= int(FTextures.size())) return;
    FEffects.Texture = FTextures[std::size_t(row)];
    Changed();
}

// Flips the effect of one row, shows its page and refreshes the preview. Clicks and the space bar
// both end here.
void TLEffectsForm::ToggleItem(int item) {
    QListWidgetItem* it = FList->item(item);
    // The order of the tests matters: item() returns null for a row outside the list, including
    // the -1 of "no current item", so FPages is not indexed with it.
    if (!it || !FPages[item]) return;  // headings
    const bool on = it->checkState() != Qt::Checked;
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    // One entry per row of the check list. The two null entries stand at the heading rows 0 and 5,
    // which have already been turned away above, so the pointer written through below is a real
    // flag.
    bool* flags[10] = {nullptr,           &FEffects.DropShadowOn,    &FEffects.OutlineOn, &FEffects.OuterGlowOn,
                       &FEffects.EmbossOn, nullptr,                  &FEffects.GradientEdgesOn, &FEffects.ChromeOn,
                       &FEffects.BacklightOn, &FEffects.TexturizeOn};
    *flags[item] = on;
    // The page is shown when an effect is switched off too, so its parameters stay in view.
    FGroups->setCurrentWidget(FPages[item]);
    Changed();
}

QWidget* TLEffectsForm::GroupOf(int item) const { return item >= 0 && item < 10 ? FPages[item] : nullptr; }

TLabelValue* TLEffectsForm::Slider(int item, const QString& caption) const {
    // The caption must match exactly, colon included: "Radius:" finds the shadow slider and
    // "Radius" gives null.
    for (const TSliderRef& s : FSliders)
        if (s.Item == item && s.Caption == caption) return s.Control;
    return nullptr;
}

TAngleButton* TLEffectsForm::Angle(int item) const { return item >= 0 && item < 10 ? FAngles[item] : nullptr; }
QPushButton* TLEffectsForm::ColourSwatch(int item) const { return item >= 0 && item < 10 ? FSwatches[item] : nullptr; }

void TLEffectsForm::Changed() {
    // The preview starts again from the grey square; the worker renders a copy of the
    // settings, so the controls stay free while it runs.
    const int side = kPreviewSide;
    // The work is split in two. The outer function uses only its own copies and may run on the
    // worker's thread; the function it returns touches FPreviewBitmap and the widget, so it
    // belongs on the GUI thread.
    FWorker->Submit([this, effects = FEffects, side]() -> std::function<void()> {
        TLayerBitmap bitmap = LayerEffectsPreviewShape(side, side);
        ApplyLayerEffects(bitmap, effects);
        // The render is flattened over the same colour that paintEvent() fills with, so
        // transparent parts merge into the background of the view.
        QImage image = RasterToImage(FlattenOver(bitmap, kPreviewBackground));
        // The lambda is mutable because it moves its captured bitmap out, so it can deliver its
        // result only once.
        return [this, bitmap = std::move(bitmap), image = std::move(image)]() mutable {
            FPreviewBitmap = std::move(bitmap);
            FPre->SetImage(image);
        };
    });
}

void TLEffectsForm::FinishPreview() { FWorker->Finish(); }

void TLEffectsForm::Prepare() { Changed(); }

bool TLEffectsForm::Execute(TPicSheet& doc) {
    FDoc = &doc;
    // The settings are not reset between uses, so the preview is submitted again for whatever was
    // chosen last time.
    Prepare();
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    // The document is known only while the dialog runs; without one, ApplyClick() just accepts.
    FDoc = nullptr;
    return ok;
}

void TLEffectsForm::ApplyClick() {
    if (FApplying) return;
    if (!FDoc || FDoc->Pic.LayerCount() == 0) {
        accept();
        return;
    }
    TPicSheet& doc = *FDoc;
    // The history entry is made while the layer is still untouched, before the copy is taken and
    // before any effect runs.
    doc.RecordAction("Layer Effects", false);
    if (FEffects.AnyOn()) {
        // The effects run on a copy of the layer on a thread of their own, while this window
        // keeps painting and the status bar shows the progress; the copy goes back into the
        // layer the command started on only when every effect is done.
        const int index = doc.Pic.Layers.CurrentIndex();
        // The layer and the settings are copied before the thread starts, so the thread reads
        // neither the document nor FEffects while events are being handled here.
        TLayerBitmap work = doc.Pic.CurrentLayer().Bitmap;
        const TLayerEffects effects = FEffects;
        std::exception_ptr failure;
        // This must be set before the nested loop starts, since the loop can deliver another Apply
        // or a close request to this form.
        FApplying = true;
        setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QEventLoop loop;
        std::thread worker([&] {
            try {
                ApplyLayerEffects(work, effects, [this](int percent) {
                    // The callback runs on the worker thread, so the report is queued to the
                    // form's thread instead of touching the interface directly.
                    QMetaObject::invokeMethod(this, [percent] { ReportProgress(percent); }, Qt::QueuedConnection);
                });
            } catch (...) {
                // An exception that left the thread function would end the program, so it is
                // stored and rethrown on the GUI thread after the join.
                failure = std::current_exception();
            }
            // The quit is queued rather than called directly. If the effects finish before
            // loop.exec() has begun, a direct quit() would be lost and the loop would wait
            // forever; the queued one is delivered once the loop runs.
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        // The join makes the thread's writes to the copy and to failure visible here, and a
        // std::thread must be joined before it is destroyed.
        worker.join();
        // Reports still waiting in the queue are delivered now; otherwise an older percentage
        // could arrive after the final 100 below.
        QCoreApplication::sendPostedEvents(this);  // the last progress reports
        QApplication::restoreOverrideCursor();
        setEnabled(true);
        FApplying = false;
        ReportProgress(100);
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                TPrompt::Error(e);  // the layer is as it was
            }
            // After a failure the dialog stays open, so the settings can be changed and Apply
            // tried again.
            return;
        }
        // Events were handled while the effects ran, so the remembered index is checked against
        // the present number of layers before it is used.
        if (index >= 0 && index < doc.Pic.LayerCount()) {
            TLayer& layer = doc.Pic.Layers[index];
            layer.Bitmap = std::move(work);
            // Bounds() is asked after the move, when the layer already holds the new bitmap.
            doc.Changed(layer.Bounds());
        }
    }
    accept();
}

void TLEffectsForm::reject() {
    // Disabling the window does not stop every close request, and the title bar's close button
    // also ends up here. Leaving during a run would close the dialog under ApplyClick(), which is
    // still waiting in its loop.
    if (!FApplying) QDialog::reject();  // the layer is being worked on: wait for it
}

} // namespace lumivra
