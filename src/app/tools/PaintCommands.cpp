/*
 * Ties the brush and gradient editors to the main window's painting state. Each edit runs its
 * editor first and, only on Accepted, copies the result into the main brush or gradient and has
 * the options bar's picture redrawn; any other answer leaves the main engines as they were. The
 * editors are children of the main window and are found again by object name, so one instance of
 * each serves every opening.
 */
#include "app/tools/PaintCommands.h"

#include <QDialog>

#include "app/main/MainForm.h"
#include "app/tools/BrushEditForm.h"
#include "app/tools/GrEditForm.h"
#include "app/tools/PaintEngines.h"
#include "app/tools/PaintOptions.h"
#include "core/engines/ZenthBrush.h"

namespace lumivra {

// Only a direct child named GrEditForm is found; under another name or parent, each call would
// build a new editor.
TGrEditForm& GradientEditor(TMainForm& form) {
    auto* f = form.findChild<TGrEditForm*>(QStringLiteral("GrEditForm"), Qt::FindDirectChildrenOnly);
    if (!f) f = new TGrEditForm(&form);
    return *f;
}

TbrushEditForm& BrushEditor(TMainForm& form) {
    auto* f = form.findChild<TbrushEditForm*>(QStringLiteral("brushEditForm"), Qt::FindDirectChildrenOnly);
    // The gradient editor is an argument here, so making the brush editor also makes the gradient
    // editor when there is none yet.
    if (!f) f = new TbrushEditForm(form, GradientEditor(form), &form);
    return *f;
}

void EditMainBrush(TMainForm& form) {
    TbrushEditForm& editor = BrushEditor(form);
    if (editor.Execute() != QDialog::Accepted) return;
    TZenthBrush& brush = MainBrush(form);
    brush.Assign(editor.Brush());
    // Set after Assign, so that the window's foreground colour replaces whatever colour came with
    // the edited brush; Tint comes last to work with the new colour.
    brush.Color = form.Forecolor();
    brush.Tint();
    // The opacity slider shows "iAlpha" when the editor opens; what it is set to stays.
    form.Settings().iAlpha = editor.Opacity();
    RedrawBrushView(form);
}

void EditMainGradient(TMainForm& form, bool setsBrushLength) {
    TGrEditForm& editor = GradientEditor(form);
    TZenthGradient& gradient = MainGradient(form);
    if (editor.Execute(gradient) != QDialog::Accepted) return;
    gradient.Assign(editor.Gradient());
    if (setsBrushLength) MainBrush(form).GradientLength = 100;
    RedrawGradientPicture(form);
}

void BindPaintCommands(TMainForm& form) {
    BrushEditor(form);  // both editors are made now and kept
    form.SetCommandHandler(QStringLiteral("Tools|Managers|Brushes.."), [&form] { EditMainBrush(form); });
    form.SetCommandHandler(QStringLiteral("Tools|Managers|Gradients.."), [&form] { EditMainGradient(form, false); });
    form.AddCommandHandler(QStringLiteral("Tools|Managers|Reload"), [&form] {
        // The editors' preset lists are read again; the gradient editor's copy is replaced
        // at its next opening anyway.
        GradientEditor(form).LoadPresets(GradientPresetsFolder());
        BrushEditor(form).LoadPresets(BrushPresetsFolder());
    });
    QObject::connect(&form, &TMainForm::ForecolorChanged, &form, [&form] {
        TZenthBrush& brush = MainBrush(form);
        brush.Color = form.Forecolor();
        brush.Tint();
        RedrawBrushView(form);
    });
}

} // namespace lumivra
