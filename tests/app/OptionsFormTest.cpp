// The Options window: pages, every preference, the grid rule, the colour swatches, and the
// desktop's default applications in a scratch XDG folder.
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/LabelValue.h"
#include "app/document/ColorPick.h"
#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "app/services/Settings.h"
#include "app/windows/DesktopIntegration.h"
#include "app/windows/OptionsForm.h"
#include "core/Errors.h"
#include "core/desktop/KeyFile.h"

using namespace lumivra;
using test::TPromptScript;

// The tests share one scratch folder, so what one writes under it is still there for the next,
// except for the configuration and mimeapps.list, which init clears. Most tests drive the real
// window through ShowOptions, with a prompt script standing in for the user, and then read the
// settings or the desktop's files back.
class OptionsFormTest : public QObject {
    Q_OBJECT
    QTemporaryDir FXdg;

    // Must agree with the XDG_CONFIG_HOME set in initTestCase, since the tests write and read this
    // file directly while the program finds it through the environment.
    QString MimeApps() const { return FXdg.filePath(QStringLiteral("config/mimeapps.list")); }
    // Loads the file anew on each call, so it shows what the last OK wrote. A type without a
    // default gives an empty string.
    std::string Default(const char* type) const {
        return TKeyFile::Load(MimeApps().toStdString()).Get(kDefaultApplications, type);
    }
    // Changes the box alone; the desktop's files follow when OK is pressed. Rows count from 0, and
    // row 1 is GIF.
    static void Check(TOptionsForm& form, int row, bool on) {
        form.Extensions()->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    // Opens the window, lets `edit` work on it, then presses OK.
    static bool RunOk(TOptionsForm& form, TSettings& s, const std::function<void()>& edit) {
        // The script has to exist before ShowOptions runs, because its OnDialog is called in place
        // of waiting for a user. By then the controls have been loaded from the settings, so
        // `edit` can check them as well as change them.
        TPromptScript prompts;
        prompts.OnDialog = [&](QDialog&) {
            edit();
            form.OkButton()->click();
            return form.result();
        };
        return form.ShowOptions(s);
    }

private slots:
    // Runs once, before the first test. The variables must be set before the program looks up any
    // desktop folder.
    void initTestCase() {
        // The desktop's folders live in a scratch folder for the whole run.
        qputenv("XDG_CONFIG_HOME", FXdg.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", FXdg.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_DIRS", FXdg.filePath(QStringLiteral("system")).toUtf8());
        // Without these, the desktop running the tests cannot steer xdg-mime to its own tool; it
        // falls back to the generic handling of mimeapps.list.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("KDE_SESSION_VERSION");
        qunsetenv("GNOME_DESKTOP_SESSION_ID");
        // Stops the whole run if the program would still use the real user's file, because Qt Test
        // skips the test functions when initTestCase fails.
        QVERIFY(UserMimeAppsList().startsWith(FXdg.path()));
    }
    // QFile::remove does not remove a folder, so a test that puts a folder at this path has to
    // take it away itself.
    void init() {
        test::ClearConfig();
        QFile::remove(MimeApps());
    }

    void treeNodesChoosePages() {
        TOptionsForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(form.size(), QSize(549, 362));
        QTreeWidgetItem* root = form.Tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Options"));
        const QStringList nodes = {"Selection", "Grid", "Dialogs", "Preview and thumbs", "Graphic", "Background",
                                   "Files extensions"};
        // These are the pages' object names, which differ from the tree texts in two places:
        // "Previews" for "Preview" and a capital E in "Extensions".
        const QStringList pages = {"Selection", "Grid", "Dialogs", "Previews and thumbs", "Graphic", "Background",
                                   "Files Extensions"};
        QCOMPARE(root->childCount(), 7);
        // Moving to another node first makes choosing the root a real change of the current item.
        // The root has no page of its own and shows the first one.
        form.Tree()->setCurrentItem(root->child(3));
        form.Tree()->setCurrentItem(root);
        QCOMPARE(form.CurrentPage(), 0);
        QCOMPARE(form.Pages()->currentWidget()->objectName(), QStringLiteral("Selection"));
        // Goes downwards because page 0 is already showing; starting from 6 makes each step change
        // the page.
        for (int i = 6; i >= 0; --i) {
            QCOMPARE(root->child(i)->text(0), nodes[i]);
            form.Tree()->setCurrentItem(root->child(i));
            QCOMPARE(form.CurrentPage(), i);
            QCOMPARE(form.Pages()->currentWidget()->objectName(), pages[i]);
        }
    }

    void gridTypeRule() {
        TOptionsForm form;
        TSettings s;
        // A kind the window does not know: "Points" on the first opening, and OK stores it.
        s.GridType = QStringLiteral("Dots");
        // The same form is used for all three openings, as the rule depends on what its buttons
        // showed the time before.
        QVERIFY(RunOk(form, s, [] {}));
        QVERIFY(form.GridButton(QStringLiteral("Points"))->isChecked());
        QCOMPARE(s.GridType, QStringLiteral("Points"));
        // A known kind is shown; an unknown one later keeps what the buttons showed.
        s.GridType = QStringLiteral("None");
        QVERIFY(RunOk(form, s, [] {}));
        QVERIFY(form.GridButton(QStringLiteral("None"))->isChecked());
        s.GridType = QStringLiteral("grid");  // case matters
        QVERIFY(RunOk(form, s, [] {}));
        // "grid" matches no button, so "None" from the opening before stays checked and OK stores
        // it over the unknown text.
        QCOMPARE(s.GridType, QStringLiteral("None"));
    }

    void okStoresEveryPreferenceAndCancelDropsThem() {
        TOptionsForm form;
        TSettings s;
        s.AnimationSpeed = 20;
        // Gives each preference a value unlike the one it had, and each swatch its own colour, so
        // that two controls stored in each other's place would be noticed. Used both for the
        // cancelled and for the accepted opening.
        auto edit = [&] {
            form.Shape(3)->SetColour(0x010203);
            form.Shape(4)->SetColour(0x040506);
            form.AnimationSpeed()->SetValue(7);
            form.GridButton(QStringLiteral("None"))->setChecked(true);
            form.ZoomThreshold()->SetValue(300);
            for (int i = 2; i <= 5; ++i) form.CheckBox(i)->setChecked(false);
            form.SpeedButton()->setChecked(true);
            form.Shape(1)->SetColour(0x0A0B0C);
            form.Shape(2)->SetColour(0x0D0E0F);
            form.CheckBox(1)->setChecked(false);
            form.CustomStyleButton()->setChecked(true);
        };
        // Cancel: nothing changes.
        {
            TPromptScript prompts;
            prompts.OnDialog = [&](QDialog&) {
                edit();
                form.CancelButton()->click();
                return form.result();
            };
            // A copy taken before the window opens, as ShowOptions works on `s` itself.
            const TSettings before = s;
            QVERIFY(!form.ShowOptions(s));
            QCOMPARE(s.WinColor, before.WinColor);
            QCOMPARE(s.GridType, before.GridType);
            QCOMPARE(s.AnimationSpeed, 20);
            QCOMPARE(s.PhotoStyle, true);
        }
        // Opening again shows the preferences, not what was left on the controls.
        QVERIFY(RunOk(form, s, [&] {
            // The cancelled edit left 7 and 0x0A0B0C on the controls; seeing 20 and the stored
            // colour proves that they are loaded again on opening.
            QCOMPARE(form.AnimationSpeed()->Value(), 20);
            QCOMPARE(form.Shape(1)->Colour(), TColor(8421504));
            QVERIFY(form.PhotoStyleButton()->isChecked());
            edit();
        }));
        // Shapes 3 and 4 hold the two selection colours, while shapes 1 and 2 hold the colour
        // around the picture and OptBackcolor.
        QCOMPARE(s.SelColor1, TColor(0x010203));
        QCOMPARE(s.SelColor2, TColor(0x040506));
        QCOMPARE(s.AnimationSpeed, 7);
        QCOMPARE(s.GridType, QStringLiteral("None"));
        QCOMPARE(s.ZoomThreshold, 300);
        QVERIFY(!s.ShowChangesNotSaved && !s.ShowAlphaNotSupported && !s.ShowFileExists && !s.ShowWelcomeForm);
        QVERIFY(!s.PreviewsQuality);
        QCOMPARE(s.WinColor, TColor(0x0A0B0C));
        QCOMPARE(s.OptBackcolor, TColor(0x0D0E0F));
        QVERIFY(!s.DrawFrame);
        QVERIFY(!s.PhotoStyle);
        // Values beyond a control's range are held to it (speed 0..50, zoom 100..1600).
        s.AnimationSpeed = 128;
        s.ZoomThreshold = 50;
        // OK without an edit still stores what the controls hold, so 128 comes back as 50 and a
        // zoom of 50 comes back as 100.
        QVERIFY(RunOk(form, s, [] {}));
        QCOMPARE(s.AnimationSpeed, 50);
        QCOMPARE(s.ZoomThreshold, 100);
    }

    void swatchesAskTheColourSelectorWithTheirPrompts() {
        TOptionsForm form;
        QStringList prompts;
        TColor offered = 0;
        bool answer = true;
        // Takes the place of the colour selector. It writes the new colour even when it answers
        // Cancel, so the test shows that the swatch goes by the answer and not by the changed
        // argument.
        SetColorPickHook([&](TColor& c, const QString& prompt) {
            prompts << prompt;
            offered = c;
            c = 0x123456;
            return answer;
        });
        const char* expected[4] = {"Image backGround color:", "Image transparency color:", "Selection color 1:",
                                   "Selection color 2:"};
        for (int i = 1; i <= 4; ++i) {
            // A different starting colour for each swatch, 0x111111 up to 0x444444, shows that the
            // selector is offered the colour of the swatch clicked.
            form.Shape(i)->SetColour(0x111111 * TColor(i));
            answer = (i % 2) == 1;  // OK for Shape1 and Shape3, Cancel for the others
            QTest::mouseClick(form.Shape(i), Qt::LeftButton);
            QCOMPARE(prompts.last(), QString::fromUtf8(expected[i - 1]));
            QCOMPARE(offered, 0x111111 * TColor(i));
            QCOMPARE(form.Shape(i)->Colour(), answer ? TColor(0x123456) : 0x111111 * TColor(i));
        }
        // The hook refers to local variables of this test and must be gone before they are.
        SetColorPickHook({});
    }

    void checkingGifTakesItAndUncheckingHandsItBack() {
        {
            // QFile does not create missing folders, and the scratch configuration folder may not
            // exist yet. The block closes the file, so its text is on disk before the form reads
            // it.
            QDir().mkpath(QFileInfo(MimeApps()).absolutePath());
            QFile f(MimeApps());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Default Applications]\nimage/gif=viewer.desktop\ntext/plain=editor.desktop\n");
        }
        TOptionsForm form;
        TSettings s;
        QVERIFY(RunOk(form, s, [&] {
            QCOMPARE(form.Extensions()->item(1)->text(), QStringLiteral("GIF (*.gif)"));
            QCOMPARE(form.Extensions()->item(1)->checkState(), Qt::Unchecked);
            Check(form, 1, true);
        }));
        // Just the checked type is taken: text/plain keeps its editor, and PNG, whose box was left
        // alone, gets no entry.
        QCOMPARE(Default("image/gif"), std::string("lumivra.desktop"));
        QCOMPARE(Default("text/plain"), std::string("editor.desktop"));
        QCOMPARE(Default("image/png"), std::string());
        // The entry the default names is installed, with its icon and this program.
        const QString entry = UserApplicationsFolder() + QStringLiteral("/lumivra.desktop");
        QVERIFY(entry.startsWith(FXdg.path()));
        const TKeyFile desktop = TKeyFile::Load(entry.toStdString());
        // The path is quoted by the same function the program uses, so the test also passes from a
        // folder with a space in its name. "%f" is where the desktop puts the file to open.
        QCOMPARE(QString::fromStdString(desktop.Get("Desktop Entry", "Exec")),
                 DesktopExecArgument(QCoreApplication::applicationFilePath()) + QStringLiteral(" %f"));
        const QString icon = QString::fromStdString(desktop.Get("Desktop Entry", "Icon"));
        // Loading the icon proves both that the path leads to a file and that the file is a
        // readable picture.
        QVERIFY(!QImage(icon).isNull());
        QVERIFY(QString::fromStdString(desktop.Get("Desktop Entry", "MimeType")).contains(QStringLiteral("image/gif;")));
        // The desktop's own tool reads the same default, where it is installed.
        if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
            QProcess q;
            // The tool inherits the variables set in initTestCase and therefore reads the scratch
            // folder.
            q.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("image/gif")});
            QVERIFY(q.waitForFinished(20000));
            QCOMPARE(QString::fromUtf8(q.readAllStandardOutput()).trimmed(), QStringLiteral("lumivra.desktop"));
        }

        // The next opening shows the box checked (the desktop is read back); un-checking
        // hands the type back.
        QVERIFY(RunOk(form, s, [&] {
            QCOMPARE(form.Extensions()->item(1)->checkState(), Qt::Checked);
            Check(form, 1, false);
        }));
        // The handler found when the type was taken has to be remembered, since taking it
        // overwrote its line in the file.
        QCOMPARE(Default("image/gif"), std::string("viewer.desktop"));
        // The entry no longer declares the type, so it cannot fall to the program as the one
        // application left that opens it.
        const TKeyFile after = TKeyFile::Load(entry.toStdString());
        QVERIFY(!QString::fromStdString(after.Get("Desktop Entry", "MimeType")).contains(QStringLiteral("image/gif")));

        // OK with the boxes as they were changes nothing, even types held from before.
        const QByteArray held = "[Default Applications]\nimage/png=lumivra.desktop\n";
        {
            QFile f(MimeApps());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(held);
        }
        QVERIFY(RunOk(form, s, [] {}));
        QFile f(MimeApps());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte: the PNG default stays although no box was touched, and the file
        // is not even laid out anew.
        QCOMPARE(f.readAll(), held);
    }

    void selectAllTakesTwentyTwoExtensions() {
        TOptionsForm form;
        TSettings s;
        QVERIFY(RunOk(form, s, [&] { form.SelectAllButton()->click(); }));
        int taken = 0;
        // Walks the program's own table instead of the list's rows, so a type missing from the
        // pass would be noticed.
        for (const TFileType& t : FileTypes())
            for (const TFileTypeExtension& e : t.Extensions) {
                QCOMPARE(Default(e.MimeType.c_str()), std::string("lumivra.desktop"));
                ++taken;
            }
        // Counts extensions, not distinct MIME types; two extensions of the same type count twice.
        QCOMPARE(taken, 22);
        // .pdd gets a type through the program's MIME package.
        QFile package(FXdg.filePath(QStringLiteral("data/mime/packages/lumivra.xml")));
        QVERIFY(package.open(QIODevice::ReadOnly));
        QVERIFY(package.readAll().contains("<glob pattern=\"*.pdd\"/>"));
        // "Deselect All" gives every type back to the system.
        QVERIFY(RunOk(form, s, [&] { form.DeselectAllButton()->click(); }));
        // init removed mimeapps.list, so there was no earlier handler to restore and the entries
        // end up empty, unlike the GIF case above.
        for (const std::string& type : FileTypeMimeTypes()) QCOMPARE(Default(type.c_str()), std::string());
    }

    void failedPassIsReportedAndPreferencesStillStored() {
        // A folder where mimeapps.list should be: the pass cannot write it.
        QVERIFY(QDir().mkpath(MimeApps()));
        TOptionsForm form;
        TSettings s;
        TPromptScript prompts;
        prompts.OnDialog = [&](QDialog&) {
            // A box must change, or the pass would have nothing to write and could not fail.
            Check(form, 3, true);
            form.Shape(1)->SetColour(0x445566);
            form.OkButton()->click();
            return form.result();
        };
        // The failure is reported once, but the window still counts as accepted and the colour is
        // stored.
        QVERIFY(form.ShowOptions(s));
        QCOMPARE(prompts.Count(TPromptKind::Error), 1);
        QCOMPARE(s.WinColor, TColor(0x445566));
        // Needed for the next test, as init cannot remove a folder. rmdir takes only an empty one,
        // so it also shows that nothing was left inside.
        QVERIFY(QDir().rmdir(MimeApps()));
    }

    void execArgumentsAreQuoted() {
        // Two rounds of escaping apply: a quote first gets a backslash inside the quoted argument,
        // then that backslash is doubled for the file's string format. A single backslash thus
        // becomes four. A percent sign is doubled, but needs no quotes.
        const QList<QPair<QString, QString>> cases = {
            {"/usr/bin/lumivra", "/usr/bin/lumivra"},
            {"/opt/my apps/lumivra", "\"/opt/my apps/lumivra\""},
            {"/a\"b$c`d", "\"/a\\\\\"b\\\\$c\\\\`d\""},
            {"/x\\y", "\"/x\\\\\\\\y\""},
            {"/100%/lumivra", "/100%%/lumivra"},
        };
        for (const auto& [in, out] : cases) QCOMPARE(DesktopExecArgument(in), out);
        // A line break would end the Exec line and start another key, so such a path is refused
        // instead of escaped.
        QVERIFY_THROWS_EXCEPTION(ELumivraError, DesktopExecArgument(QStringLiteral("/a\nExec=evil")));
    }

    void preferencesActAtOnceOnOpenPictures() {
        QTemporaryDir dir;
        const QString pic = dir.filePath(QStringLiteral("p.png"));
        test::WriteTestPicture(pic, 4, 4);
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        form.show();
        QVERIFY(form.OpenPicture(pic));
        // The main form already owns its options window before the command is first used, so the
        // script can tell it from other dialogs by address.
        auto* options = form.findChild<TOptionsForm*>();
        QVERIFY(options);
        prompts.OnDialog = [&](QDialog& d) {
            if (&d != options) return int(QDialog::Rejected);
            options->Shape(1)->SetColour(0x00FF00);  // green around the picture
            options->OkButton()->click();
            return options->result();
        };
        QAction* command = form.Command(QStringLiteral("Tools|Options.."));
        QVERIFY(command->isEnabled());
        command->trigger();
        QCOMPARE(form.Settings().WinColor, TColor(0x00FF00));
        auto* tab = qobject_cast<TPicSheetTab*>(form.Tabs()->currentWidget());
        QVERIFY(tab);
        const QImage shown = tab->grab().toImage();
        // The picture is 4 x 4 in a far larger tab, so a point this near the corner lies in the
        // area around it. The colour is there without reopening the picture.
        QCOMPARE(shown.pixelColor(2, 2), QColor(0, 255, 0));
        form.close();
    }
};

QTEST_MAIN(OptionsFormTest)
#include "OptionsFormTest.moc"
