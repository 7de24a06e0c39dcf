/*
 * Keeps recovery copies of unsaved pictures and offers those of sessions that ended without
 * cleaning up. A timer drives Poll, which compares version numbers per document and hands at most
 * one picture at a time to a worker thread. FWatch remembers what each document's file holds and
 * is used on the form's thread only. The lock on the session folder tells a running editor from a
 * dead one, so it is taken in the constructor and released last, in End.
 */
#include "app/main/Recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/Recovery.h"

namespace lumivra {

namespace {

// Poll visits slots 0 to 64; an empty one gives null and is skipped.
constexpr int kSlots = 65;
constexpr int kDefaultDelayMs = 2 * 60 * 1000;

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// An exclusive lock on folder/lock, without waiting; -1 when another process holds it.
int LockFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/lock"));
    // O_CLOEXEC keeps the descriptor out of programs the editor starts; one that inherited it
    // would hold the lock after the editor has gone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    // The lock lasts as long as this descriptor is open, so the caller must keep it and close it
    // to let go.
    return fd;
}

// Folds both counters into one number, so that a step in either shows as a difference. Version 2
// with selection version 3 gives 2 * 4294967297 + 3 = 8589934597.
std::uint64_t Versions(const TPicSheet& doc) { return doc.Version() * 0x100000001ull + doc.SelectionVersion(); }

} // namespace

QString TRecovery::Folder() {
    // The XDG rule: only an absolute path counts.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/lumivra/recovery");
}

// An unset, non-numeric or negative value gives the default; 0 is accepted and makes a change due
// at the very poll that sees it.
int TRecovery::DelayMs() {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("LUMIVRA_RECOVERY_DELAY_MS", &ok);
    return ok && v >= 0 ? v : kDefaultDelayMs;
}

TRecovery::TRecovery(TMainForm& form) : QObject(&form), FForm(form) {
    setObjectName(QStringLiteral("Recovery"));
    const QString root = Folder();
    // The copies are the user's pictures: only the user may look into the folders.
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    QDir().mkpath(root);
    QFile::setPermissions(root, ownerOnly);
    // The time beside the process id keeps the name distinct when the system hands out an old id
    // again.
    FSession = root + QStringLiteral("/session-%1-%2").arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch());
    QDir().mkpath(FSession);
    QFile::setPermissions(FSession, ownerOnly);
    FLockFd = LockFolder(FSession);
    // Often enough that a copy follows the delay closely; the look at the documents is cheap.
    FTimer.setInterval(std::clamp(DelayMs() / 4, 20, 5000));
    connect(&FTimer, &QTimer::timeout, this, &TRecovery::Poll);
    FTimer.start();
}

// End returns at once on a second call, so an earlier EndRecovery does no harm here.
TRecovery::~TRecovery() { End(); }

// The number rises with each call, so no file name is used twice in a session, even for the same
// document.
QString TRecovery::PathFor(const TPicSheet&) {
    return FSession + QStringLiteral("/picture-%1.lrec").arg(FNextFile++);
}

// Asks without blocking whether the worker is free. get() empties the future, so later calls
// return true straight away.
bool TRecovery::CollectFinished() {
    if (!FWriting.valid()) return true;
    if (FWriting.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    FWriting.get();
    return true;
}

void TRecovery::WaitForWriting() {
    if (FWriting.valid()) FWriting.get();
}

void TRecovery::Poll() {
    // While a copy is being written the whole round is skipped, so no file is removed under the
    // worker.
    if (FEnded || !CollectFinished()) return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::map<const TPicSheet*, TWatch> seen;
    const TPicSheet* toCopy = nullptr;
    for (int slot = 0; slot < kSlots; ++slot) {
        const TPicSheet* doc = FForm.Documents().Document(slot);
        if (!doc || !doc->Open) continue;
        TWatch w;
        if (auto it = FWatch.find(doc); it != FWatch.end()) w = it->second;
        if (!doc->Modified) {
            // Saved (or never changed): the user's file holds it; no copy is kept.
            if (!w.Path.isEmpty()) QFile::remove(w.Path);
            w = TWatch{};
            // The watch starts over from the present version with an empty path; the next edit
            // differs from it and leads to a new file.
            w.Version = Versions(*doc);
            seen[doc] = w;
            continue;
        }
        if (Versions(*doc) != w.Version) {
            // Set only by the first change after a copy, or the first ever; later edits move
            // ChangedAt alone, which is what lets the upper limit run out.
            if (w.SavedVersion == w.Version || w.PendingSince == 0) w.PendingSince = now;
            w.Version = Versions(*doc);
            w.ChangedAt = now;
        }
        // With the default delay a copy is due after 2 minutes of quiet, or 10 minutes after the
        // oldest uncopied change if edits keep coming.
        const bool due = now - w.ChangedAt >= DelayMs() || now - w.PendingSince >= 5LL * DelayMs();
        // After a copy PendingSince is 0, which makes due true, so the version comparison is what
        // prevents needless rewriting. Other due documents wait for a later round.
        if (!toCopy && w.SavedVersion != w.Version && due) toCopy = doc;
        seen[doc] = w;
    }
    // Documents closed since: their copies go.
    for (const auto& [doc, w] : FWatch)
        if (!seen.count(doc) && !w.Path.isEmpty()) QFile::remove(w.Path);
    FWatch = std::move(seen);
    if (!toCopy) return;

    // One copy at a time: the picture is copied here, the rest happens on a worker thread.
    TWatch& w = FWatch[toCopy];
    if (w.Path.isEmpty()) w.Path = PathFor(*toCopy);
    // Marked before the write ends: an edit made meanwhile changes Version and so asks for another
    // copy.
    w.SavedVersion = w.Version;
    w.PendingSince = 0;
    auto copy = std::make_shared<TRecoveredPicture>();
    copy->FileName = toCopy->FileName;
    copy->Animated = toCopy->Animated;
    copy->FrameDelay = toCopy->FrameDelay;
    copy->Picture = toCopy->Pic;
    const std::string path = QFile::encodeName(w.Path).toStdString();
    // The async policy starts a thread at once; a deferred task would never report ready to
    // CollectFinished. FWriting is empty here, since assigning over a running task would block.
    FWriting = std::async(std::launch::async, [copy, path] {
        try {
            WriteRecoveryFile(path, *copy);
        } catch (const std::exception& e) {
            // A full disk or a read-only folder: the editor goes on; the next change tries again.
            std::fprintf(stderr, "lumivra: recovery copy not written: %s\n", e.what());
        }
    });
}

int TRecovery::OfferRestore() {
    int restored = 0;
    const QDir root(Folder());
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = folder.absoluteFilePath();
        if (path == QFileInfo(FSession).absoluteFilePath()) continue;
        const int fd = LockFolder(path);
        if (fd < 0) continue;  // an editor that is running now
        bool keep = false;
        // Time order is newest first, so Reversed asks about the oldest picture first.
        for (const QFileInfo& file : QDir(path).entryInfoList({QStringLiteral("*.lrec")}, QDir::Files, QDir::Time | QDir::Reversed)) {
            TRecoveredPicture picture;
            try {
                picture = ReadRecoveryFile(QFile::encodeName(file.absoluteFilePath()).toStdString());
            } catch (const ELumivraError& e) {
                TPrompt::Error(QStringLiteral("A recovered picture cannot be read and is discarded.\n") + FromStd(e.what()));
                QFile::remove(file.absoluteFilePath());
                continue;
            }
            const QString name = FromStd(TDocumentTable::FileNameOnly(picture.FileName));
            const QString when = file.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            if (!TPrompt::Ask(QStringLiteral("Lumivra was not closed properly. Restore the picture \"%1\" as it was at %2?")
                                  .arg(name, when))) {
                QFile::remove(file.absoluteFilePath());
                continue;
            }
            try {
                TDocumentTable& table = FForm.Documents();
                std::vector<TOpenedImage> first;
                // The first layer's bitmap serves only to open a document; the whole recovered
                // picture replaces it below.
                first.push_back(TOpenedImage{picture.Picture.Layers[0].Bitmap, 0});
                TPicSheet& doc = table.OpenImages(picture.FileName, std::move(first), false);
                doc.Pic = std::move(picture.Picture);
                doc.Animated = picture.Animated;
                doc.FrameDelay = picture.FrameDelay;
                // The history starts anew from the restored picture, which is not saved yet.
                doc.ClearHistory();
                doc.RecordAction(doc.FileName, false);
                doc.Changed();
                doc.SelectionChanged();
                doc.Modified = true;
                // This session keeps the file until the picture is saved or closed, so a
                // second crash loses nothing either.
                TWatch w;
                // Taken after the calls above, so that Poll does not mistake the restoring itself
                // for a new edit.
                w.Version = w.SavedVersion = Versions(doc);
                w.Path = PathFor(doc);
                // If the move fails, 0 marks the file as missing, and as ChangedAt is also 0 the
                // next poll finds a new copy due.
                if (!QFile::rename(file.absoluteFilePath(), w.Path)) w.SavedVersion = 0;
                FWatch[&doc] = w;
                ++restored;
            } catch (const std::exception& e) {
                TPrompt::Error(e);
                keep = true;  // offered again at the next start
            }
        }
        ::close(fd);
        // Restored files have been moved out by now, so this clears only the lock file and
        // leftovers.
        if (!keep) QDir(path).removeRecursively();
    }
    if (restored) FForm.RefreshMainWindow();
    return restored;
}

// The order matters: no new poll may start, the worker must finish before its folder goes, and the
// lock is held until then so that another starting editor does not take the folder for a crashed
// one.
void TRecovery::End() {
    if (FEnded) return;
    FEnded = true;
    FTimer.stop();
    WaitForWriting();
    QDir(FSession).removeRecursively();
    if (FLockFd >= 0) ::close(FLockFd);
    FLockFd = -1;
}

TRecovery* FormRecovery(TMainForm& form) { return form.findChild<TRecovery*>(QStringLiteral("Recovery"), Qt::FindDirectChildrenOnly); }

// An existing recovery object is used again, so a second call makes no second session folder.
bool StartRecovery(TMainForm& form) {
    TRecovery* r = FormRecovery(form);
    if (!r) r = new TRecovery(form);
    return r->OfferRestore() > 0;
}

void EndRecovery(TMainForm& form) {
    if (TRecovery* r = FormRecovery(form)) r->End();
}

} // namespace lumivra
