/*
 * Sends each question, notice, file dialog and modal window either to the installed handler or to
 * a Qt dialog. The public calls look at GHandler first, and with one installed its reply stands
 * for the user's answer and no Qt box opens here. SaveFileAsking is built on SaveFile and Ask, and
 * RunCommand on Error, so they follow the same route.
 */
#include "app/services/Prompt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <new>

#include "core/Errors.h"

namespace lumivra {

namespace {
// Turns null when the parent window is destroyed, so a later box opens without a parent instead of
// using a dangling pointer.
QPointer<QWidget> GParent;
TPromptHandler GHandler;

QString Title() { return QApplication::applicationName().isEmpty() ? QStringLiteral("Lumivra") : QApplication::applicationName(); }
} // namespace

void TPrompt::SetParent(QWidget* parent) { GParent = parent; }

TPromptHandler TPrompt::SetHandler(TPromptHandler handler) {
    // The previous handler is handed back so that a caller can reinstall it afterwards.
    TPromptHandler old = std::move(GHandler);
    GHandler = std::move(handler);
    return old;
}

bool TPrompt::Ask(const QString& text) {
    if (GHandler) return GHandler({TPromptKind::Question, text, {}, {}, nullptr}).Yes;
    return QMessageBox::question(GParent, Title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
           QMessageBox::Yes;
}

TPrompt::TChoice TPrompt::AskYesNoCancel(const QString& text) {
    if (GHandler) {
        TPromptRequest request{TPromptKind::Question, text, {}, {}, nullptr};
        request.WithCancel = true;
        const TPromptReply reply = GHandler(request);
        // Cancel is tested before Yes, so a reply with both set is a Cancel; a reply with neither
        // is No.
        return reply.Cancel ? TChoice::Cancel : reply.Yes ? TChoice::Yes : TChoice::No;
    }
    QMessageBox box(QMessageBox::Question, Title(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    GParent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes: return TChoice::Yes;
    case QMessageBox::No: return TChoice::No;
    default: return TChoice::Cancel;  // Cancel, Esc, or the box closed
    }
}

void TPrompt::Notice(const QString& text) {
    if (GHandler) {
        GHandler({TPromptKind::Notice, text, {}, {}, nullptr});
        return;
    }
    QMessageBox::information(GParent, Title(), text);
}

void TPrompt::Error(const QString& text) {
    if (GHandler) {
        GHandler({TPromptKind::Error, text, {}, {}, nullptr});
        return;
    }
    QMessageBox::critical(GParent, Title(), text);
}

// Reads what() as UTF-8 and goes through the text overload, so a handler sees these errors too.
void TPrompt::Error(const std::exception& e) { Error(QString::fromUtf8(e.what())); }

QString TPrompt::OpenFile(const QString& title, const QString& folder, const QString& filter) {
    if (GHandler) return GHandler({TPromptKind::OpenFile, title, folder, filter, nullptr}).FileName;
    return QFileDialog::getOpenFileName(GParent, title, folder, filter);
}

QString TPrompt::SaveFile(const QString& title, const QString& proposed, const QString& filter) {
    if (GHandler) return GHandler({TPromptKind::SaveFile, title, proposed, filter, nullptr}).FileName;
    // The overwrite question is the program's own, asked after the dialog.
    return QFileDialog::getSaveFileName(GParent, title, proposed, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString TPrompt::SaveFileAsking(const QString& title, const QString& proposed, const QString& filter,
                                const QString& defaultSuffix) {
    QString name = SaveFile(title, proposed, filter);
    if (name.isEmpty()) return {};
    // Added before the existence test, so the question is about the final name. With ".crv", "pic"
    // becomes "pic.crv", while "pic.png" and "my.pic" already have a suffix and stay.
    if (!defaultSuffix.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += defaultSuffix;
    if (QFileInfo::exists(name) && !Ask(QStringLiteral("File:%1 already exists. Save it anyway?").arg(name))) return {};
    return name;
}

int TPrompt::Exec(QDialog& dialog) {
    // The handler gets the dialog itself and can work its controls; its Result replaces the value
    // of exec().
    if (GHandler) return GHandler({TPromptKind::Dialog, dialog.windowTitle(), {}, {}, &dialog}).Result;
    return dialog.exec();
}

// Exceptions not derived from std::exception pass through to the caller.
bool RunCommand(const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to come first for this fixed
        // text to be shown instead of what().
        TPrompt::Error(QStringLiteral("Not enough memory to complete the operation."));
    } catch (const std::exception& e) {
        TPrompt::Error(e);
    }
    return false;
}

} // namespace lumivra
