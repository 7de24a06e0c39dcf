/*
 * Keeps one brush, FBrush, and a set of controls that write into it, redrawing a sample stroke
 * after a change. Execute loads the main window's colour and alpha into the brush, copies the
 * brush into the controls and runs the dialog modally. From then on the flow is reversed: a
 * slider, mode button, swatch, gradient or thumbnail changes FBrush first, then the matching
 * control, then the preview. FLoading separates the two directions, so that filling the controls
 * is not taken for user input. Sliders are found by their caption text, and modes by their index
 * in kModes.
 */
#include "app/tools/BrushEditForm.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/controls/DialogButtons.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/document/ColorPick.h"
#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "app/tools/GrEditForm.h"
#include "app/tools/PaintEngines.h"
#include "core/engines/PresetFiles.h"
#include "core/io/PictureIO.h"
#include "core/pixels/Random.h"

namespace lumivra {

const QString TbrushEditForm::kColourPrompt = QStringLiteral("Select brush color:");
// The order is shared state: the index is the radio button's id, the place of the option group in
// FModeGroups and, through the text, the value of FBrush.Mode. ChooseMode and the constructor rely
// on 1 being Gradient.
const char* const TbrushEditForm::kModes[4] = {"Color", "Gradient", "Blur", "Sharpen"};

namespace {

TColor ToColor(const QColor& c) { return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())); }

// Turns the brush's mode text back into an index for the buttons and groups. A text that matches
// none of the four gives 0, so the dialog then shows "Color"; the brush's own text is left as it
// is.
int ModeIndex(const std::string& mode) {
    for (int i = 0; i < 4; ++i)
        if (mode == TbrushEditForm::kModes[i]) return i;
    return 0;
}

} // namespace

// Builds the controls first and fills them last. FLoading is still true while the sliders are
// made, so their handlers leave FBrush alone until ControlsFromBrush ends.
TbrushEditForm::TbrushEditForm(TMainForm& form, TGrEditForm& gradientEditor, QWidget* parent)
    : QDialog(parent), FForm(form), FGradientEditor(gradientEditor) {
    setObjectName(QStringLiteral("brushEditForm"));
    setWindowTitle(QStringLiteral("Brush editor"));
    setModal(true);
    PrepareStartBrush(FBrush, form.Forecolor());

    auto* options = new QGroupBox(QStringLiteral("Brush options:"));
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto* ol = new QVBoxLayout(options);

    FPresets = new QListWidget;
    FPresets->setObjectName(QStringLiteral("m"));
    FPresets->setViewMode(QListView::IconMode);
    FPresets->setIconSize(QSize(40, 40));
    FPresets->setGridSize(QSize(48, 48));
    FPresets->setMovement(QListView::Static);
    FPresets->setResizeMode(QListView::Adjust);
    FPresets->setWrapping(true);
    FPresets->setFixedHeight(110);
    ol->addWidget(FPresets);
    // The list is addressed by row, so PickPreset can also be called without a click.
    connect(FPresets, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { PickPreset(FPresets->row(it)); });

    auto* modes = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        FModeButtons[i] = new QRadioButton(QString::fromUtf8(kModes[i]));
        FModeButtons[i]->setObjectName(QString::fromUtf8(kModes[i]));
        group->addButton(FModeButtons[i], i);
        modes->addWidget(FModeButtons[i]);
    }
    modes->addStretch(1);
    ol->addLayout(modes);
    // Only a click of the user chooses a mode (and opens the gradient editor for Gradient).
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { ChooseMode(id); });

    auto* sliders = new QGridLayout;
    // Each caption is also the slider's key, colon included: "Width:" has one, "Spacing" has none.
    // A caption changed here must be changed in AddSlider's handler, in ControlsFromBrush and, for
    // "Opacity:", in Opacity().
    const struct {
        const char* Caption;
        int Lo, Hi;
    } rows[] = {{"Width:", 1, 200}, {"Height:", 1, 200}, {"Opacity:", 1, 255}, {"Jitter:", 0, 20}, {"Spacing", 1, 20}};
    int i = 0;
    for (const auto& r : rows) {
        // No group is passed because these sliders go into a two-column grid. Index 3 (Jitter)
        // lands in row 1, column 1, and index 4 (Spacing) in row 2, column 0.
        TLabelValue* s = AddSlider(nullptr, QString::fromUtf8(r.Caption), r.Lo, r.Hi);
        sliders->addWidget(s, i / 2, i % 2);
        ++i;
    }
    ol->addLayout(sliders);

    auto* modeGroups = new QGridLayout;
    for (int m = 0; m < 4; ++m) {
        FModeGroups[m] = new QGroupBox(QString::fromUtf8(kModes[m]));
        FModeGroups[m]->setObjectName(QStringLiteral("Group") + QString::fromUtf8(kModes[m]));
        // A layout constructed with a widget installs itself there, which is what makes the
        // layout() calls below return something to add to.
        new QVBoxLayout(FModeGroups[m]);
        modeGroups->addWidget(FModeGroups[m], m / 2, m % 2);
    }
    // Color: the swatch.
    FSwatch = new QPushButton;
    FSwatch->setObjectName(QStringLiteral("Shape1"));
    FSwatch->setFixedSize(48, 24);
    FSwatch->setCursor(Qt::PointingHandCursor);
    FSwatch->setToolTip(kColourPrompt);
    FModeGroups[0]->layout()->addWidget(FSwatch);
    connect(FSwatch, &QPushButton::clicked, this, [this] { SwatchClick(); });
    // Gradient: the gradient picture and the length.
    FGradientPicture = new QPushButton;
    FGradientPicture->setObjectName(QStringLiteral("im"));
    FGradientPicture->setFixedSize(150, 22);
    FGradientPicture->setIconSize(QSize(146, 18));
    FGradientPicture->setCursor(Qt::PointingHandCursor);
    FGradientPicture->setToolTip(QStringLiteral("Edit the gradient"));
    FModeGroups[1]->layout()->addWidget(FGradientPicture);
    connect(FGradientPicture, &QPushButton::clicked, this, [this] { GradientClick(); });
    AddSlider(FModeGroups[1], QStringLiteral("Gradient length"), 0, 100);
    // Blur: the filter amount.
    AddSlider(FModeGroups[2], QStringLiteral("Filter Amount"), 1, 50)->SetValue(5);
    // Sharpen: nothing to set.
    FModeGroups[3]->layout()->addWidget(new QLabel(QStringLiteral("No options for sharpen")));
    ol->addLayout(modeGroups);

    auto* previewGroup = new QGroupBox(QStringLiteral("Preview:"));
    previewGroup->setObjectName(QStringLiteral("GroupBox2"));
    auto* pl = new QVBoxLayout(previewGroup);
    FPreview = new QLabel;
    FPreview->setObjectName(QStringLiteral("b2"));
    FPreview->setFixedSize(kPreviewWidth, kPreviewHeight);
    pl->addWidget(FPreview);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(previewGroup);
    layout->addLayout(OkCancelRow(FOk, FCancel));
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The thumbnails need FPresets, and ControlsFromBrush needs all seven sliders to exist, since
    // it uses the result of Slider() without a null check. Both therefore come after the last
    // control is made.
    LoadPresets(BrushPresetsFolder());
    ControlsFromBrush();
}

// Makes a slider, registers it for lookup by caption and connects it to the brush field of that
// caption. With a null group the caller has to place the widget in a layout itself.
TLabelValue* TbrushEditForm::AddSlider(QWidget* group, const QString& caption, int lo, int hi) {
    auto* s = new TLabelValue;
    s->setObjectName(caption);
    s->SetMin(lo);
    s->SetMax(hi);
    s->SetCaption(caption);
    s->SetValue(lo);
    if (group) group->layout()->addWidget(s);
    FSliders.push_back(s);
    s->OnChange = [this, caption](TLabelValue* c) {
        // While the controls are being filled from the brush, a change must not be written back or
        // cause a redraw for each slider.
        if (FLoading) return;
        const int v = c->Value();
        bool tip = false;
        // The comma joins both assignments into the one statement the if controls. Width and
        // Height alter the tip's shape and so ask for RebuildTip; the other five captions skip
        // that work. The narrowing to eight bits loses nothing, as those sliders end at 255 and
        // 20.
        if (caption == QLatin1String("Width:")) FBrush.Width = v, tip = true;
        else if (caption == QLatin1String("Height:")) FBrush.Height = v, tip = true;
        else if (caption == QLatin1String("Opacity:")) FBrush.Opacity = std::uint8_t(v);
        else if (caption == QLatin1String("Jitter:")) FBrush.Jitter = std::uint8_t(v);
        else if (caption == QLatin1String("Spacing")) FBrush.Spacing = v;
        else if (caption == QLatin1String("Gradient length")) FBrush.GradientLength = v;
        else if (caption == QLatin1String("Filter Amount")) FBrush.FilterAmount = v;
        if (tip) FBrush.RebuildTip();
        UpdatePreview();
    };
    return s;
}

// A linear search by exact caption. An unknown caption gives null, which the callers in this class
// do not expect, so they must pass a caption given to AddSlider.
TLabelValue* TbrushEditForm::Slider(const QString& caption) const {
    for (TLabelValue* s : FSliders)
        if (s->Caption() == caption) return s;
    return nullptr;
}

int TbrushEditForm::Opacity() const { return Slider(QStringLiteral("Opacity:"))->Value(); }

// Copies the brush into the controls, the opposite direction to the slider handlers. It draws no
// preview, so a caller that has changed the brush calls UpdatePreview afterwards.
void TbrushEditForm::ControlsFromBrush() {
    FLoading = true;
    Slider(QStringLiteral("Width:"))->SetValue(FBrush.Width);
    Slider(QStringLiteral("Height:"))->SetValue(FBrush.Height);
    Slider(QStringLiteral("Opacity:"))->SetValue(FBrush.Opacity);
    Slider(QStringLiteral("Jitter:"))->SetValue(FBrush.Jitter);
    Slider(QStringLiteral("Spacing"))->SetValue(FBrush.Spacing);
    Slider(QStringLiteral("Gradient length"))->SetValue(FBrush.GradientLength);
    Slider(QStringLiteral("Filter Amount"))->SetValue(FBrush.FilterAmount);
    // The first pass through here also ends the loading state that began with construction; user
    // changes reach the brush from now on.
    FLoading = false;
    ShowMode();
    ShowSwatch();
    ShowGradient();
}

// The brush takes its colour and opacity from the main window before the controls are filled, so
// the sliders show the new values. The alpha is clamped before it is narrowed: 0 becomes 1, the
// slider's minimum, and 300 becomes 255 instead of wrapping to 44.
int TbrushEditForm::Execute() {
    FRememberedFore = FForm.Forecolor();
    FBrush.Color = FRememberedFore;
    FBrush.Tint();
    // "Opacity:" shows the main window's alpha, and the brush takes it.
    FBrush.Opacity = std::uint8_t(std::clamp(FForm.Settings().iAlpha, 1, 255));
    ControlsFromBrush();
    UpdatePreview();
    const int result = TPrompt::Exec(*this);
    // The swatch may have changed the main window's colour while the dialog was open. Only that
    // colour is put back; the edits stay in FBrush, and the result tells the caller whether to
    // take them.
    if (result != QDialog::Accepted && FForm.Forecolor() != FRememberedFore) FForm.SetForecolor(FRememberedFore);
    return result;
}

// Replaces the whole list. A file that throws or yields no pixels is skipped, so a row number is
// not an index into the folder's files; PickPreset uses the path stored in the item instead.
void TbrushEditForm::LoadPresets(const QString& folder) {
    FPresets->clear();
    for (const std::string& path : ListBrushPresets(folder.toStdString())) {
        QImage thumb;
        try {
            const std::vector<TPictureImage> images = ReadPicture(path);
            if (images.empty() || images.front().Bitmap.Empty()) continue;
            // Only the first image's colour plane is shown. The aspect ratio is kept, so an 80 x
            // 40 picture becomes 40 x 20.
            thumb = RasterToImage(images.front().Bitmap.Colour)
                        .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        } catch (const std::exception&) {
            continue;  // unreadable pictures are left out
        }
        const QString file = QString::fromStdString(path);
        // Passing the list as parent appends the item and gives the list ownership, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(thumb)), QString(), FPresets);
        item->setData(Qt::UserRole, file);
        item->setToolTip(QFileInfo(file).fileName());
    }
}

// Prepare takes no argument and works from FileName, so the new name goes in first and the old one
// is restored if the command fails. A row outside the list has no item and changes nothing.
void TbrushEditForm::PickPreset(int row) {
    QListWidgetItem* item = FPresets->item(row);
    if (!item) return;
    const std::string previous = FBrush.FileName;
    FBrush.FileName = item->data(Qt::UserRole).toString().toStdString();
    if (!RunCommand([&] { FBrush.Prepare(); })) FBrush.FileName = previous;  // the tip stays
    UpdatePreview();
}

void TbrushEditForm::ShowMode() {
    const int mode = ModeIndex(FBrush.Mode);
    // Checking a button from code does not emit idClicked, so this cannot lead back into
    // ChooseMode or open the gradient editor.
    FModeButtons[mode]->setChecked(true);
    for (int m = 0; m < 4; ++m) FModeGroups[m]->setEnabled(m == mode);
}

void TbrushEditForm::ShowSwatch() {
    const TColor c = FBrush.Color;
    FSwatch->setStyleSheet(QStringLiteral("background-color: rgb(%1,%2,%3); border: 1px solid black;")
                               .arg(GetRValue(c))
                               .arg(GetGValue(c))
                               .arg(GetBValue(c)));
}

void TbrushEditForm::ShowGradient() {
    FGradientPicture->setIcon(QIcon(QPixmap::fromImage(GradientPreviewImage(FBrush.Gradient, 146, 18))));
}

// The button and groups are switched before the gradient editor opens. If that editor is
// cancelled, the mode stays Gradient with the previous gradient, and the last call here is what
// redraws the preview for the new mode.
void TbrushEditForm::ChooseMode(int mode) {
    if (mode < 0 || mode > 3) return;
    FBrush.Mode = kModes[mode];
    ShowMode();
    if (mode == 1) GradientClick();
    UpdatePreview();
}

// Tint follows the colour change so that the tip is coloured to match before the preview is drawn.
// The main window gets the colour straight away; Execute takes it back on Cancel.
void TbrushEditForm::SwatchClick() {
    TColor c = FBrush.Color;
    if (!PickColour(c, kColourPrompt)) return;
    FBrush.Color = c;
    FBrush.Tint();
    FForm.SetForecolor(c);
    ShowSwatch();
    UpdatePreview();
}

// Cancel leaves both gradient and length alone. An accepted gradient starts again at length 100,
// and the slider is set under FLoading because the field already holds that value and one redraw
// follows anyway.
void TbrushEditForm::GradientClick() {
    if (FGradientEditor.Execute(FBrush.Gradient) != QDialog::Accepted) return;
    FBrush.Gradient.Assign(FGradientEditor.Gradient());
    FBrush.GradientLength = 100;
    FLoading = true;
    Slider(QStringLiteral("Gradient length"))->SetValue(100);
    FLoading = false;
    ShowGradient();
    UpdatePreview();
}

void TbrushEditForm::UpdatePreview() {
    // Drawn with a copy, so the preview moves neither the brush's gradient step nor the
    // program's random numbers.
    TZenthBrush b = FBrush;
    const std::uint32_t seed = GetRandSeed();
    FPreviewBitmap = TLayerBitmap(kPreviewWidth, kPreviewHeight);
    const TColor face = ToColor(palette().color(QPalette::Button));
    if (b.Mode == "Blur" || b.Mode == "Sharpen") {
        // A flat face would show nothing of a blur or a sharpening: the stroke goes over
        // stripes instead.
        FPreviewBitmap.Colour.Fill(face);
        // Stripes three pixels wide every eight pixels. The last one starts at x = 432 and ends at
        // 434, inside the 440-pixel width, so the inner loop needs no bounds check.
        for (int y = 0; y < kPreviewHeight; ++y)
            for (int x = 0; x < kPreviewWidth; x += 8)
                for (int k = 0; k < 3; ++k) FPreviewBitmap.Colour.SetColor(x + k, y, ToColor(palette().color(QPalette::ButtonText)));
        const int w = std::clamp(b.Width, 1, kBrushTipSide);
        // The margin grows with the brush width to keep the stroke away from the sides: width 10
        // stamps from x = 40 to 395 in steps of 5. The wave swings 15 pixels about the middle, so
        // y runs from 40 to 70.
        for (int x = w + 30; x < kPreviewWidth - w - 30; x += 5)
            b.Stamp(FPreviewBitmap, x, int(15.0 * std::sin(double(x) / 25.0)) + kPreviewHeight / 2);
    } else {
        b.DrawEditorPreview(FPreviewBitmap, face);
    }
    // Puts the generator back where it was, whatever the stamping drew from it, so that redrawing
    // has no effect on later strokes.
    SetRandSeed(seed);
    FPreview->setPixmap(QPixmap::fromImage(RasterToImage(FPreviewBitmap.Colour)));
}

} // namespace lumivra
