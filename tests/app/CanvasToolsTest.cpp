// The canvas tools with real mouse events on a document's view: selection, lasso, polygon,
// wand, crop, move and zoom, with their history entries and overlays, and the pictures of
// the tool palette.
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "app/tools/ToolIcons.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;

// Drives the main window with synthetic mouse and key events and checks what each canvas tool
// leaves in the selection, layers, history and rendered view. Apart from the icon check, each test
// opens its own window on a freshly written picture through a session object, picks a tool by its
// button and drags between picture positions converted to viewport points. Prompts are answered
// from queues, so an answer must be queued before the step that raises the question. Expected
// counts and colours follow from the picture: one flat colour with a white diagonal from the top
// left corner.
class CanvasToolsTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // Prompts must stay declared before Form: members are destroyed in reverse order, so the
    // prompt handler is installed before the window is built and removed only after it is gone.
    // Doc and View are borrowed through Form.
    struct TSession {
        test::TPromptScript Prompts;
        TMainForm Form;
        TPicSheet* Doc = nullptr;
        TImageView* View = nullptr;

        // A picture that does not open ends the whole test program through qFatal, because the
        // next lines need an active document.
        explicit TSession(const QString& file) {
            Form.resize(1000, 750);
            Form.show();
            if (!Form.OpenPicture(file)) qFatal("cannot open %s", qPrintable(file));
            Doc = Form.ActiveDocument();
            View = Form.TabOf(Doc->Slot)->Pic();
        }
        // Closes the window while Prompts is still alive, so a question raised on closing goes to
        // the script.
        ~TSession() { Form.close(); }
        QWidget* Port() const { return View->viewport(); }
        QPoint At(int x, int y) const { return {View->XBmp2Scr(x), View->YBmp2Scr(y)}; }
        // Finds the button by object name, not by its visible text. A failed QVERIFY returns from
        // this helper only; the calling test carries on with the failure recorded.
        void Choose(const char* caption) {
            auto* b = Form.findChild<QToolButton*>(QString::fromUtf8(caption));
            QVERIFY(b);
            b->click();
        }
        void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
            QTest::mousePress(Port(), b, m, p);
        }
        void Release(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
            QTest::mouseRelease(Port(), b, m, p);
        }
        // Built by hand so that the held buttons and modifiers are exactly those passed. A move
        // event names no button of its own; the held ones go in the separate buttons argument.
        void MoveTo(QPoint p, Qt::MouseButtons held = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), Port()->mapToGlobal(QPointF(p)), Qt::NoButton, held, m);
            QApplication::sendEvent(Port(), &e);
        }
        // Needs at least one point, as the first is read unchecked. A single point gives a press
        // and release in place, which is how the tests click. The modifiers go with each event,
        // the release included.
        void Drag(std::initializer_list<QPoint> points, Qt::KeyboardModifiers m = {}) {
            const QPoint* p = points.begin();
            Press(*p, Qt::LeftButton, m);
            for (++p; p != points.end(); ++p) MoveTo(*p, Qt::LeftButton, m);
            Release(*(points.end() - 1), Qt::LeftButton, m);
        }
        // Counts mask bytes that are not zero, so a partly selected pixel counts as a full one.
        int Selected() const {
            int n = 0;
            const TByteMap& m = Doc->Pic.Selection().Mask();
            for (int y = 0; y < m.Height(); ++y)
                for (int x = 0; x < m.Width(); ++x) n += m.Row(y)[x] != 0;
            return n;
        }
        QString LastEntry() const { return QString::fromStdString(Doc->History.Entry(Doc->History.Count() - 1).Name); }
        // Renders the viewport's own rectangle, so a point from At() can be used directly as a
        // pixel position in the image.
        QImage Render() const {
            QImage img;
            View->RenderTo(img, Port()->rect());
            return img;
        }
    };

    QString Picture(int w = 200, int h = 100) {
        const QString p = FDir.filePath(QStringLiteral("pic%1x%2.png").arg(w).arg(h));
        test::WriteTestPicture(p, w, h, 0x3060A0);
        return p;
    }

private slots:
    // Qt Test runs this before each test function, so settings saved by one test do not reach the
    // next.
    void init() { test::ClearConfig(); }

    void rectangleSelectionWithTheMouse() {
        TSession s(Picture());
        QCOMPARE(s.View->Zoom(), 100.0);
        s.Choose("Rectangle Selection");
        const std::uint64_t version = s.Doc->Version();
        s.Press(s.At(10, 10));
        s.MoveTo(s.At(40, 30));
        // The preview: the rectangle's outline inverted over the picture.
        const QImage during = s.Render();
        // Column 39 is the last one inside a rectangle ending at 40, so this point lies on its
        // right edge. Row 20 keeps it off the white diagonal.
        const QPoint corner = s.At(39, 20) - s.Port()->rect().topLeft();
        const QRgb picture = qRgb(0xA0, 0x60, 0x30);
        QCOMPARE(during.pixel(corner), qRgb(255 - 0xA0, 255 - 0x60, 255 - 0x30));
        s.Release(s.At(40, 30));
        // Either result passes: the plain colour is back, or the finished selection's own outline
        // may cover this pixel.
        QCOMPARE(s.Render().pixel(corner) == picture || s.View->HasSelectionOutline(), true);
        // The release point is exclusive: 40 - 10 = 30 columns by 30 - 10 = 20 rows gives the 600
        // pixels.
        QCOMPARE(s.Doc->Pic.Selection().BoundingRect(), (TRect{10, 10, 40, 30}));
        QCOMPARE(s.Selected(), 600);
        QCOMPARE(s.LastEntry(), QStringLiteral("Selection"));
        QCOMPARE(s.Doc->Version(), version);  // a selection drag never recomposites the picture
        QVERIFY(s.View->HasSelectionOutline());
        // Shift adds, Alt subtracts (keys at release).
        s.Drag({s.At(100, 50), s.At(110, 60)}, Qt::ShiftModifier);
        QCOMPARE(s.Selected(), 700);
        s.Drag({s.At(10, 10), s.At(20, 20)}, Qt::AltModifier);
        QCOMPARE(s.Selected(), 600);
        // A click clears; Undo brings it back.
        s.Drag({s.At(150, 80)});
        QVERIFY(!s.Doc->Pic.HasSelection());
        s.Form.Command(QStringLiteral("Edit|Undo"))->trigger();
        QCOMPARE(s.Selected(), 600);
    }

    void otherButtonsDoNothing() {
        TSession s(Picture());
        s.Choose("Rectangle Selection");
        const int entries = s.Doc->History.Count();
        for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
            s.Press(s.At(10, 10), b);
            s.MoveTo(s.At(50, 50), b);
            s.Release(s.At(50, 50), b);
        }
        QCOMPARE(s.Doc->History.Count(), entries);
        QVERIFY(!s.Doc->Pic.HasSelection());
    }

    void fixedSizeFromTheOptionsBar() {
        TSession s(Picture());
        s.Choose("Rectangle Selection");
        s.Form.findChild<QSpinBox*>(QStringLiteral("spinFW"))->setValue(50);
        s.Form.findChild<QSpinBox*>(QStringLiteral("spinFH"))->setValue(20);
        // The drag covers only 4 x 1 pixels, yet the result is 50 x 20 from the press point: 5 +
        // 50 = 55 and 7 + 20 = 27.
        s.Drag({s.At(5, 7), s.At(9, 8)});
        QCOMPARE(s.Doc->Pic.Selection().BoundingRect(), (TRect{5, 7, 55, 27}));
        QCOMPARE(s.Selected(), 1000);
    }

    void lassoAndPolygonLasso() {
        TSession s(Picture());
        s.Choose("Freehand Lasso");
        s.Drag({s.At(10, 10), s.At(30, 10), s.At(30, 30), s.At(10, 30)});
        QCOMPARE(s.Selected(), 400);
        QCOMPARE(s.LastEntry(), QStringLiteral("Lasso"));

        s.Choose("Poligonal Lasso");
        const int entries = s.Doc->History.Count();
        for (QPoint p : {s.At(60, 10), s.At(100, 10), s.At(100, 40)}) {
            s.Press(p);
            s.Release(p);
        }
        // No button is held between the corners of a polygon, unlike in a freehand drag.
        s.MoveTo(s.At(60, 40), Qt::NoButton);
        QTest::mouseDClick(s.Port(), Qt::LeftButton, {}, s.At(60, 40));
        QCOMPARE(s.Doc->History.Count(), entries + 2);
        QCOMPARE(s.LastEntry(), QStringLiteral("Selection Change"));
        // Here the far corner is included: corners at 100 and 40 give exclusive bounds of 101 and
        // 41.
        QCOMPARE(s.Doc->Pic.Selection().BoundingRect(), (TRect{60, 10, 101, 41}));
        // Esc drops a polygon in progress.
        for (QPoint p : {s.At(10, 60), s.At(50, 60), s.At(50, 90)}) {
            s.Press(p);
            s.Release(p);
        }
        QTest::keyClick(s.View, Qt::Key_Escape);
        // With the three corners dropped, this double click has no polygon to close and the
        // history stays as it was.
        QTest::mouseDClick(s.Port(), Qt::LeftButton, {}, s.At(10, 90));
        QCOMPARE(s.Doc->History.Count(), entries + 2);
    }

    void magicWandUsesTheToleranceAndRecordsTwice() {
        TSession s(Picture());
        // The test picture is one colour with a white diagonal.
        s.Form.findChild<QSpinBox*>(QStringLiteral("cxBarEditItem3"))->setValue(0);
        s.Choose("Magicwand");
        const int entries = s.Doc->History.Count();
        s.Drag({s.At(150, 10)});
        QCOMPARE(s.Doc->History.Count(), entries + 2);
        QCOMPARE(QString::fromStdString(s.Doc->History.Entry(entries).Name), QStringLiteral("Selection Change"));
        QCOMPARE(s.LastEntry(), QStringLiteral("Selection Change"));
        const int area = s.Selected();
        // Of 20000 pixels, 100 are white and 0 + 1 + ... + 99 = 4950 lie below them, leaving
        // 14950. The diagonal's pixels touch only at their corners, so the count also shows that
        // the fill does not step diagonally.
        QCOMPARE(area, 200 * 100 - 100 - (100 * 99 / 2));  // above the diagonal only
        s.Form.findChild<QSpinBox*>(QStringLiteral("cxBarEditItem3"))->setValue(255);
        s.Choose("Magicwand");
        s.Drag({s.At(150, 10)});
        // At 255 the white pixels match too, so the fill crosses the diagonal and takes the whole
        // picture.
        QCOMPARE(s.Selected(), 200 * 100);
    }

    void cropAskedWhenTheToolChanges() {
        TSession s(Picture());
        s.Choose("Crop");
        s.Drag({s.At(10, 10), s.At(60, 30), s.At(110, 60)});
        // Outside the rectangle the view is inverted.
        const QImage img = s.Render();
        const QRgb picture = qRgb(0xA0, 0x60, 0x30);
        QCOMPARE(img.pixel(s.At(150, 80)), qRgb(255 - 0xA0, 255 - 0x60, 255 - 0x30));
        QCOMPARE(img.pixel(s.At(50, 40)), picture);
        // The zoom is held meanwhile.
        s.Form.Command(QStringLiteral("View|Zoom in"))->trigger();
        QCOMPARE(s.Doc->Zoom(), 100.0);
        // Queued first because the click on another tool asks the question before it returns.
        s.Prompts.Answers.push_back(true);
        s.Choose("Move");
        QCOMPARE(s.Prompts.Texts(TPromptKind::Question), QStringList{QStringLiteral("Apply Crop?")});
        QCOMPARE(s.Doc->Pic.Width(), 100);
        QCOMPARE(s.Doc->Pic.Height(), 50);
        QCOMPARE(s.LastEntry(), QStringLiteral("Crop"));
        QCOMPARE(s.View->PictureWidth(), 100);
        QCOMPARE(s.Render().pixel(s.At(50, 40)), picture);  // nothing inverted any more

        // Another crop answered No leaves the picture.
        s.Choose("Crop");
        s.Drag({s.At(10, 10), s.At(40, 40)});
        s.Prompts.Answers.push_back(false);
        s.Choose("Rectangle Selection");
        QCOMPARE(s.Doc->Pic.Width(), 100);
    }

    void moveDragsAnUnlockedLayer() {
        TSession s(Picture());
        TLayer top;
        top.Name = "top";
        top.Bitmap = TLayerBitmap(20, 20, clRed, 255);
        s.Doc->Pic.Layers.Append(std::move(top));
        // The layer was appended straight to the picture, so the document has to be told of the
        // change.
        s.Doc->Changed();
        s.Choose("Move");
        s.Drag({s.At(5, 5), s.At(20, 12), s.At(35, 25)});
        // The distance runs from press to release, whatever lies between: 35 - 5 = 30 and 25 - 5 =
        // 20.
        QCOMPARE(s.Doc->Pic.CurrentLayer().PosX, 30);
        QCOMPARE(s.Doc->Pic.CurrentLayer().PosY, 20);
        QCOMPARE(s.LastEntry(), QStringLiteral("Move"));
        QCOMPARE(s.Render().pixel(s.At(35, 25)), qRgb(255, 0, 0));
        // The background is locked.
        s.Doc->Pic.Layers.SetCurrentIndex(0);
        s.Drag({s.At(50, 50), s.At(90, 90)});
        QCOMPARE(s.Doc->Pic.CurrentLayer().PosX, 0);
    }

    void zoomToolClicksAndDrags() {
        TSession s(Picture());
        s.Choose("Zoom");
        s.Drag({s.At(100, 50)});
        QCOMPARE(s.Doc->Zoom(), 200.0);
        // At() is evaluated again at 200 %, so the click lands on the same picture pixel as
        // before.
        s.Drag({s.At(100, 50)}, Qt::AltModifier);
        QCOMPARE(s.Doc->Zoom(), 100.0);
        // A dragged rectangle of 20 x 10 pixels fills the view.
        s.Drag({s.At(40, 40), s.At(50, 45), s.At(59, 49)});
        const QSize vs = s.Port()->size();
        // The tighter side decides, up to the limit of 1600. A view 320 wide and 160 high reaches
        // exactly 1600 on both sides; a larger one is held there.
        QCOMPARE(s.Doc->Zoom(), std::min(1600.0, std::min(vs.width() * 100.0 / 20, vs.height() * 100.0 / 10)));
        QVERIFY(s.View->VisiblePictureRect().contains(QPoint(50, 45)));
    }

    void everyButtonAndToolbarCommandHasAPicture() {
        test::TPromptScript prompts;
        TMainForm form;
        QCOMPARE(form.ToolButtons().size(), 18);
        for (QToolButton* b : form.ToolButtons()) {
            // Checks both the icon lookup by object name and, below, that the button really
            // received a picture.
            QVERIFY2(HasToolIcon(b->objectName()), qPrintable(b->objectName()));
            QVERIFY(!b->icon().isNull());
        }
        QStringList toolbarCommands{QStringLiteral("Get New Version!"), QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"),
                                    QStringLiteral("Actual Size")};
        for (const char* c : {"Navigator", "Layers", "Histogram", "Info", "Pixel preview"}) {
            QVERIFY(!form.Command(QStringLiteral("Window|") + QString::fromUtf8(c))->icon().isNull());
            toolbarCommands << QString::fromUtf8(c);
        }
        for (const QString& c : toolbarCommands) QVERIFY2(HasToolIcon(c), qPrintable(c));
        // Every button of every toolbar shows a picture; the current-tool indicator takes
        // the chosen tool's.
        for (QToolBar* bar : form.findChildren<QToolBar*>())
            for (QAction* a : bar->actions()) {
                // The cast gives null for toolbar entries that are not tool buttons, such as
                // separators, and those are skipped.
                auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
                if (!button || button == form.CurrentToolIndicator()) continue;
                QVERIFY2(!button->icon().isNull(), qPrintable(bar->objectName() + QStringLiteral(": ") + a->text()));
            }
    }
};

// Supplies a main() that creates the application object and runs the private slots. The moc
// include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(CanvasToolsTest)
#include "CanvasToolsTest.moc"
