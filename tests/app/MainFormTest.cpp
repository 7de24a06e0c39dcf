/*
 * Drives a real main form through start, documents, zoom, saving, closing, help and exit, and
 * checks what the user would see and what lands on disk. A script stands in for the dialogs and
 * questions: a test queues file names and answers, runs a command, then reads which prompts were
 * raised. Pictures come from a temporary directory shared by the tests, while the configuration is
 * cleared before each one. Settings pass from one form to the next through the settings file, so
 * tests about them close the first form before they look.
 */
#include <QLabel>
#include <QCheckBox>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/document/ImageView.h"
#include "app/document/NewPictureForm.h"
#include "app/document/PicSheetTab.h"
#include "app/main/Help.h"
#include "app/main/LogoForm.h"
#include "app/main/MainDocuments.h"
#include "app/main/MainForm.h"
#include "app/main/WelcomeForm.h"
#include "core/picture/DocumentTable.h"
#include "core/tools/DocumentTools.h"

using namespace lumivra;
using test::TPromptScript;

// FDir lives as long as the test object, so a picture made by one test is still there for later
// ones; the tests use different file names to stay apart.
class MainFormTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // Writes the picture on the first request for a name and afterwards just returns its path. The
    // size counts only on that first call: asking for an existing name with another size gives the
    // old file.
    QString Picture(const QString& name, int w = 40, int h = 30) {
        const QString p = FDir.filePath(name);
        if (!QFile::exists(p)) test::WriteTestPicture(p, w, h);
        return p;
    }
    static QString TabText(TMainForm& f, int i) { return f.Tabs()->tabText(i); }

private slots:
    // Qt Test calls this before each test function, so settings saved by one test do not reach the
    // next.
    void init() { test::ClearConfig(); }

    // With no settings file the form has to start from its built-in values, show the welcome
    // window once, and write both configuration files by the time it is closed.
    void firstStartWithoutSettingsFile() {
        TPromptScript prompts;
        QStringList shownDialogs;
        prompts.OnDialog = [&](QDialog& d) {
            shownDialogs << d.windowTitle();
            return int(QDialog::Rejected);
        };
        {
            // The inner scope destroys the form before its files are read.
            TMainForm form;
            form.ShowAtStart();
            form.FormActivate();
            // Window states are flags that can be combined, so the maximized bit is tested instead
            // of comparing the whole value.
            QVERIFY(form.windowState() & Qt::WindowMaximized);
            QCOMPARE(form.Swatches()->Fore(), TColor(65280));
            QCOMPARE(form.Swatches()->Back(), TColor(255));
            // Comparing the full list also proves that no second dialog came up.
            QCOMPARE(shownDialogs, QStringList{QStringLiteral("Lumivra Welcome Screen")});
            QCOMPARE(form.CurrentTool(), QStringLiteral("Selection"));  // refreshed without a document
            QVERIFY(form.close());
        }
        QSettings ini(SettingsFilePath(), QSettings::IniFormat);
        // Just the presence of these keys is checked; k is passed as the message so that a failure
        // names the missing one.
        for (const char* k : {"Left", "Top", "Width", "Height", "Ws", "LSize", "Forecolor", "Backcolor", "iWidth",
                              "iHeight", "iAlpha", "OpenPath"})
            QVERIFY2(ini.contains(QStringLiteral("Main/") + QString::fromUtf8(k)), k);
        for (const char* k : {"Backcolor", "WinColor", "SelColor1", "SelColor2", "DrawFrame", "PhotoStyle",
                              "ShowChangesNotSaved", "ShowAlphaNotSupported", "ShowFileExists", "ShowWelcomeForm",
                              "AnimationSpeed", "PreviewsQuality", "ZoomThreshold", "GridType"})
            QVERIFY2(ini.contains(QStringLiteral("Options/") + QString::fromUtf8(k)), k);
        // This is the maximized state seen above, as stored on closing.
        QCOMPARE(ini.value(QStringLiteral("Main/Ws")).toString(), QStringLiteral("Max"));
        QVERIFY(QFile::exists(BarsFilePath()));
    }

    // Ticks the box and presses Help in one form, then starts a second one. The first form is gone
    // by then, so the choice can reach the second only through the saved settings.
    void welcomeCheckBoxStopsTheScreen() {
        TPromptScript prompts;
        QList<QUrl> opened;
        // SetUrlOpener returns the opener it replaces. The test keeps it and puts it back at the
        // end, because the replacement refers to the local list opened.
        auto old = SetUrlOpener([&](const QUrl& u) {
            opened << u;
            return true;
        });
        prompts.OnDialog = [](QDialog& d) {
            // The cast is unchecked, so this handler relies on the welcome window being the only
            // dialog raised here.
            auto& w = static_cast<TWelcomeForm&>(d);
            w.CheckBox()->setChecked(true);
            // The box is set before the click, because the button ends the dialog and d.result()
            // then reports its outcome.
            w.ActionButton(TWelcomeForm::TAction::Help)->click();
            return d.result();
        };
        {
            TMainForm form;
            form.FormActivate();
            QVERIFY(!form.Settings().ShowWelcomeForm);
            form.close();
        }
        QCOMPARE(prompts.Count(TPromptKind::Dialog), 1);
        QCOMPARE(opened.size(), 1);  // "Help Topics" ran
        {
            TMainForm form;
            form.FormActivate();
            form.close();
        }
        // The script outlives both forms, so its count covers the two starts together: still 1
        // means the second start raised no dialog.
        QCOMPARE(prompts.Count(TPromptKind::Dialog), 1);  // not shown again
        SetUrlOpener(old);
    }

    void startWithFileOpensItWithoutWelcome() {
        TPromptScript prompts;
        const QString pic = Picture(QStringLiteral("start.png"));
        {
            TMainForm form;
            form.resize(900, 700);
            // The file has to be named before FormActivate, which opens it and leaves out the
            // welcome window.
            form.SetStartFile(pic);
            form.FormActivate();
            QCOMPARE(prompts.Count(TPromptKind::Dialog), 0);
            QCOMPARE(form.Tabs()->count(), 1);
            // The picture of 40 by 30 fits the form, so it opens unscaled.
            QCOMPARE(TabText(form, 0), QStringLiteral("start.png,100%"));
            QCOMPARE(form.windowTitle(), QStringLiteral("start.png - Lumivra"));
            QVERIFY(form.DocumentShown());
            QCOMPARE(form.ActiveDocument()->Pic.Layers[0].Name, std::string("Background"));
            // The remembered folder ends with a slash, which FDir.path() lacks.
            QCOMPARE(form.Settings().OpenPath, FDir.path() + QLatin1Char('/'));
            QVERIFY(prompts.Texts(TPromptKind::Error).isEmpty());
            form.close();
        }
        QSettings ini(SettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Recent/0")).toString(), pic);
        // The next start shows it in the recent strip.
        TMainForm again;
        // A second form reads the list back from the file, so this covers loading as well as
        // saving.
        QCOMPARE(again.RecentStrip(), QStringList{pic});
        again.close();
    }

    // A stored LSize is not taken as it stands: 10 comes out as 25.
    void lsizeFromFile() {
        {
            // QSettings writes its pending values when destroyed, so the scope must end before the
            // form reads the file.
            QSettings ini(SettingsFilePath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Main/LSize"), 10);
            ini.setValue(QStringLiteral("Options/ShowWelcomeForm"), 0);
        }
        TPromptScript prompts;
        TMainForm form;
        QCOMPARE(form.Settings().LSize, 25);
        form.close();
    }

    // Checks the menu against the command table and then against values written out here.
    void commandTableCaptionsAndShortcuts() {
        TPromptScript prompts;
        TMainForm form;
        QStringList menus;
        for (QAction* a : form.menuBar()->actions()) menus << a->text();
        QCOMPARE(menus, (QStringList{"File", "Edit", "Image", "Layers", "Selection", "Filters", "Tools", "View",
                                     "Window", "Help"}));
        // A command is looked up by its menu path, a bar and its caption, so a table row whose
        // action is missing fails with that caption as the message.
        for (const TCommandDef& def : CommandTable()) {
            QAction* a = form.Command(def.Menu + QLatin1Char('|') + def.Caption);
            QVERIFY2(a, qPrintable(def.Caption));
            QCOMPARE(a->text(), def.Caption);
            QCOMPARE(a->shortcut(), QKeySequence(def.Shortcut));
        }
        // The loop above compares the actions with the table they come from, so a wrong shortcut
        // in the table would pass there. This list repeats some of them independently.
        const QList<QPair<QString, QString>> keys = {
            {"File|Save as", "Shift+Ctrl+S"},           {"File|Save for Web", "Shift+Ctrl+Alt+S"},
            {"Selection|Inverse", "Shift+Ctrl+I"},      {"Image|Auto Adjust|Auto Correction", "Shift+Ctrl+B"},
            {"Image|Adjust|Quick desaturate", "Shift+Ctrl+U"}, {"Window|Layers", "F7"},
            {"Window|Info", "F8"},                      {"Edit|Delete", "Del"},
            {"Layers|Create layer|Transparent", "Shift+Ctrl+N"}, {"File|Exit", "Ctrl+Q"}};
        for (const auto& [path, key] : keys) QCOMPARE(form.Command(path)->shortcut(), QKeySequence(key));
        QVERIFY(form.Menu(QStringLiteral("Filters|Blur/Sharpen")));
        QVERIFY(form.Menu(QStringLiteral("File|Open Recent")));
        QCOMPARE(form.ToolButtons().size(), 18);
        // The trailing spaces are part of the title and count in the comparison.
        QCOMPARE(form.Bar(5)->windowTitle(), QStringLiteral("Histogram       "));
        QCOMPARE(form.CurrentToolIndicator()->text(), QStringLiteral("No instrument is selected"));
        form.close();
    }

    // Goes from no document to one, then two, then none again, checking at each stage what can be
    // used.
    void enabledStatesFollowTheDocuments() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        // A menu is switched on and off through its menuAction(), the entry that stands for it in
        // the menu bar.
        for (const char* m : {"Edit", "Image", "Layers", "Filters", "Selection", "View"})
            QVERIFY2(!form.Menu(QString::fromUtf8(m))->menuAction()->isEnabled(), m);
        QVERIFY(!form.Command(QStringLiteral("File|Save"))->isEnabled());
        QVERIFY(form.Command(QStringLiteral("File|Create.."))->isEnabled());
        QVERIFY(form.Command(QStringLiteral("File|Open"))->isEnabled());
        QVERIFY(!form.Command(QStringLiteral("File|Print"))->isEnabled());  // not built yet
        for (QToolButton* b : form.ToolButtons()) QVERIFY(!b->isEnabled());

        QVERIFY(form.OpenPicture(Picture(QStringLiteral("one.png"))));
        QVERIFY(form.Menu(QStringLiteral("View"))->menuAction()->isEnabled());
        // Nothing to undo yet, and a panel toggle does not change that.
        QVERIFY(!form.Command(QStringLiteral("Edit|Undo"))->isEnabled());
        // Triggered twice in all, so the panel ends as it began; the undo state is checked in
        // between, while the toggle is in effect.
        form.Command(QStringLiteral("Window|Info"))->trigger();
        QVERIFY(!form.Command(QStringLiteral("Edit|Undo"))->isEnabled());
        QVERIFY(!form.Command(QStringLiteral("Edit|Redo"))->isEnabled());
        form.Command(QStringLiteral("Window|Info"))->trigger();
        QVERIFY(form.Command(QStringLiteral("File|Save"))->isEnabled());
        // One open picture is not enough for Save All; the second one enables it.
        QVERIFY(!form.Command(QStringLiteral("File|Save All"))->isEnabled());
        QVERIFY(form.OpenPicture(Picture(QStringLiteral("two.png"))));
        QVERIFY(form.Command(QStringLiteral("File|Save All"))->isEnabled());
        // Opening leaves no tool active until one is chosen.
        QCOMPARE(form.CurrentTool(), QStringLiteral("Selection"));
        form.CloseAllCommand();
        QCOMPARE(form.Tabs()->count(), 0);
        // -1 is the index when no document is active.
        QCOMPARE(form.ActiveIndex(), -1);
        QVERIFY(!form.Command(QStringLiteral("File|Save"))->isEnabled());
        form.close();
    }

    // The command inverts each panel by itself and does not set them to a common state, which is
    // why a second run brings back any mixture.
    void toggleAllTwiceRestoresPanels() {
        TPromptScript prompts;
        TMainForm form;
        form.show();
        QList<bool> before;
        // isHidden() tells whether the panel itself was hidden; isVisible() would also depend on
        // its parents being shown.
        for (int i : {2, 3, 4, 5, 8}) before << form.Bar(i)->isHidden();
        form.Command(QStringLiteral("Window|Toggle all"))->trigger();
        for (int k = 0; k < 5; ++k) QCOMPARE(form.Bar(QList<int>{2, 3, 4, 5, 8}[k])->isHidden(), !before[k]);
        form.Command(QStringLiteral("Window|Toggle all"))->trigger();
        for (int k = 0; k < 5; ++k) QCOMPARE(form.Bar(QList<int>{2, 3, 4, 5, 8}[k])->isHidden(), before[k]);
        form.close();
    }

    // Follows one document's zoom through fitting, limits, menu commands, wheel and crop. The
    // document, its view and the tab caption must agree on the value.
    void zoomLimitsAndWheel() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(1000, 750);
        QVERIFY(form.OpenPicture(Picture(QStringLiteral("wide.png"), 2000, 1000)));
        TPicSheet* doc = form.ActiveDocument();
        // The width decides: 1000 * 0.66 = 660 pixels for a picture 2000 wide gives 33 percent.
        QVERIFY(qFuzzyCompare(doc->Zoom(), 1000 * 0.66 / 2000 * 100));  // fitted to the width
        QCOMPARE(TabText(form, 0), QStringLiteral("wide.png,33%"));
        TImageView* view = form.TabOf(doc->Slot)->Pic();
        QCOMPARE(view->Zoom(), doc->Zoom());
        // Requests outside the range are moved to its ends and not refused: 5 becomes 10, and 5000
        // becomes 1600.
        SetDocumentZoom(form, *doc, 5);
        QCOMPARE(doc->Zoom(), 10.0);
        QCOMPARE(view->Zoom(), 10.0);
        QCOMPARE(TabText(form, 0), QStringLiteral("wide.png,10%"));
        SetDocumentZoom(form, *doc, 5000);
        QCOMPARE(doc->Zoom(), 1600.0);
        form.Command(QStringLiteral("View|Actual size"))->trigger();
        QCOMPARE(doc->Zoom(), 100.0);
        // A menu step goes from 100 to 50, much coarser than the wheel's factor of 1.1.
        form.Command(QStringLiteral("View|Zoom out"))->trigger();
        QCOMPARE(doc->Zoom(), 50.0);
        // A notch towards the user zooms in by 1.1, away from the user out.
        QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                         Qt::NoScrollPhase, false);
        // A scroll area takes wheel events at its viewport, so the event is sent there. From 50
        // one notch gives 50 * 1.1 = 55.
        QApplication::sendEvent(view->viewport(), &down);
        QVERIFY(qFuzzyCompare(doc->Zoom(), 55.0));
        QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &up);
        // The way back divides by the same factor, 55 / 1.1 = 50; the comparison is fuzzy because
        // 1.1 has no exact binary form.
        QVERIFY(qFuzzyCompare(doc->Zoom(), 50.0));
        // A pending crop holds the zoom.
        TDocumentTools& tools = ToolsOf(*doc);
        doc->SetTool("Crop");
        // A press and release at the same point is enough to leave a crop pending.
        tools.MouseDown(*doc, TMouseButton::Left, 0, {1, 1});
        tools.MouseUp(*doc, TMouseButton::Left, 0, {1, 1});
        QVERIFY(tools.HoldsZoom());
        SetDocumentZoom(form, *doc, 200);
        QCOMPARE(doc->Zoom(), 50.0);
        // The answer must be queued before the tool changes, as leaving Crop is what raises the
        // question.
        prompts.Answers.push_back(false);  // "Apply Crop?" No
        doc->SetTool("Move");
        // No drops the crop, and with it the hold on the zoom.
        QVERIFY(!tools.HoldsZoom());
        form.close();
    }

    // Takes one new picture through Save, Save as and Close, with the script's queues refilled
    // before the steps that need an answer.
    void newPictureSaveQuestions() {
        TPromptScript prompts;
        TMainForm form;
        prompts.OnDialog = [](QDialog& d) {
            // Only the new picture window gets the preset; any other dialog would simply be
            // accepted.
            if (auto* f = qobject_cast<TNewPictureForm*>(&d)) f->ChoosePreset(QStringLiteral("Avatar 100x100"));
            return int(QDialog::Accepted);
        };
        form.CreateFromDialog();
        QCOMPARE(form.Tabs()->count(), 1);
        TPicSheet* doc = form.ActiveDocument();
        QCOMPARE(doc->Pic.Width(), 100);
        QCOMPARE(doc->Pic.Layers[0].Bitmap.Alpha.Get(5, 5), 0);  // transparent
        QCOMPARE(TabText(form, 0), QStringLiteral("Picture,100%"));

        // "Save" of a new picture asks for a name each time.
        const QString target = FDir.filePath(QStringLiteral("saved.png"));
        // Removed first, so that finding the file afterwards proves that this save wrote it.
        QFile::remove(target);
        // One name is queued. The first Save uses it up, so the second finds none and counts as
        // cancelled, yet its dialog is still recorded.
        prompts.Files = {target};
        form.Command(QStringLiteral("File|Save"))->trigger();
        QCOMPARE(prompts.Texts(TPromptKind::SaveFile), QStringList{QStringLiteral("Save File")});
        QVERIFY(QFile::exists(target));
        form.Command(QStringLiteral("File|Save"))->trigger();  // cancelled this time
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 2);

        // "Save as" onto an existing file asks; No keeps the file.
        const QString other = Picture(QStringLiteral("existing.png"), 7, 7);
        // The lambda's QFile closes as it returns, so the file is not held open while the form
        // saves.
        const QByteArray original = [&] { QFile f(other); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        prompts.Files = {other};
        prompts.Answers = {false};
        form.Command(QStringLiteral("File|Save as"))->trigger();
        QCOMPARE(prompts.Texts(TPromptKind::Question).last(),
                 QStringLiteral("File:") + other + QStringLiteral(" already exists. Save it anyway?"));
        QFile f(other);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        // Closed before the next save writes the same file; opening it again also makes readAll()
        // start from the beginning.
        f.close();
        prompts.Files = {other};
        prompts.Answers = {true};
        form.Command(QStringLiteral("File|Save as"))->trigger();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll() != original);
        f.close();

        // A changed picture asks before closing; No closes it all the same.
        doc->Changed();
        // No means the changes are dropped and the close goes on; it does not cancel the close, so
        // the tab is gone below.
        prompts.Answers = {false};
        form.Command(QStringLiteral("File|Close"))->trigger();
        QCOMPARE(prompts.Texts(TPromptKind::Question).last(),
                 QStringLiteral("Picture:Picture not saved. Save it before close?"));
        QCOMPARE(form.Tabs()->count(), 0);
        form.close();
    }

    // Writes an animated GIF and opens it again: its five frames must become five layers in order,
    // named from "Frame 0" to "Frame 4".
    void gifFramesBecomeLayers() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        const QString gif = FDir.filePath(QStringLiteral("a.gif"));
        std::vector<TPictureImage> frames;
        // The red part runs 0, 50, 100, 150, 200, so no two frames are the same picture.
        for (int i = 0; i < 5; ++i) frames.push_back({TLayerBitmap(60, 40, RGB(50 * i, 20, 0), 255), 70});
        WritePicture(gif.toStdString(), frames);
        QVERIFY(form.OpenPicture(gif));
        const TPicSheet* doc = form.ActiveDocument();
        QCOMPARE(doc->Pic.LayerCount(), 5);
        for (int i = 0; i < 5; ++i) QCOMPARE(doc->Pic.Layers[i].Name, "Frame " + std::to_string(i));
        QVERIFY(doc->Animated);
        QVERIFY(form.LayersTabs()->isTabEnabled(1));  // "Animation"
        // The pattern fixes the name and leaves the percentage open, as the zoom is not the
        // subject here.
        QVERIFY(QRegularExpression(QStringLiteral("^a\\.gif,\\d+%$")).match(form.Tabs()->tabText(0)).hasMatch());
        form.close();
    }

    // The outline in the view follows the document's selection as soon as SelectionChanged()
    // reports it.
    void selectionOutlineFollowsTheDocument() {
        TPromptScript prompts;
        TMainForm form;
        QVERIFY(form.OpenPicture(Picture(QStringLiteral("sel.png"))));
        TPicSheet* doc = form.ActiveDocument();
        TImageView* view = form.TabOf(doc->Slot)->Pic();
        QVERIFY(!view->HasSelectionOutline());
        // This changes the selection data directly, so the document has to be told by the call
        // that follows.
        doc->Pic.Selection().SelectRect(TRect{2, 3, 12, 9});
        doc->SelectionChanged();
        QVERIFY(view->HasSelectionOutline());
        form.RefreshMainWindow();
        // The right and bottom edges are exclusive, so 12 and 9 give the last pixel (11,8). The
        // brackets hold the differences of the corners shown: 11 - 2 = 9 and 8 - 3 = 5.
        QCOMPARE(form.StatusPanel(2)->text(), QStringLiteral("(2,3)-(11,8)   [9,5]"));
        doc->Pic.Selection().Clear();
        doc->SelectionChanged();
        QVERIFY(!view->HasSelectionOutline());
        form.close();
    }

    // After the middle tab is closed, the tab shown and the active document must still be the same
    // one, here c.png.
    void closingTheMiddleOfThreeTabs() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        for (const char* n : {"a.png", "b.png", "c.png"}) QVERIFY(form.OpenPicture(Picture(QString::fromUtf8(n))));
        QCOMPARE(form.Tabs()->count(), 3);
        form.Tabs()->setCurrentIndex(1);
        // The file exists by now, so Picture() just returns its path for the comparison.
        QCOMPARE(form.ActiveDocument()->FileName, Picture(QStringLiteral("b.png")).toStdString());
        form.Command(QStringLiteral("File|Close"))->trigger();
        QCOMPARE(form.Tabs()->count(), 2);
        auto* shown = qobject_cast<TPicSheetTab*>(form.Tabs()->currentWidget());
        QVERIFY(shown);
        // The tab is matched with the document by its slot and not by its position in the tab row.
        QCOMPARE(shown->Slot(), form.ActiveIndex());
        QCOMPARE(form.ActiveDocument()->FileName, Picture(QStringLiteral("c.png")).toStdString());
        // Commands act on it.
        form.Command(QStringLiteral("View|Zoom in"))->trigger();
        QCOMPARE(form.ActiveDocument()->Zoom(), 200.0);
        QCOMPARE(form.Tabs()->tabText(form.Tabs()->currentIndex()), QStringLiteral("c.png,200%"));
        // The other open picture keeps its zoom, so the command reached the active one alone.
        QCOMPARE(form.Documents().Document(0)->Zoom(), 100.0);
        QCOMPARE(form.CurrentTool(), QStringLiteral("Selection"));
        form.close();
    }

    // Two pictures opened from files and one new one are saved together; just the new one has no
    // file name to go to.
    void saveAllShowsTheDialogOnlyForNewPictures() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        const QString a = Picture(QStringLiteral("sa.png")), b = Picture(QStringLiteral("sb.png"));
        QVERIFY(form.OpenPicture(a));
        QVERIFY(form.OpenPicture(b));
        // Accepts the new picture window as it stands, with its default values.
        prompts.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
        form.CreateFromDialog();
        // Both files are deleted while their pictures are open, so their return shows that Save
        // All wrote them.
        QFile::remove(a);
        QFile::remove(b);
        const QString target = FDir.filePath(QStringLiteral("new.png"));
        prompts.Files = {target};
        form.Command(QStringLiteral("File|Save All"))->trigger();
        // One dialog for three pictures: a and b went to their own paths without asking.
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 1);
        QVERIFY(QFile::exists(a) && QFile::exists(b) && QFile::exists(target));
        form.close();
    }

    // Watches the order of events at exit by looking, at each question, whether the settings file
    // is there yet.
    void exitAsksForEachChangedPictureBeforeWritingSettings() {
        TPromptScript prompts;
        QList<bool> settingsExisted;
        auto* form = new TMainForm;
        form->resize(900, 700);
        QVERIFY(form->OpenPicture(Picture(QStringLiteral("x1.png"))));
        QVERIFY(form->OpenPicture(Picture(QStringLiteral("x2.png"))));
        for (int slot : {0, 1}) form->Documents().Document(slot)->Changed();
        // Any file left from earlier would make the check in the handler meaningless.
        QFile::remove(SettingsFilePath());
        // This handler takes over the prompts from here. It notes the state of the file at each
        // question and returns a default reply, with which the close still goes through.
        TPrompt::SetHandler([&](const TPromptRequest& r) {
            if (r.Kind == TPromptKind::Question) settingsExisted << QFile::exists(SettingsFilePath());
            return TPromptReply{};
        });
        QVERIFY(form->close());
        delete form;
        // Two entries for two changed pictures, both false: the file had not been written when
        // either question came.
        QCOMPARE(settingsExisted, (QList<bool>{false, false}));
        QVERIFY(QFile::exists(SettingsFilePath()));
    }

    // Fills the table to its limit and then tries to open one picture more.
    void sixtySixthDocumentIsRefused() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        // The pictures are put straight into the document table, so the form learns of them only
        // through the refresh that follows.
        for (int i = 0; i < kDocumentSlots; ++i) QVERIFY(form.Documents().CreatePicture("p", 2, 2, 1, false));
        form.RefreshMainWindow();
        QCOMPARE(form.Tabs()->count(), 65);
        // The file itself is readable, so the refusal is due to the full table; it gives a single
        // error and leaves the tabs as they were.
        QVERIFY(!form.OpenPicture(Picture(QStringLiteral("extra.png"))));
        QCOMPARE(prompts.Texts(TPromptKind::Error), QStringList{QString::fromUtf8(kTooManyDocumentsMessage)});
        QCOMPARE(form.Tabs()->count(), 65);
        form.CloseAllCommand();
        form.close();
    }

    // The name ends in .png but the content is plain text, so the failure comes from reading the
    // file and not from its extension.
    void unreadablePictureGivesAMessageAndNoTab() {
        TPromptScript prompts;
        TMainForm form;
        const QString bad = FDir.filePath(QStringLiteral("bad.png"));
        QFile f(bad);
        f.open(QIODevice::WriteOnly);
        f.write("not a picture at all");
        // Closing writes out the buffered text before the form reads the file.
        f.close();
        QVERIFY(!form.OpenPicture(bad));
        QCOMPARE(prompts.Count(TPromptKind::Error), 1);
        QCOMPARE(form.Tabs()->count(), 0);
        form.close();
    }

    // The address is caught by the opener set here, so no browser is started.
    void contextHelpOpensItsAnchor() {
        TPromptScript prompts;
        QList<QUrl> opened;
        auto old = SetUrlOpener([&](const QUrl& u) {
            opened << u;
            return true;
        });
        TMainForm form;
        form.ContextHelp(kHelpNewPicture);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].fragment(), QStringLiteral("context-2"));
        // toLocalFile() leaves the fragment out, so this checks the help page itself.
        QVERIFY(QFile::exists(opened[0].toLocalFile()));
        QVERIFY(prompts.Requests.isEmpty());
        SetUrlOpener(old);
        form.close();
    }

    // An opener that returns false stands for a system that cannot show the page. Context help
    // then gives a notice, while the Help menu command stays silent.
    void helpFailureIsReported() {
        TPromptScript prompts;
        auto old = SetUrlOpener([](const QUrl&) { return false; });
        TMainForm form;
        form.ContextHelp(12);
        QCOMPARE(prompts.Texts(TPromptKind::Notice), QStringList{QStringLiteral("Help file not found!")});
        form.HelpTopics();  // no message from the help commands
        // Still the one notice from ContextHelp, so HelpTopics added none.
        QCOMPARE(prompts.Count(TPromptKind::Notice), 1);
        SetUrlOpener(old);
        form.close();
    }

    // The filters are one string divided by ";;", the form Qt's file dialogs take. Entries are
    // checked by position, so inserting or moving a format shows up here.
    void openDialogFilterList() {
        const QStringList filters = TMainForm::OpenFilter().split(QStringLiteral(";;"));
        QCOMPARE(filters.size(), 24);  // without the original program's private formats
        // Only the beginning is compared, because this entry goes on with further patterns.
        QVERIFY(filters[0].startsWith(QStringLiteral("Common Graphic Files (*.tif *.gif *.jpg")));
        QCOMPARE(filters[1], QStringLiteral("All Files (*.*)"));
        QCOMPARE(filters[3], QStringLiteral("CompuServe Bitmap (*.gif)"));
        QCOMPARE(filters[20], QStringLiteral("Photoshop PSD (*.psd)"));
        QCOMPARE(filters[21], QStringLiteral("Видео для Windows (*.avi)"));
        QCOMPARE(filters[23], QStringLiteral("Windows Media Video (*.wmv)"));
        const QStringList save = TMainForm::SaveFilter().split(QStringLiteral(";;"));
        QCOMPARE(save.size(), 15);
        QCOMPARE(save[0], QStringLiteral("JPEG Bitmap (JPG) (*.jpg)"));
        QCOMPARE(save[14], QStringLiteral("Multipage PCX (DCX) (*.dcx)"));
    }

    // The splash takes its alpha from the mask, and its colours are scaled by that alpha. A white
    // mask pixel is opaque and leaves 200, 100, 50 unchanged.
    void splashIsPremultiplied() {
        QImage colour(2, 1, QImage::Format_RGB32), mask(2, 1, QImage::Format_RGB32);
        colour.setPixel(0, 0, qRgb(200, 100, 50));
        colour.setPixel(1, 0, qRgb(200, 100, 50));
        mask.setPixel(0, 0, qRgb(255, 255, 255));
        // The channels differ slightly, 128, 128 and 129, and must still give an alpha of 128.
        mask.setPixel(1, 0, qRgb(128, 128, 129));
        const QImage out = PremultiplySplash(colour, mask);
        QCOMPARE(out.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(out.pixel(0, 0), qRgba(200, 100, 50, 255));
        // Read from the raw line, because pixel() would undo the premultiplication. The stored
        // values are 200 * 128 / 255 = 100, then 50 and 25 in the same way.
        const QRgb p = reinterpret_cast<const QRgb*>(out.constScanLine(0))[1];
        QCOMPARE(qAlpha(p), 128);
        QCOMPARE(qRed(p), 100);
        QCOMPARE(qGreen(p), 50);
        QCOMPARE(qBlue(p), 25);
        TLogoForm logo;
        QCOMPARE(logo.size(), QSize(440, 307));
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
