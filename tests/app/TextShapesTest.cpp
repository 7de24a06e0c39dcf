// The Text and Shape tools in the editor: a click and the text window, typing, Cancel and OK,
// the options bar's style and factor, the shapes panel with its categories and thumbnails,
// stamping a shape with the mouse, and the command line giving the editor's pixels.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/main/MainForm.h"
#include "app/tools/ShapesPanel.h"
#include "app/tools/TextForm.h"
#include "core/engines/ShapeProvider.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;

class TextShapesTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // An editor with one picture open, and shorthands for working it with the mouse. Prompts comes
    // before Form, so it is built first and destroyed last and covers prompts raised while the
    // form starts or closes. Doc and View are plain pointers found through Form and hold only
    // while its tab stays open.
    struct TSession {
        test::TPromptScript Prompts;
        TMainForm Form;
        TPicSheet* Doc = nullptr;
        TImageView* View = nullptr;

        explicit TSession(const QString& file) {
            // The form gets its size and is shown before the picture is opened, so the view has a
            // real area to aim the mouse at.
            Form.resize(1000, 750);
            Form.show();
            // A failed QVERIFY would merely leave the constructor and let the test run on with
            // null pointers; qFatal ends the program instead.
            if (!Form.OpenPicture(file)) qFatal("cannot open %s", qPrintable(file));
            Doc = Form.ActiveDocument();
            View = Form.TabOf(Doc->Slot)->Pic();
        }
        ~TSession() { Form.close(); }
        // A scroll area receives its mouse events on the viewport, so events sent to the view
        // itself would miss the handlers.
        QWidget* Port() const { return View->viewport(); }
        // Turns picture pixels into viewport positions, so the tests can name picture pixels
        // whatever the zoom or scroll position.
        QPoint At(int x, int y) const { return {View->XBmp2Scr(x), View->YBmp2Scr(y)}; }
        // Looks a tool up by object name. On an unknown name QFAIL leaves only this function: the
        // test is marked as failed but its next steps still run.
        void Choose(const char* caption) {
            for (QToolButton* b : Form.ToolButtons())
                if (b->objectName() == QString::fromUtf8(caption)) return b->click();
            QFAIL(caption);
        }
        // Built by hand so that the event reports the left button as held, as a drag requires;
        // sent directly, it is handled before this returns.
        void MoveTo(QPoint p) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), Port()->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(Port(), &e);
        }
        // Needs at least one point. The last one gets both a move and the release: for a, b, c it
        // presses at a, moves to b and c, and releases at c.
        void Drag(std::initializer_list<QPoint> points) {
            QTest::mousePress(Port(), Qt::LeftButton, {}, *points.begin());
            for (auto p = points.begin() + 1; p != points.end(); ++p) MoveTo(*p);
            QTest::mouseRelease(Port(), Qt::LeftButton, {}, *(points.end() - 1));
        }
        TTextForm* TextForm() const { return Form.findChild<TTextForm*>(QStringLiteral("TextForm")); }
        // Whether the options bar shows an item (it may sit in the bar's overflow menu).
        bool Shown(QWidget* item) const {
            auto* bar = static_cast<QToolBar*>(Form.Bar(6));
            // A toolbar wraps each added widget in an action. The action's visibility is the one
            // to ask, since a widget moved to the overflow menu is itself hidden.
            for (QAction* a : bar->actions())
                if (bar->widgetForAction(a) == item) return a->isVisible();
            return false;
        }
        TShapesPanel* Shapes() const { return Form.findChild<TShapesPanel*>(QStringLiteral("pnlShapes")); }
        // A reference into the live document, so it changes with each drawing step. To compare
        // with an earlier state, a test has to take a copy.
        const TLayerBitmap& Layer() const { return Doc->Pic.CurrentLayer().Bitmap; }
        // Oldest entry first. The tests skip the entry the document was opened with by taking
        // mid(1).
        QStringList Names() const {
            QStringList n;
            for (int i = 0; i < Doc->History.Count(); ++i) n << QString::fromStdString(Doc->History.Entry(i).Name);
            return n;
        }
    };

    QString Picture() {
        const QString p = FDir.filePath(QStringLiteral("white.png"));
        // Written on first use and then shared by all tests, so none may save over it. It is
        // opaque white because Painted treats anything that is not white as drawn.
        if (!QFile::exists(p)) WritePicture(p.toStdString(), {TPictureImage{TLayerBitmap(220, 160, clWhite, 255), 0}});
        return p;
    }
    static QString ShapesFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/presets/shapes/"); }
    // The smallest rectangle around all pixels that are not white, looking at colour and not at
    // alpha. Right and Bottom lie one past the last pixel: a single dot at (30, 40) gives 30, 40,
    // 31, 41.
    static TRect Painted(const TLayerBitmap& b) {
        // Starts inside out, so the first pixel found sets all four sides.
        TRect r{b.Width(), b.Height(), 0, 0};
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (b.Colour.GetColor(x, y) != clWhite)
                    r = {std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1), std::max(r.Bottom, y + 1)};
        // With nothing painted the inside-out start is still there, and it is returned as a plain
        // empty rectangle.
        return r.IsEmpty() ? TRect{} : r;
    }
    // Runs lumivra-cli beside the test program; the picture it wrote.
    TLayerBitmap RunCli(const QStringList& args) {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/lumivra-cli"), args);
        // A program that does not start, takes over a minute or ends with an error gives an empty
        // bitmap, so callers check Empty() before comparing pixels.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            qWarning("%s", p.readAllStandardError().constData());
            return {};
        }
        // The arguments must come as command, input file, output file, because the third is read
        // back as the result.
        return ReadPicture(args[2].toStdString()).front().Bitmap;
    }

private slots:
    void init() { test::ClearConfig(); }

    void typingWritesTheTextAsItGoes() {
        TSession s(Picture());
        s.Form.SetForecolor(RGB(200, 0, 0));
        s.Choose("Text");
        // The clicked pixel becomes the top left limit of the text, which the position checks
        // below rely on.
        QTest::mouseClick(s.Port(), Qt::LeftButton, {}, s.At(30, 40));
        TTextForm* form = s.TextForm();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("Text"));
        QCOMPARE(form->Memo()->toPlainText(), QStringLiteral("Text"));
        QCOMPARE(form->FontName()->currentText(), QStringLiteral("Arial"));
        QCOMPARE(form->FontSize()->currentText(), QStringLiteral("20"));
        QCOMPARE(form->FontSize()->count(), 26);
        QVERIFY(!form->isModal());
        // One click leaves two entries, both named "Text". The same list is checked after more
        // typing, to show that keys add none.
        QCOMPARE(s.Names().mid(1), (QStringList{"Text", "Text"}));
        QVERIFY(Painted(s.Layer()).IsEmpty());  // shown, nothing applied yet
        // Typing replaces the memo's text; every key release draws it again.
        QTest::keyClicks(form->Memo(), QStringLiteral("Hi"));
        QCOMPARE(form->Memo()->toPlainText(), QStringLiteral("Hi"));
        const TRect hi = Painted(s.Layer());
        QVERIFY(!hi.IsEmpty());
        // Nothing may be drawn left of or above the click, and one line at size 20 has to fit
        // within 30 rows.
        QVERIFY(hi.Left >= 30 && hi.Top >= 40 && hi.Bottom <= 40 + 30);
        QCOMPARE(s.Names().mid(1), (QStringList{"Text", "Text"}));
        QTest::keyClick(form->Memo(), Qt::Key_Return);
        QTest::keyClicks(form->Memo(), QStringLiteral("there"));
        // The bottom must move by over 15 rows, more than a mere change of letters would explain.
        QVERIFY(Painted(s.Layer()).Bottom > hi.Bottom + 15);  // a second line
        QCOMPARE(s.Names().mid(1), (QStringList{"Text", "Text"}));
        // Bold: applied at once, the text gets wider.
        const TRect plain = Painted(s.Layer());
        form->findChild<QToolButton*>(QStringLiteral("Bold"))->click();
        QVERIFY(Painted(s.Layer()).Right > plain.Right);
        // Cancel takes the text back and hides the window.
        form->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        QVERIFY(!form->isVisible());
        QVERIFY(Painted(s.Layer()).IsEmpty());
        // Again, and OK keeps it.
        QTest::mouseClick(s.Port(), Qt::LeftButton, {}, s.At(30, 40));
        QVERIFY(form->isVisible());
        QTest::keyClicks(form->Memo(), QStringLiteral("Kept"));
        // A copy, because Layer() is a reference and would be compared with itself after OK.
        const TLayerBitmap typed = s.Layer();
        form->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        QVERIFY(!form->isVisible());
        QVERIFY(s.Layer() == typed);  // OK shows what was typed: drawn once, not twice
        QCOMPARE(s.Names().last(), QStringLiteral("Text"));
        // One Undo has to remove the whole word, not its last letter.
        s.Form.Command(QStringLiteral("Edit|Undo"))->trigger();
        QVERIFY(Painted(s.Layer()).IsEmpty());
    }

    void typingAfterTheToolChangedChangesNothing() {
        TSession s(Picture());
        s.Choose("Text");
        QTest::mouseClick(s.Port(), Qt::LeftButton, {}, s.At(30, 40));
        TTextForm* form = s.TextForm();
        QTest::keyClicks(form->Memo(), QStringLiteral("A"));
        // Both are noted before the tool changes, as the state the layer and the history must
        // keep.
        const TLayerBitmap withA = s.Layer();
        const int entries = s.Doc->History.Count();
        s.Choose("Rectangle Selection");
        // The memo and its Cancel button still react after the switch, but neither may reach the
        // picture: "BCD" is not drawn, and Cancel does not take back the "A".
        QTest::keyClicks(form->Memo(), QStringLiteral("BCD"));
        form->findChild<QPushButton*>(QStringLiteral("Cancel"))->click();
        QVERIFY(s.Layer() == withA);
        QCOMPARE(s.Doc->History.Count(), entries);
    }

    void styleAndFactorOnTheOptionsBar() {
        TSession s(Picture());
        s.Choose("Text");
        auto* styles = s.Form.findChild<QComboBox*>(QStringLiteral("tShapeCB"));
        auto* factor = s.Form.findChild<QSpinBox*>(QStringLiteral("TextK"));
        QVERIFY(styles && factor);
        QVERIFY(s.Shown(styles) && s.Shown(factor));
        QStringList items;
        for (int i = 0; i < styles->count(); ++i) {
            items << styles->itemText(i);
            QVERIFY2(!styles->itemIcon(i).isNull(), qPrintable(styles->itemText(i)));
        }
        QCOMPARE(items, (QStringList{"Line", "Arc", "Move up", "Path", "Sine wave"}));
        QCOMPARE(factor->minimum(), 0);
        QCOMPARE(factor->maximum(), 100);
        // The start value is 50, so setting 50 again further down brings back the first wave.
        QCOMPARE(factor->value(), 50);
        // A placed text takes a new style at once, replacing the one drawn before.
        QTest::mouseClick(s.Port(), Qt::LeftButton, {}, s.At(20, 60));
        QTest::keyClicks(s.TextForm()->Memo(), QStringLiteral("Wavy words"));
        const TLayerBitmap line = s.Layer();
        styles->setCurrentText(QStringLiteral("Sine wave"));
        // The choice reaches the tool options and the placed text within the same call, with no
        // further click.
        QCOMPARE(s.Form.ToolOptions().TextStyle, std::string("Sine wave"));
        QVERIFY(!(s.Layer() == line));
        const TLayerBitmap wave = s.Layer();
        factor->setValue(0);  // k = 0: the sine wave is flat, the same as "Line"
        QCOMPARE(s.Form.ToolOptions().TextFactor, 0);
        // Equality with the plain line also shows that the wave was taken off first; a leftover
        // would make the pixels differ.
        QVERIFY(s.Layer() == line);
        factor->setValue(50);
        QVERIFY(s.Layer() == wave);
        // Changing style and factor redraws the same text, so the history does not grow.
        QCOMPARE(s.Names().mid(1), (QStringList{"Text", "Text"}));
        // Not on the bar for other tools.
        s.Choose("Shape");
        QVERIFY(!s.Shown(styles));
        QVERIFY(s.Shown(s.Shapes()));
    }

    void shapesPanelCategoriesAndPicking() {
        TSession s(Picture());
        s.Choose("Shape");
        TShapesPanel* panel = s.Shapes();
        QVERIFY(panel && s.Shown(panel));
        QCOMPARE(panel->View()->iconSize(), QSize(30, 30));
        QStringList categories;
        for (QAction* a : panel->Popup()->actions()) categories << a->text();
        // The order matters below, where "Stars" is triggered as action 5.
        QCOMPARE(categories, (QStringList{"Arrows", "Baloons", "Geometric", "Icons", "Nature", "Stars", "Stock"}));
        QCOMPARE(panel->MoreButton()->text(), QStringLiteral(">"));
        // At start: the arrows.
        const auto count = [](const QString& folder) {
            // Expected counts are read from the folder, so adding shape files does not break the
            // test.
            return int(QDir(folder).entryList({QStringLiteral("*.svg"), QStringLiteral("*.wmf")}, QDir::Files).size());
        };
        QCOMPARE(panel->View()->count(), count(ShapesFolder() + QStringLiteral("Arrows")));
        // Showing a category does not pick a shape; that takes a click on a thumbnail.
        QVERIFY(s.Form.ToolOptions().CurrentShape.empty());
        // "Stars" chosen twice shows its thumbnails once.
        panel->Popup()->actions()[5]->trigger();
        panel->Popup()->actions()[5]->trigger();
        const int stars = count(ShapesFolder() + QStringLiteral("Stars"));
        // A minimum, so that a missing folder cannot pass by comparing 0 with 0.
        QVERIFY(stars >= 8);
        QCOMPARE(panel->View()->count(), stars);
        // Picking a thumbnail loads its shape; another category keeps it.
        const QRect cell = panel->View()->visualItemRect(panel->View()->item(1));
        // A real click in the middle of the second thumbnail, so the panel's own handling of a
        // click is tested and not only its PickShape.
        QTest::mouseClick(panel->View()->viewport(), Qt::LeftButton, {}, cell.center());
        const std::string picked = s.Form.ToolOptions().CurrentShape;
        QCOMPARE(QString::fromStdString(picked), panel->FileOf(1));
        QVERIFY(s.Form.ToolOptions().ShapePicture);
        panel->ChooseCategory(QStringLiteral("Geometric"));
        QCOMPARE(s.Form.ToolOptions().CurrentShape, picked);
        // No prompt of any kind has come up, so none of the steps above reported an error.
        QVERIFY(s.Prompts.Requests.isEmpty());
    }

    void aFileThatIsNotAShapeIsReported() {
        TSession s(Picture());
        QTemporaryDir shapes;
        // The folder has to carry one of the panel's category names to be found.
        QDir(shapes.path()).mkpath(QStringLiteral("Stock"));
        QFile bad(shapes.filePath(QStringLiteral("Stock/a-broken.svg")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The text breaks off inside a tag, so it cannot be read as XML.
        bad.write("<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=");
        // Closed before the panel looks, so that the bytes are in the file.
        bad.close();
        // The prefixes fix the order in the list: the broken file is item 0, the good one item 1.
        QFile::copy(ShapesFolder() + QStringLiteral("Stock/frame.svg"), shapes.filePath(QStringLiteral("Stock/b-frame.svg")));
        TShapesPanel panel(s.Form, shapes.path());
        panel.ChooseCategory(QStringLiteral("Stock"));
        // Both files are listed. A broken one is reported only when it is picked.
        QCOMPARE(panel.View()->count(), 2);
        // The good shape is picked first, so there is one to keep when the other fails.
        QVERIFY(panel.PickShape(1));
        const auto shape = s.Form.ToolOptions().ShapePicture;
        QVERIFY(!panel.PickShape(0));
        QCOMPARE(s.Prompts.Count(TPromptKind::Error), 1);
        QVERIFY(s.Prompts.Texts(TPromptKind::Error).first().contains(QStringLiteral("a-broken.svg")));
        QCOMPARE(s.Form.ToolOptions().ShapePicture, shape);  // the shape stays as it was
        // A category without a folder shows nothing.
        panel.ChooseCategory(QStringLiteral("Nature"));
        QCOMPARE(panel.View()->count(), 0);
    }

    void stampingAShapeWithTheMouse() {
        TSession s(Picture());
        s.Form.SetForecolor(RGB(0, 0, 255));
        s.Choose("Shape");
        TShapesPanel* panel = s.Shapes();
        panel->ChooseCategory(QStringLiteral("Geometric"));
        int square = -1;
        // The square is looked up by file name, so the test does not depend on its place in the
        // category.
        for (int i = 0; i < panel->View()->count(); ++i)
            if (panel->FileOf(i).endsWith(QStringLiteral("/square.svg"))) square = i;
        QVERIFY(panel->PickShape(square));
        // While dragging, the shape shows in its own colour (black) in the dragged rectangle.
        QTest::mousePress(s.Port(), Qt::LeftButton, {}, s.At(100, 100));
        // Dragged up and to the left, from (100, 100) to (40, 60), so the corners arrive in
        // reverse and have to be put in order.
        s.MoveTo(s.At(40, 60));
        QImage shown;
        // Taken before the button is released, when the shape is only a preview. (70, 80) is the
        // middle of the dragged rectangle and (150, 120) lies outside it.
        s.View->RenderTo(shown, s.Port()->rect());
        QCOMPARE(QColor(shown.pixel(s.At(70, 80))), QColor(Qt::black));
        QCOMPARE(QColor(shown.pixel(s.At(150, 120))), QColor(Qt::white));
        QTest::mouseRelease(s.Port(), Qt::LeftButton, {}, s.At(40, 60));
        QCOMPARE(s.Names().last(), QStringLiteral("Shape"));
        const TRect p = Painted(s.Layer());
        QVERIFY(p.Left >= 40 && p.Top >= 60 && p.Right <= 100 && p.Bottom <= 100);
        // The stamp takes the foreground colour in place of the black seen during the drag.
        QCOMPARE(s.Layer().Colour.GetColor(70, 80), RGB(0, 0, 255));
        // Sizes are positive whatever the direction of the drag: 100 - 40 = 60 and 100 - 60 = 40.
        QCOMPARE(s.Form.ToolOptions().SelectionWidth, 60);
        QCOMPARE(s.Form.ToolOptions().SelectionHeight, 40);
        s.Form.Command(QStringLiteral("Edit|Undo"))->trigger();
        QVERIFY(Painted(s.Layer()).IsEmpty());
    }

    void theCommandLineGivesTheEditorsPixels() {
        TSession s(Picture());
        // 128 is 80 in hexadecimal, so this colour is the 008000 given on the command line below.
        s.Form.SetForecolor(RGB(0, 128, 0));
        s.Choose("Text");
        QTest::mouseClick(s.Port(), Qt::LeftButton, {}, s.At(25, 35));
        QTest::keyClicks(s.TextForm()->Memo(), QStringLiteral("Same pixels"));
        s.TextForm()->findChild<QToolButton*>(QStringLiteral("Italic"))->click();
        s.TextForm()->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        // Each argument repeats a step made in the editor: the click at 25,35, the Italic button
        // and the text. Size 20 was not set there because the text window starts with it.
        const TLayerBitmap cli = RunCli({QStringLiteral("text"), Picture(), FDir.filePath(QStringLiteral("cli-text.png")),
                                         QStringLiteral("--at"), QStringLiteral("25,35"), QStringLiteral("--size"),
                                         QStringLiteral("20"), QStringLiteral("--italic"), QStringLiteral("--color"),
                                         QStringLiteral("008000"), QStringLiteral("Same pixels")});
        QVERIFY(!cli.Empty());
        // Only the colours are compared, not the alpha values.
        QVERIFY(cli.Colour == s.Layer().Colour);

        // Starts from the white picture again, as the first session never saved its text.
        TSession t(Picture());
        t.Form.SetForecolor(RGB(128, 0, 128));
        t.Choose("Shape");
        t.Shapes()->ChooseCategory(QStringLiteral("Stars"));
        QVERIFY(t.Shapes()->PickShape(0));
        // The point in the middle must not affect the result, since the command is given only the
        // two ends, 10,20 and 130,110.
        t.Drag({t.At(10, 20), t.At(90, 70), t.At(130, 110)});
        const TLayerBitmap stamped = RunCli({QStringLiteral("shape"), Picture(), FDir.filePath(QStringLiteral("cli-shape.png")),
                                             t.Shapes()->FileOf(0), QStringLiteral("10,20"), QStringLiteral("130,110"),
                                             QStringLiteral("--color"), QStringLiteral("800080")});
        QVERIFY(!stamped.Empty());
        // Makes sure something was stamped, as two blank pictures would be equal too.
        QVERIFY(!Painted(stamped).IsEmpty());
        QVERIFY(stamped.Colour == t.Layer().Colour);
    }
};

QTEST_MAIN(TextShapesTest)
#include "TextShapesTest.moc"
