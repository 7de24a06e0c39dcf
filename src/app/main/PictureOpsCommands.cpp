/*
 * Ties the Edit, Image and Selection menu paths to functions that change or read the active
 * document. Each handler looks the document up when the command runs, not when it is bound, does
 * nothing without one, and ends with a refresh of the main window. Handlers that need a colour ask
 * the form at that same moment. The four dialogs are children of the form, made during binding and
 * found again by type when their command runs.
 */
#include "app/main/PictureOpsCommands.h"

#include "app/document/Clipboard.h"
#include "app/document/ColorRangeForm.h"
#include "app/document/ModifySelectionForm.h"
#include "app/document/PaperSizeForm.h"
#include "app/document/SizeForm.h"
#include "app/main/MainForm.h"
#include "core/picture/ClipboardOps.h"
#include "core/picture/SelectionCommands.h"
#include "core/picture/SizeCommands.h"

namespace lumivra {

namespace {

// The empty name matches a child of any name, so the type alone decides and the form holds one
// dialog of each type. A new dialog gets the form as parent, which also owns and deletes it.
template <typename TForm>
TForm* Dialog(TMainForm& form) {
    auto* d = form.findChild<TForm*>(QString(), Qt::FindDirectChildrenOnly);
    return d ? d : new TForm(&form);
}

// Runs fn on the active document, then refreshes the main window.
template <typename Fn>
void OnDocument(TMainForm& form, const QString& path, Fn fn) {
    // fn is captured by value because the handler outlives this call; the form is captured by
    // reference and must outlive the handler. The refresh follows even when fn changed nothing.
    form.SetCommandHandler(path, [&form, fn] {
        TPicSheet* doc = form.ActiveDocument();
        if (!doc) return;
        fn(*doc);
        form.RefreshMainWindow();
    });
}

} // namespace

void BindPictureOpsCommands(TMainForm& form) {
    // Created now, so they exist from start-up and keep their settings.
    Dialog<TSizeForm>(form);
    Dialog<TPaperSizeForm>(form);
    Dialog<TModifySElectionForm>(form);
    Dialog<TClrRangeFrm>(form);

    // Edit
    OnDocument(form, QStringLiteral("Edit|Copy"), [](TPicSheet& d) { PutPictureOnClipboard(CopyToClipboard(d)); });
    // The form is captured, not the colour, so a background colour changed after binding is the
    // one used.
    OnDocument(form, QStringLiteral("Edit|Cut"), [&form](TPicSheet& d) {
        PutPictureOnClipboard(CutToClipboard(d, form.Settings().OptBackcolor));
    });
    OnDocument(form, QStringLiteral("Edit|Paste"), [](TPicSheet& d) { PasteCommand(d, PictureFromClipboard()); });
    OnDocument(form, QStringLiteral("Edit|Paste in New Layer"),
               [](TPicSheet& d) { PasteInNewLayerCommand(d, PictureFromClipboard()); });
    OnDocument(form, QStringLiteral("Edit|Paste Stretched"),
               [](TPicSheet& d) { PasteStretchedCommand(d, PictureFromClipboard()); });
    // This too goes through OnDocument, so without an active document no new picture is made.
    OnDocument(form, QStringLiteral("Edit|Paste as New Picture"),
               [](TPicSheet& d) { PasteAsNewPictureCommand(d, PictureFromClipboard()); });
    OnDocument(form, QStringLiteral("Edit|Delete"),
               [&form](TPicSheet& d) { DeleteSelection(d, form.Settings().OptBackcolor); });
    OnDocument(form, QStringLiteral("Edit|Crop selection"), [](TPicSheet& d) { CropSelectionCommand(d); });
    OnDocument(form, QStringLiteral("Edit|Fill"), [&form](TPicSheet& d) { FillCommand(d, form.Forecolor()); });

    // Image
    OnDocument(form, QStringLiteral("Image|Image size.."), [&form](TPicSheet& d) { Dialog<TSizeForm>(form)->Execute(d); });
    OnDocument(form, QStringLiteral("Image|Canvas size.."),
               [&form](TPicSheet& d) { Dialog<TPaperSizeForm>(form)->Execute(d); });
    // The last argument carries the direction: 1 turns right, -1 turns left.
    OnDocument(form, QStringLiteral("Image|Rotate|Rotate Right"),
               [](TPicSheet& d) { RotateLayerCommand(d, "Rotate right", 1); });
    OnDocument(form, QStringLiteral("Image|Rotate|Rotate Left"),
               [](TPicSheet& d) { RotateLayerCommand(d, "Rotate left", -1); });

    // Selection
    OnDocument(form, QStringLiteral("Selection|All"), [](TPicSheet& d) { SelectAllCommand(d); });
    OnDocument(form, QStringLiteral("Selection|None"), [](TPicSheet& d) { SelectNoneCommand(d); });
    OnDocument(form, QStringLiteral("Selection|Inverse"), [](TPicSheet& d) { InvertSelectionCommand(d); });
    OnDocument(form, QStringLiteral("Selection|Color Range.."),
               [&form](TPicSheet& d) { Dialog<TClrRangeFrm>(form)->Execute(d); });
    OnDocument(form, QStringLiteral("Selection|Modify.."),
               [&form](TPicSheet& d) { Dialog<TModifySElectionForm>(form)->Execute(d); });
}

} // namespace lumivra
