/*
 * Connects the menu commands for filters, curves, calculations and tiling to their dialogs.
 * BindFilterCommands creates the dialogs and the main curve as children of the main window, and
 * the handlers look them up again on each call, so every command reuses one instance. Handlers
 * made with OnDocument do nothing without an active document. Where a history step is recorded
 * depends on the command: some record before the dialog and step back on Cancel, others only after
 * OK.
 */
#include "app/effects/FilterCommands.h"

#include <QAction>

#include "app/effects/CalcForm.h"
#include "app/effects/CurvesForm.h"
#include "app/effects/FilterForm.h"
#include "app/effects/NoiseRemoveForm.h"
#include "app/effects/TileForm.h"
#include "app/main/MainForm.h"
#include "core/effects/BitmapFX.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

// Holds the main window's curve as a child of the form.
class TMainCurveHolder : public QObject {
public:
    // The name is what MainCurve searches by. The class has no Q_OBJECT, so its type alone would
    // not tell it apart from other child objects.
    explicit TMainCurveHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("MainCurve")); }
    TZenthCurve Curve;
};

template <typename TForm>
TForm* Dialog(TMainForm& form) {
    // Only direct children count, so a dialog of the same type nested inside another window is not
    // picked up.
    auto* d = form.findChild<TForm*>(QString(), Qt::FindDirectChildrenOnly);
    return d ? d : new TForm(&form);
}

// Runs fn on the active document, then refreshes the main window.
template <typename Fn>
void OnDocument(TMainForm& form, const QString& path, Fn fn) {
    // fn is copied into the handler, which runs long after this call has returned. The refresh
    // also follows a cancelled dialog.
    form.SetCommandHandler(path, [&form, fn] {
        TPicSheet* doc = form.ActiveDocument();
        if (!doc) return;
        fn(*doc);
        form.RefreshMainWindow();
    });
}

} // namespace

// Creates the curve on first use. The reference stays valid as long as the main window, which owns
// the holder.
TZenthCurve& MainCurve(TMainForm& form) {
    auto* holder = form.findChild<TMainCurveHolder*>(QStringLiteral("MainCurve"), Qt::FindDirectChildrenOnly);
    if (!holder) holder = new TMainCurveHolder(&form);
    return holder->Curve;
}

void BindFilterCommands(TMainForm& form) {
    Dialog<TFilterForm>(form);
    Dialog<TNRForm>(form);
    Dialog<TCEForm>(form);
    Dialog<TCalcForm>(form);
    Dialog<TTileForm>(form);
    MainCurve(form);

    // The filter dialog's commands: record, show the dialog (Cancel steps back), refresh.
    for (const TFilterCommand& c : FilterCommands()) {
        const QString path = QString::fromStdString(c.Menu);
        const QString title = QString::fromStdString(c.Title);
        QStringList descriptions;
        for (const std::string& d : c.Descriptions) descriptions << QString::fromStdString(d);
        if (QAction* a = form.Command(path)) a->setStatusTip(title);  // the item's hint
        const std::string history = c.HistoryName;
        // The strings are captured by value because they belong to one turn of the loop; only the
        // form is held by reference.
        OnDocument(form, path, [&form, title, descriptions, history](TPicSheet& d) {
            d.RecordAction(history, false);
            Dialog<TFilterForm>(form)->Execute(d, title, descriptions);
        });
    }

    // Recorded only after OK, by the dialog.
    OnDocument(form, QStringLiteral("Filters|Noise|Advanced Noise Remove.."),
               [&form](TPicSheet& d) { Dialog<TNRForm>(form)->Execute(d); });

    OnDocument(form, QStringLiteral("Image|Adjust|Curves.."), [&form](TPicSheet& d) {
        TCEForm* f = Dialog<TCEForm>(form);
        const TRaster* picture = d.Pic.LayerCount() ? &d.Pic.CurrentLayer().Bitmap.Colour : nullptr;
        // Edits start from the main curve but are not written back to it. Cancel returns before
        // anything is recorded, so there is no step to undo.
        if (f->Execute(MainCurve(form), picture) != QDialog::Accepted) return;
        // The step is recorded before the work copy is put back, so it precedes the change to the
        // picture.
        d.RecordAction("Curve", false);
        d.TakeWorkCopy();
        f->ApplyCurve(d.WorkCopy);
        d.PutWorkCopy();
    });
    // Bound without OnDocument, because the main curve can be edited with no document open; the
    // picture is then null and the dialog hides its preview. OK changes the main curve and no
    // picture.
    form.SetCommandHandler(QStringLiteral("Tools|Managers|Curves.."), [&form] {
        TCEForm* f = Dialog<TCEForm>(form);
        TPicSheet* doc = form.ActiveDocument();
        const TRaster* picture = doc && doc->Pic.LayerCount() ? &doc->Pic.CurrentLayer().Bitmap.Colour : nullptr;
        if (f->Execute(MainCurve(form), picture) == QDialog::Accepted) MainCurve(form).Assign(f->Curve());
    });

    OnDocument(form, QStringLiteral("Image|Calculations.."), [&form](TPicSheet& d) {
        // Must come before Execute, whose Undo on any result but OK takes back exactly this step.
        d.RecordAction("Calculations", false);
        Dialog<TCalcForm>(form)->Execute(d);
    });
    OnDocument(form, QStringLiteral("Image|Tile.."), [&form](TPicSheet& d) {
        d.RecordAction("Tile", false);
        Dialog<TTileForm>(form)->Execute(d);
    });
}

} // namespace lumivra
