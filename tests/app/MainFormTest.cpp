#include <QtTest>

#include "app/main/MainForm.h"

class MainFormTest : public QObject {
    Q_OBJECT
private slots:
    void opensTitledLumivraAndCloses() {
        lumivra::TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Lumivra"));
        QVERIFY(form.close());
    }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
