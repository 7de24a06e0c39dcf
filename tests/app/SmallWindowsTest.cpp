// Notes, Recent Files, Open From Url and the about window; and that each window opens from
// its command and does its work in the main window.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/main/MainForm.h"
#include "app/main/WelcomeForm.h"
#include "app/services/Paths.h"
#include "app/windows/AboutForm.h"
#include "app/windows/LoadFromUrlForm.h"
#include "app/windows/NotesForm.h"
#include "app/windows/OptionsForm.h"
#include "app/windows/PictureBrowser.h"
#include "app/windows/RecentFilesForm.h"
#include "app/windows/Thumbnails.h"
#include "core/Errors.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;
using test::TPromptScript;

// One temporary folder serves all the tests of a run, so each test keeps to file names of its own.
class SmallWindowsTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString Path(const QString& name) const { return FDir.filePath(name); }

private slots:
    // QTest calls this before each test function, so no test depends on the configuration another
    // one left.
    void init() { test::ClearConfig(); }

    void notesShowExactlyTheThemeFolder() {
        const QString root = Path(QStringLiteral("notes"));
        // Only three of the five themes get a folder, and the files are not listed in alphabetical
        // order, so order and gaps are both put to the test.
        for (const char* f : {"Flowers/rose.png", "Flowers/tulip.jpg", "Animals/cat.png", "Views/hill.png"}) {
            // The folder has to exist before the picture is written; mkpath also succeeds when it
            // is already there, as for the second flower.
            QDir().mkpath(QFileInfo(root + QLatin1Char('/') + QString::fromUtf8(f)).absolutePath());
            test::WriteTestPicture(root + QLatin1Char('/') + QString::fromUtf8(f), 12, 9);
        }
        TNotesForm form(nullptr, root);
        QCOMPARE(form.windowTitle(), QStringLiteral("Notes"));
        QStringList themes;
        for (int i = 0; i < form.ThemeList()->count(); ++i) themes << form.ThemeList()->itemText(i);
        // All five themes are listed although "Fireworks" and "Underwater" have no folder: the
        // list does not depend on what is on disk.
        QCOMPARE(themes, (QStringList{"Animals", "Fireworks", "Flowers", "Underwater", "Views"}));
        // On creation: the first theme.
        QCOMPARE(form.ThemeList()->currentText(), QStringLiteral("Animals"));
        QCOMPARE(form.Thumbnails()->Count(), 1);
        QCOMPARE(form.Thumbnails()->Columns(), 3);
        form.SelectTheme(QStringLiteral("Flowers"));
        // Both .png and .jpg count as pictures, and they come in name order, rose before tulip.
        QCOMPARE(form.Thumbnails()->Count(), 2);
        QCOMPARE(form.Thumbnails()->FileAt(0), root + QStringLiteral("/Flowers/rose.png"));
        QCOMPARE(form.Thumbnails()->FileAt(1), root + QStringLiteral("/Flowers/tulip.jpg"));
        // A theme whose folder is missing shows nothing.
        form.SelectTheme(QStringLiteral("Underwater"));
        QCOMPARE(form.Thumbnails()->Count(), 0);

        // OK opens the chosen picture once the window is closed; without a choice, nothing.
        QStringList opened;
        form.OnOpen = [&](const QString& f) { opened << f; };
        // Declared after the form and so destroyed before it, which takes the handler off while
        // the form its scripts refer to still exists.
        TPromptScript prompts;
        prompts.OnDialog = [&](QDialog&) {
            form.OkButton()->click();
            return form.result();
        };
        // The theme is still "Underwater" with nothing to choose. OK makes Execute return true,
        // yet OnOpen is not called.
        QVERIFY(form.Execute());
        QVERIFY(opened.isEmpty());
        form.SelectTheme(QStringLiteral("Flowers"));
        // Starts as true, so the check further down fails if the script never runs.
        bool openedWhileShown = true;
        prompts.OnDialog = [&](QDialog&) {
            form.Thumbnails()->Select(1);
            form.OkButton()->click();
            // Read right after OK, while Execute is still waiting for the script's answer; the
            // picture must not have been handed over yet.
            openedWhileShown = !opened.isEmpty();
            return form.result();
        };
        QVERIFY(form.Execute());
        QVERIFY(!openedWhileShown);
        QCOMPARE(opened, QStringList{root + QStringLiteral("/Flowers/tulip.jpg")});
        // A choice followed by Cancel opens nothing, so the list keeps its single entry from the
        // round before.
        prompts.OnDialog = [&](QDialog&) {
            form.Thumbnails()->Select(0);
            form.CancelButton()->click();
            return form.result();
        };
        QVERIFY(!form.Execute());
        QCOMPARE(opened.size(), 1);
    }

    void shippedNotesHaveSixReadablePicturesPerTheme() {
        // Without a root argument the form uses its default notes folder, so this test checks the
        // pictures themselves.
        TNotesForm form;
        for (const QString& theme : TNotesForm::Themes()) {
            const QFileInfoList files = PictureFilesOf(form.ThemeFolder(theme));
            QVERIFY2(files.size() >= 6, qPrintable(theme));
            for (const QFileInfo& f : files) {
                const auto images = ReadPicture(f.absoluteFilePath().toStdString());
                // The list is tested for being empty before its first image is measured, and a
                // failure names the file.
                QVERIFY2(!images.empty() && images[0].Bitmap.Width() >= 320, qPrintable(f.fileName()));
            }
        }
    }

    void recentFilesOpenTheChosenLineAndDropMissingFiles() {
        const QString a = Path(QStringLiteral("a.png")), b = Path(QStringLiteral("b.png"));
        test::WriteTestPicture(a, 5, 5);
        test::WriteTestPicture(b, 5, 5);
        TRecForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Recent Files"));
        // The form reports through two callbacks: one for a file to open, one for a file that has
        // left the list.
        QStringList opened, dropped;
        form.OnOpen = [&](const QString& f) { opened << f; };
        form.OnDropped = [&](const QString& f) { dropped << f; };
        TPromptScript prompts;
        bool stayedOpen = false;
        QStringList lines;
        // No line chosen: OK does nothing, the window stays.
        prompts.OnDialog = [&](QDialog&) {
            // The script answers in place of the dialog's own loop, so it shows the window itself;
            // isVisible would otherwise tell nothing about OK.
            form.show();
            lines = form.Lines();
            form.OkButton()->click();
            stayedOpen = form.isVisible();
            // Needed to end the round: the rejected result makes ShowRecentFiles return false.
            form.CancelButton()->click();
            return form.result();
        };
        QVERIFY(!form.ShowRecentFiles({b, a}));
        // The lines keep the order they were given in, b before a.
        QCOMPARE(lines, (QStringList{b, a}));
        QVERIFY(stayedOpen);
        QVERIFY(opened.isEmpty());

        // A file deleted meanwhile: a message, the line goes, the window stays.
        QVERIFY(QFile::remove(b));
        prompts.OnDialog = [&](QDialog&) {
            form.show();
            // Row 0 is b, which no longer exists, so this OK only removes the line.
            form.List()->setCurrentRow(0);
            form.OkButton()->click();
            // Taken between the two OK clicks, because the second one closes the window.
            stayedOpen = form.isVisible();
            lines = form.Lines();
            // With b gone, a has moved up to row 0. Choosing the same row again now opens a file
            // that exists.
            form.List()->setCurrentRow(0);
            form.OkButton()->click();
            return form.result();
        };
        QVERIFY(form.ShowRecentFiles({b, a}));
        QVERIFY(stayedOpen);
        QCOMPARE(lines, QStringList{a});
        QCOMPARE(prompts.Count(TPromptKind::Notice), 1);
        QVERIFY(prompts.Texts(TPromptKind::Notice).first().contains(b));
        QCOMPARE(dropped, QStringList{b});
        QCOMPARE(opened, QStringList{a});
        // It stays off the list at the next showing.
        form.Fill({b, a});
        QCOMPARE(form.Lines(), QStringList{a});
    }

    void openFromAddressTakesWebAddressesAndFiles() {
        TURLForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Open From Url"));
        QCOMPARE(form.Edit()->text(), QStringLiteral("http://"));
        // The edit keeps the last text for the next opening.
        TPromptScript prompts;
        prompts.OnDialog = [&](QDialog&) {
            form.Edit()->setText(QStringLiteral("  https://example.invalid/p.png "));
            form.OpenButton()->click();
            return form.result();
        };
        QVERIFY(form.Execute());
        // The two spaces before the address and the one after it are trimmed.
        QCOMPARE(form.Address(), QStringLiteral("https://example.invalid/p.png"));
        prompts.OnDialog = [&](QDialog&) {
            form.CancelButton()->click();
            return form.result();
        };
        QVERIFY(!form.Execute());
        QCOMPARE(form.Address(), QStringLiteral("https://example.invalid/p.png"));

        const QString file = Path(QStringLiteral("local.png"));
        test::WriteTestPicture(file, 5, 5);
        // The two flags are separate because an empty address does neither: it is not opened and
        // gives no error.
        struct TCase {
            QString Address;
            bool Opened;
            bool Refused;
        };
        // A web address counts as opened once it is passed to the callback, so no server has to
        // answer. A path to a missing file is refused just like the ftp address.
        const TCase cases[] = {
            {QStringLiteral("http://127.0.0.1:1/x.png"), true, false},
            {QStringLiteral("https://example.invalid/x.png"), true, false},
            {file, true, false},
            {QStringLiteral("ftp://example.invalid/x.png"), false, true},
            {QStringLiteral("/no/such/file.png"), false, true},
            {QString(), false, false},
        };
        for (const TCase& c : cases) {
            // Both results start afresh for each case, so one case cannot pass on what another
            // left.
            QStringList opened;
            bool refused = false;
            try {
                OpenFromAddress(c.Address, [&](const QString& a) {
                    opened << a;
                    return true;
                });
            } catch (const ELumivraError& e) {
                refused = true;
                // The message has to name the schemes that are accepted, for a missing file as
                // well as for a wrong scheme.
                QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("http and https")));
            }
            QCOMPARE(!opened.isEmpty(), c.Opened);
            QCOMPARE(refused, c.Refused);
        }
    }

    void aboutLogoIsPremultipliedAndPlaced() {
        // Mask white, black and grey 90 over one logo colour.
        QImage logo(3, 1, QImage::Format_RGB32);
        logo.fill(qRgb(200, 100, 51));
        QImage mask(3, 1, QImage::Format_RGB32);
        mask.setPixel(0, 0, qRgb(255, 255, 255));
        mask.setPixel(1, 0, qRgb(0, 0, 0));
        mask.setPixel(2, 0, qRgb(90, 90, 90));
        TAboutForm form(nullptr, logo, mask);
        const QImage& p = form.Picture();
        QCOMPARE(p.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(p.pixel(0, 0), qRgba(200, 100, 51, 255));
        QCOMPARE(qAlpha(p.pixel(1, 0)), 0);
        // In this format pixel() returns the stored, premultiplied values: 200 x 90 / 255 = 70.6
        // gives 71, 100 gives 35.3 and so 35, and 51 gives exactly 18.
        QCOMPARE(p.pixel(2, 0), qRgba(71, 35, 18, 90));  // 90/255 of each channel, rounded
        // The window is centred and halves are rounded down: (1600 - 440) / 2 = 580 and (1000 -
        // 307) / 2 = 346.5, so 346. On the smaller screen it is 292 and 230.
        QCOMPARE(TAboutForm::Position(QSize(1600, 1000)), QPoint(580, 346));
        QCOMPARE(TAboutForm::Position(QSize(1024, 768)), QPoint(292, 230));
        // On Windows a translucent background takes effect only in a frameless window, so this
        // hint and the attribute below belong together.
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form.testAttribute(Qt::WA_TranslucentBackground));

        // The program's own logo: transparent corners, an opaque middle; a click closes it.
        TAboutForm about;
        QCOMPARE(about.size(), QSize(440, 307));
        QCOMPARE(qAlpha(about.Picture().pixel(0, 0)), 0);
        QCOMPARE(qAlpha(about.Picture().pixel(220, 150)), 255);
        about.show();
        // The click needs a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(!about.isVisible());
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void everyWindowOpensFromItsCommand() {
        // A subfolder of its own, so the browser lists this one picture and none of the files
        // other tests wrote.
        QDir().mkpath(Path(QStringLiteral("cmd")));
        const QString pic = Path(QStringLiteral("cmd/cmd.png"));
        test::WriteTestPicture(pic, 20, 10);
        // Declared before the main form, so the handler is in place while the form is built and is
        // still there when it is destroyed.
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        QStringList shown;
        // While this is empty each dialog is rejected as soon as its title is noted, so the
        // commands open their windows without doing anything further.
        std::function<int(QDialog&)> answer;
        prompts.OnDialog = [&](QDialog& d) {
            shown << d.windowTitle();
            return answer ? answer(d) : int(QDialog::Rejected);
        };
        // The title can differ from the menu caption, as with "Open From URL" and "Open From Url".
        const QList<QPair<QString, QString>> commands = {
            {"Tools|Options..", "Options"}, {"Tools|Notes..", "Notes"}, {"File|Open From URL", "Open From Url"},
            {"Help|About..", "About Lumivra"}};
        for (const auto& [path, title] : commands) {
            QAction* a = form.Command(path);
            QVERIFY2(a && a->isEnabled(), qPrintable(path));
            a->trigger();
            QCOMPARE(shown.last(), title);
        }
        // The browser is not modal: it is shown and the main window goes on.
        QAction* browse = form.Command(QStringLiteral("Tools|Picture Browser.."));
        QVERIFY(browse->isEnabled());
        browse->trigger();
        auto* browser = form.findChild<TPBForm*>();
        QVERIFY(browser && browser->isVisible());
        QVERIFY(!browser->isModal());
        // Its "Open" opens the chosen picture in the editor.
        browser->SelectFolder(Path(QStringLiteral("cmd")));
        browser->Thumbnails()->Select(0);
        QCOMPARE(browser->FileName(), pic);
        browser->OpenClick();
        QCOMPARE(form.Tabs()->count(), 1);
        QVERIFY(!browser->isVisible());
        // "Open" with nothing chosen opens nothing and shows no error.
        auto* fresh = new TPBForm(&form);
        // It borrows the first browser's callback, so that an unwanted call would really open a
        // tab and be noticed. The main form is its parent and deletes it.
        fresh->OnOpen = browser->OnOpen;
        fresh->OpenClick();
        QCOMPARE(form.Tabs()->count(), 1);
        QCOMPARE(prompts.Count(TPromptKind::Error), 0);

        // Open From Url with a file path opens it; with another scheme, a clear message.
        auto* url = form.findChild<TURLForm*>();
        answer = [&](QDialog& d) {
            // Only the address window is answered. Another dialog coming up meanwhile is rejected
            // and not given an address.
            if (&d != url) return int(QDialog::Rejected);
            url->Edit()->setText(pic);
            return int(QDialog::Accepted);
        };
        form.Command(QStringLiteral("File|Open From URL"))->trigger();
        // The same file is already open in the first tab; opening it again adds a second one.
        QCOMPARE(form.Tabs()->count(), 2);
        answer = [&](QDialog& d) {
            if (&d != url) return int(QDialog::Rejected);
            // A "file:" address is not taken as a local path. It is refused like any other scheme
            // that is not accepted.
            url->Edit()->setText(QStringLiteral("file:///etc/passwd"));
            return int(QDialog::Accepted);
        };
        form.Command(QStringLiteral("File|Open From URL"))->trigger();
        QCOMPARE(form.Tabs()->count(), 2);
        QCOMPARE(prompts.Count(TPromptKind::Error), 1);

        // The welcome screen's "Open recent image" shows the Recent Files window.
        auto* recent = form.findChild<TRecForm*>();
        QVERIFY(recent);
        QVERIFY(form.OnShowRecentFiles);
        // Back to rejecting, so the Recent Files window closes right after its title is noted.
        answer = {};
        form.OnShowRecentFiles();
        QCOMPARE(shown.last(), QStringLiteral("Recent Files"));
        form.close();
    }
};

QTEST_MAIN(SmallWindowsTest)
#include "SmallWindowsTest.moc"
