// Choosing a tool on the tool palette: the tool's name and selection shape become the main
// window's, the document switches to the tool, the options bar shows the tool's items and the
// current-tool indicator takes the button's picture and caption. Also the main window's side
// of the tool routers (AttachCanvasTools).
#include <QAction>
#include <QButtonGroup>
#include <QToolBar>
#include <QToolButton>

#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "app/tools/CanvasTools.h"
#include "app/tools/ToolRouter.h"
#include "core/picture/PicSheet.h"
#include "core/tools/ToolRegistry.h"

namespace lumivra {

namespace {

// The main window's tool options and colours, as the tools see them.
class TMainToolEnvironment : public QObject, public IToolEnvironment {
public:
    explicit TMainToolEnvironment(TMainForm& form) : QObject(&form), FForm(form) {
        setObjectName(QStringLiteral("ToolEnvironment"));
    }
    TToolOptions& Options() override { return FForm.ToolOptions(); }
    TColor Forecolor() const override { return FForm.Forecolor(); }
    TColor Backcolor() const override { return FForm.Backcolor(); }
    void SetForecolor(TColor c) override { FForm.SetForecolor(c); }
    int PaintAlpha() const override { return FForm.Settings().iAlpha; }

private:
    TMainForm& FForm;
};

} // namespace

void AttachCanvasTools(TMainForm& form, TPicSheetTab& tab) {
    auto* env = dynamic_cast<TMainToolEnvironment*>(form.findChild<QObject*>(QStringLiteral("ToolEnvironment")));
    if (!env) env = new TMainToolEnvironment(form);
    new TToolRouter(tab, *env);
}

int ToolImageIndex(const QString& caption) {
    const TToolRow* row = FindToolRowByCaption(caption.toStdString());
    return row ? row->ImageIndex : -1;
}

void TMainForm::SelectTool(int imageIndex) {
    const TToolRow* row = FindToolRow(imageIndex);
    if (!row) return;
    // The main window's tool first: the document's tool change may refresh the window.
    FToolOptions.CurrentTool = row->Name;
    FToolOptions.SelectionShape = row->Shape;
    if (TPicSheet* d = ActiveDocument(); d && DocumentShown()) d->SetTool(row->Name);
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
