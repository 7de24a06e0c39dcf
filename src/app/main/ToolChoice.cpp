// Choosing a tool on the tool palette: the tool's name and selection shape become the main
// window's, the document switches to the tool, the options bar shows the tool's items and the
// current-tool indicator takes the button's picture and caption.
#include <QAction>
#include <QButtonGroup>
#include <QToolBar>
#include <QToolButton>

#include "app/main/MainForm.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

struct TToolRow {
    const char* Caption;
    int ImageIndex;
    const char* Name;
    const char* Shape;  // the selection tools' shape; empty for the other tools
    int OptionsTag;     // the options bar items shown for the tool
};

constexpr TToolRow kToolRows[] = {
    {"Rectangle Selection", 42, "Select", "Rectangle", 0},
    {"Oval Selection", 61, "Select", "Oval", 0},
    {"Horizontal Line Selection", 62, "Select", "HLine", 0},
    {"Vertical Line Selection", 63, "Select", "VLine", 0},
    {"Freehand Lasso", 43, "Lasso", "", 1},
    {"Poligonal Lasso", 57, "PLasso", "", 2},
    {"Move", 64, "Move", "", 3},
    {"Magicwand", 44, "MagicWand", "", 4},
    {"Crop", 45, "Crop", "", 5},
    {"Text", 49, "Text", "", 6},
    {"Brush", 48, "Brush", "", 7},
    {"Shape", 50, "Shape", "", 8},
    {"Line", 51, "Line", "", 9},
    {"Flood fill", 52, "Paint", "", 10},
    {"Gradient", 53, "Gradient", "", 11},
    {"Color Picker", 54, "ColorPicker", "", 12},
    {"Zoom", 55, "Zoom", "", 13},
    {"Pencil", 47, "Pencil", "", 14},
};

const TToolRow* RowOf(int imageIndex) {
    for (const TToolRow& r : kToolRows)
        if (r.ImageIndex == imageIndex) return &r;
    return nullptr;
}

} // namespace

int ToolImageIndex(const QString& caption) {
    for (const TToolRow& r : kToolRows)
        if (caption == QString::fromUtf8(r.Caption)) return r.ImageIndex;
    return -1;
}

void TMainForm::SelectTool(int imageIndex) {
    const TToolRow* row = RowOf(imageIndex);
    if (!row) return;
    if (TPicSheet* d = ActiveDocument(); d && DocumentShown()) d->SetTool(row->Name);
    FCurrentTool = QString::fromUtf8(row->Name);
    FSelectionShape = QString::fromUtf8(row->Shape);
    ShowToolOptions(row->OptionsTag);
    const QString caption = QString::fromUtf8(row->Caption);
    for (QToolButton* b : FToolButtons) {
        if (b->objectName() != caption) continue;
        FToolIndicator->setIcon(b->icon());
        FToolIndicator->setText(caption);
        if (b->isCheckable()) b->setChecked(true);
    }
}

void TMainForm::ClearToolChoice() {
    ShowToolOptions(-1);
    FToolIndicator->setIcon(QIcon());
    FToolIndicator->setText(QStringLiteral("No instrument is selected"));
    if (FLatchedTools && FLatchedTools->checkedButton()) {
        FLatchedTools->setExclusive(false);  // an exclusive group keeps one button pressed
        FLatchedTools->checkedButton()->setChecked(false);
        FLatchedTools->setExclusive(true);
    }
}

void TMainForm::ShowToolOptions(int tag) {
    auto* bar = static_cast<QToolBar*>(FBars[6]);
    for (QAction* a : bar->actions())
        if (a->data().isValid()) a->setVisible(a->data().toInt() == tag);
}

} // namespace lumivra
