#pragma once
// Crash recovery of the editor. While the editor runs, every document with unsaved changes
// is copied in the background to a recovery file (core/picture/Recovery.h) a while after
// its last change: the copy of the picture is taken on the window's thread, compressing and
// writing happen on a worker thread, and the user's own file is never touched.
//
// Files live in $XDG_STATE_HOME/lumivra/recovery/<session>/ (~/.local/state when the
// variable is not set), one folder per running editor, held by a lock on its "lock" file
// that the system releases when the process ends in any way. A folder whose lock can be
// taken belongs to an editor that crashed or was killed: at the next start each of its
// pictures is offered for restoring (layers, names, blend modes, opacity, selection; the
// history starts anew); a declined picture is discarded. A saved or closed document's file
// goes at once, and a clean shutdown removes the whole folder.
//
// Hooks: StartRecovery at the first activation of the main window, EndRecovery at its
// shutdown.
#include <QObject>
#include <QString>
#include <QTimer>
#include <future>
#include <map>

namespace lumivra {

class TMainForm;
class TPicSheet;

class TRecovery : public QObject {
    Q_OBJECT
public:
    explicit TRecovery(TMainForm& form);
    ~TRecovery() override;

    // $XDG_STATE_HOME/lumivra/recovery, no trailing separator.
    static QString Folder();
    // Milliseconds from a document's last change to its copy: LUMIVRA_RECOVERY_DELAY_MS
    // when set (tests), else two minutes. Work that never pauses that long is copied once
    // its oldest uncopied change is five times as old.
    static int DelayMs();

    // Offers the pictures of editors that ended without a clean shutdown, one question
    // each. Returns the number restored.
    int OfferRestore();
    // Looks at every document: copies those changed and quiet for DelayMs, removes the files
    // of documents saved or closed since.
    void Poll();
    // Waits for the copy being written, if any.
    void WaitForWriting();
    // Removes this session's folder (clean shutdown).
    void End();

    QString SessionFolder() const { return FSession; }

private:
    struct TWatch {
        std::uint64_t Version = 0;      // Version() + SelectionVersion() when last seen
        qint64 ChangedAt = 0;           // when that changed (ms since the epoch)
        qint64 PendingSince = 0;        // the first change the recovery file does not hold
        std::uint64_t SavedVersion = 0;  // what the recovery file holds (0: no file)
        QString Path;
    };
    bool CollectFinished();
    QString PathFor(const TPicSheet& doc);

    TMainForm& FForm;
    QString FSession;
    int FLockFd = -1;
    int FNextFile = 1;
    QTimer FTimer;
    std::map<const TPicSheet*, TWatch> FWatch;
    std::future<void> FWriting;
    bool FEnded = false;
};

// The hooks of the main window: StartRecovery creates the form's recovery (a child of the
// form) and offers what an earlier session left; returns whether a picture was restored.
// EndRecovery removes this session's files.
bool StartRecovery(TMainForm& form);
void EndRecovery(TMainForm& form);
TRecovery* FormRecovery(TMainForm& form);

} // namespace lumivra
