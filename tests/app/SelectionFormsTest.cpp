/*
 * Runs two selection dialogs from scripts, one that grows or contracts the selection and one that
 * selects by colour. A handler installed in TPrompt receives each dialog request and passes it to
 * the test's OnDialog function, which sets values, clicks buttons and returns the dialog's result.
 * The tests then check what Execute returned, how many pixels are selected and how long the
 * history is. OnDialog must be set before Execute is called, and the script object must outlive
 * that call.
 */
#include <QtTest>

#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/controls/LabelValue.h"
#include "app/document/ColorRangeForm.h"
#include "app/document/ModifySelectionForm.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;

namespace {

// Answers prompts for as long as it lives. The handler captures this, so an instance must stay
// where it was built; the destructor installs an empty handler before the captured pointer can
// dangle.
struct TDialogScript {
    std::function<int(QDialog&)> OnDialog;
    TDialogScript() {
        TPrompt::SetHandler([this](const TPromptRequest& r) {
            TPromptReply reply;
            // Other kinds of prompt, and dialogs without a script, get a default reply.
            if (r.Kind == TPromptKind::Dialog && OnDialog) reply.Result = OnDialog(*r.Dialog);
            return reply;
        });
    }
    ~TDialogScript() { TPrompt::SetHandler({}); }
};

// Adds each IsSelected result as 0 or 1 over the whole picture, so a 3 x 3 selection gives 9.
int Selected(const TPicture& pic) {
    int n = 0;
    for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) n += pic.Selection().IsSelected(x, y);
    return n;
}

} // namespace

class SelectionFormsTest : public QObject {
    Q_OBJECT
private slots:
    void modifyGrowsContractsAndCancels() {
        TDialogScript script;
        TPicSheet doc;
        doc.Pic = TPicture(9, 9);
        // Right and bottom edges are exclusive: {4, 4, 5, 5} is the single pixel (4, 4), the
        // centre of the 9 x 9 picture.
        doc.Pic.Selection().FillRect({4, 4, 5, 5}, 255);
        doc.Pic.Selection().UpdateFromMask();
        TModifySElectionForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Modify selection"));
        QVERIFY(form.GrowButton()->isChecked());
        QCOMPARE(form.Ex()->Min(), 1);
        QCOMPARE(form.Ex()->Max(), 30);
        QCOMPARE(form.Co()->Caption(), QStringLiteral("px"));

        // Cancel: nothing changes, nothing is recorded.
        script.OnDialog = [&](QDialog& d) {
            // The value is changed before the rejection, so the count of 1 below shows that a
            // cancelled value is not applied.
            form.Ex()->SetValue(3);
            d.reject();
            return d.result();
        };
        QVERIFY(!form.Execute(doc));
        QCOMPARE(Selected(doc.Pic), 1);
        QCOMPARE(doc.History.Count(), 0);

        // Grow by 1: the 3 x 3 square.
        script.OnDialog = [&](QDialog&) {
            form.Ex()->SetValue(1);
            form.GrowButton()->click();
            form.OkButton()->click();
            return form.result();
        };
        QVERIFY(form.Execute(doc));
        QCOMPARE(Selected(doc.Pic), 9);
        // Growing by 1 moves the edges from 4 to 3 and from 5 to 6, which gives 3 x 3 = 9 pixels.
        QCOMPARE(doc.Pic.Selection().BoundingRect(), (TRect{3, 3, 6, 6}));
        // Execute adds no history entry even when the dialog is accepted.
        QCOMPARE(doc.History.Count(), 0);

        // Contract by 1 of the square leaves its centre.
        script.OnDialog = [&](QDialog&) {
            // Contracting reads its own field, Co, not Ex. The edges 3 and 6 move in to 4 and 5,
            // leaving one pixel.
            form.ContractButton()->click();
            form.Co()->SetValue(1);
            form.OkButton()->click();
            return form.result();
        };
        QVERIFY(form.Execute(doc));
        QCOMPARE(Selected(doc.Pic), 1);
        QVERIFY(doc.Pic.Selection().IsSelected(4, 4));
    }

    void colorRangeSelectsBlackAndStepsBackOnCancel() {
        TDialogScript script;
        TPicSheet doc;
        doc.Pic = TPicture(3, 1);
        TRaster& c = doc.Pic.CurrentLayer().Bitmap.Colour;
        c.SetColor(0, 0, clBlack);
        c.SetColor(1, 0, RGB(1, 0, 0));
        TClrRangeFrm form;
        QStringList prompts;
        std::vector<TColor> answers;
        // Stands in for the colour picker: it hands out the queued answers in order and returns
        // false, as a cancelled pick would, once none are left.
        form.ColorPick = [&](TColor& colour, const QString& prompt) {
            prompts << prompt;
            if (answers.empty()) return false;
            // On failure QCOMPARE executes a plain return, which does not compile in a lambda that
            // returns bool; the inner lambda returns void and makes it legal.
            [&] { QCOMPARE(colour, clBlack); }();  // a new colour starts from black
            colour = answers.front();
            answers.erase(answers.begin());
            return true;
        };
        script.OnDialog = [&](QDialog&) {
            answers = {clBlack};
            form.PlusButton()->click();
            form.Range()->SetValue(1);
            form.OkButton()->click();
            return form.result();
        };
        QVERIFY(form.Execute(doc));
        QCOMPARE(prompts, QStringList{QStringLiteral("Select color")});
        // Range 1 takes only the exact colour here: black at x = 0 is selected, RGB(1, 0, 0)
        // beside it is not.
        QCOMPARE(Selected(doc.Pic), 1);
        QVERIFY(doc.Pic.Selection().IsSelected(0, 0));
        QCOMPARE(QString::fromStdString(doc.History.Entry(doc.History.Count() - 1).Name), QStringLiteral("Color Range"));

        // The colours and range stay; range 0 selects nothing. Cancel steps back.
        const int entries = doc.History.Count();
        script.OnDialog = [&](QDialog& d) {
            [&] { QCOMPARE(form.ColourCount(), 1); }();
            form.Range()->SetValue(0);
            d.reject();
            return d.result();
        };
        QVERIFY(!form.Execute(doc));
        // Cancel undoes the step but keeps its entry, so the count is one higher although the
        // selection is back to one pixel.
        QCOMPARE(doc.History.Count(), entries + 1);
        QCOMPARE(Selected(doc.Pic), 1);  // as before the command
        QVERIFY(form.Result().Get(0, 0) == 0);
    }

    void colorRangeSwatches() {
        TDialogScript script;
        TPicSheet doc;
        doc.Pic = TPicture(2, 2);
        TClrRangeFrm form;
        TColor next = clBlack;
        form.ColorPick = [&](TColor& colour, const QString&) {
            colour = next;
            return true;
        };
        // Prepare sets the form up without Execute, so the buttons can be clicked directly.
        form.Prepare(doc);
        for (int i = 0; i < 17; ++i) {
            next = RGB(i, 0, 0);
            form.PlusButton()->click();
        }
        QCOMPARE(form.ColourCount(), 16);  // the 17th is refused
        // The last accepted colour is from i = 15; the refused RGB(16, 0, 0) did not overwrite it.
        QCOMPARE(form.Colours().back(), RGB(15, 0, 0));
        form.MinusButton()->click();
        QCOMPARE(form.ColourCount(), 15);
        // Swatches count from 0, so 15 colours use 0 to 14 and number 15 is hidden.
        QVERIFY(form.Swatch(15)->isHidden());
        next = clWhite;
        form.PlusButton()->click();  // reuses the freed swatch
        QCOMPARE(form.ColourCount(), 16);
        QVERIFY(!form.Swatch(15)->isHidden());
        QCOMPARE(form.Colours().back(), clWhite);
        // A swatch click changes that colour; with range 1 the white picture is selected.
        next = clWhite;
        form.Swatch(0)->click();
        QCOMPARE(form.Colours().front(), clWhite);
        form.Range()->SetValue(1);
        QCOMPARE(int(form.Result().Get(1, 1)), 255);
        // Twenty clicks on 16 colours: the last four meet an empty list and must change nothing.
        for (int i = 0; i < 20; ++i) form.MinusButton()->click();
        QCOMPARE(form.ColourCount(), 0);
        QCOMPARE(int(form.Result().Get(1, 1)), 0);
        // Nothing of it lands in the picture without OK.
        QCOMPARE(Selected(doc.Pic), 0);
    }
};

QTEST_MAIN(SelectionFormsTest)
#include "SelectionFormsTest.moc"
