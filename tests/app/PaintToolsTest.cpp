// The painting tools with real mouse events on a document's view (pencil, line, flood fill,
// gradient, colour picker, brush), the options bar's brush preview, gradient picture and kind
// buttons, and the brush and gradient editors.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/LabelValue.h"
#include "app/document/ColorPick.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "app/tools/BrushEditForm.h"
#include "app/tools/GrEditForm.h"
#include "app/tools/PaintCommands.h"
#include "app/tools/PaintEngines.h"
#include "app/tools/PaintOptions.h"
#include "core/engines/GradientFill.h"
#include "core/engines/ZenthBrush.h"
#include "core/picture/DocumentTable.h"
#include "core/pixels/Progress.h"

using namespace lumivra;

namespace {

constexpr TColor kPaper = 0x3060A0;  // the test picture's colour (red A0, green 60, blue 30)

// The event goes straight to the widget's handler, so the effects can be checked as soon as this
// returns. `held` travels in the event itself, and `p` is local to the widget, which matters for
// widgets that move under the pointer.
void SendMove(QWidget* w, QPoint p, Qt::MouseButtons held) {
    QMouseEvent e(QEvent::MouseMove, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::NoButton, held, {});
    QApplication::sendEvent(w, &e);
}

// Colour requests of the dialogs: the prompts asked and a colour to answer with (none: Cancel).
struct TColourAnswers {
    // The prompts stay in the order asked, so a test can check both the wording and the number of
    // requests.
    QStringList Prompts;
    // Stays in force for later requests too, until a test sets another value.
    std::optional<TColor> Answer;
    TColourAnswers() {
        // The hook keeps a pointer to this object, so the object has to stay where it was made.
        // Without an answer it returns false and leaves `c` as it was.
        SetColorPickHook([this](TColor& c, const QString& prompt) {
            Prompts << prompt;
            if (!Answer) return false;
            c = *Answer;
            return true;
        });
    }
    // Takes the hook out before the members it writes to are gone. It leaves an empty hook, not
    // the one that was set earlier.
    ~TColourAnswers() { SetColorPickHook({}); }
};

} // namespace

// Checks inside a dialog's callback, which must return the dialog's result: failures are
// gathered in `problems` and reported after the dialog.
#define EXPECT_SAME(a, b) \
    do { \
        if (!((a) == (b))) problems << QStringLiteral("line %1: %2 != %3").arg(__LINE__).arg(#a, #b); \
    } while (0)
// QVERIFY and QCOMPARE leave by a plain return, which a callback returning int cannot compile.
// Both macros need a QStringList called `problems` in scope, and the test has to check after the
// dialog that it is empty.
#define EXPECT_TRUE_(a) \
    do { \
        if (!(a)) problems << QStringLiteral("line %1: %2").arg(__LINE__).arg(#a); \
    } while (0)

// The tests drive the real form. Those that paint build a TSession, choose a tool by its button,
// send mouse events to the view and then compare layer pixels and history entries. The editor
// tests put a callback in OnDialog, which works the dialog's controls and returns the dialog's
// result, so no user is needed. Whatever such a callback finds has to reach the test through
// captured variables or through that result.
class PaintToolsTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // A main form with one open picture. Prompts is declared ahead of Form, so it exists before
    // the form is built and outlives it. Doc and View point to objects reached through the form
    // and are not deleted here.
    struct TSession {
        test::TPromptScript Prompts;
        TMainForm Form;
        TPicSheet* Doc = nullptr;
        TImageView* View = nullptr;

        // A picture that does not open ends the whole program, because the tests use Doc and View
        // without checking them.
        explicit TSession(const QString& file) {
            Form.resize(1000, 750);
            Form.show();
            if (!Form.OpenPicture(file)) qFatal("cannot open %s", qPrintable(file));
            Doc = Form.ActiveDocument();
            View = Form.TabOf(Doc->Slot)->Pic();
        }
        // Runs before the members are destroyed, so the form closes while the prompt script can
        // still answer it.
        ~TSession() { Form.close(); }
        // The viewport is the widget that takes the view's mouse events, and its coordinates are
        // those At() returns.
        QWidget* Port() const { return View->viewport(); }
        // The middle of a picture pixel in view pixels.
        QPoint At(int x, int y) const {
            // Zoom is in percent, so a picture pixel is Zoom / 100 view pixels wide and half of it
            // is Zoom / 200: 8 at 1600 %, 1 at 300 %, and 0 at 100 % and below.
            const int half = std::max(0, int(View->Zoom() / 200.0));
            return {View->XBmp2Scr(x) + half, View->YBmp2Scr(y) + half};
        }
        // The button is looked up by its object name. If it is missing, QVERIFY marks the test as
        // failed but returns from this helper alone, so the test itself runs on.
        void Choose(const char* caption) {
            auto* b = Form.findChild<QToolButton*>(QString::fromUtf8(caption));
            QVERIFY(b);
            b->click();
            QApplication::processEvents();  // the options bar lays out the tool's items
        }
        void Press(QPoint p) { QTest::mousePress(Port(), Qt::LeftButton, {}, p); }
        void Release(QPoint p) { QTest::mouseRelease(Port(), Qt::LeftButton, {}, p); }
        // Sent with the left button held, as in a drag; it expects an earlier Press.
        void MoveTo(QPoint p) { SendMove(Port(), p, Qt::LeftButton); }
        // A drag through view points, with a move at every view pixel between them (as a
        // slow hand at a high zoom gives many moves inside one picture pixel).
        void Drag(std::initializer_list<QPoint> points) {
            // The list must hold at least one point. A single point gives a press and a release on
            // the spot, which is how the tests click with a tool.
            const QPoint* p = points.begin();
            Press(*p);
            QPoint last = *p;
            for (++p; p != points.end(); ++p) {
                // The longer axis sets the number of steps, so no step is longer than one view
                // pixel either way. Two equal points give 0 steps, and the loop below does not
                // divide by zero.
                const int steps = std::max(std::abs(p->x() - last.x()), std::abs(p->y() - last.y()));
                for (int i = 1; i <= steps; ++i)
                    MoveTo(last + (*p - last) * i / steps);
                // The next leg starts where this one ended, without a second press, so the legs
                // form one stroke.
                last = *p;
            }
            Release(last);
        }
        // A reference to the live layer: writing through it changes the document without a history
        // entry. Tests that need an earlier state must copy it into a TLayerBitmap of their own.
        TLayerBitmap& Layer() { return Doc->Pic.CurrentLayer().Bitmap; }
        // The history must hold at least one entry, or the index would be -1.
        QString LastEntry() const { return QString::fromStdString(Doc->History.Entry(Doc->History.Count() - 1).Name); }
        // Goes through the menu command, so the form's own handling of Undo is tested along with
        // the history.
        void Undo() { Form.Command(QStringLiteral("Edit|Undo"))->trigger(); }
    };

    // Writes a plain opaque picture in kPaper and returns its path. The name is made from the
    // size, so a second call with the same size writes the same file again.
    QString Picture(int w = 200, int h = 100) {
        const QString p = FDir.filePath(QStringLiteral("paint%1x%2.png").arg(w).arg(h));
        TLayerBitmap bmp(w, h, kPaper, 255);
        WritePicture(p.toStdString(), {TPictureImage{bmp, 0}});
        return p;
    }

    // The painted pixels of a row, as a list of x.
    static QList<int> PaintedRow(TLayerBitmap& b, int y, TColor ink) {
        // Compares the colour exactly and ignores alpha, so pixels blended partly towards the ink
        // are left out.
        QList<int> xs;
        for (int x = 0; x < b.Width(); ++x)
            if (b.Colour.GetColor(x, y) == ink) xs << x;
        return xs;
    }
    // The row of a gradient preset in the editor's thumbnails, by its name.
    static int PresetRow(TGrEditForm& editor, const std::string& name) {
        // The tooltip carries the preset's name. An unknown name gives -1.
        for (int i = 0; i < editor.Presets()->count(); ++i)
            if (editor.Presets()->item(i)->toolTip().toStdString() == name) return i;
        return -1;
    }
    static int PaintedCount(TLayerBitmap& b, TColor ink) {
        int n = 0;
        // Counts over the whole bitmap, so a test that knows the row's pixels can show that
        // nothing was painted elsewhere.
        for (int y = 0; y < b.Height(); ++y) n += int(PaintedRow(b, y, ink).size());
        return n;
    }

private slots:
    // Qt Test calls this before each test function, so the configuration is cleared ahead of the
    // form that the test builds.
    void init() { test::ClearConfig(); }

    void pencilAndLineAreOnePixelWideAtEveryZoom() {
        TSession s(Picture());
        // Differs from the paper's 255, so the check below can tell that the tools write this
        // value into the alpha channel as it is, instead of blending it.
        s.Form.Settings().iAlpha = 90;
        s.Form.SetForecolor(clLime);
        QList<int> across;
        // Pixels 10 to 29: the stroke goes from 10 to 30 and its end pixel stays open.
        for (int x = 10; x < 30; ++x) across << x;
        for (double zoom : {50.0, 100.0, 300.0, 800.0, 1600.0}) {
            for (const char* tool : {"Pencil", "Line"}) {
                const QString trace = QStringLiteral("%1 at %2 %").arg(QString::fromUtf8(tool)).arg(zoom);
                s.Form.TabOf(s.Doc->Slot)->SetZoom(zoom);
                // Puts the picture's corner back in view after the zoom. At 1600 % pixel (30, 20)
                // lies 488 by 328 view pixels from that corner, which the 1000 by 750 form can
                // still show.
                s.View->SetViewXY(0, 0);
                // The expected pixels depend on the zoom, so it is read back first.
                QCOMPARE(s.View->Zoom(), zoom);
                // A fresh layer for each tool and zoom, so pixels from the round before cannot be
                // counted.
                s.Layer() = TLayerBitmap(200, 100, kPaper, 255);
                s.Choose(tool);
                // The stop at 20 splits the drag into two legs; the pencil must join them without
                // a gap, while the line runs from press to release.
                s.Drag({s.At(10, 20), s.At(20, 20), s.At(30, 20)});
                // The line leaves its end pixel open. The pencil does too, but sets the
                // previous point's pixel again after each move: from 200 % on, the pointer
                // moves inside the last pixel, which then gets painted as well.
                QList<int> want = across;
                // At 300 % pixel 30 covers view offsets 90 to 92 and the drag ends on 91, so the
                // moves to 90 and 91 both fall inside it. At 100 % a single move reaches it.
                if (QByteArray(tool) == "Pencil" && zoom >= 200) want << 30;
                QVERIFY2(PaintedRow(s.Layer(), 20, clLime) == want, qPrintable(trace));
                // The same number of inked pixels in the whole layer as in row 20 means that the
                // stroke is one pixel high.
                QVERIFY2(PaintedCount(s.Layer(), clLime) == want.size(), qPrintable(trace));
                for (int x : want) QVERIFY2(s.Layer().Alpha.Get(x, 20) == 90, qPrintable(trace));
                // The first pixel past the stroke keeps the paper's alpha, with either tool and at
                // each zoom.
                QCOMPARE(s.Layer().Alpha.Get(31, 20), std::uint8_t(255));
                QCOMPARE(s.LastEntry(), QString::fromUtf8(tool));
            }
        }
    }

    void lineFromZeroToTenColoursZeroToNine() {
        TSession s(Picture());
        s.Form.SetForecolor(clRed);
        s.Choose("Line");
        s.Press(s.At(0, 0));
        // Stops short of the final end, so the preview is taken in the middle of a drag and the
        // line still has to follow to 10.
        s.MoveTo(s.At(8, 0));
        // The preview: an inverted line, the picture itself untouched until the release.
        QImage during;
        // Draws the view into an image, so the check does not depend on what is on the screen.
        s.View->RenderTo(during, s.Port()->rect());
        // Inverting the paper turns red 160, green 96 and blue 48 into 95, 159 and 207. The
        // viewport's rectangle is the origin of the rendered image, hence the subtraction.
        QCOMPARE(during.pixel(s.At(4, 0) - s.Port()->rect().topLeft()),
                 qRgb(255 - 0xA0, 255 - 0x60, 255 - 0x30));
        QCOMPARE(s.Layer().Colour.GetColor(4, 0), kPaper);
        s.MoveTo(s.At(10, 0));
        s.Release(s.At(10, 0));
        // Ten pixels for a drag from 0 to 10: the start is painted and the end is not.
        QCOMPARE(PaintedRow(s.Layer(), 0, clRed), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QCOMPARE(PaintedCount(s.Layer(), clRed), 10);
        QCOMPARE(s.LastEntry(), QStringLiteral("Line"));
    }

    void fillAndPencilKeepThePixelsOutsideTheSelection() {
        TSession s(Picture());
        s.Form.SetForecolor(clBlue);
        s.Choose("Rectangle Selection");
        // The selection takes in its start and leaves out its end: x 20 to 59 and y 20 to 49,
        // which is 40 by 30 pixels.
        s.Drag({s.At(20, 20), s.At(60, 50)});
        QVERIFY(s.Doc->Pic.HasSelection());
        // A copy, not a reference, as the layer itself is about to change.
        const TLayerBitmap before = s.Layer();
        // Gives the number of changed pixels, or -1 as soon as one lies outside the selection, so
        // a single comparison checks both the amount and the place.
        auto onlyInside = [&] {
            int inside = 0;
            for (int y = 0; y < 100; ++y)
                for (int x = 0; x < 200; ++x) {
                    // Alpha counts as well, so a pixel whose colour happens to stay the same is
                    // still noticed.
                    const bool changed = s.Layer().Colour.GetColor(x, y) != before.Colour.GetColor(x, y) ||
                                         s.Layer().Alpha.Get(x, y) != before.Alpha.Get(x, y);
                    if (!changed) continue;
                    if (!s.Doc->Pic.Selection().IsSelected(x, y)) return -1;
                    ++inside;
                }
            return inside;
        };
        s.Choose("Flood fill");
        // The paper has one colour throughout, so the fill spreads until the selection stops it
        // and should reach all 1200 pixels.
        s.Drag({s.At(30, 30)});
        // The history calls this "Paint", unlike the caption of the tool's button.
        QCOMPARE(s.LastEntry(), QStringLiteral("Paint"));
        QCOMPARE(onlyInside(), 40 * 30);
        // Back to the unpainted layer, so the pencil's pixels below are counted alone. The
        // selection has to survive this, as onlyInside() still reads it.
        s.Undo();
        QVERIFY(s.Layer() == before);
        // A pencil stroke from inside across the edge and back.
        s.Choose("Pencil");
        // The leg down column 100 lies wholly outside and must leave nothing behind.
        s.Drag({s.At(30, 35), s.At(100, 35), s.At(100, 45), s.At(40, 45)});
        // Row 35 from 30 to the edge; row 45 back from the edge to 41 (the release pixel, 40,
        // is the end of the last line and stays open).
        QCOMPARE(onlyInside(), (60 - 30) + (60 - 41));
        QCOMPARE(s.LastEntry(), QStringLiteral("Pencil"));
    }

    void colourPickerMakesTheNextPencilStrokeRed() {
        TSession s(Picture());
        s.Layer().Colour.SetColor(50, 50, clRed);
        // The pixel was written straight into the layer, so the document has to be told.
        s.Doc->Changed();
        s.Choose("Color Picker");
        s.Drag({s.At(50, 50)});
        // One pick has to reach three places: the form's colour, the swatches and the main brush.
        QCOMPARE(s.Form.Forecolor(), clRed);
        QCOMPARE(s.Form.Swatches()->Fore(), clRed);
        QCOMPARE(MainBrush(s.Form).Color, clRed);
        // The brush preview shows the new colour.
        auto* view = s.Form.findChild<TBrushView*>(QStringLiteral("BrushView"));
        QVERIFY(view);
        QCOMPARE(QColor(view->Image().pixel(11, 11)), QColor(Qt::red));
        s.Choose("Pencil");
        s.Drag({s.At(10, 80), s.At(40, 80)});
        // From 10 to 39, with the end open. The red pixel that was picked lies in row 50 and is
        // not counted.
        QCOMPARE(int(PaintedRow(s.Layer(), 80, clRed).size()), 30);
    }

    void undoAfterTwoStrokesTakesBackOnlyTheSecond() {
        TSession s(Picture());
        for (const char* tool : {"Brush", "Pencil"}) {
            s.Choose(tool);
            const TLayerBitmap start = s.Layer();
            s.Drag({s.At(20, 20), s.At(120, 30)});
            const TLayerBitmap first = s.Layer();
            // Another colour and another place for the second stroke, so the two can be told
            // apart.
            s.Form.SetForecolor(clWhite);
            s.Drag({s.At(20, 70), s.At(120, 60)});
            // If the second stroke changed nothing, the comparison after the first undo would
            // prove nothing.
            QVERIFY(!(s.Layer() == first));
            QCOMPARE(s.LastEntry(), QString::fromUtf8(tool));
            // A whole drag, with its many moves, must be a single history entry: one undo takes
            // back the full stroke.
            s.Undo();
            QVERIFY2(s.Layer() == first, tool);
            s.Undo();
            QVERIFY2(s.Layer() == start, tool);
            // The pencil's first stroke is then black and not the white left over from the brush's
            // round.
            s.Form.SetForecolor(clBlack);
        }
    }

    void brushPaintsInEveryModeAndRepaintsOnlyAroundTheStroke() {
        // Larger than the other tests' picture, so a repaint of the whole of it clearly exceeds
        // the limit of 200 checked below.
        TSession s(Picture(600, 400));
        // Stripes, so that the blur and the sharpening change something.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; x += 6) s.Layer().Colour.SetColor(x, y, clWhite);
        s.Doc->Changed();
        s.Choose("Brush");
        std::vector<TRect> reported;
        auto old = s.Doc->OnChange;
        // Wraps the document's handler and passes the call on, so the view goes on repainting as
        // usual while the rectangles are gathered.
        s.Doc->OnChange = [&](const TRect& r) {
            reported.push_back(r);
            old(r);
        };
        // A reference to the brush the tool paints with, so the mode set in the loop takes effect
        // at the next stroke.
        TZenthBrush& brush = MainBrush(s.Form);
        for (const char* mode : {"Color", "Gradient", "Blur", "Sharpen"}) {
            brush.Mode = mode;
            // A stop is red, green, blue, opacity and position: here opaque red at 0 and opaque
            // blue at 100. It matters to the "Gradient" round.
            brush.Gradient.Stops = {{255, 0, 0, 255, 0}, {0, 0, 255, 255, 100}};
            const TLayerBitmap before = s.Layer();
            // Drops the rectangles reported by the previous round's undo, which the limit is not
            // meant for.
            reported.clear();
            s.Drag({s.At(100, 100), s.At(200, 150)});
            QVERIFY2(!(s.Layer() == before), mode);
            QVERIFY(!reported.empty());
            // The stroke is 100 by 50 pixels, so below 200 leaves room for the brush's own size on
            // both sides.
            for (const TRect& r : reported) QVERIFY2(r.Width() < 200 && r.Height() < 200, mode);
            QCOMPARE(s.LastEntry(), QStringLiteral("Brush"));
            s.Undo();
            QVERIFY2(s.Layer() == before, mode);
        }
        // Must be put back before the function ends: the wrapper refers to `reported` and `old`,
        // which are destroyed before the session closes its form.
        s.Doc->OnChange = old;
    }

    void gradientToolWithTheKindButtonsAndItsProgress() {
        TSession s(Picture());
        s.Choose("Gradient");
        // Buttons 58 and 59 stand for gradient kinds 0 and 1; 58 is the one checked at the start.
        QToolButton* radial = GradientKindButton(s.Form, 59);
        QVERIFY(radial && radial->isVisibleTo(s.Form.Bar(6)));
        QVERIFY(GradientKindButton(s.Form, 58)->isChecked());
        radial->click();
        QCOMPARE(s.Form.GradientKind(), 1);
        MainGradient(s.Form).Stops = {{255, 255, 0, 255, 0}, {0, 0, 255, 200, 100}};
        // The expected picture comes from calling the gradient engine directly on a copy of the
        // layer, with the same stops, points and alpha that the tool should use.
        TLayerBitmap expected = s.Layer();
        DrawGradient(expected, MainGradient(s.Form), TGradientKind::Radial, {50, 50}, {90, 60}, s.Form.Settings().iAlpha);
        s.Press(s.At(50, 50));
        s.MoveTo(s.At(70, 50));
        QImage during;
        s.View->RenderTo(during, s.Port()->rect());
        // Halfway along the line from (50, 50) to (70, 50): the preview is the same inverted line
        // as for the Line tool.
        QCOMPARE(during.pixel(s.At(60, 50) - s.Port()->rect().topLeft()), qRgb(255 - 0xA0, 255 - 0x60, 255 - 0x30));
        // The history entry is already there while the button is still down.
        QCOMPARE(s.LastEntry(), QStringLiteral("Gradient"));
        s.MoveTo(s.At(90, 60));
        QList<int> progress;
        // Setting a hook returns the one before it, so this fetches the form's hook; the wrapper
        // set next records the value and hands it on, which keeps the progress bar working.
        TProgressHook main = SetProgressHook({});
        SetProgressHook([&](int p) {
            progress << p;
            main(p);
        });
        s.Release(s.At(90, 60));
        // Put back before the checks, since a failing check returns at once and would leave a hook
        // that refers to local variables.
        SetProgressHook(main);
        QVERIFY(s.Layer() == expected);
        // A value from the middle shows that progress is reported during the drawing and not just
        // at its end.
        QVERIFY(progress.contains(50));
        QCOMPARE(progress.last(), 100);
        QVERIFY(s.Form.ProgressBar()->isHidden());  // and the bar went away
        s.Undo();
        QCOMPARE(s.Layer().Colour.GetColor(50, 50), kPaper);
        // The options bar shows the items of tag 11 for the gradient only.
        s.Choose("Pencil");
        QVERIFY(!radial->isVisibleTo(s.Form.Bar(6)));
        QVERIFY(!s.Form.findChild<QWidget*>(QStringLiteral("Image3"))->isVisibleTo(s.Form.Bar(6)));
        s.Choose("Brush");
        QVERIFY(s.Form.findChild<QWidget*>(QStringLiteral("BrushView"))->isVisibleTo(s.Form.Bar(6)));
    }

    void gradientEditorDragLimits() {
        test::TPromptScript prompts;
        TMainForm form;
        TGrEditForm& editor = GradientEditor(form);
        TZenthGradient g;
        g.Name = "Three";
        g.Stops = {{0, 0, 0, 255, 0}, {255, 0, 0, 101, 50}, {255, 255, 255, 255, 100}};
        bool checked = false;
        QStringList problems;
        // Runs in place of the user while Execute() is waiting; its return value becomes the
        // dialog's result.
        prompts.OnDialog = [&](QDialog& d) {
            d.show();
            EXPECT_SAME(d.windowTitle(), QStringLiteral("Gradient Editor"));
            TStopMarker* middle = editor.Marker(1);
            TStopMarker* first = editor.Marker(0);
            const QPoint grid = editor.Grid()->pos();
            // On the grid a stop sits at x = 3 * position and y = opacity / 2, and the marker's
            // centre is 8 pixels in from its corner. Position 50 and opacity 101 give (150, 50).
            EXPECT_SAME(middle->pos(), grid + QPoint(150 - 8, 50 - 8));
            // Dragged right by 30 pixels and down by 20: position 60, opacity up by 40.
            const QPoint in(8, 8);
            QTest::mousePress(middle, Qt::LeftButton, {}, in);
            // The marker follows the pointer, so the same local offset moves it 10 pixels further
            // each time: 30 pixels in all, or 10 positions.
            for (int i = 1; i <= 3; ++i) SendMove(middle, in + QPoint(10, 0), Qt::LeftButton);
            SendMove(middle, in + QPoint(0, 20), Qt::LeftButton);
            QTest::mouseRelease(middle, Qt::LeftButton, {}, in);
            EXPECT_SAME(editor.Gradient().Stops[1].Position, 60);
            // Opacity 101 stood at y 50; 20 pixels down is y 70, which reads back as 140. The odd
            // unit is lost once the marker moves vertically.
            EXPECT_SAME(editor.Gradient().Stops[1].Opacity, 140);
            // The other stops keep their values, odd opacities too.
            EXPECT_SAME(editor.Gradient().Stops[0], (TGradientStop{0, 0, 0, 255, 0}));
            // Not past the first marker: the move across is refused, the one down is not.
            QTest::mousePress(middle, Qt::LeftButton, {}, in);
            // Aims one pixel to the left of the first marker and 10 down. The two axes are judged
            // apart: the position stays 60, while the opacity goes from 140 to 160.
            SendMove(middle, in + QPoint(first->x() - middle->x() - 1, 10), Qt::LeftButton);
            QTest::mouseRelease(middle, Qt::LeftButton, {}, in);
            EXPECT_SAME(editor.Gradient().Stops[1].Position, 60);
            EXPECT_SAME(editor.Gradient().Stops[1].Opacity, 160);
            // Nor onto the last one.
            TStopMarker* last = editor.Marker(2);
            QTest::mousePress(middle, Qt::LeftButton, {}, in);
            // The exact x of the last marker is refused too, so two stops cannot be dragged onto
            // one position.
            SendMove(middle, in + QPoint(last->x() - middle->x(), 0), Qt::LeftButton);
            QTest::mouseRelease(middle, Qt::LeftButton, {}, in);
            EXPECT_SAME(editor.Gradient().Stops[1].Position, 60);
            // The first marker moves only against the next one: far left, it stops at 0.
            QTest::mousePress(first, Qt::LeftButton, {}, in);
            SendMove(first, in + QPoint(-40, 0), Qt::LeftButton);
            QTest::mouseRelease(first, Qt::LeftButton, {}, in);
            EXPECT_SAME(editor.Gradient().Stops[0].Position, 0);
            EXPECT_SAME(first->pos(), grid + QPoint(-8, 127 - 8));  // back on its stop
            // Typing a name.
            QTest::keyClicks(editor.NameEdit(), QStringLiteral("X"));
            EXPECT_SAME(editor.Gradient().Name, std::string("ThreeX"));
            // Shows after Execute() that the callback ran; without it, an empty `problems` could
            // also mean that nothing was checked.
            checked = true;
            d.hide();
            return int(QDialog::Accepted);
        };
        QCOMPARE(editor.Execute(g), int(QDialog::Accepted));
        QVERIFY(checked);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void gradientEditorAddDeleteAndColourRules() {
        test::TPromptScript prompts;
        TMainForm form;
        TColourAnswers colours;  // after the form, which installs its own colour selector
        TGrEditForm& editor = GradientEditor(form);
        TZenthGradient g;  // two stops
        QStringList problems;
        prompts.OnDialog = [&](QDialog& d) {
            d.show();
            // With two stops a right click on a marker offers nothing.
            QTest::mousePress(editor.Marker(0), Qt::RightButton, {}, QPoint(8, 8));
            EXPECT_TRUE_(!editor.DeleteMenu()->isVisible());
            // Called directly, past the menu, it must still leave the two stops alone.
            editor.DeletePointClick();
            EXPECT_SAME(editor.Gradient().Count(), 2);
            // A right click on the grid adds a white stop at x / 3 with opacity 2 y mod 256.
            QTest::mousePress(editor.Grid(), Qt::RightButton, {}, QPoint(91, 100));
            EXPECT_TRUE_(editor.AddMenu()->isVisible());
            // The opened menu does not block, so the test triggers its first entry itself and then
            // hides the menu by hand.
            editor.AddMenu()->actions().front()->trigger();
            editor.AddMenu()->hide();
            EXPECT_SAME(editor.Gradient().Count(), 3);
            // The new stop is placed by its position, between those at 0 and 100, and so takes
            // index 1.
            EXPECT_SAME(editor.Gradient().Stops[1], (TGradientStop{255, 255, 255, 200, 30}));
            EXPECT_SAME(editor.Marker(1)->isVisible(), true);
            // Now a marker can go.
            QTest::mousePress(editor.Marker(2), Qt::RightButton, {}, QPoint(8, 8));
            EXPECT_TRUE_(editor.DeleteMenu()->isVisible());
            editor.DeleteMenu()->actions().front()->trigger();
            editor.DeleteMenu()->hide();
            EXPECT_SAME(editor.Gradient().Count(), 2);
            EXPECT_SAME(editor.Gradient().Stops[1].Position, 30);
            // With two stops left, the third marker is hidden but can still be reached by its
            // index.
            EXPECT_TRUE_(editor.Marker(2)->isHidden());
            // A click without a drag asks for the stop's colour.
            colours.Answer = clBlue;
            QTest::mouseClick(editor.Marker(1), Qt::LeftButton, {}, QPoint(8, 8));
            // Exactly one request: the right clicks and menu choices before it asked for no
            // colour.
            EXPECT_SAME(colours.Prompts, QStringList{TGrEditForm::kColourPrompt});
            EXPECT_SAME(editor.Gradient().Stops[1].Blue, 255);
            EXPECT_SAME(editor.Gradient().Stops[1].Red, 0);
            EXPECT_SAME(editor.Marker(1)->Colour(), QColor(Qt::blue));
            d.hide();
            return int(QDialog::Rejected);
        };
        QCOMPARE(editor.Execute(g), int(QDialog::Rejected));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        QCOMPARE(TGrEditForm::kColourPrompt, QString::fromUtf8("Выберите цвет градинта"));
        QVERIFY(!colours.Prompts.isEmpty());
    }

    void gradientEditorPresetsLoadAndSave() {
        test::TPromptScript prompts;
        TMainForm form;
        TGrEditForm& editor = GradientEditor(form);
        QVERIFY(editor.Presets()->count() >= 12);
        // Made with the presets listed: it holds the last one.
        TZenthGradient last;
        // A preset's list item keeps its file path in Qt::UserRole, and that path can be loaded
        // directly.
        last.Load(editor.Presets()->item(editor.Presets()->count() - 1)->data(Qt::UserRole).toString().toStdString());
        QCOMPARE(editor.Gradient().Name, last.Name);
        const QString saved = FDir.filePath(QStringLiteral("mine"));
        // The name has no extension, so the file read back below proves that one was added.
        prompts.Files = {saved};
        prompts.OnDialog = [&](QDialog&) {
            editor.PickPreset(0);
            TZenthGradient first;
            first.Load(editor.Presets()->item(0)->data(Qt::UserRole).toString().toStdString());
            // A failed check inside the callback is reported by returning Rejected, which the
            // comparison on Execute() then catches.
            if (!(editor.Gradient().Stops == first.Stops)) return int(QDialog::Rejected);
            editor.SaveClick();  // the default extension is added
            return int(QDialog::Accepted);
        };
        QCOMPARE(editor.Execute(TZenthGradient()), int(QDialog::Accepted));
        // The script records other requests as well, so the one for saving is searched for by its
        // kind.
        const auto save = std::find_if(prompts.Requests.begin(), prompts.Requests.end(),
                                       [](const TPromptRequest& r) { return r.Kind == TPromptKind::SaveFile; });
        QVERIFY(save != prompts.Requests.end());
        QCOMPARE(save->Filter, QStringLiteral("GRD - Gradients (*.grd)"));
        QVERIFY(save->Folder.endsWith(QStringLiteral("presets/gradients/")));
        TZenthGradient back;
        back.Load((saved + QStringLiteral(".grd")).toStdString());
        QVERIFY(back.Stops == editor.Gradient().Stops);
        // A damaged file is refused with a message and changes nothing.
        QFile bad(FDir.filePath(QStringLiteral("bad.grd")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("\x06\x01G\x02", 4);
        bad.close();
        prompts.Files = {bad.fileName()};
        // A copy taken before the failed load, to compare with afterwards.
        const TZenthGradient kept = editor.Gradient();
        editor.LoadClick();
        QCOMPARE(prompts.Count(TPromptKind::Error), 1);
        QVERIFY(editor.Gradient().Stops == kept.Stops);
    }

    void gradientPictureAndGradientsCommand() {
        TSession s(Picture());
        TMainForm& form = s.Form;
        test::TPromptScript& prompts = s.Prompts;
        TGrEditForm& editor = GradientEditor(form);
        // The callback refers to this variable, so changing it later makes the same callback
        // choose another preset.
        std::string pick = "Rainbow";
        prompts.OnDialog = [&](QDialog& d) {
            if (&d != &editor) return int(QDialog::Rejected);
            editor.PickPreset(PresetRow(editor, pick));
            return int(QDialog::Accepted);
        };
        // A value unlike the 100 set further down, so it shows which of the two ways into the
        // editor touches the brush.
        MainBrush(form).GradientLength = 7;
        s.Choose("Gradient");  // the picture on the options bar shows
        form.Command(QStringLiteral("Tools|Managers|Gradients.."))->trigger();
        QCOMPARE(MainGradient(form).Name, std::string("Rainbow"));
        QCOMPARE(MainBrush(form).GradientLength, 7);  // "Gradients.." leaves the brush alone
        auto* picture = form.findChild<TGradientPicture*>(QStringLiteral("Image3"));
        QVERIFY(picture);
        QCOMPARE(QColor(picture->Image().pixel(0, 10)), QColor(Qt::red));
        // The picture on the options bar opens the editor too, and sets the brush's length.
        pick = "Sky";
        // The click opens the editor, and the callback has answered it by the time the next line
        // runs.
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(MainGradient(form).Name, std::string("Sky"));
        QCOMPARE(MainBrush(form).GradientLength, 100);
        // Cancel keeps the gradient.
        prompts.OnDialog = [](QDialog&) { return int(QDialog::Rejected); };
        form.Command(QStringLiteral("Tools|Managers|Gradients.."))->trigger();
        QCOMPARE(MainGradient(form).Name, std::string("Sky"));
    }

    void brushEditorOkAssignsAndCancelPutsTheColourBack() {
        test::TPromptScript prompts;
        TMainForm form;
        TColourAnswers colours;
        form.show();
        form.SetForecolor(clBlack);
        form.Settings().iAlpha = 200;
        TbrushEditForm& editor = BrushEditor(form);
        QVERIFY(editor.Presets()->count() >= 12);
        // OK: the sizes, the mode and the tip go to the main brush, "Opacity:" to iAlpha.
        prompts.OnDialog = [&](QDialog& d) {
            if (&d != &editor) return int(QDialog::Rejected);
            // The editor takes its opacity from iAlpha, set to 200 above, when it opens.
            if (editor.Slider(QStringLiteral("Opacity:"))->Value() != 200) return int(QDialog::Rejected);
            editor.Slider(QStringLiteral("Width:"))->SetValue(37);
            editor.Slider(QStringLiteral("Height:"))->SetValue(12);
            editor.Slider(QStringLiteral("Opacity:"))->SetValue(150);
            editor.PickPreset(editor.Presets()->count() - 1);
            colours.Answer = clBlue;
            editor.Swatch()->click();
            // The new colour reaches the form while the dialog is still open, which is why Cancel
            // has to put it back.
            if (form.Forecolor() != clBlue) return int(QDialog::Rejected);  // at once
            editor.ModeButton(3)->click();  // Sharpen: its group alone is enabled
            if (!editor.ModeGroup(3)->isEnabled() || editor.ModeGroup(0)->isEnabled()) return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        };
        form.Command(QStringLiteral("Tools|Managers|Brushes.."))->trigger();
        TZenthBrush& brush = MainBrush(form);
        QCOMPARE(brush.Width, 37);
        QCOMPARE(brush.Height, 12);
        QCOMPARE(brush.Mode, std::string("Sharpen"));
        QCOMPARE(int(brush.Opacity), 150);
        // The opacity has two homes, the brush and the settings, and OK must update both.
        QCOMPARE(form.Settings().iAlpha, 150);
        QCOMPARE(QString::fromStdString(brush.FileName),
                 editor.Presets()->item(editor.Presets()->count() - 1)->data(Qt::UserRole).toString());
        QCOMPARE(form.Forecolor(), clBlue);
        QCOMPARE(colours.Prompts, QStringList{TbrushEditForm::kColourPrompt});
        QCOMPARE(brush.Tip().Colour.GetColor(100, 100), clBlue);

        // Cancel: the colour chosen meanwhile goes back, the main brush stays.
        prompts.OnDialog = [&](QDialog& d) {
            if (&d != &editor) return int(QDialog::Rejected);
            editor.Slider(QStringLiteral("Width:"))->SetValue(80);
            editor.ModeButton(0)->click();
            colours.Answer = clLime;
            editor.Swatch()->click();
            // Accepted here signals a failure: the width of 80 would then reach the main brush and
            // the check for 37 below would catch it.
            return form.Forecolor() == clLime ? int(QDialog::Rejected) : int(QDialog::Accepted);
        };
        form.Command(QStringLiteral("Tools|Managers|Brushes.."))->trigger();
        QCOMPARE(form.Forecolor(), clBlue);
        QCOMPARE(brush.Width, 37);
    }

    void brushEditorGradientModeOpensTheGradientEditor() {
        test::TPromptScript prompts;
        TMainForm form;
        TbrushEditForm& editor = BrushEditor(form);
        QStringList shown;
        // Called for both dialogs, and the second time from within the first: clicking the
        // gradient mode opens the gradient editor while the brush editor's callback is still
        // running.
        prompts.OnDialog = [&](QDialog& d) {
            shown << d.windowTitle();
            if (auto* g = qobject_cast<TGrEditForm*>(&d)) {
                g->PickPreset(PresetRow(*g, "Ocean"));
                return int(QDialog::Accepted);
            }
            // Set away from 100 first, so the check after the click shows that choosing a gradient
            // resets the length.
            editor.Slider(QStringLiteral("Gradient length"))->SetValue(20);
            editor.ModeButton(1)->click();
            if (editor.Slider(QStringLiteral("Gradient length"))->Value() != 100) return int(QDialog::Rejected);
            // The preview strokes in the gradient's colours: the blues of "Ocean".
            const TLayerBitmap& p = editor.PreviewBitmap();
            int blue = 0;
            for (int y = 0; y < p.Height(); ++y)
                for (int x = 0; x < p.Width(); ++x) {
                    const TColor c = p.Colour.GetColor(x, y);
                    // Adds 1 for a pixel whose blue exceeds its red by more than 60; greys, black
                    // and white add nothing.
                    blue += GetBValue(c) > GetRValue(c) + 60;
                }
            return blue > 0 ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        form.Command(QStringLiteral("Tools|Managers|Brushes.."))->trigger();
        // The brush editor comes first because its callback opens the other one.
        QCOMPARE(shown, (QStringList{QStringLiteral("Brush editor"), QStringLiteral("Gradient Editor")}));
        QCOMPARE(MainBrush(form).Mode, std::string("Gradient"));
        QCOMPARE(MainBrush(form).GradientLength, 100);
        QCOMPARE(MainBrush(form).Gradient.Name, std::string("Ocean"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(PaintToolsTest)
#include "PaintToolsTest.moc"
