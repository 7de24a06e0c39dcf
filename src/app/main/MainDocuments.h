#pragma once
// The main window's side of the documents: the host the document table talks to (questions,
// save dialogs, refresh) and the helpers MainForm.cpp uses.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/picture/DocumentHost.h"

namespace lumivra {

class TMainForm;
class TDocumentTable;
class TPicSheet;

class TMainDocumentHost : public IDocumentHost {
public:
    explicit TMainDocumentHost(TMainForm* form) : FForm(form) {}
    bool Confirm(const std::string& text) override;
    TAnswer AskYesNoCancel(const std::string& text) override;
    void Notice(const std::string& text) override;
    std::optional<std::string> AskSaveFileName(TPicSheet& doc, const std::string& title,
                                               const std::string& proposed) override;
    bool MultiImageSave(TPicSheet& doc, const std::string& target) override;
    void RefreshMainWindow() override;

    // The multi-image save options dialog, when the program has one; without it the
    // layers are written as the images of the file with the writer's default options.
    std::function<bool(TPicSheet&, const std::string&)> OnMultiImageSave;

private:
    TMainForm* FForm;
};

std::unique_ptr<TDocumentTable> MakeDocumentTable(IDocumentHost* host);
int OpenDocumentCount(const TDocumentTable& table);
void SetDocumentZoom(TMainForm& form, TPicSheet& doc, double percent);
void BindDocumentCommands(TMainForm& form);
// Closes every document before the program ends; false when one stays open (the user
// cancelled, or its save failed: the error has been shown).
bool CloseAllDocumentsForExit(TMainForm& form);

// Web addresses: a name that contains "http" and is not an existing file.
bool IsWebAddress(const QString& name);
// Reads the picture at an http or https address into a file in the scratch folder and
// returns its path (the caller removes it). Throws ELumivraError with the user's message for
// other schemes, a refused or missing address, a time-out, an oversize answer or an answer
// that is not a picture.
QString DownloadPicture(const QString& address, int timeoutMs = 30000, qint64 maxBytes = 256LL << 20);

} // namespace lumivra
