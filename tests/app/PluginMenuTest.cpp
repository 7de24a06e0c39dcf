// The Filters menu's plug-in entries and plug-in runs from the menu: the menu built from
// discovery (categories, order, exact captions, a second folder, Reload), runs through the
// bridge built for this machine with the native test filters (mask rule, alpha, history,
// faults, Cancel, colour services), and, where Wine and the Windows test filters exist,
// the invert filter of both architectures through the real bridges.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "../core/plugins/PeTestFiles.h"
#include "AppTestSupport.h"
#include "app/document/ColorPick.h"
#include "app/main/MainForm.h"
#include "app/plugins/DataModule1.h"
#include "app/plugins/PluginProgressForm.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// The user's data folder (and so the user's plug-in folder) in a scratch folder, set before
// the main window reads it.
QTemporaryDir& DataHome() {
    // Created on the first call and removed when the program ends, so all tests of this run see
    // the same folder.
    static QTemporaryDir dir;
    return dir;
}

// Each pair is a filter's name and its category. The filters of one call become resources of a
// single module file in the order given, which is the order the menu tests rely on. Parent folders
// are made as needed, so a path such as "sub/5.8bf" works.
void WriteModule(const QString& path, const std::vector<std::array<std::string, 2>>& filters) {
    std::vector<test::TBytes> pipls;
    for (const auto& f : filters) pipls.push_back(test::MakeFilterPipl(f[0], f[1], "PluginMain"));
    const test::TPeFile pe = test::MakePe(pipls);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // QVERIFY returns from this helper only. The failure is recorded, but the calling test runs on
    // without the file.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(pe.Bytes.data()), qint64(pe.Bytes.size()));
}

// The Filters menu as text: the plug-in part only (after the built-in entries), one line
// per submenu: "caption: item, item".
QStringList PluginMenuText(TMainForm& form) {
    QStringList out;
    bool past = false;
    // The built-in entries come first, so everything before the first submenu named
    // "PluginCategory|..." is skipped. From there on each submenu is listed, and entries without
    // one are passed over. With no plug-ins the list is empty.
    for (QAction* a : form.Menu(QStringLiteral("Filters"))->actions()) {
        QMenu* sub = a->menu();
        if (sub && sub->objectName().startsWith(QStringLiteral("PluginCategory|"))) past = true;
        if (!past || !sub) continue;
        QStringList items;
        for (QAction* item : sub->actions()) items << item->text();
        out << sub->title() + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    }
    return out;
}

TPSPluginInfo NativeFilter(const char* entry, const char* name) {
    TPSPluginInfo p;
    p.FileName = LUMIVRA_TEST_FILTERS;
    p.EntryPoint = entry;
    p.Name = name;
    p.Category = "Native Tests";
    return p;
}

// A main window with the native test filters in its menu and one small picture to run them on.
// Prompts is declared before Form, so it is in place before the window is built and outlives it;
// messages shown while the window closes still reach it.
struct TFixture {
    TPromptScript Prompts;
    TMainForm Form;
    TDataModule1* Module = nullptr;
    TPicSheet* Doc = nullptr;

    TFixture() {
        Form.resize(900, 700);
        Form.show();
        Module = Form.findChild<TDataModule1*>();
        TBridgeSettings s;
        s.NativeBridge = {LUMIVRA_TEST_BRIDGE};
        // Runs now go through the test bridge, so this must be set before a test triggers any of
        // the entries.
        Module->SetBridgeSettings(s);
        for (const auto& [entry, name] : {std::pair{"InvertMain", "Native Invert"}, {"CrashMain", "Native Crash"},
                                          {"HangMain", "Native Hang"}, {"ColorMain", "Native Color"},
                                          {"ErrorMain", "Native Error"}, {"DialogMain", "Native Dialog"}})
            Module->Plugins().Add(NativeFilter(entry, name));
        // No folder is given here: the menu is built from the six entries just added by hand, and
        // Item() finds its commands in it.
        Module->BuildPluginMenu(QString(), false);
        Doc = Form.Documents().CreatePicture("plugins", 40, 30, 1, false);
        // A pattern with uneven alpha in the layer.
        TLayerBitmap& b = Doc->Pic.CurrentLayer().Bitmap;
        // Each pixel gets its own colour, so a shifted or swapped result is noticed. The largest
        // values are 39 * 6 = 234, 29 * 8 = 232 and 139, and alpha runs from 5 to 239, so nothing
        // overflows a byte.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                b.Colour.SetColor(x, y, RGB(x * 6, y * 8, 100 + x));
                b.Alpha.Set(x, y, std::uint8_t(x * 6 + 5));
            }
        Form.RefreshMainWindow();
    }
    ~TFixture() {
        // The picture is closed before the window, and Doc must not be used after this call.
        Form.CloseAllCommand();
        Form.close();
    }
    QAction* Item(const QString& name) {
        // Commands are found by object name, which holds the plug-in's plain name and not the
        // caption with its doubled "&". The result is null if the menu has no such entry.
        return Form.Menu(QStringLiteral("Filters"))->findChild<QAction*>(QStringLiteral("Plugin|") + name);
    }
    // Needs at least one history entry, as an empty history would give the index -1.
    std::string LastEntry() const { return Doc->History.Entry(Doc->History.Count() - 1).Name; }
};

} // namespace

class PluginMenuTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before the other slots, so the variable is set before any main window
    // exists. Without it the windows would use the real data folder of whoever runs the tests, and
    // the Reload test deletes the plug-in folder in there.
    void initTestCase() {
        QVERIFY(DataHome().isValid());
        qputenv("XDG_DATA_HOME", DataHome().path().toUtf8());
        test::ClearConfig();
    }

    void menuFollowsDiscoveryOrderAndExactCaptions() {
        TPromptScript prompts;
        TMainForm form;
        auto* module = form.findChild<TDataModule1*>();
        QVERIFY(module);
        QTemporaryDir shipped;
        // Names sort without regard to case, so discovery meets B, A, C, then the others.
        WriteModule(shipped.filePath(QStringLiteral("1.8bf")), {{"B", "Blur"}, {"A", "Blur"}});
        // "blur" differs from "Blur" only in case and must still get a submenu of its own, since
        // captions are matched exactly.
        WriteModule(shipped.filePath(QStringLiteral("2.8bf")), {{"C", "Blur"}, {"Lower", "blur"}});
        // An empty category gives a submenu with an empty caption. The "&" in a name is doubled in
        // the menu, because Qt takes a single one as the mark of a shortcut key.
        WriteModule(shipped.filePath(QStringLiteral("3.8bf")), {{"Nameless", ""}, {"Sharp & Clear", "Blur"}});
        // Folders whose names start with a dot are passed over, so "Hidden" is missing from the
        // expected text, while the plain subfolder below is searched.
        WriteModule(shipped.filePath(QStringLiteral(".hidden/4.8bf")), {{"Hidden", "Blur"}});
        WriteModule(shipped.filePath(QStringLiteral("sub/5.8bf")), {{"Deep", "Deep"}});
        module->BuildPluginMenu(shipped.path(), true);
        // Submenus stand in the order in which their categories were first met, and a later filter
        // joins the submenu that is already there: "Sharp & Clear" comes from the third file and
        // ends up in the first submenu.
        const QStringList want{QStringLiteral("Blur: B, A, C, Sharp && Clear"), QStringLiteral("blur: Lower"),
                               QStringLiteral(": Nameless"), QStringLiteral("Deep: Deep")};
        QCOMPARE(PluginMenuText(form), want);
        // The built-in entries stay first; each command carries its plug-in's index.
        QMenu* filters = form.Menu(QStringLiteral("Filters"));
        QCOMPARE(filters->actions().first()->text(), QStringLiteral("Imitation"));
        QCOMPARE(module->PluginItems().size(), std::size_t(7));
        for (std::size_t i = 0; i < module->PluginItems().size(); ++i)
            QCOMPARE(module->PluginItems()[i]->data().toInt(), int(i));
        // The index follows discovery and not the place in the menu: B, A, C, Lower and Nameless
        // take 0 to 4, so "Sharp & Clear" is 5 although it stands fourth in its submenu.
        QCOMPARE(module->PluginItems()[5]->text(), QStringLiteral("Sharp && Clear"));

        // A second folder continues the same menu; a folder that does not exist adds nothing.
        QTemporaryDir user;
        WriteModule(user.filePath(QStringLiteral("x.8bf")), {{"Z", "Blur"}, {"New", "Fresh"}});
        module->BuildPluginMenu(user.filePath(QStringLiteral("missing")), true);
        module->BuildPluginMenu(user.path(), true);
        QCOMPARE(PluginMenuText(form), (QStringList{QStringLiteral("Blur: B, A, C, Sharp && Clear, Z"),
                                                    QStringLiteral("blur: Lower"), QStringLiteral(": Nameless"),
                                                    QStringLiteral("Deep: Deep"), QStringLiteral("Fresh: New")}));
    }

    void reloadRescansThePluginFolders() {
        TPromptScript prompts;
        TMainForm form;
        const QString userFolder = QString::fromStdString(UserPluginFolder());
        // Compared before the folder is removed: on a mismatch QCOMPARE leaves the test, and
        // nothing outside the scratch folder is deleted.
        QCOMPARE(userFolder, DataHome().path() + QStringLiteral("/lumivra/plugins"));
        QDir(userFolder).removeRecursively();
        // The menu has to be empty at the start, so that the entry found later can only come from
        // Reload.
        QVERIFY(PluginMenuText(form).isEmpty());
        WriteModule(userFolder + QStringLiteral("/Dropped.8bf"), {{"Dropped", "Mine"}});
        QAction* reload = form.Command(QStringLiteral("Tools|Managers|Reload"));
        QVERIFY(reload && reload->isEnabled());
        reload->trigger();
        QCOMPARE(PluginMenuText(form), QStringList{QStringLiteral("Mine: Dropped")});
        reload->trigger();  // rescanning does not duplicate
        QCOMPARE(PluginMenuText(form), QStringList{QStringLiteral("Mine: Dropped")});
        // With its file gone the entry must go too, so Reload has to drop the old list and not
        // just add to it.
        QDir(userFolder).removeRecursively();
        reload->trigger();
        QVERIFY(PluginMenuText(form).isEmpty());
    }

    void runInvertsExactlyTheSelectedColourAndKeepsAlpha() {
        TFixture f;
        // A copy and not a reference, because the run changes the layer itself.
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        // A feathered selection: value 1 counts as selected.
        TSelection& sel = f.Doc->Pic.Selection();
        // The selection covers x 3 to 24 and y 5 to 19. Column 3 holds the value 1 and the rest
        // 200, neither of them full strength, which is what makes the mask rule visible.
        for (int y = 5; y < 20; ++y)
            for (int x = 3; x < 25; ++x) sel.Set(x, y, x == 3 ? 1 : 200);
        // The mask was written pixel by pixel, so the selection has to be brought up to date with
        // it before the run.
        sel.UpdateFromMask();
        const int entries = f.Doc->History.Count();
        QAction* item = f.Item(QStringLiteral("Native Invert"));
        QVERIFY(item);
        item->trigger();
        QCOMPARE(f.Prompts.Count(TPromptKind::Error), 0);
        QCOMPARE(f.Doc->History.Count(), entries + 1);
        QCOMPARE(f.LastEntry(), std::string("Native Invert"));
        const TLayerBitmap& after = f.Doc->Pic.CurrentLayer().Bitmap;
        QVERIFY(after.Alpha == before.Alpha);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool selected = x >= 3 && x < 25 && y >= 5 && y < 20;
                for (int c = 0; c < 3; ++c) {
                    const int was = before.Colour.Pixel(x, y)[c];
                    // A selected pixel is inverted completely and not blended by its mask value:
                    // 60 becomes 195 whether the mask holds 1 or 200.
                    QCOMPARE(int(after.Colour.Pixel(x, y)[c]), selected ? 255 - was : was);
                }
            }
        f.Form.Command(QStringLiteral("Edit|Undo"))->trigger();
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);
        // No selection: every pixel.
        sel.Clear();
        item->trigger();
        // The last pixel lay outside the earlier selection, so it can change only if having no
        // selection means the whole layer.
        QCOMPARE(int(f.Doc->Pic.CurrentLayer().Bitmap.Colour.Pixel(39, 29)[0]), 255 - before.Colour.Pixel(39, 29)[0]);
    }

    void faultsShowAMessageAndLeaveThePicture() {
        TFixture f;
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        struct TCase {
            const char* Name;
            const char* Message;
        } cases[] = {{"Native Crash", "\"Native Crash\" crashed"},
                     {"Native Error", "The plug-in requires services not provided by this host."}};
        for (const TCase& c : cases) {
            // The fixture serves both cases and its prompts add up, so the count is compared with
            // the one from just before the run.
            const int errors = f.Prompts.Count(TPromptKind::Error);
            f.Item(QString::fromUtf8(c.Name))->trigger();
            QCOMPARE(f.Prompts.Count(TPromptKind::Error), errors + 1);
            QVERIFY2(f.Prompts.Texts(TPromptKind::Error).last().contains(QString::fromUtf8(c.Message)),
                     qPrintable(f.Prompts.Texts(TPromptKind::Error).last()));
            // A run that fails must leave no half-written pixels behind: colour and alpha are both
            // compared with the copy.
            QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);
            QCOMPARE(f.LastEntry(), std::string(c.Name));  // the entry recorded before the run stays
        }
        QVERIFY(f.Form.isVisible());
    }

    // Cancelling is the user's choice and not a fault, so in contrast to a crash no message may
    // appear. The history entry stays here as well, since it is recorded before the plug-in
    // starts.
    void cancellingThePluginsDialogChangesNothing() {
        TFixture f;
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        const int entries = f.Doc->History.Count();
        f.Item(QStringLiteral("Native Dialog"))->trigger();
        QCOMPARE(f.Prompts.Count(TPromptKind::Error), 0);
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);
        QCOMPARE(f.Doc->History.Count(), entries + 1);
        QCOMPARE(f.LastEntry(), std::string("Native Dialog"));
    }

    void cancelEndsAHangingPlugin() {
        TFixture f;
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        TPluginProgressForm* progress = f.Module->ProgressForm();
        bool sawBlocked = false;
        QTimer clicker;
        // trigger() does not return while the plug-in runs, so the click has to come from a timer
        // that fires inside the run's own event loop. Ticks before the progress window appears do
        // nothing, and later ones click again if it is still open.
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            if (!progress->isVisible()) return;
            // While the run goes on, the progress window is the modal window: the editor is blocked.
            sawBlocked = QApplication::activeModalWidget() == progress;
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        });
        clicker.start(100);
        f.Item(QStringLiteral("Native Hang"))->trigger();
        clicker.stop();
        QVERIFY(sawBlocked);
        QVERIFY(!progress->isVisible());
        QCOMPARE(f.Prompts.Count(TPromptKind::Error), 0);  // the user's own Cancel needs no message
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);
        QCOMPARE(f.LastEntry(), std::string("Native Hang"));
        // The next run works.
        f.Item(QStringLiteral("Native Invert"))->trigger();
        // The pattern has a green of 0 at this pixel, so a working run leaves 255. This shows that
        // the cancelled run has not blocked the ones after it.
        QCOMPARE(int(f.Doc->Pic.CurrentLayer().Bitmap.Colour.Pixel(0, 0)[1]), 255 - before.Colour.Pixel(0, 0)[1]);
    }

    void colourRequestsOpenTheColourSelector() {
        TFixture f;
        f.Form.SetForecolor(RGB(1, 2, 3));
        QList<QPair<TColor, QString>> asked;
        bool ok = true;
        // Stands in for the colour selector: it notes the colour and prompt it was given, then
        // puts in a colour of its own. It does so even when it answers "cancelled", so the caller
        // must go by the result and not by the changed colour.
        SetColorPickHook([&](TColor& c, const QString& prompt) {
            asked.append({c, prompt});
            c = RGB(250, 128, 5);
            return ok;
        });
        f.Item(QStringLiteral("Native Color"))->trigger();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].first, RGB(1, 2, 3));
        QCOMPARE(asked[0].second, QStringLiteral("Select color:"));
        QCOMPARE(f.Doc->Pic.CurrentLayer().Bitmap.Colour.GetColor(17, 9), RGB(250, 128, 5));
        // Cancel in the selector leaves the plug-in's own colour.
        ok = false;
        f.Item(QStringLiteral("Native Color"))->trigger();
        // The colour written by the hook, 250, 128, 5, must not turn up here.
        QCOMPARE(f.Doc->Pic.CurrentLayer().Bitmap.Colour.GetColor(17, 9), RGB(10, 20, 30));
        // The hook refers to local variables of this test, so it is taken out before they end.
        SetColorPickHook({});
    }

    void windowsFiltersRunUnderWineFromTheMenu() {
#ifndef LUMIVRA_WINE_FILTER_DIR
        // The build defines the folder macro only where these filters can be run; elsewhere the
        // test is reported as skipped and not as passed.
        QSKIP("Wine or the Windows test filters are not available");
#else
        TPromptScript prompts;
        TMainForm form;
        form.show();
        auto* module = form.findChild<TDataModule1*>();
        module->BuildPluginMenu(QStringLiteral(LUMIVRA_WINE_FILTER_DIR), true);
        TPicSheet* doc = form.Documents().CreatePicture("wine", 30, 20, 1, false);
        // A reference to the live layer, so the checks below see the result of each run, while
        // "before" keeps a copy.
        TLayerBitmap& layer = doc->Pic.CurrentLayer().Bitmap;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) layer.Colour.SetColor(x, y, RGB(x * 8, y * 12, 77));
        doc->Pic.Selection().SelectRect({2, 3, 12, 9});
        const TLayerBitmap before = layer;
        form.RefreshMainWindow();
        // "Test Invert" twice in "Lumivra Tests": the i686 module's, then the x86_64 one's.
        QList<QAction*> inverts;
        for (QAction* a : module->PluginItems())
            if (a->text() == QStringLiteral("Test Invert")) inverts << a;
        QCOMPARE(inverts.size(), 2);
        inverts[0]->trigger();
        QCOMPARE(prompts.Count(TPromptKind::Error), 0);
        // (5, 5) lies inside the selected rectangle and must be inverted; (15, 5) lies to the
        // right of it and must stay.
        QCOMPARE(int(layer.Colour.Pixel(5, 5)[0]), 255 - before.Colour.Pixel(5, 5)[0]);
        QCOMPARE(int(layer.Colour.Pixel(15, 5)[0]), int(before.Colour.Pixel(15, 5)[0]));
        inverts[1]->trigger();
        QCOMPARE(prompts.Count(TPromptKind::Error), 0);
        // Inverting twice gives back the start, 255 - (255 - v) = v. The whole layer matches only
        // if both modules treat the same pixels in the same way.
        QVERIFY(layer == before);
        form.CloseAllCommand();
#endif
    }
};

QTEST_MAIN(PluginMenuTest)
#include "PluginMenuTest.moc"
