/*
 * Tests a value control made of an edit box, a bar and a caption, and a dial that turns a mouse
 * position into an angle. The first slots drive the control from code, from its edit box and from
 * its bar, and check that the other parts follow and how often the change handler fires. The key
 * filter and the dial are checked from data tables. The font test builds the main form and three
 * dialogs, gives six value controls one font after another and measures them with the helpers
 * below, once the pending layout work has run.
 */
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/AngleButton.h"
#include "app/controls/LabelValue.h"
#include "app/document/ColorRangeForm.h"
#include "app/document/LayerPropertiesForm.h"
#include "app/document/ModifySelectionForm.h"
#include "app/main/MainForm.h"
#include "app/panels/AnimationPanel.h"
#include "app/panels/LayersPanel.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;

namespace {

// Whether every part of a value control is shown whole: the edit box as tall as its font
// needs and wide enough for the range's numbers, the bar as tall as the style's scroll bars,
// the caption as wide as its text, all inside the control.
QString Clipped(const TLabelValue& v) {
    // The first failed check decides the text returned. An empty string means that nothing is cut,
    // and that is what the caller tests for.
    const QFontMetrics fm(v.Font());
    const QRect all = v.rect();
    const QRect edit = v.Edit()->geometry(), bar = v.Bar()->geometry(), caption = v.CaptionLabel()->geometry();
    if (edit.height() < v.Edit()->minimumSizeHint().height())
        return QStringLiteral("edit box too low (%1 of %2, control %3 of %4 high)")
            .arg(edit.height())
            .arg(v.Edit()->minimumSizeHint().height())
            .arg(v.height())
            .arg(v.sizeHint().height());
    // The room needed is measured with the digits of the upper limit, plus 4 pixels. With a limit
    // of 255 that is the width of "255" + 4.
    if (edit.width() < fm.horizontalAdvance(QString::number(v.Max())) + 4) return QStringLiteral("edit box too narrow");
    if (bar.height() < v.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v.Bar()))
        return QStringLiteral("bar %1 pixels high").arg(bar.height());
    if (bar.width() < 40) return QStringLiteral("bar too narrow");
    if (!v.Caption().isEmpty() && caption.width() < fm.horizontalAdvance(v.Caption()))
        return QStringLiteral("caption cut");
    // A control without a caption skips this test for the label, just as it skips the width test
    // above.
    if (!all.contains(edit) || !all.contains(bar) || (!v.Caption().isEmpty() && !all.contains(caption)))
        return QStringLiteral("a part lies outside");
    if (bar.intersects(edit)) return QStringLiteral("bar over the edit box");
    return {};
}

// Handling a layout request can post further ones to parents or children, so the queue is emptied
// ten times. The wait at the end keeps the event loop running for another 50 ms, so that work
// started by short timers is done before anything is measured.
void Settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QTest::qWait(50);
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself
// but fills the table for the slot of the same name, which then runs once per row.
class ValueControlsTest : public QObject {
    Q_OBJECT
private slots:
    void setValueLimitsAndFiresOnce() {
        TLabelValue v;
        v.SetMin(1);
        v.SetMax(255);
        v.SetValue(5);
        int fired = 0;
        // The handler is attached after the range and the start value are set, so those calls are
        // not counted.
        v.OnChange = [&](TLabelValue*) { ++fired; };
        v.SetValue(0);
        // 0 lies below the lower limit and becomes 1. That is a real change from 5, so the handler
        // runs once, although the edit box and the bar are updated as well.
        QCOMPARE(v.Value(), 1);
        QCOMPARE(fired, 1);
        QCOMPARE(v.Edit()->text(), QStringLiteral("1"));
        QCOMPARE(v.Bar()->value(), 1);
        v.SetValue(1);  // the current value: nothing
        QCOMPARE(fired, 1);
    }

    void rangeChangeMovesValueWithoutFiring() {
        TLabelValue v;
        v.SetValue(80);
        int fired = 0;
        v.OnChange = [&](TLabelValue*) { ++fired; };
        v.SetMax(50);
        // 80 no longer fits under the new limit and is pulled down to 50, and both parts show it.
        // The handler stays silent because the range moved the value, not a call to set it.
        QCOMPARE(v.Value(), 50);
        QCOMPARE(v.Edit()->text(), QStringLiteral("50"));
        QCOMPARE(v.Bar()->maximum(), 50);
        // This leaves a lower limit of 60 above the upper limit of 50.
        v.SetMin(60);
        QCOMPARE(v.Value(), 50);  // the upper limit is checked first, the lower one after
        QCOMPARE(fired, 0);
    }

    void typedValueIsLimitedAndBarFollows() {
        TLabelValue v;
        v.SetMax(255);
        v.show();
        v.Edit()->setFocus();
        // The selection makes the first key replace the old text. Without it the digits would be
        // added to what is already there.
        v.Edit()->selectAll();
        QTest::keyClicks(v.Edit(), QStringLiteral("300"));
        QCOMPARE(v.Value(), 255);
        QCOMPARE(v.Edit()->text(), QStringLiteral("255"));
        // The opposite direction: a change made at the bar has to reach the value and then the
        // edit box.
        v.Bar()->setValue(17);
        QCOMPARE(v.Value(), 17);
        QCOMPARE(v.Edit()->text(), QStringLiteral("17"));
    }

    void unreadableTextKeepsValueAndReports() {
        // The script must exist before the bad text is set, since the error message is read back
        // from it afterwards.
        test::TPromptScript prompts;
        TLabelValue v;
        v.SetValue(12);
        // setText emits textChanged just as typing does, but bypasses the key filter. The text can
        // also arise from the keyboard, as a dot typed after 12 is entered as a comma.
        v.Edit()->setText(QStringLiteral("12,"));
        QCOMPARE(v.Value(), 12);
        QCOMPARE(prompts.Texts(TPromptKind::Error), QStringList{QStringLiteral("'12,' is not a valid integer value")});
    }

    void keyFilter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The character that is really entered, which can differ from the typed one. It is read
        // only for accepted keys, so refused rows leave it empty.
        QTest::addColumn<QString>("entered");
        QTest::newRow("digit") << "12" << 2 << "3" << true << "3";
        QTest::newRow("letter refused") << "12" << 2 << "a" << false << "";
        QTest::newRow("minus refused") << "" << 0 << "-" << false << "";
        QTest::newRow("dot becomes comma") << "12" << 2 << "." << true << ",";
        QTest::newRow("comma in empty text") << "" << 0 << "," << false << "";
        QTest::newRow("comma at the start") << "12" << 0 << "," << false << "";
        QTest::newRow("second comma") << "1,2" << 3 << "," << false << "";
        QTest::newRow("second decimal") << "1,2" << 3 << "5" << true << "5";
        // Two decimals are the limit, but only for digits typed behind the comma. At caret 4 a 5
        // would give "1,255" and is refused, while at caret 0 in the next row it gives "51,25" and
        // passes.
        QTest::newRow("third decimal") << "1,25" << 4 << "5" << false << "";
        QTest::newRow("digit before the comma") << "1,25" << 0 << "5" << true << "5";
        QTest::newRow("backspace") << "1,25" << 4 << "\b" << true << "\b";
    }
    void keyFilter() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, entered);
        // The filter can replace the character it is given, as it does with the dot, so it needs a
        // variable and not a temporary.
        QChar ch = typed.at(0);
        QCOMPARE(TLabelValue::FilterKey(text, caret, ch), accepted);
        if (accepted) QCOMPARE(QString(ch), entered);
    }

    void layoutFollowsTextWidth() {
        TLabelValue v;
        v.resize(150, 25);
        v.SetTextWidth(40);
        QCOMPARE(v.Edit()->geometry(), QRect(0, 0, 40, 20));
        // The edit box takes the top 20 of the 25 pixels, and the bar gets the remaining 5 over
        // the full width of 150. The caption starts one pixel to the right of the edit box, at 40
        // + 1.
        QCOMPARE(v.Bar()->geometry(), QRect(0, 20, 150, 5));
        QCOMPARE(v.CaptionLabel()->geometry().left(), 41);
    }

    void everyValueControlIsShownWholeAtEveryFont() {
        test::TPromptScript prompts;
        TMainForm form;
        form.resize(1100, 800);
        form.show();
        QTRY_VERIFY(form.ActivatedOnce());
        form.Documents().CreatePicture("pic", 40, 30, 1, false);  // the zoom slider shows with a picture
        form.RefreshMainWindow();
        TLPForm properties;
        TClrRangeFrm colourRange;
        TModifySElectionForm modify;
        // Each control is listed with its top-level window, because the dialogs must be shown and
        // sized separately while the main form is already open.
        struct TPlace {
            const char* Name;
            TLabelValue* Control;
            QWidget* Window;
        } places[] = {
            {"navigator zoom", form.findChild<TLabelValue*>(QStringLiteral("Zoom")), &form},
            {"layer opacity", form.LayersPanel()->LayerAlpha(), &form},
            {"frame delay", form.AnimationPanel()->AniValue(), &form},
            {"layer properties", properties.lvAlpha(), &properties},
            {"colour range", colourRange.Range(), &colourRange},
            {"modify selection", modify.findChild<TLabelValue*>(QStringLiteral("ex")), &modify},
        };
        // Two fonts are given in points, whose pixel height depends on the screen's resolution,
        // and one in pixels. The failure message therefore reports the measured height.
        QFont big(QStringLiteral("Arial"), 14), huge;
        huge.setPixelSize(30);
        const QFont fonts[] = {QFont(QStringLiteral("Arial"), 7), big, huge};
        for (const QFont& font : fonts) {
            for (const TPlace& p : places) {
                // findChild returns null when no object has the name, so this check must come
                // before the first use of the pointer.
                QVERIFY2(p.Control, p.Name);
                p.Control->SetFont(font);
                // The dialogs may grow to fit the new font. The main form keeps its size, so its
                // panels have to find the room inside 1100 x 800.
                if (p.Window != &form) {
                    p.Window->show();
                    p.Window->adjustSize();
                }
            }
            Settle();
            for (const TPlace& p : places) {
                // These two controls sit on different pages of the same tab widget. The page has
                // to be in front, or isVisible would be false and the geometry might be out of
                // date.
                if (p.Control == form.AnimationPanel()->AniValue()) form.LayersTabs()->setCurrentIndex(1);
                if (p.Control == form.LayersPanel()->LayerAlpha()) form.LayersTabs()->setCurrentIndex(0);
                Settle();
                QVERIFY2(p.Control->isVisible(), p.Name);
                const QString problem = Clipped(*p.Control);
                QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("%1 at %2 px: %3")
                                                           .arg(QString::fromUtf8(p.Name))
                                                           .arg(QFontMetrics(font).height())
                                                           .arg(problem)));
            }
        }
    }

    void dialAngles_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("angle");
        QTest::newRow("right") << QPoint(39, 20) << 0;
        // Screen y grows downwards, so points below the centre give positive angles and points
        // above it negative ones.
        QTest::newRow("below") << QPoint(20, 39) << 89;
        QTest::newRow("above") << QPoint(20, 1) << -89;
        QTest::newRow("left") << QPoint(1, 20) << 179;
    }
    void dialAngles() {
        QFETCH(QPoint, at);
        QFETCH(int, angle);
        TAngleButton b;
        b.resize(40, 40);
        b.show();
        int fired = 0;
        b.OnChange = [&](TAngleButton*) { ++fired; };
        // The press lands on the centre and no move follows, so the angle checked below must come
        // from the release position. The press may fire the handler too, hence "at least once".
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, at);
        QCOMPARE(b.Angle(), angle);
        QVERIFY(fired >= 1);
        // With the centre at (1000, 20) the point is 1000 pixels to the left and 1 up, which is
        // about -179.94 degrees. The fraction is cut off, since rounding would give -180.
        QCOMPARE(TAngleButton::AngleAt(0, 19, 2000, 40), -179);  // just above the left
    }
};

// The macro creates the QApplication that widgets need. Because the Q_OBJECT class is defined in a
// .cpp file, the moc output has to be included after it.
QTEST_MAIN(ValueControlsTest)
#include "ValueControlsTest.moc"
