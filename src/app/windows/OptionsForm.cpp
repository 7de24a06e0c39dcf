/*
 * Edits the preferences and the picture file types tied to the program in one modal window.
 * ShowOptions copies the settings into the controls, ticks the types that HeldTypes reports and
 * remembers them in FHeldAtOpening. OkClick compares the ticks with that memory, calls Associate
 * only on a difference, and writes the controls back through FSettings, which is set only while
 * the window runs. Tree nodes and pages are matched by position alone, so both must be built in
 * the same order.
 */
#include "app/windows/OptionsForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/controls/DialogButtons.h"
#include "app/controls/LabelValue.h"
#include "app/document/ColorPick.h"
#include "app/services/Prompt.h"
#include "app/services/Settings.h"
#include "app/windows/DesktopIntegration.h"
#include "core/desktop/FileAssociations.h"

namespace lumivra {

// ---------------------------------------------------------------- swatch

TColorShape::TColorShape(const QString& prompt, QWidget* parent) : QWidget(parent), FPrompt(prompt) {
    setFixedSize(41, 21);
    setCursor(Qt::PointingHandCursor);
    setToolTip(prompt);
}

// Only repaints; nothing is told of the change, and the window reads the colour back when it
// stores the controls.
void TColorShape::SetColour(TColor c) {
    FColour = c;
    update();
}

// The selector works on a copy, so FColour keeps its old value when the selector returns false.
void TColorShape::Click() {
    TColor c = FColour;
    if (ColorPick ? ColorPick(c, FPrompt) : PickColour(c, FPrompt)) SetColour(c);
}

void TColorShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(GetRValue(FColour), GetGValue(FColour), GetBValue(FColour)));
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size; less
    // one, the frame of a 41 x 21 swatch falls on its last column and row.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorShape::mouseReleaseEvent(QMouseEvent* e) {
    // The click counts on release and only inside the swatch, so dragging off before letting go
    // cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Click();
}

// ---------------------------------------------------------------- window

namespace {

// The range is set here and the value later, by LoadControls or, for the graphic quality, by the
// constructor.
TLabelValue* MakeValue(const QString& caption, int min, int max, QWidget* parent) {
    auto* v = new TLabelValue(parent);
    v->SetCaption(caption);
    v->SetMin(min);
    v->SetMax(max);
    v->SetTextWidth(40);
    v->setFixedSize(300, 25);
    return v;
}

// The common minimum width lines up the controls of successive rows, and the stretch at the end
// keeps them at the left.
QHBoxLayout* Row(const QString& caption, QWidget* control) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption);
    label->setMinimumWidth(170);
    row->addWidget(label);
    row->addWidget(control);
    row->addStretch(1);
    return row;
}

} // namespace

// Appends a page to FPages, so the order of the calls gives the page numbers. The page always
// carries a QVBoxLayout with the title in it, which is what lets the callers cast page->layout()
// without a check.
QWidget* TOptionsForm::MakePage(const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(caption);
    auto* layout = new QVBoxLayout(page);
    auto* title = new QLabel(caption);
    QFont f = title->font();
    f.setBold(true);
    // The title grows with the system font: 10 points become 12. This goes by the point size,
    // which must be set for the font.
    f.setPointSizeF(f.pointSizeF() * 1.2);
    title->setFont(f);
    layout->addWidget(title);
    FPages->addWidget(page);
    return page;
}

TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(549, 362);

    FTree = new QTreeWidget;
    FTree->setObjectName(QStringLiteral("TreeView1"));
    FTree->setHeaderHidden(true);
    FTree->setFixedWidth(175);
    auto* root = new QTreeWidgetItem(FTree, {QStringLiteral("Options")});
    // The order here must be that of the MakePage calls below. The captions themselves are not
    // compared, so "Preview and thumbs" may differ from its page's title.
    for (const char* c : {"Selection", "Grid", "Dialogs", "Preview and thumbs", "Graphic", "Background",
                          "Files extensions"})
        new QTreeWidgetItem(root, {QString::fromUtf8(c)});
    FTree->expandAll();

    FPages = new QStackedWidget;
    FPages->setObjectName(QStringLiteral("Page"));

    // Selection
    QWidget* page = MakePage(QStringLiteral("Selection"));
    auto* l = static_cast<QVBoxLayout*>(page->layout());
    // FShapes counts from 0 and the object names from 1, so index 2 is "Shape3". The array is
    // filled out of order, since Shape1 and Shape2 sit on the Background page.
    FShapes[2] = new TColorShape(QStringLiteral("Selection color 1:"));
    FShapes[2]->setObjectName(QStringLiteral("Shape3"));
    FShapes[3] = new TColorShape(QStringLiteral("Selection color 2:"));
    FShapes[3]->setObjectName(QStringLiteral("Shape4"));
    l->addLayout(Row(QStringLiteral("Selection Color1:"), FShapes[2]));
    l->addLayout(Row(QStringLiteral("Selection Color2:"), FShapes[3]));
    FSpeed = MakeValue(QStringLiteral("Selection Animation Speed:"), 0, 50, page);
    FSpeed->setObjectName(QStringLiteral("LabelValue1"));
    l->addWidget(FSpeed);
    l->addStretch(1);

    // Grid
    page = MakePage(QStringLiteral("Grid"));
    l = static_cast<QVBoxLayout*>(page->layout());
    auto* gridGroup = new QGroupBox(QStringLiteral("Grid at zoom"));
    // Radio buttons exclude one another within the same parent, so the group box keeps these three
    // apart from other choices.
    auto* gl = new QVBoxLayout(gridGroup);
    FNone = new QRadioButton(QStringLiteral("None"));
    FNone->setObjectName(QStringLiteral("rbNone"));
    FGrid = new QRadioButton(QStringLiteral("Grid"));
    FGrid->setObjectName(QStringLiteral("rbGrid"));
    FPoints = new QRadioButton(QStringLiteral("Points"));
    FPoints->setObjectName(QStringLiteral("rbPoints"));
    FPoints->setChecked(true);  // kept when "GridType" names none of the three
    for (QRadioButton* b : {FNone, FGrid, FPoints}) gl->addWidget(b);
    l->addWidget(gridGroup);
    FZoom = MakeValue(QStringLiteral("Show grid at zoom:"), 100, 1600, page);
    FZoom->setObjectName(QStringLiteral("lvZoomThresold"));
    l->addWidget(FZoom);
    l->addStretch(1);

    // Dialogs
    page = MakePage(QStringLiteral("Dialogs"));
    l = static_cast<QVBoxLayout*>(page->layout());
    const char* checks[4] = {"Show changes not saved dialog", "Show alpha not supported format dialog",
                             "Show file already exists dialog", "Show Welcome Dialog"};
    // Fills FChecks[1] to FChecks[4]: i = 0 gives FChecks[1] under the name "CheckBox2".
    // FChecks[0], "CheckBox1", is made on the Background page.
    for (int i = 0; i < 4; ++i) {
        FChecks[i + 1] = new QCheckBox(QString::fromUtf8(checks[i]));
        FChecks[i + 1]->setObjectName(QStringLiteral("CheckBox%1").arg(i + 2));
        l->addWidget(FChecks[i + 1]);
    }
    l->addStretch(1);

    // Previews and thumbs
    page = MakePage(QStringLiteral("Previews and thumbs"));
    l = static_cast<QVBoxLayout*>(page->layout());
    auto* previewGroup = new QGroupBox(QStringLiteral("Image and layers previews and thumbs"));
    auto* pl = new QVBoxLayout(previewGroup);
    FQualityButton = new QRadioButton(QStringLiteral("Quality"));
    FQualityButton->setObjectName(QStringLiteral("RadioButton1"));
    FSpeedButton = new QRadioButton(QStringLiteral("Speed"));
    FSpeedButton->setObjectName(QStringLiteral("RadioButton2"));
    pl->addWidget(FQualityButton);
    pl->addWidget(FSpeedButton);
    l->addWidget(previewGroup);
    l->addStretch(1);

    // Graphic. The value is the window's own (no preference holds it): it is kept between
    // openings for the drawing tools to read.
    page = MakePage(QStringLiteral("Graphic"));
    l = static_cast<QVBoxLayout*>(page->layout());
    auto* graphicGroup = new QGroupBox(QStringLiteral("Graphic shapes and lines quality"));
    auto* ql = new QVBoxLayout(graphicGroup);
    FQuality = MakeValue(QStringLiteral("Quality"), 1, 5, graphicGroup);
    FQuality->setObjectName(QStringLiteral("LabelValue3"));
    // LoadControls and StoreControls leave this control alone, so 5 holds until the user changes
    // it.
    FQuality->SetValue(5);
    ql->addWidget(FQuality);
    l->addWidget(graphicGroup);
    l->addStretch(1);

    // Background
    page = MakePage(QStringLiteral("Background"));
    l = static_cast<QVBoxLayout*>(page->layout());
    FShapes[0] = new TColorShape(QStringLiteral("Image backGround color:"));
    FShapes[0]->setObjectName(QStringLiteral("Shape1"));
    FShapes[1] = new TColorShape(QStringLiteral("Image transparency color:"));
    FShapes[1]->setObjectName(QStringLiteral("Shape2"));
    l->addLayout(Row(QStringLiteral("Image Background Color:"), FShapes[0]));
    l->addLayout(Row(QStringLiteral("Image Transparency Color:"), FShapes[1]));
    FChecks[0] = new QCheckBox(QStringLiteral("Draw Frame Around Image"));
    FChecks[0]->setObjectName(QStringLiteral("CheckBox1"));
    l->addWidget(FChecks[0]);
    // These two are placed on the page itself and exclude each other through that shared parent.
    FPhotoStyle = new QRadioButton(QStringLiteral("Photoshop Style"));
    FPhotoStyle->setObjectName(QStringLiteral("RadioButton4"));
    FCustomStyle = new QRadioButton(QStringLiteral("Custom style:"));
    FCustomStyle->setObjectName(QStringLiteral("RadioButton3"));
    l->addWidget(FPhotoStyle);
    l->addWidget(FCustomStyle);
    auto* custom = new QGroupBox;
    auto* cl = new QVBoxLayout(custom);
    auto* unavailable = new QLabel(QStringLiteral("Options unavailable"));
    unavailable->setEnabled(false);
    cl->addWidget(unavailable);
    l->addWidget(custom);
    l->addStretch(1);

    // Files Extensions
    page = MakePage(QStringLiteral("Files Extensions"));
    l = static_cast<QVBoxLayout*>(page->layout());
    l->addWidget(new QLabel(QStringLiteral("Open with Lumivra:")));
    FExt = new QListWidget;
    FExt->setObjectName(QStringLiteral("liExt"));
    // One row per entry of FileTypes(), in its order. The row number is therefore the index into
    // the flag vectors exchanged with HeldTypes and Associate; sorting or filtering the list would
    // tie flags to the wrong types.
    for (const TFileType& t : FileTypes()) {
        auto* item = new QListWidgetItem(QString::fromStdString(t.Item), FExt);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        QStringList tip;
        // All three texts go into one arg() call, so a percent sign in a description is not taken
        // for a place marker.
        for (const TFileTypeExtension& e : t.Extensions)
            tip << QStringLiteral("*.%1: %2 (%3)").arg(QString::fromStdString(e.Ext), QString::fromStdString(e.Description),
                                                      QString::fromStdString(e.MimeType));
        item->setToolTip(tip.join(QLatin1Char('\n')));
    }
    l->addWidget(FExt, 1);
    auto* extButtons = new QHBoxLayout;
    FSelectAll = new QPushButton(QStringLiteral("Select All"));
    FSelectAll->setObjectName(QStringLiteral("Button3"));
    FDeselectAll = new QPushButton(QStringLiteral("Deselect All"));
    FDeselectAll->setObjectName(QStringLiteral("Button4"));
    extButtons->addWidget(FSelectAll);
    extButtons->addWidget(FDeselectAll);
    extButtons->addStretch(1);
    l->addLayout(extButtons);
    // The two connections below keep their own copies of this lambda, since the local one ends
    // with the constructor.
    auto setAll = [this](Qt::CheckState state) {
        for (int i = 0; i < FExt->count(); ++i) FExt->item(i)->setCheckState(state);
    };
    // These buttons only change ticks; the desktop is not touched before OK.
    connect(FSelectAll, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
    connect(FDeselectAll, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });

    // The node is null when the tree loses its current item; the page shown then stays.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node) FPages->setCurrentIndex(PageOfNode(node));
    });

    auto* body = new QHBoxLayout;
    body->addWidget(FTree);
    body->addWidget(FPages, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addLayout(OkCancelRow(FOk, FCancel));
    FOk->setObjectName(QStringLiteral("Button1"));
    FCancel->setObjectName(QStringLiteral("Button2"));
    connect(FOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The defaults reach the real desktop, so a test has to replace both after construction and
    // before ShowOptions. The list of changes that the pass returns is dropped here.
    Associate = [](const std::vector<bool>& checked) { ApplyFileAssociations(checked); };
    HeldTypes = [] { return CurrentFileAssociations(); };
    // Done last, when the pages exist and the signal is connected, so the window starts on page 0
    // with the root selected.
    FTree->setCurrentItem(root);
}

// With the tree built above, "Selection" gives 0, "Grid" 1 and "Files extensions" 6. A null node
// gives 0 as well. The cast is needed because indexOfChild takes a non-const pointer, though it
// changes nothing.
int TOptionsForm::PageOfNode(const QTreeWidgetItem* node) {
    if (!node || !node->parent()) return 0;
    return node->parent()->indexOfChild(const_cast<QTreeWidgetItem*>(node));
}

int TOptionsForm::CurrentPage() const { return FPages->currentIndex(); }

// Compares the whole caption, case included, and returns null when no button matches.
QRadioButton* TOptionsForm::GridButton(const QString& caption) const {
    for (QRadioButton* b : {FNone, FGrid, FPoints})
        if (b->text() == caption) return b;
    return nullptr;
}

std::vector<bool> TOptionsForm::CheckedTypes() const {
    std::vector<bool> out;
    for (int i = 0; i < FExt->count(); ++i) out.push_back(FExt->item(i)->checkState() == Qt::Checked);
    return out;
}

// Covers the preferences only; the ticks of the file types come from the desktop and are set in
// ShowOptions.
void TOptionsForm::LoadControls(const TSettings& s) {
    FShapes[2]->SetColour(s.SelColor1);
    FShapes[3]->SetColour(s.SelColor2);
    FSpeed->SetValue(s.AnimationSpeed);
    // Checking one button unchecks its neighbours. With an unknown GridType the button checked
    // before stays, and StoreControls would then write that one's caption.
    if (QRadioButton* b = GridButton(s.GridType)) b->setChecked(true);
    FZoom->SetValue(s.ZoomThreshold);
    FChecks[1]->setChecked(s.ShowChangesNotSaved);
    FChecks[2]->setChecked(s.ShowAlphaNotSupported);
    FChecks[3]->setChecked(s.ShowFileExists);
    FChecks[4]->setChecked(s.ShowWelcomeForm);
    (s.PreviewsQuality ? FQualityButton : FSpeedButton)->setChecked(true);
    FShapes[0]->SetColour(s.WinColor);
    FShapes[1]->SetColour(s.OptBackcolor);
    FChecks[0]->setChecked(s.DrawFrame);
    (s.PhotoStyle ? FPhotoStyle : FCustomStyle)->setChecked(true);
}

// The mirror of LoadControls: a preference added to one has to be added to the other, or it is
// lost between opening and OK.
void TOptionsForm::StoreControls(TSettings& s) const {
    s.SelColor1 = FShapes[2]->Colour();
    s.SelColor2 = FShapes[3]->Colour();
    s.AnimationSpeed = FSpeed->Value();
    // The caption itself is the stored value, so renaming or translating a button would change
    // what the settings hold and what GridButton can find.
    for (QRadioButton* b : {FNone, FGrid, FPoints})
        if (b->isChecked()) s.GridType = b->text();
    s.ZoomThreshold = FZoom->Value();
    s.ShowChangesNotSaved = FChecks[1]->isChecked();
    s.ShowAlphaNotSupported = FChecks[2]->isChecked();
    s.ShowFileExists = FChecks[3]->isChecked();
    s.ShowWelcomeForm = FChecks[4]->isChecked();
    // One button of the pair is enough, since the other is its opposite.
    s.PreviewsQuality = FQualityButton->isChecked();
    s.WinColor = FShapes[0]->Colour();
    s.OptBackcolor = FShapes[1]->Colour();
    s.DrawFrame = FChecks[0]->isChecked();
    s.PhotoStyle = FPhotoStyle->isChecked();
}

// The settings must outlive the call, as OkClick writes to them through FSettings. On Cancel they
// stay untouched.
bool TOptionsForm::ShowOptions(TSettings& settings) {
    FSettings = &settings;
    LoadControls(settings);
    // The boxes show what the desktop opens with the program now, so that OK with a box
    // left as it was never takes a type away.
    FHeldAtOpening = HeldTypes ? HeldTypes() : std::vector<bool>();
    // Rows past the end of the held list are unticked, so a short or empty answer from HeldTypes
    // is accepted. Every row is set, which also clears ticks left from a cancelled run.
    for (int i = 0; i < FExt->count(); ++i)
        FExt->item(i)->setCheckState(std::size_t(i) < FHeldAtOpening.size() && FHeldAtOpening[std::size_t(i)]
                                         ? Qt::Checked
                                         : Qt::Unchecked);
    const bool ok = TPrompt::Exec(*this) == QDialog::Accepted;
    // Cleared so that a later OkClick outside ShowOptions cannot write through a stale pointer.
    FSettings = nullptr;
    return ok;
}

// Runs the pass only for a real change. If the first of three types was held and is still the only
// one ticked, the vectors are equal and the desktop is left alone; ticking the second as well
// passes all three flags, not just the new one.
void TOptionsForm::OkClick() {
    const std::vector<bool> checked = CheckedTypes();
    std::vector<bool> before = FHeldAtOpening;
    // Padding to the number of rows lets a shorter held list be compared: an empty one equals a
    // list with no ticks, while unequal lengths would always count as a change.
    before.resize(checked.size(), false);
    // A failing pass is reported; the preferences are stored all the same.
    if (checked != before && Associate) RunCommand([&] { Associate(checked); });
    if (FSettings) StoreControls(*FSettings);
    accept();
}

} // namespace lumivra
