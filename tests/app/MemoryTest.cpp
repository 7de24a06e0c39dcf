// Opening and closing pictures in the editor returns their memory: the resident size after
// 200 pictures opened, changed and closed stays near the size after the first few.
#include <malloc.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/LayerCommands.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// Resident memory of this process in KiB, after handing freed memory back to the system.
long ResidentKiB() {
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

class MemoryTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    void init() { test::ClearConfig(); }

    void openingAndClosingPicturesReturnsTheirMemory() {
        // 1000 x 800: 3.2 MB a layer; with a second layer, history entries and the canvas a
        // picture holds well over 10 MB, so 200 kept pictures would be 2 GB.
        const QString picture = FDir.filePath(QStringLiteral("big.png"));
        test::WriteTestPicture(picture, 1000, 800);
        TPromptScript prompts;  // "save before close?": No
        TMainForm form;
        form.ShowAtStart();
        form.FormActivate();
        const auto cycle = [&] {
            QVERIFY(form.OpenPicture(picture));
            TPicSheet& doc = *form.Documents().Active();
            CreateWhiteLayer(doc);
            doc.RecordAction("Fill", false);
            doc.Pic.CurrentLayer().Bitmap.Colour.Fill(0x2040FF);
            doc.Changed();
            QCoreApplication::processEvents();
            prompts.Answers = {false};
            form.Documents().Close();
            QCoreApplication::processEvents();
        };
        for (int i = 0; i < 5; ++i) cycle();  // caches, fonts and pools settle
        const long before = ResidentKiB();
        QVERIFY(before > 0);
        for (int i = 0; i < 200; ++i) cycle();
        QCOMPARE(form.Documents().OpenCount(), 0);
        const long after = ResidentKiB();
        qInfo("resident memory: %ld KiB after 5 pictures, %ld KiB after 205", before, after);
        // Generous: a leak of even a tenth of a picture each time would pass 100 MB.
        QVERIFY2(after - before < 100 * 1024,
                 qPrintable(QStringLiteral("resident memory grew from %1 to %2 KiB").arg(before).arg(after)));
        QVERIFY(form.close());
    }
};

QTEST_MAIN(MemoryTest)
#include "MemoryTest.moc"
