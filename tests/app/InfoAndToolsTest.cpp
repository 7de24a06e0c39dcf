// The info list and status bar after a refresh, and choosing tools on the tool palette.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;
using test::TPromptScript;

// Each test drives a whole main form and reads back what its widgets show. The temporary directory
// is shared by the tests, so they use different file names in it.
class InfoAndToolsTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // Column 1 holds the value and column 0 the label. The row has to exist, since topLevelItem
    // returns null past the end.
    static QString Info(TMainForm& f, int row) { return f.InfoList()->topLevelItem(row)->text(1); }
    // The options bar items shown for the current tool, by their tags.
    static QList<int> ShownTags(TMainForm& f) {
        // Several actions can carry the same tag, so each tag is listed once, in bar order.
        // QAction::isVisible is the action's own flag, which lets this work on a form that was
        // never shown.
        QList<int> tags;
        for (QAction* a : static_cast<QToolBar*>(f.Bar(6))->actions())
            if (a->data().isValid() && a->isVisible() && !tags.contains(a->data().toInt())) tags << a->data().toInt();
        return tags;
    }

private slots:
    // Qt Test calls this before each test, so a form doesn't start with settings left by an
    // earlier one.
    void init() { test::ClearConfig(); }

    void infoListAndStatusBar() {
        TPromptScript prompts;
        TMainForm form;
        const QString path = FDir.filePath(QStringLiteral("info.png"));
        test::WriteTestPicture(path, 300, 100);  // two colours: the fill and the diagonal
        QVERIFY(form.OpenPicture(path));
        QCOMPARE(form.InfoList()->topLevelItem(0)->text(0), QStringLiteral("Size"));
        QCOMPARE(Info(form, 0), QStringLiteral("300x100px"));
        QCOMPARE(Info(form, 1), QStringLiteral("2"));
        QCOMPARE(form.StatusPanel(1)->text(), QStringLiteral("300x100 px"));
        QVERIFY(form.StatusPanel(2)->text().isEmpty());

        TPicSheet* d = form.ActiveDocument();
        // Writing these fields doesn't update the list by itself; the values are read after
        // RefreshMainWindow.
        d->Exif.Description = "Harbour";
        d->Exif.CameraModel = "Model X";
        d->Exif.Date = "2024:05:06 07:08:09";
        d->Exif.Copyright = "Someone";
        d->Exif.ExifVersion = "0230";
        d->Pic.Selection().SelectRect({10, 20, 110, 70});
        form.RefreshMainWindow();
        const QStringList exif = {Info(form, 2), Info(form, 3), Info(form, 4), Info(form, 5), Info(form, 6)};
        QCOMPARE(exif, (QStringList{"Harbour", "Model X", "2024:05:06 07:08:09", "Someone", "0230"}));
        // The selection's right and bottom edges are exclusive, so 110 and 70 appear as the last
        // selected pixel (109,69). The bracketed pair is the difference of the corners, 109 - 10 =
        // 99 and 69 - 20 = 49, one less than the 100 x 50 size.
        QCOMPARE(form.StatusPanel(2)->text(), QStringLiteral("(10,20)-(109,69)   [99,49]"));
        // A menu item's hint goes to panel 0; the other panels stay in view.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Sends the same status tip event as hovering over the item. A plain QStatusBar message
        // would hide the ordinary panels, which is what the loop below rules out.
        form.Command(QStringLiteral("File|Open"))->showStatusText(form.menuBar());
        QCOMPARE(form.StatusPanel(0)->text(), QStringLiteral("Open"));
        for (int i = 0; i < 4; ++i) QVERIFY(form.StatusPanel(i)->isVisible());

        // Painting a third colour is counted at the next refresh.
        d->Pic.CurrentLayer().Bitmap.Colour.SetColor(5, 0, 0x0000FF);
        // The pixel went straight into the layer's bitmap, so the document is told of the change
        // before the refresh counts 2 + 1 = 3 colours.
        d->Changed();
        form.RefreshMainWindow();
        QCOMPARE(Info(form, 1), QStringLiteral("3"));

        form.CloseAllCommand();
        // The seven rows stay in the list with empty values, and no separate refresh is needed
        // after closing.
        for (int row = 0; row < 7; ++row) QVERIFY(Info(form, row).isEmpty());
        QVERIFY(form.StatusPanel(1)->text().isEmpty());
        QVERIFY(form.StatusPanel(2)->text().isEmpty());
        form.close();
    }

    void choosingTools() {
        TPromptScript prompts;
        TMainForm form;
        QVERIFY(ShownTags(form).isEmpty());  // no tool chosen yet
        for (QToolButton* b : form.ToolButtons()) QVERIFY(!b->isEnabled());
        const QString path = FDir.filePath(QStringLiteral("tools.png"));
        test::WriteTestPicture(path, 20, 20);
        QVERIFY(form.OpenPicture(path));
        // Opening a picture enables the buttons and sets this default tool without a click.
        QCOMPARE(form.CurrentTool(), QStringLiteral("Selection"));
        for (QToolButton* b : form.ToolButtons()) QVERIFY(b->isEnabled());

        // Button is both the button's object name and the text the indicator shows. Tool and Shape
        // are what the form reports after the click, and Tag is the options group expected on the
        // bar.
        struct TCase {
            const char* Button;
            const char* Tool;
            const char* Shape;
            int Tag;
        };
        const TCase cases[] = {{"Oval Selection", "Select", "Oval", 0},
                               {"Freehand Lasso", "Lasso", "", 1},
                               {"Magicwand", "MagicWand", "", 4},
                               {"Flood fill", "Paint", "", 10},
                               {"Zoom", "Zoom", "", 13},
                               {"Pencil", "Pencil", "", 14}};
        for (const TCase& c : cases) {
            QToolButton* b = form.findChild<QToolButton*>(QString::fromUtf8(c.Button));
            // Stops on a missing button before it is clicked, and names the row that failed.
            QVERIFY2(b, c.Button);
            b->click();
            QCOMPARE(form.CurrentTool(), QString::fromUtf8(c.Tool));
            QCOMPARE(form.SelectionShape(), QString::fromUtf8(c.Shape));
            QCOMPARE(QString::fromStdString(form.ActiveDocument()->ToolName), QString::fromUtf8(c.Tool));
            QCOMPARE(form.CurrentToolIndicator()->text(), QString::fromUtf8(c.Button));
            const QList<int> shown = ShownTags(form);
            // Exactly one options group may be visible. The row with tag 14 also passes when the
            // bar shows no group at all.
            QVERIFY2(shown == QList<int>{c.Tag} || (c.Tag == 14 && shown.isEmpty()), c.Button);
            if (b->isCheckable()) QVERIFY(b->isChecked());
        }
        // An index no button has changes nothing.
        form.SelectTool(999);
        // Pencil is the last row of the table, so it is the tool still chosen from the loop.
        QCOMPARE(form.CurrentTool(), QStringLiteral("Pencil"));

        // The zoom tool's options act on the document.
        form.findChild<QToolButton*>(QStringLiteral("Zoom"))->click();
        const double before = form.ActiveDocument()->Zoom();
        form.findChild<QToolButton*>(QStringLiteral("Zoom In"))->click();
        // One step doubles the zoom up to a limit of 1600: 100 becomes 200, while 1000 stops at
        // 1600.
        QCOMPARE(form.ActiveDocument()->Zoom(), std::min(before * 2, 1600.0));

        // Closing the last picture leaves no tool chosen, and none shown as chosen.
        form.CloseAllCommand();
        // CurrentTool falls back to the same default as after opening, so it can't show that no
        // tool is chosen. The indicator text, the unchecked button and the empty options bar do
        // that.
        QCOMPARE(form.CurrentTool(), QStringLiteral("Selection"));
        QCOMPARE(form.CurrentToolIndicator()->text(), QStringLiteral("No instrument is selected"));
        QVERIFY(!form.findChild<QToolButton*>(QStringLiteral("Zoom"))->isChecked());
        QVERIFY(ShownTags(form).isEmpty());
        form.close();
    }
};

QTEST_MAIN(InfoAndToolsTest)
#include "InfoAndToolsTest.moc"
