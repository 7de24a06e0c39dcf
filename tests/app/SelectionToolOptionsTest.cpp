/*
 * Checks the selection and fill options of the main window by setting its widgets and comparing
 * what the form's getters return. Widgets are found by object name, so renaming one in the form
 * breaks these tests. Each test builds its own form after init has cleared the configuration,
 * which is why the first checks can expect default values.
 */
#include <QAction>
#include <QCheckBox>
#include <QSpinBox>
#include <QToolBar>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/main/MainForm.h"

using namespace lumivra;

class SelectionToolOptionsTest : public QObject {
    Q_OBJECT
    template <typename T>
    static T* Item(TMainForm& f, const char* name) {
        T* w = f.findChild<T*>(QString::fromLatin1(name));
        // qFatal ends the program, so callers can use the returned pointer without a null check.
        if (!w) qFatal("missing %s", name);
        return w;
    }

private slots:
    void init() { test::ClearConfig(); }

    void fixedSizePairsFollowTheirCheckBoxes() {
        test::TPromptScript prompts;
        TMainForm form;
        auto* chW = Item<QCheckBox>(form, "chFixedWidth");
        auto* spinW = Item<QSpinBox>(form, "spinFW");
        auto* chH = Item<QCheckBox>(form, "chFixedHeight");
        auto* spinH = Item<QSpinBox>(form, "spinFH");
        QVERIFY(chW->isChecked());
        QVERIFY(chH->isChecked());
        QCOMPARE(spinW->maximum(), 10000);
        // Both boxes start checked, yet the width is 0 because the number in the field is still 0.
        QCOMPARE(form.FixedWidth(), 0);

        spinW->setValue(120);
        QCOMPARE(form.FixedWidth(), 120);
        chW->setChecked(false);
        QCOMPARE(form.FixedWidth(), 0);  // cleared: free width, the value stays in the edit
        chW->setChecked(true);
        QCOMPARE(form.FixedWidth(), 120);
        spinW->setValue(0);  // zero clears the check box
        QVERIFY(!chW->isChecked());
        QCOMPARE(form.FixedWidth(), 0);

        spinH->setValue(40);
        QCOMPARE(form.FixedHeight(), 40);
        QCOMPARE(form.FixedWidth(), 0);  // the two are independent
    }

    void tolerancesAndTheirTags() {
        test::TPromptScript prompts;
        TMainForm form;
        auto* wand = Item<QSpinBox>(form, "cxBarEditItem3");
        auto* fill = Item<QSpinBox>(form, "cxBarEditItem14");
        QCOMPARE(wand->value(), 15);
        QCOMPARE(fill->value(), 0);
        QCOMPARE(wand->maximum(), 255);
        wand->setValue(40);
        fill->setValue(7);
        // The two values differ, so getters that read each other's field would fail here.
        QCOMPARE(form.MagicWandTolerance(), 40);
        QCOMPARE(form.FillTolerance(), 7);

        // Every item sits on the tool options bar tagged with its tools' number.
        auto* bar = form.findChild<QToolBar*>(QStringLiteral("Instrument properties"));
        QVERIFY(bar);
        QMap<QString, int> tags;
        // Actions without a widget on the bar are skipped; the others are listed under their
        // widget's object name.
        for (QAction* a : bar->actions())
            if (QWidget* w = bar->widgetForAction(a)) tags[w->objectName()] = a->data().toInt();
        // The fallback is -1 because 0 is a real tag; a missing item must not pass as tag 0.
        QCOMPARE(tags.value(QStringLiteral("spinFW"), -1), 0);
        QCOMPARE(tags.value(QStringLiteral("chFixedHeight"), -1), 0);
        QCOMPARE(tags.value(QStringLiteral("cxBarEditItem3"), -1), 4);
        QCOMPARE(tags.value(QStringLiteral("cxBarEditItem14"), -1), 10);
    }
};

QTEST_MAIN(SelectionToolOptionsTest)
#include "SelectionToolOptionsTest.moc"
