#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/AngleButton.h"
#include "app/controls/LabelValue.h"

using namespace lumivra;

class ValueControlsTest : public QObject {
    Q_OBJECT
private slots:
    void setValueLimitsAndFiresOnce() {
        TLabelValue v;
        v.SetMin(1);
        v.SetMax(255);
        v.SetValue(5);
        int fired = 0;
        v.OnChange = [&](TLabelValue*) { ++fired; };
        v.SetValue(0);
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
        QCOMPARE(v.Value(), 50);
        QCOMPARE(v.Edit()->text(), QStringLiteral("50"));
        QCOMPARE(v.Bar()->maximum(), 50);
        v.SetMin(60);
        QCOMPARE(v.Value(), 50);  // the upper limit is checked first, the lower one after
        QCOMPARE(fired, 0);
    }

    void typedValueIsLimitedAndBarFollows() {
        TLabelValue v;
        v.SetMax(255);
        v.show();
        v.Edit()->setFocus();
        v.Edit()->selectAll();
        QTest::keyClicks(v.Edit(), QStringLiteral("300"));
        QCOMPARE(v.Value(), 255);
        QCOMPARE(v.Edit()->text(), QStringLiteral("255"));
        v.Bar()->setValue(17);
        QCOMPARE(v.Value(), 17);
        QCOMPARE(v.Edit()->text(), QStringLiteral("17"));
    }

    void unreadableTextKeepsValueAndReports() {
        test::TPromptScript prompts;
        TLabelValue v;
        v.SetValue(12);
        v.Edit()->setText(QStringLiteral("12,"));
        QCOMPARE(v.Value(), 12);
        QCOMPARE(prompts.Texts(TPromptKind::Error), QStringList{QStringLiteral("'12,' is not a valid integer value")});
    }

    void keyFilter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("entered");
        QTest::newRow("digit") << "12" << 2 << "3" << true << "3";
        QTest::newRow("letter refused") << "12" << 2 << "a" << false << "";
        QTest::newRow("minus refused") << "" << 0 << "-" << false << "";
        QTest::newRow("dot becomes comma") << "12" << 2 << "." << true << ",";
        QTest::newRow("comma in empty text") << "" << 0 << "," << false << "";
        QTest::newRow("comma at the start") << "12" << 0 << "," << false << "";
        QTest::newRow("second comma") << "1,2" << 3 << "," << false << "";
        QTest::newRow("second decimal") << "1,2" << 3 << "5" << true << "5";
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
        QChar ch = typed.at(0);
        QCOMPARE(TLabelValue::FilterKey(text, caret, ch), accepted);
        if (accepted) QCOMPARE(QString(ch), entered);
    }

    void layoutFollowsTextWidth() {
        TLabelValue v;
        v.resize(150, 25);
        v.SetTextWidth(40);
        QCOMPARE(v.Edit()->geometry(), QRect(0, 0, 40, 20));
        QCOMPARE(v.Bar()->geometry(), QRect(0, 20, 150, 5));
        QCOMPARE(v.CaptionLabel()->geometry().left(), 41);
    }

    void dialAngles_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("angle");
        QTest::newRow("right") << QPoint(39, 20) << 0;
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
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(20, 20));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, at);
        QCOMPARE(b.Angle(), angle);
        QVERIFY(fired >= 1);
        QCOMPARE(TAngleButton::AngleAt(0, 19, 2000, 40), -179);  // just above the left
    }
};

QTEST_MAIN(ValueControlsTest)
#include "ValueControlsTest.moc"
