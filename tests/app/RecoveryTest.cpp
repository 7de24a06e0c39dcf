// Crash recovery: background copies of changed pictures, the offer at the next start, and
// an editor killed with SIGKILL whose pictures come back.
//
// Run with "--killed-editor PICTURE" this program is the editor that gets killed: it opens
// the picture, changes it, waits for its recovery copy, prints "ready" and runs until the
// test kills it.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

#include "AppTestSupport.h"
#include "app/main/MainForm.h"
#include "app/main/Recovery.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/LayerCommands.h"
#include "core/picture/Recovery.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// What the killed editor does to its picture: a second layer with its own name, opacity
// and blend mode, painted pixels, and a selection.
void MakeChanges(TPicSheet& doc) {
    CreateTransparentLayer(doc);
    doc.RecordAction("Layer Properties", false);
    SetLayerProperties(doc, "Glow", 90, 5);
    doc.RecordAction("Brush", false);
    doc.Pic.CurrentLayer().Bitmap.Colour.SetColor(3, 2, 0x00FF00);
    doc.Pic.CurrentLayer().Bitmap.Alpha.Set(3, 2, 200);
    doc.Changed();
    doc.RecordAction("Rectangle Select", true);
    doc.Pic.Selection().SelectRect({2, 1, 9, 5});
    doc.SelectionChanged();
}

void ExpectChanged(const TPicSheet& doc) {
    QCOMPARE(doc.Pic.LayerCount(), 2);
    QCOMPARE(doc.Pic.Layers[0].Name, std::string("Background"));
    const TLayer& glow = doc.Pic.Layers[1];
    QCOMPARE(glow.Name, std::string("Glow"));
    QCOMPARE(glow.Opacity, 90);
    QCOMPARE(glow.BlendMode, 5);
    QCOMPARE(glow.Bitmap.Colour.GetColor(3, 2), TColor(0x00FF00));
    QCOMPARE(int(glow.Bitmap.Alpha.Get(3, 2)), 200);
    QCOMPARE(int(glow.Bitmap.Alpha.Get(4, 2)), 0);
    QCOMPARE(doc.Pic.Layers.CurrentIndex(), 1);
    QVERIFY(doc.Pic.HasSelection());
    QVERIFY(doc.Pic.Selection().IsSelected(2, 1));
    QVERIFY(doc.Pic.Selection().IsSelected(8, 4));
    QVERIFY(!doc.Pic.Selection().IsSelected(9, 4));
    QVERIFY(!doc.Pic.Selection().IsSelected(1, 1));
}

QStringList RecoveryFiles(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, {QStringLiteral("*.lrec")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
}

int RunKilledEditor(int argc, char** argv) {
    QApplication app(argc, argv);
    TMainForm form;
    form.SetStartFile(QString::fromLocal8Bit(argv[2]));
    form.ShowAtStart();
    form.FormActivate();
    TPicSheet* doc = form.Documents().Active();
    TRecovery* recovery = FormRecovery(form);
    if (!doc || !recovery) return 3;
    MakeChanges(*doc);
    QElapsedTimer clock;
    clock.start();
    while (RecoveryFiles(recovery->SessionFolder()).isEmpty()) {
        if (clock.elapsed() > 60000) return 4;
        QTest::qWait(20);
    }
    recovery->WaitForWriting();
    std::printf("ready\n");
    std::fflush(stdout);
    return QApplication::exec();  // until killed
}

} // namespace

class RecoveryTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString Picture() {
        const QString p = FDir.filePath(QStringLiteral("photo.png"));
        if (!QFile::exists(p)) test::WriteTestPicture(p, 12, 8);
        return p;
    }
    static QByteArray Bytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init() {
        test::ClearConfig();
        qputenv("XDG_STATE_HOME", FDir.filePath(QStringLiteral("state")).toLocal8Bit());
        qputenv("LUMIVRA_RECOVERY_DELAY_MS", "50");
        QDir(TRecovery::Folder()).removeRecursively();
    }

    void folderFollowsXdgStateHome() {
        QCOMPARE(TRecovery::Folder(), FDir.filePath(QStringLiteral("state/lumivra/recovery")));
        qputenv("XDG_STATE_HOME", "relative/path");  // not absolute: ignored
        QCOMPARE(TRecovery::Folder(), QDir::homePath() + QStringLiteral("/.local/state/lumivra/recovery"));
    }

    // A changed picture is copied after the delay, never over the user's file; saving
    // removes the copy, and a clean shutdown leaves nothing.
    void changedPictureIsCopiedUntilSaved() {
        TPromptScript prompts;
        const QString picture = Picture();
        const QByteArray original = Bytes(picture);
        TMainForm form;
        form.SetStartFile(picture);
        form.ShowAtStart();
        form.FormActivate();
        TRecovery* recovery = FormRecovery(form);
        QVERIFY(recovery);
        TPicSheet& doc = *form.Documents().Active();
        QTest::qWait(200);
        QVERIFY2(RecoveryFiles(TRecovery::Folder()).isEmpty(), "an unchanged picture has no copy");

        MakeChanges(doc);
        QTRY_COMPARE_WITH_TIMEOUT(RecoveryFiles(recovery->SessionFolder()).size(), 1, 20000);
        recovery->WaitForWriting();
        TPicSheet copy;
        TRecoveredPicture read = ReadRecoveryFile(RecoveryFiles(recovery->SessionFolder()).at(0).toStdString());
        QCOMPARE(read.FileName, doc.FileName);
        copy.Pic = std::move(read.Picture);
        ExpectChanged(copy);
        QCOMPARE(Bytes(picture), original);

        // A later change is copied again over the same recovery file.
        doc.RecordAction("Layer Properties", false);
        SetLayerProperties(doc, "Glow 2", 90, 5);
        QTRY_COMPARE_WITH_TIMEOUT(
            QString::fromStdString(ReadRecoveryFile(RecoveryFiles(recovery->SessionFolder()).value(0).toStdString())
                                       .Picture.Layers[1].Name),
            QStringLiteral("Glow 2"), 20000);
        QCOMPARE(RecoveryFiles(TRecovery::Folder()).size(), 1);

        QVERIFY(form.Documents().Save(doc));
        QTRY_VERIFY_WITH_TIMEOUT(RecoveryFiles(TRecovery::Folder()).isEmpty(), 20000);
        QVERIFY(Bytes(picture) != original);

        // Changed again, then closed without saving: the copy goes with the picture.
        doc.RecordAction("Layer Properties", false);
        SetLayerProperties(doc, "Glow 3", 90, 5);
        QTRY_COMPARE_WITH_TIMEOUT(RecoveryFiles(TRecovery::Folder()).size(), 1, 20000);
        recovery->WaitForWriting();
        prompts.Answers = {false};  // do not save
        form.Documents().Close();
        QTRY_VERIFY_WITH_TIMEOUT(RecoveryFiles(TRecovery::Folder()).isEmpty(), 20000);

        form.Documents().OpenPicture(picture.toStdString());
        MakeChanges(*form.Documents().Active());
        QTRY_COMPARE_WITH_TIMEOUT(RecoveryFiles(TRecovery::Folder()).size(), 1, 20000);
        prompts.Answers = {false};
        QVERIFY(form.close());
        QVERIFY(QDir(TRecovery::Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // The editor is killed (SIGKILL) after its copy was written; the next start offers the
    // picture and brings it back with its layers, properties and selection.
    void killedEditorsPictureComesBack() {
        const QString picture = Picture();
        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        editor.setProcessEnvironment(env);
        editor.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--killed-editor"), picture});
        QVERIFY(editor.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!editor.readAllStandardOutput().contains("ready")) {
            QVERIFY2(editor.state() == QProcess::Running, editor.readAllStandardError().constData());
            QVERIFY2(clock.elapsed() < 120000, "the editor did not write its copy");
            editor.waitForReadyRead(500);
        }
        editor.kill();  // SIGKILL: no shutdown code runs
        QVERIFY(editor.waitForFinished());
        QCOMPARE(editor.exitStatus(), QProcess::CrashExit);
        QCOMPARE(RecoveryFiles(TRecovery::Folder()).size(), 1);

        TPromptScript prompts;
        prompts.Answers = {true};
        TMainForm form;
        form.ShowAtStart();
        form.FormActivate();
        const QStringList questions = prompts.Texts(TPromptKind::Question);
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.at(0).contains(QStringLiteral("\"photo.png\"")), qPrintable(questions.at(0)));
        QCOMPARE(prompts.Count(TPromptKind::Dialog), 0);  // no welcome screen over the picture
        TPicSheet* doc = form.Documents().Active();
        QVERIFY(doc);
        QCOMPARE(QString::fromStdString(doc->FileName), picture);
        ExpectChanged(*doc);
        QVERIFY(doc->Modified);
        QCOMPARE(doc->History.Count(), 1);  // the history starts anew
        // The copy now belongs to this session: a second crash would still find it.
        const QStringList files = RecoveryFiles(TRecovery::Folder());
        QCOMPARE(files.size(), 1);
        QVERIFY(files.at(0).startsWith(FormRecovery(form)->SessionFolder()));
        prompts.Answers = {false};
        QVERIFY(form.close());
        QVERIFY(QDir(TRecovery::Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // Declined pictures and damaged files are discarded; the folder of an editor that is
    // still running is left alone.
    void declinedDamagedAndRunningSessions() {
        const QString root = TRecovery::Folder();
        const auto leave = [&](const QString& session, const QString& name, bool damaged) {
            QDir().mkpath(root + QLatin1Char('/') + session);
            TRecoveredPicture p;
            p.FileName = "/pictures/" + name.toStdString();
            p.Picture = TPicture(4, 3);
            const QString path = root + QLatin1Char('/') + session + QStringLiteral("/picture-1.lrec");
            WriteRecoveryFile(path.toStdString(), p);
            if (damaged) QVERIFY(QFile::resize(path, 20));
        };
        leave(QStringLiteral("session-1"), QStringLiteral("declined.png"), false);
        leave(QStringLiteral("session-2"), QStringLiteral("damaged.png"), true);
        leave(QStringLiteral("session-3"), QStringLiteral("running.png"), false);
        // session-3 is held by a running editor: its lock is taken.
        const int fd = ::open(QFile::encodeName(root + QStringLiteral("/session-3/lock")).constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);

        TPromptScript prompts;
        prompts.Answers = {false};
        {
            TMainForm form;
            form.ShowAtStart();
            form.FormActivate();
            QCOMPARE(prompts.Count(TPromptKind::Question), 1);
            QVERIFY(prompts.Texts(TPromptKind::Question).at(0).contains(QStringLiteral("declined.png")));
            QCOMPARE(prompts.Count(TPromptKind::Error), 1);
            QCOMPARE(form.Documents().OpenCount(), 0);
            QVERIFY(!QDir(root + QStringLiteral("/session-1")).exists());
            QVERIFY(!QDir(root + QStringLiteral("/session-2")).exists());
            QCOMPARE(RecoveryFiles(root), QStringList{root + QStringLiteral("/session-3/picture-1.lrec")});
            QVERIFY(form.close());
        }
        ::close(fd);
        QCOMPARE(RecoveryFiles(root).size(), 1);
    }
};

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--killed-editor") return RunKilledEditor(argc, argv);
    QApplication app(argc, argv);
    RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RecoveryTest.moc"
