// What the canvas shows after the picture changes under it: the extent of every layer at
// once after a size change, and the pointer's position and colour in the status bar.
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;
using test::TPromptScript;

class CanvasViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString Picture(int w, int h) {
        const QString p = FDir.filePath(QStringLiteral("p%1x%2.png").arg(w).arg(h));
        if (!QFile::exists(p)) test::WriteTestPicture(p, w, h);
        return p;
    }

private slots:
    void initTestCase() { test::ClearConfig(); }

    void theCanvasTakesEveryLayersExtentAtOnce() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        QVERIFY(form.OpenPicture(Picture(80, 60)));
        TPicSheet* doc = form.ActiveDocument();
        TImageView* view = form.TabOf(doc->Slot)->Pic();
        const double zoom = view->Zoom();
        QCOMPARE(view->PictureWidth(), 80);

        // A new layer turned a quarter reaches 20 pixels below layer 0: the canvas grows to
        // show it, with no zoom change in between.
        form.Command(QStringLiteral("Layers|Create layer|Transparent"))->trigger();
        form.Command(QStringLiteral("Image|Rotate|Rotate Right"))->trigger();
        QCOMPARE(doc->Pic.CurrentLayer().Height(), 80);
        QCOMPARE(view->PictureWidth(), 80);
        QCOMPARE(view->PictureHeight(), 80);
        QCOMPARE(view->Zoom(), zoom);

        // Undo takes the canvas back to layer 0's size.
        form.Command(QStringLiteral("Edit|Undo"))->trigger();
        QCOMPARE(view->PictureHeight(), 60);

        // A smaller picture: the canvas shrinks and nothing of the old picture stays drawn.
        doc->Pic.Layers.RemoveAllButFirst();
        doc->Pic.Layers[0].Bitmap = TLayerBitmap(30, 20, clRed, 255);
        doc->Changed();
        QCOMPARE(view->PictureWidth(), 30);
        QCOMPARE(view->PictureHeight(), 20);
        QImage img;
        view->RenderTo(img, view->viewport()->rect());
        const QRect pic = view->PictureRect();
        QCOMPARE(img.pixel(pic.center()) & 0xFFFFFFu, 0xFF0000u);
        QVERIFY((img.pixel(pic.right() + 20, pic.center().y()) & 0xFFFFFFu) != 0xFF0000u);
        form.close();
    }

    void theStatusBarShowsThePointersPixelAndColour() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        form.show();
        QVERIFY(form.OpenPicture(Picture(40, 30)));
        TPicSheet* doc = form.ActiveDocument();
        doc->Pic.CurrentLayer().Bitmap.Colour.SetColor(5, 7, RGB(10, 20, 30));
        doc->Pic.CurrentLayer().Bitmap.Alpha.Set(5, 7, 128);
        doc->Changed();
        TImageView* view = form.TabOf(doc->Slot)->Pic();
        view->SetZoom(400);
        const QPoint at(view->XBmp2Scr(5) + 1, view->YBmp2Scr(7) + 1);
        const auto move = [view](QPoint p) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &e);
        };
        move(at);
        QCOMPARE(form.PointerPanel()->text(), QStringLiteral("5, 7   RGBA 10, 20, 30, 128"));
        // Off the picture, and once the pointer has left the canvas, the panel is empty.
        move(QPoint(view->PictureRect().left() - 3, at.y()));
        QCOMPARE(form.PointerPanel()->text(), QString());
        move(at);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(view->viewport(), &leave);
        QCOMPARE(form.PointerPanel()->text(), QString());
        form.close();
    }
};

QTEST_MAIN(CanvasViewTest)
#include "CanvasViewTest.moc"
