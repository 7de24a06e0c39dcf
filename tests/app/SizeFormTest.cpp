/*
 * Drives the image-size and canvas-size forms the way a user does, by typing into the edits,
 * switching units, clicking and dragging, and then checks the form's fields and the document
 * behind it. A test sets up a prompt script first, then a document and a form, and loads the
 * document into the form through Prepare or Execute before touching the edits. Values are typed
 * key by key, so the forms' key filter and their reaction to every intermediate text run as well.
 * The outcome is read from the dialog result, the picture and the history.
 */
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/document/PaperSizeForm.h"
#include "app/document/SizeForm.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;

namespace {

// Answers the prompts and remembers the notices; dialogs are handed to a script.
struct TPromptScript {
    QStringList Notices;
    // Plays the user while a dialog is up; what it returns becomes the reply's result. Left empty,
    // the dialog gets a default reply.
    std::function<int(QDialog&)> OnDialog;
    TPromptScript() {
        // The handler is shared by the whole program and holds a pointer to this script, so a
        // script must stay where it was built and only one should be alive at a time.
        TPrompt::SetHandler([this](const TPromptRequest& r) {
            TPromptReply reply;
            if (r.Kind == TPromptKind::Notice || r.Kind == TPromptKind::Error) Notices << r.Text;
            if (r.Kind == TPromptKind::Dialog && OnDialog) reply.Result = OnDialog(*r.Dialog);
            return reply;
        });
    }
    // Takes the handler off again, since it would otherwise keep pointing at a destroyed script.
    ~TPromptScript() { TPrompt::SetHandler({}); }
};

// Sends real key events, which setText would not do. Backspace on the selected text empties the
// edit first, so retyping "800" takes the form through "", "8", "80" and "800".
void Retype(QLineEdit* e, const QString& keys) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, keys);
}

} // namespace

class SizeFormTest : public QObject {
    Q_OBJECT
private slots:
    void imageSizeInPercentsKeepsProportion() {
        TPromptScript prompts;
        TPicSheet doc;
        doc.Pic = TPicture(400, 300);
        TSizeForm form;
        form.show();
        form.Prepare(doc);
        QCOMPARE(form.WidthLabel()->text(), QStringLiteral("Width: 400 pixels"));
        QCOMPARE(form.HeightLabel()->text(), QStringLiteral("height: 300 pixels"));
        // 400 x 300 = 120000, one byte for each pixel.
        QCOMPARE(form.CurrentSizeGroup()->title(), QStringLiteral("Current size: 120000 bytes"));
        QVERIFY(!form.ApplyToGroup()->isEnabled());  // one layer
        QCOMPARE(form.Method()->currentText(), QStringLiteral("Lanczos3"));

        form.Units()->setCurrentIndex(1);
        QCOMPARE(form.WidthEdit()->text(), QStringLiteral("100"));
        // In percents the linked height gets the same number, not a scaled one. OK then turns 50
        // into 400 x 50 / 100 = 200 and 300 x 50 / 100 = 150.
        Retype(form.WidthEdit(), QStringLiteral("50"));
        QCOMPARE(form.HeightEdit()->text(), QStringLiteral("50"));
        form.OkButton()->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(prompts.Notices.isEmpty());
        QCOMPARE(doc.Pic.Width(), 200);
        QCOMPARE(doc.Pic.Height(), 150);
        QCOMPARE(QString::fromStdString(doc.History.Entry(doc.History.Count() - 1).Name), QStringLiteral("Resize"));
        form.Units()->setCurrentIndex(0);
    }

    void imageSizeInPixelsAndTheKeyFilter() {
        TPromptScript prompts;
        TPicSheet doc;
        doc.Pic = TPicture(400, 300);
        TSizeForm form;
        form.show();
        form.Prepare(doc);
        Retype(form.WidthEdit(), QStringLiteral("800"));
        QCOMPARE(form.HeightEdit()->text(), QStringLiteral("600"));
        // Letters are refused, "." becomes ",", a second comma is refused.
        Retype(form.WidthEdit(), QStringLiteral("1a2.5.x"));
        // At "12" the height became 12 x 300 / 400 = 9, which is the value checked next.
        QCOMPARE(form.WidthEdit()->text(), QStringLiteral("12,5"));
        // The height followed "1" and "12"; the comma and what follows leave it there.
        QCOMPARE(form.HeightEdit()->text(), QStringLiteral("9"));
        // Counted before OK, so the refused resize can be seen to add exactly one entry.
        const int entries = doc.History.Count();
        form.OkButton()->click();
        QCOMPARE(prompts.Notices, QStringList{QStringLiteral("Size cannot be zero!")});
        QVERIFY(form.result() != int(QDialog::Accepted));
        QCOMPARE(doc.History.Count(), entries + 1);  // recorded all the same
        QCOMPARE(doc.Pic.Width(), 400);
        // "Save proportion" resets the edits.
        form.SaveProportion()->click();
        QCOMPARE(form.WidthEdit()->text(), QStringLiteral("400"));
        QCOMPARE(form.HeightEdit()->text(), QStringLiteral("300"));
    }

    void imageSizeOnTheCurrentLayerThroughExecute() {
        TPromptScript prompts;
        TPicSheet doc;
        doc.Pic = TPicture(40, 30);
        doc.Pic.Layers.Add();
        doc.Pic.Layers.Add();
        // The middle one of three layers, so that a neighbour on either side can show it was left
        // alone.
        doc.Pic.Layers.SetCurrentIndex(1);
        TSizeForm form;
        prompts.OnDialog = [&](QDialog&) {
            // On failure QVERIFY does a plain return, which does not compile in a lambda returning
            // int; the inner void lambda takes it. The script goes on after such a failure.
            [&] { QVERIFY(form.ApplyToGroup()->isEnabled()); }();
            form.CurrentLayer()->setChecked(true);
            // Proportion goes off before typing, so that neither number is recomputed from the
            // other.
            form.SaveProportion()->setChecked(false);
            Retype(form.WidthEdit(), QStringLiteral("10"));
            Retype(form.HeightEdit(), QStringLiteral("7"));
            form.OkClick();
            return form.result();
        };
        QVERIFY(form.Execute(doc));
        QCOMPARE(doc.Pic.Layers[1].Width(), 10);
        QCOMPARE(doc.Pic.Layers[1].Height(), 7);
        QCOMPARE(doc.Pic.Layers[0].Width(), 40);
        QCOMPARE(doc.Pic.Layers[2].Width(), 40);
        QCOMPARE(doc.Pic.Layers.CurrentIndex(), 1);
    }

    void canvasSizeCentredWithTransparentStrips() {
        TPromptScript prompts;
        TPicSheet doc;
        doc.Pic = TPicture(400, 300);
        TPaperSizeForm form;
        // Takes the place of the colour dialog: the colour is written through the reference, and
        // true means it was accepted.
        form.ColorPick = [](TColor& c, const QString& prompt) {
            [&] { QCOMPARE(prompt, QString::fromUtf8("Выберите цвет фона для расширения:")); }();
            c = clBlue;
            return true;
        };
        form.show();
        form.Prepare(doc);
        QCOMPARE(form.Position()->currentText(), QStringLiteral("center"));
        QCOMPARE(form.WidthLabel()->text(), QStringLiteral("Width: 400 pixels"));
        QCOMPARE(form.HeightLabel()->text(), QStringLiteral("Height: 300 pixels"));
        // Preview for 400 x 300: scale 159 / 400, panel 159 x 119 centred.
        QCOMPARE(form.PreviewPanel()->geometry(), QRect(0, 20, 159, 119));
        form.ColorButton()->click();
        QCOMPARE(form.ExpansionColor(), clBlue);

        // 500 - 400 leaves 100 new columns, and "center" puts half of them on the left, hence the
        // offset of 50.
        Retype(form.WidthEdit(), QStringLiteral("500"));
        QCOMPARE(form.NewWidth(), 500);
        QCOMPARE(form.Offset(), (TPoint{50, 0}));
        QCOMPARE(form.PreviewPicture()->pos(), QPoint(16, 0));  // round(50 x 159 / 500)
        form.OkButton()->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
        QCOMPARE(b.Width(), 500);
        // Columns 49 and 50 lie on either side of the old picture's left edge. It ends at 50 + 400
        // = 450, so column 450 is the first of the right strip. The strips hold the picked colour
        // but have alpha 0.
        QCOMPARE(b.Colour.GetColor(49, 5), clBlue);
        QCOMPARE(int(b.Alpha.Get(49, 5)), 0);
        QCOMPARE(int(b.Alpha.Get(50, 5)), 255);
        QCOMPARE(int(b.Alpha.Get(450, 5)), 0);
        QCOMPARE(QString::fromStdString(doc.History.Entry(doc.History.Count() - 1).Name), QStringLiteral("Canvas Size"));
    }

    void canvasSizeEditsUnitsAndDragging() {
        TPromptScript prompts;
        TPicSheet doc;
        doc.Pic = TPicture(400, 300);
        TPaperSizeForm form;
        form.show();
        form.Prepare(doc);
        Retype(form.WidthEdit(), QStringLiteral("0"));
        // A typed zero counts as 1, so the new canvas is never empty here.
        QCOMPARE(form.NewWidth(), 1);
        Retype(form.WidthEdit(), QStringLiteral("401"));
        QCOMPARE(form.Offset(), (TPoint{0, 0}));  // 1 / 2 = 0: the new column is on the right
        form.Units()->setCurrentIndex(1);
        QCOMPARE(form.WidthEdit()->text(), QStringLiteral("100"));  // round(401 / 400 x 100)
        // Percents refer to the document's 400 pixels, not to the 401 typed before: 200 gives 800,
        // not 802.
        Retype(form.WidthEdit(), QStringLiteral("200"));
        QCOMPARE(form.NewWidth(), 800);
        form.Units()->setCurrentIndex(0);
        QCOMPARE(form.WidthEdit()->text(), QStringLiteral("800"));

        // Dragging the picture sets a manual offset.
        const double scale = form.Scale();
        QWidget* pic = form.PreviewPicture();
        const QPoint start = pic->pos();
        QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(2, 2));
        // The event is built by hand because it must report the left button as held during the
        // move. From the press at (2, 2) to (12, 7) the picture travels 10 right and 5 down.
        QMouseEvent move(QEvent::MouseMove, QPointF(12, 7), pic->mapToGlobal(QPointF(12, 7)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(pic, &move);
        QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(12, 7));
        QCOMPARE(form.Position()->currentText(), QStringLiteral("manual"));
        QCOMPARE(pic->pos(), start + QPoint(10, 5));
        // The offset is in picture pixels, so the preview position is divided by the scale read
        // before the drag.
        QCOMPARE(form.Offset().X, int(std::nearbyint((start.x() + 10) / scale)));
        QCOMPARE(form.Offset().Y, int(std::nearbyint((start.y() + 5) / scale)));
    }
};

// The moc include below is needed because a class with Q_OBJECT is declared in a source file.
QTEST_MAIN(SizeFormTest)
#include "SizeFormTest.moc"
