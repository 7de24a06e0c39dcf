/*
 * Checks the new-picture dialog: the memory estimate as a plain function, then the dialog's
 * controls working on each other. The estimate and size-text tests take their rows from the _data
 * functions, while the others build a fresh form and read its widgets back. The memory label is
 * refreshed by UpdateEstimate after a direct edit, but ChoosePreset fills the fields and refreshes
 * it by itself.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "app/document/NewPictureForm.h"

using namespace lumivra;

class NewPictureTest : public QObject {
    Q_OBJECT
private slots:
    void estimates_data() {
        QTest::addColumn<qint64>("w");
        QTest::addColumn<qint64>("h");
        QTest::addColumn<qint64>("res");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QString>("shown");
        // 400 x 300 pixels at 3 bytes is 360000 bytes, or 351.56 Kb; the fraction is cut, not
        // rounded. With transparency a pixel takes 4 bytes, so the next row gives 468.75 and shows
        // 468.
        QTest::newRow("400x300 white") << 400LL << 300LL << 1LL << false << "351 Kb";
        QTest::newRow("400x300 transparent") << 400LL << 300LL << 1LL << true << "468 Kb";
        // The sizes are multiplied by the resolution: 1200 x 1800 x 3 is 6480000 bytes, about
        // 6.1798 Mb, shown with two decimals.
        QTest::newRow("10x15 cm at 120") << 10LL << 15LL << 120LL << false << "6.18 Mb";
        QTest::newRow("exactly 1024 Kb stays in Kb") << 512LL << 512LL << 1LL << true << "1024 Kb";
        QTest::newRow("nothing") << 0LL << 300LL << 1LL << false << "0 Kb";
        // The product is far beyond 64 bits, so the row leaves the text empty and the test then
        // checks just the unit.
        QTest::newRow("huge values do not overflow") << 9999999999LL << 9999999999LL << 9999999999LL << false
                                                     << QString();
    }
    void estimates() {
        QFETCH(qint64, w);
        QFETCH(qint64, h);
        QFETCH(qint64, res);
        QFETCH(bool, transparent);
        QFETCH(QString, shown);
        const QString got = TNewPictureForm::MemoryEstimate(w, h, res, transparent);
        if (shown.isEmpty())
            QVERIFY(got.endsWith(QStringLiteral(" Mb")));
        else
            QCOMPARE(got, shown);
    }

    void dialogFollowsItsControls() {
        TNewPictureForm f;
        // A new form shows this placeholder until the first UpdateEstimate.
        QCOMPARE(f.MemoryLabel()->text(), QStringLiteral("0k"));
        QCOMPARE(f.Name(), QStringLiteral("Picture"));
        f.UpdateEstimate();
        QCOMPARE(f.MemoryLabel()->text(), QStringLiteral("351 Kb"));
        f.Background()->setCurrentIndex(1);
        f.UpdateEstimate();
        QCOMPARE(f.MemoryLabel()->text(), QStringLiteral("468 Kb"));

        f.ChoosePreset(QStringLiteral("Photography 10x15 sm"));
        QCOMPARE(f.WidthEdit()->text(), QStringLiteral("10"));
        QCOMPARE(f.HeightEdit()->text(), QStringLiteral("15"));
        QCOMPARE(f.Units()->currentText(), QStringLiteral("Santimeters"));
        QCOMPARE(f.ResolutionEdit()->text(), QStringLiteral("120"));
        QCOMPARE(f.Background()->currentText(), QStringLiteral("White"));
        QCOMPARE(f.MemoryLabel()->text(), QStringLiteral("6.18 Mb"));

        // Changing the units sets the resolution.
        f.Units()->setCurrentIndex(2);
        QCOMPARE(f.ResolutionEdit()->text(), QStringLiteral("300"));
        f.Units()->setCurrentIndex(0);
        QCOMPARE(f.ResolutionEdit()->text(), QStringLiteral("1"));

        // "Clipboard" with no clipboard picture taken selects "Custom" and keeps the values.
        f.ChoosePreset(QStringLiteral("Clipboard"));
        QCOMPARE(f.Presets()->currentText(), QStringLiteral("Custom"));
        QCOMPARE(f.WidthEdit()->text(), QStringLiteral("10"));

        // The preset also switches the background, which the photo preset had set to White.
        f.ChoosePreset(QStringLiteral("Icon 48x48"));
        QCOMPARE(f.PictureWidth(), 48);
        QCOMPARE(f.Background()->currentText(), QStringLiteral("Transparent"));
    }

    void presetListOrder() {
        TNewPictureForm f;
        QStringList items;
        // Entries without text are skipped, so the list compared holds just the named presets, in
        // order.
        for (int i = 0; i < f.Presets()->count(); ++i)
            if (!f.Presets()->itemText(i).isEmpty()) items << f.Presets()->itemText(i);
        QCOMPARE(items, (QStringList{"Custom", "Clipboard", "Screen 640x480", "Screen  800x600", "Screen 1024x768",
                                     "Avatar 100x100", "Photography 9x12 sm", "Photography 10x15 sm",
                                     "Poster 4x3 inches", "Icon 16x16", "Icon 32x32", "Icon 48x48", "Icon 64x64",
                                     "Icon 128x128"}));
    }

    void sizeTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << "400" << 400LL;
        QTest::newRow("ten digits") << "1234567890" << 1234567890LL;
        // Ten digits are the longest text accepted; a longer one counts as 0 instead of being cut.
        QTest::newRow("eleven digits") << "12345678901" << 0LL;
        QTest::newRow("decimal comma") << "10,5" << 0LL;
        QTest::newRow("empty") << "" << 0LL;
    }
    void sizeTexts() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(TNewPictureForm::TextValue(text), value);
    }

    void sizeKeyFilter() {
        TNewPictureForm f;
        f.show();
        f.WidthEdit()->setFocus();
        f.WidthEdit()->clear();
        // The leading comma, the letters and the second comma are dropped, and the point is turned
        // into a comma.
        QTest::keyClicks(f.WidthEdit(), QStringLiteral(",12a.5,x"));
        QCOMPARE(f.WidthEdit()->text(), QStringLiteral("12,5"));
    }
};

QTEST_MAIN(NewPictureTest)
#include "NewPictureTest.moc"
