#include "app/tools/ToolOptionsBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <utility>

#include "app/main/MainForm.h"
#include "app/tools/PaintOptions.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "app/tools/ShapesPanel.h"
#include "app/tools/TextForm.h"
#include "app/tools/ToolIcons.h"
#include "core/engines/TextRender.h"
#include "core/picture/PicSheet.h"
#include "core/tools/TextTool.h"
#include "render/QtFontProvider.h"

static void InitTextStyleIcons() { Q_INIT_RESOURCE(TextStyleIcons); }

namespace lumivra {

namespace {

QAction* AddTagged(QToolBar* bar, QWidget* w, int tag) {
    QAction* a = bar->addWidget(w);
    a->setData(tag);
    a->setProperty("OptionsTag", tag);
    return a;
}

QSpinBox* Spin(const char* name, int max, int value) {
    auto* s = new QSpinBox;
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, max);
    s->setValue(value);
    return s;
}

// A fixed-size pair: the check box takes the spin edit's value when ticked and 0 when
// cleared; the spin edit sets the value, and setting it to 0 clears the check box.
void AddFixedSize(TMainForm& form, QToolBar* bar, const char* checkName, const char* spinName,
                  const QString& caption, void (TMainForm::*set)(int)) {
    auto* check = new QCheckBox(caption);
    check->setObjectName(QString::fromLatin1(checkName));
    check->setChecked(true);
    auto* spin = Spin(spinName, 10000, 0);
    spin->setToolTip(caption);
    QObject::connect(check, &QCheckBox::toggled, &form, [&form, spin, set](bool on) { (form.*set)(on ? spin->value() : 0); });
    QObject::connect(spin, &QSpinBox::valueChanged, &form, [&form, check, set](int v) {
        (form.*set)(v);
        if (v == 0) check->setChecked(false);
    });
    AddTagged(bar, check, 0);
    AddTagged(bar, spin, 0);
}

void AddTolerance(TMainForm& form, QToolBar* bar, const char* name, int tag, int value, void (TMainForm::*set)(int)) {
    AddTagged(bar, new QLabel(QStringLiteral("Tolerance")), tag);
    auto* spin = Spin(name, 255, value);
    spin->setToolTip(QStringLiteral("Tolerance"));
    QObject::connect(spin, &QSpinBox::valueChanged, &form, [&form, set](int v) { (form.*set)(v); });
    AddTagged(bar, spin, tag);
}

// A new text style or factor redraws the text just placed on the active picture.
void RestyleActiveText(TMainForm& form) {
    TPicSheet* doc = form.ActiveDocument();
    if (!doc || !form.DocumentShown()) return;
    try {
        RestyleText(*doc, form.ToolOptions(), form.Forecolor(), SystemFonts());
    } catch (const std::exception& e) {
        TPrompt::Error(e);
    }
}

// The Text tool: "Text style" (each style with its picture) and "Text koeff" (k = value / 50);
// the text window is made here, once.
void AddTextOptions(TMainForm& form, QToolBar* bar) {
    InitTextStyleIcons();
    new TTextForm(form);
    AddTagged(bar, new QLabel(QStringLiteral("Text style")), 6);
    auto* styles = new QComboBox;
    styles->setObjectName(QStringLiteral("tShapeCB"));
    styles->setToolTip(QStringLiteral("Text style"));
    styles->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const std::string& s : TextStyles()) {
        const QString name = QString::fromStdString(s);
        styles->addItem(ToolIcon(QStringLiteral("Text ") + name), name);
    }
    styles->setCurrentText(QString::fromStdString(form.ToolOptions().TextStyle));
    // The list as wide as its longest item with its picture, so no name is cut short.
    styles->view()->setMinimumWidth(styles->view()->sizeHintForColumn(0) + styles->iconSize().width());
    QObject::connect(styles, &QComboBox::currentTextChanged, &form, [&form](const QString& style) {
        form.ToolOptions().TextStyle = style.toStdString();
        RestyleActiveText(form);
    });
    AddTagged(bar, styles, 6);
    AddTagged(bar, new QLabel(QStringLiteral("Text koeff")), 6);
    auto* factor = Spin("TextK", 100, form.ToolOptions().TextFactor);
    factor->setToolTip(QStringLiteral("Text koeff"));
    QObject::connect(factor, &QSpinBox::valueChanged, &form, [&form](int v) {
        form.ToolOptions().TextFactor = v;
        RestyleActiveText(form);
    });
    AddTagged(bar, factor, 6);
}

// The Shape tool: "Select Shape" and the shapes panel, filled from the arrows at start.
void AddShapeOptions(TMainForm& form, QToolBar* bar) {
    AddTagged(bar, new QLabel(QStringLiteral("Select Shape")), 8);
    auto* panel = new TShapesPanel(form, DataFolder() + QStringLiteral("presets/shapes"));
    AddTagged(bar, panel, 8);
    panel->ChooseCategory(QStringLiteral("arrows"));
}

} // namespace

void BuildToolOptionsBar(TMainForm& form, QToolBar* bar) {
    AddFixedSize(form, bar, "chFixedWidth", "spinFW", QStringLiteral("Fixed width"), &TMainForm::SetFixedWidth);
    AddFixedSize(form, bar, "chFixedHeight", "spinFH", QStringLiteral("Fixed height"), &TMainForm::SetFixedHeight);
    AddTolerance(form, bar, "cxBarEditItem3", 4, form.MagicWandTolerance(), &TMainForm::SetMagicWandTolerance);
    AddTolerance(form, bar, "cxBarEditItem14", 10, form.FillTolerance(), &TMainForm::SetFillTolerance);
    // The brush preview (7), the gradient picture and kinds (11).
    AddPaintToolOptions(form, bar);
    // Tools without options say so.
    const std::pair<const char*, int> notes[] = {{"No options for lasso", 1}, {"No options for polygonal lasso", 2},
                                                 {"No options for move", 3},  {"No options for crop", 5},
                                                 {"No options for line", 9},  {"No options for color picker", 12}};
    for (const auto& [text, tag] : notes) AddTagged(bar, new QLabel(QString::fromUtf8(text)), tag);
    AddTextOptions(form, bar);
    AddShapeOptions(form, bar);
    // The zoom tool: the zoom commands.
    const std::pair<const char*, double> zooms[] = {{"Zoom In", 2.0}, {"Zoom Out", 0.5}, {"Actual Size", 0.0}};
    for (const auto& [text, factor] : zooms) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromUtf8(text));
        b->setText(QString::fromUtf8(text));
        b->setIcon(ToolIcon(QString::fromUtf8(text)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QObject::connect(b, &QToolButton::clicked, &form, [&form, f = factor] {
            if (!form.DocumentShown()) return;
            if (f > 0)
                form.ZoomBy(f);
            else
                form.ActualSize();
        });
        AddTagged(bar, b, 13);
    }
    form.ShowToolOptions(-1);  // nothing until a tool is chosen
}

} // namespace lumivra
