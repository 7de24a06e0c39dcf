#pragma once
// What the documents need from the program around them: questions and notices to the user,
// the save dialogs, and the main window's refresh. The editor implements it with Qt; the
// CLI and the tests with fixed answers.
#include <optional>
#include <string>

namespace lumivra {

class TPicSheet;

enum class TAnswer { Yes, No, Cancel };

class IDocumentHost {
public:
    virtual ~IDocumentHost() = default;

    // A confirmation with Yes and No; true = Yes.
    virtual bool Confirm(const std::string& text) = 0;
    // A question with Yes, No and Cancel (closing a changed picture); Esc or closing the box
    // answers Cancel. Hosts without a Cancel answer through Confirm.
    virtual TAnswer AskYesNoCancel(const std::string& text) { return Confirm(text) ? TAnswer::Yes : TAnswer::No; }
    // A notice with OK only.
    virtual void Notice(const std::string& text) = 0;
    // The save dialog, proposing a file name; title is "Save File" for "Save" of a new
    // picture and empty for "Save as". The host may set doc.WriteOptions from the dialog's
    // format options. Returns the chosen path, or nothing when cancelled.
    virtual std::optional<std::string> AskSaveFileName(TPicSheet& doc, const std::string& title,
                                                       const std::string& proposed) = 0;
    // The multi-image save options dialog for an icon, GIF or TIFF target; true when it
    // closed with OK (it writes the file itself).
    virtual bool MultiImageSave(TPicSheet& doc, const std::string& target) = 0;
    // Rebuilds the panels, captions and enabled states from the active document.
    virtual void RefreshMainWindow() = 0;
};

// Answers No to every question, cancels every dialog and ignores notices: for headless use.
class TSilentDocumentHost : public IDocumentHost {
public:
    bool Confirm(const std::string&) override { return false; }
    void Notice(const std::string&) override {}
    std::optional<std::string> AskSaveFileName(TPicSheet&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool MultiImageSave(TPicSheet&, const std::string&) override { return false; }
    void RefreshMainWindow() override {}
};

} // namespace lumivra
