#pragma once
// One place through which the editor asks the user something or tells them something:
// questions, notices, the standard error box, the file dialogs and modal windows. Tests install
// a handler that answers instead of the user.
#include <QString>
#include <exception>
#include <functional>

class QDialog;
class QWidget;

namespace lumivra {

enum class TPromptKind {
    Question,   // Yes / No
    Notice,     // information, OK
    Error,      // the standard error box
    OpenFile,   // file open dialog
    SaveFile,   // file save dialog
    Dialog      // a modal window of the program
};

struct TPromptRequest {
    TPromptKind Kind = TPromptKind::Notice;
    QString Text;      // message, or the dialog's title for file dialogs
    QString Folder;    // file dialogs: start folder / proposed name
    QString Filter;    // file dialogs: filter list ";;"-separated
    QDialog* Dialog = nullptr;  // Kind == Dialog
    bool WithCancel = false;    // Question: offers Cancel besides Yes and No
};

struct TPromptReply {
    bool Yes = false;     // Question
    bool Cancel = false;  // Question with Cancel: Cancel (or Esc) was chosen; wins over Yes
    QString FileName;     // OpenFile, SaveFile: empty = cancelled
    int Result = 0;       // Dialog: QDialog::Accepted or Rejected
};

using TPromptHandler = std::function<TPromptReply(const TPromptRequest&)>;

class TPrompt {
public:
    // Parent window of the boxes (the main window); may stay null.
    static void SetParent(QWidget* parent);
    // Installs a handler that answers every request (tests); an empty one restores the user.
    static TPromptHandler SetHandler(TPromptHandler handler);

    static bool Ask(const QString& text);
    enum class TChoice { Yes, No, Cancel };
    // Yes, No and Cancel; Esc and closing the box answer Cancel.
    static TChoice AskYesNoCancel(const QString& text);
    static void Notice(const QString& text);
    static void Error(const QString& text);
    // Shows the message of a failed command in the error box.
    static void Error(const std::exception& e);
    static QString OpenFile(const QString& title, const QString& folder, const QString& filter);
    static QString SaveFile(const QString& title, const QString& proposed, const QString& filter);
    // The save dialog, then: defaultSuffix (".crv", with its dot) added to a name without
    // one, and "File:<name> already exists. Save it anyway?" asked for an existing file.
    // Empty when the dialog was cancelled or the question answered No.
    static QString SaveFileAsking(const QString& title, const QString& proposed, const QString& filter,
                                  const QString& defaultSuffix = {});
    static int Exec(QDialog& dialog);
};

// Runs a command; an exception it throws ends the command and its message goes to the error
// box. Returns false when the command failed.
bool RunCommand(const std::function<void()>& command);

} // namespace lumivra
