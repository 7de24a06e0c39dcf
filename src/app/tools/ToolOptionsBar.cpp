/*
 * Fills the options bar once with the items of the tools and ties them to the main window. Each
 * item goes through AddTagged, so the bar holds one flat row in which a tag alone decides what is
 * visible. The edits push their values into the form through setter pointers, and the zoom buttons
 * call the form directly. Start values are set before the signals are connected, so building the
 * bar calls no setter.
 */
#include "app/tools/ToolOptionsBar.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <utility>

#include "app/main/MainForm.h"
#include "app/tools/ToolIcons.h"

namespace lumivra {

namespace {

// The tag goes on the action that addWidget returns, not on the widget, because a toolbar shows
// and hides an embedded widget through its action. ShowToolOptions compares data(); an action
// without data is left alone there.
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
        // Clearing the box fires toggled(false), which calls the setter with 0 a second time; the
        // value stays 0.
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

} // namespace

void BuildToolOptionsBar(TMainForm& form, QToolBar* bar) {
    AddFixedSize(form, bar, "chFixedWidth", "spinFW", QStringLiteral("Fixed width"), &TMainForm::SetFixedWidth);
    AddFixedSize(form, bar, "chFixedHeight", "spinFH", QStringLiteral("Fixed height"), &TMainForm::SetFixedHeight);
    AddTolerance(form, bar, "cxBarEditItem3", 4, form.MagicWandTolerance(), &TMainForm::SetMagicWandTolerance);
    AddTolerance(form, bar, "cxBarEditItem14", 10, form.FillTolerance(), &TMainForm::SetFillTolerance);
    // Tools without options say so.
    const std::pair<const char*, int> notes[] = {{"No options for lasso", 1}, {"No options for polygonal lasso", 2},
                                                 {"No options for move", 3},  {"No options for crop", 5},
                                                 {"No options for line", 9},  {"No options for color picker", 12}};
    for (const auto& [text, tag] : notes) AddTagged(bar, new QLabel(QString::fromUtf8(text)), tag);
    // The zoom tool: the zoom commands.
    const std::pair<const char*, double> zooms[] = {{"Zoom In", 2.0}, {"Zoom Out", 0.5}, {"Actual Size", 0.0}};
    // The factor 0.0 is a marker for "Actual Size", not a zoom: the click handler multiplies only
    // by factors above 0. The factor is copied into the handler because the loop variable is gone
    // when the click comes.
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
    // Comes last because it hides only the actions already on the bar; -1 matches none of the tags
    // used above.
    form.ShowToolOptions(-1);  // nothing until a tool is chosen
}

} // namespace lumivra
