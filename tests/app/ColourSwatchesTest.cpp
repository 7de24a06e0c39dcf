/*
 * Puts a hook in place of the colour selector, which records each prompt and answers it, then
 * works the main window's swatches by direct calls, a menu action and mouse clicks. The hook is
 * shared state outside the window and refers to local variables of the test, so each test takes it
 * away as its last step.
 */
#include <QAction>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/document/ColorPick.h"
#include "app/main/MainForm.h"

using namespace lumivra;

// The swatches and "Colors.." go through the colour selector with their own prompts; OK takes
// the chosen colour, Cancel keeps the old one.
class ColourSwatchesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { test::ClearConfig(); }

    void swatchesAndColorsCommandAskTheColourSelector() {
        test::TPromptScript prompts;
        TMainForm form;
        QStringList asked;
        bool ok = true;
        TColor answer = RGB(1, 2, 3);
        // False stands for Cancel and leaves the colour passed in untouched; true hands over the
        // answer set at that moment.
        SetColorPickHook([&](TColor& c, const QString& prompt) {
            asked << prompt;
            if (ok) c = answer;
            return ok;
        });
        const TColor back = form.Swatches()->Back();

        form.Swatches()->OnForeClick();
        QCOMPARE(form.Swatches()->Fore(), RGB(1, 2, 3));
        QCOMPARE(form.Swatches()->Back(), back);

        ok = false;  // Cancel
        form.Swatches()->OnBackClick();
        QCOMPARE(form.Swatches()->Back(), back);

        ok = true;
        answer = RGB(9, 8, 7);
        QAction* colors = nullptr;
        for (QAction* a : form.findChildren<QAction*>())
            if (a->text() == QStringLiteral("Colors..")) colors = a;
        QVERIFY(colors);
        QVERIFY(colors->isEnabled());  // needs no picture
        colors->trigger();
        QCOMPARE(form.Swatches()->Fore(), RGB(9, 8, 7));

        QCOMPARE(asked, (QStringList{QStringLiteral("Select foreground color:"), QStringLiteral("Select background color:"),
                                     QStringLiteral("Select Foreground:")}));
        SetColorPickHook({});
    }

    // Mouse releases: the swap picture exchanges the colours; where the swatches overlap the
    // foreground one (in front) answers.
    void swatchReleasesByPosition() {
        test::TPromptScript prompts;
        TMainForm form;
        QStringList asked;
        // Refuses each request, so the colours stay put and only the recorded prompts tell which
        // swatch answered.
        SetColorPickHook([&](TColor&, const QString& prompt) {
            asked << prompt;
            return false;
        });
        TColorSwatches* sw = form.Swatches();
        const TColor fore = sw->Fore(), back = sw->Back();
        QVERIFY(fore != back);
        QTest::mouseClick(sw, Qt::LeftButton, {}, sw->SwapRect().center());
        QCOMPARE(sw->Fore(), back);
        QCOMPARE(sw->Back(), fore);
        // The exchange has to reach the settings too, not just the swatches on screen.
        QCOMPARE(form.Settings().Forecolor, back);
        QCOMPARE(form.Settings().Backcolor, fore);
        QVERIFY(asked.isEmpty());
        // The first click lands in the middle of the overlap, the second one pixel in from the
        // background swatch's bottom right corner. The order of the two prompts below shows which
        // swatch took which click.
        QTest::mouseClick(sw, Qt::LeftButton, {}, sw->ForeRect().intersected(sw->BackRect()).center());
        QTest::mouseClick(sw, Qt::LeftButton, {}, sw->BackRect().bottomRight() - QPoint(1, 1));
        QCOMPARE(asked, (QStringList{QStringLiteral("Select foreground color:"), QStringLiteral("Select background color:")}));
        SetColorPickHook({});
    }
};

QTEST_MAIN(ColourSwatchesTest)
#include "ColourSwatchesTest.moc"
