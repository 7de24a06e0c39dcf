#include "app/output/WebSaveCommands.h"

#include "app/main/MainForm.h"
#include "app/output/IconSave.h"
#include "app/output/WebSave.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

void BindWebSaveCommands(TMainForm& form) {
    // Both windows are made once and keep their settings for the rest of the run; the
    // multi-image one is found by the document host when a save needs it.
    auto* web = new TWOForm(&form);
    new TIcoSaveFrm(&form);
    web->ShowFileExists = [&form] { return form.Settings().ShowFileExists; };
    form.SetCommandHandler(QStringLiteral("File|Save for Web"), [&form, web] {
        TPicSheet* doc = form.ActiveDocument();
        if (!doc || doc->Pic.LayerCount() == 0) return;
        web->ShowFor(doc->Pic.CurrentLayer().Bitmap, QString::fromStdString(doc->FileName), doc->WriteOptions);
    });
}

} // namespace lumivra
