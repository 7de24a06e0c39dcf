/*
 * Sends pictures through the application clipboard and back: a layer with partial transparency,
 * foreign and damaged content, and a selected area copied and pasted into a new layer. The
 * clipboard is shared by the whole process, so each test puts its own content there before
 * reading, and none depends on what another left behind.
 */
#include <QtTest>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>

#include "app/document/Clipboard.h"
#include "core/picture/ClipboardOps.h"

using namespace lumivra;

class ClipboardTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsAlphaAndOffersAPlainImage() {
        TLayerBitmap b(3, 2, RGB(10, 20, 30), 255);
        // One clear pixel, and one with alpha 77 and its own colour. A reader that took the
        // flattened image instead of the PNG would lose both, and the comparison at the end would
        // fail.
        b.Alpha.Set(1, 0, 0);
        b.Alpha.Set(2, 1, 77);
        b.Colour.SetColor(2, 1, RGB(200, 100, 50));
        PutPictureOnClipboard(b);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->hasFormat(QStringLiteral("image/png")));
        QVERIFY(data->hasImage());
        const QImage plain = qvariant_cast<QImage>(data->imageData());
        QVERIFY(!plain.hasAlphaChannel());
        QCOMPARE(plain.pixel(0, 0), qRgb(10, 20, 30));
        QCOMPARE(plain.pixel(1, 0), qRgb(255, 255, 255));  // transparent over white

        const std::optional<TLayerBitmap> back = PictureFromClipboard();
        QVERIFY(back.has_value());
        QVERIFY(*back == b);
    }

    void otherProgramsImagesAndEmptyClipboard() {
        QApplication::clipboard()->clear();
        QVERIFY(!PictureFromClipboard().has_value());
        QApplication::clipboard()->setText(QStringLiteral("not a picture"));
        QVERIFY(!PictureFromClipboard().has_value());
        // A damaged PNG and nothing else: no picture.
        auto* bad = new QMimeData;
        bad->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\nbroken", 16));
        // The clipboard takes ownership of the object, so the test must not delete it.
        QApplication::clipboard()->setMimeData(bad);
        QVERIFY(!PictureFromClipboard().has_value());
        // A plain image from another program: opaque.
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(qRgb(1, 2, 3));
        QApplication::clipboard()->setImage(img);
        const std::optional<TLayerBitmap> got = PictureFromClipboard();
        QVERIFY(got.has_value());
        QCOMPARE(got->Width(), 2);
        QCOMPARE(got->Colour.GetColor(1, 1), RGB(1, 2, 3));
        QCOMPARE(int(got->Alpha.Get(1, 1)), 255);
    }

    void copyThenPasteInNewLayer() {
        TPicSheet doc;
        doc.Pic = TPicture(4, 4);
        doc.Pic.CurrentLayer().Bitmap.Colour.SetColor(1, 1, clRed);
        // Right and bottom are exclusive, so this selects 2 x 2 pixels. The pasted layer is
        // therefore 2 wide, and the red pixel from (1, 1) lands on its (0, 0).
        doc.Pic.Selection().SelectRect({1, 1, 3, 3});
        PutPictureOnClipboard(CopyToClipboard(doc));
        doc.Pic.Selection().Clear();
        PasteInNewLayerCommand(doc, PictureFromClipboard());
        QCOMPARE(doc.Pic.LayerCount(), 2);
        QCOMPARE(doc.Pic.Layers.CurrentIndex(), 1);
        QCOMPARE(doc.Pic.CurrentLayer().Width(), 2);
        QCOMPARE(doc.Pic.CurrentLayer().Bitmap.Colour.GetColor(0, 0), clRed);
    }
};

QTEST_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
