#pragma once
// Shared pieces of the app tests: a prompt script that answers the program's questions and
// dialogs, a clean settings folder, and small picture files.
#include <QDialog>
#include <QDir>
#include <QStringList>
#include <deque>
#include <functional>

#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "core/io/PictureIO.h"

namespace lumivra::test {

// Answers every request of the prompt service: questions from a queue of answers (No when
// empty; questions with Cancel from Choices first), file dialogs from a queue of names
// (cancel when empty), modal dialogs through a callback (rejected without one). Records
// every request.
struct TPromptScript {
    std::deque<bool> Answers;
    // Questions with Cancel take their answer from here first (then from Answers).
    std::deque<TPrompt::TChoice> Choices;
    std::deque<QString> Files;
    std::function<int(QDialog&)> OnDialog;
    QList<TPromptRequest> Requests;
    TPromptHandler Old;

    TPromptScript() {
        Old = TPrompt::SetHandler([this](const TPromptRequest& r) {
            Requests.push_back(r);
            TPromptReply reply;
            switch (r.Kind) {
            case TPromptKind::Question:
                if (r.WithCancel && !Choices.empty()) {
                    reply.Yes = Choices.front() == TPrompt::TChoice::Yes;
                    reply.Cancel = Choices.front() == TPrompt::TChoice::Cancel;
                    Choices.pop_front();
                } else if (!Answers.empty()) {
                    reply.Yes = Answers.front();
                    Answers.pop_front();
                }
                break;
            case TPromptKind::OpenFile:
            case TPromptKind::SaveFile:
                if (!Files.empty()) {
                    reply.FileName = Files.front();
                    Files.pop_front();
                }
                break;
            case TPromptKind::Dialog:
                reply.Result = OnDialog ? OnDialog(*r.Dialog) : int(QDialog::Rejected);
                break;
            default: break;
            }
            return reply;
        });
    }
    ~TPromptScript() { TPrompt::SetHandler(std::move(Old)); }

    QStringList Texts(TPromptKind kind) const {
        QStringList out;
        for (const TPromptRequest& r : Requests)
            if (r.Kind == kind) out << r.Text;
        return out;
    }
    int Count(TPromptKind kind) const { return int(Texts(kind).size()); }
};

// Empties the settings folder the test program was given.
inline void ClearConfig() {
    QDir dir(ConfigDir());
    dir.removeRecursively();
    QDir().mkpath(ConfigDir());
}

// Writes a w x h picture of one colour (TColor) with a diagonal of another, as PNG or BMP by
// the extension.
inline void WriteTestPicture(const QString& path, int w, int h, TColor colour = 0x3060A0) {
    TLayerBitmap bmp(w, h, colour, 255);
    for (int i = 0; i < std::min(w, h); ++i) bmp.Colour.SetColor(i, i, 0xFFFFFF);
    WritePicture(path.toStdString(), {TPictureImage{bmp, 0}});
}

} // namespace lumivra::test
