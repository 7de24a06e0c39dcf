// The adjustment window and the commands of the Image and Filters menus: OK applies,
// Cancel steps back once, and the toolbar's buttons run their commands.
#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/effects/AdjustForm.h"
#include "app/effects/AdjustPaletteForm.h"
#include "app/main/MainForm.h"
#include "core/effects/Adjustments.h"
#include "core/effects/Convolution.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::test;

// Runs the commands through the main window's actions and compares the layer and the history
// afterwards. Where a result can be computed, the test applies the same core function to a copy of
// the old layer and expects equal pixels. Dialogs are answered by a TPromptScript whose OnDialog
// callback runs while the command is being triggered.
class AdjustCommandsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TMainForm> FForm;
    QString FPicture;

    TPicSheet* Doc() { return FForm->ActiveDocument(); }
    // Returned by value, so a test can keep the layer from before a command and compare it with
    // the current one.
    TLayerBitmap Layer() { return Doc()->Pic.CurrentLayer().Bitmap; }
    // The history position is one past the entry just recorded, hence the - 1. It needs a position
    // of at least 1.
    std::string LastName() { return Doc()->History.Entry(Doc()->History.Position() - 1).Name; }

private slots:
    // Qt Test calls this before each test function and each data row, so every case starts with a
    // fresh window and a 40 x 30 picture.
    void init() {
        ClearConfig();
        FForm = std::make_unique<TMainForm>();
        FPicture = QDir(ConfigDir()).filePath(QStringLiteral("adjust.png"));
        WriteTestPicture(FPicture, 40, 30);
        QVERIFY(FForm->OpenPicture(FPicture));
    }
    void cleanup() {
        // Must be alive while the form is destroyed, since that is when the question comes up.
        TPromptScript quiet;  // "save changes?" is answered No
        FForm.reset();
    }

    // Every command of the table's menus and the toolbar is enabled with a picture open and
    // disabled without one.
    void enabledWithAPicture() {
        for (const char* path : {"Image|Adjust|Brightness/Contrast..", "Image|Adjust|Gamma..", "Image|Adjust|Palette..",
                                 "Image|Adjust|Convert to Palette..", "Image|Auto Adjust|Wallis Filter",
                                 "Image|Rotate|Arbitrary..", "Image|Auto Transparency", "Image|Auto Crop",
                                 "Filters|Stylize|Emboss", "Filters|Noise|Median Filter", "Filters|Other|User Filter..",
                                 "Filters|Edges|Shen-Castan Edge Detection", "Filters|Render|Clouds"})
            QVERIFY2(FForm->Command(QString::fromUtf8(path))->isEnabled(), path);
        auto* bar = FForm->findChild<QToolBar*>(QStringLiteral("Adjustments"));
        QVERIFY(bar);
        // The "HSB" button is left out here, so its state with a picture open is not checked.
        // Without a picture it must be disabled like the others.
        for (QAction* a : bar->actions())
            if (a->text() != QStringLiteral("HSB")) QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        FForm->CloseAllCommand();
        QVERIFY(!FForm->Command(QStringLiteral("Filters|Stylize|Emboss"))->isEnabled());
        for (QAction* a : bar->actions()) QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    }

    // A command without a window: one entry with its name, the work done.
    void directCommand() {
        const TLayerBitmap before = Layer();
        FForm->Command(QStringLiteral("Filters|Blur/Sharpen|Blur More"))->trigger();
        // The history name is not the menu text: "Blur More" is recorded as "Blur".
        QCOMPARE(LastName(), std::string("Blur"));
        TRaster expect = before.Colour;
        Convolve3x3(expect, kBlurMoreKernel);
        QVERIFY(Layer().Colour == expect);
    }

    // Each window command: OK applies the page's values under its history name; Cancel
    // leaves the picture and the history as they were.
    void windowOkAndCancel_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("history");
        QTest::addColumn<double>("value");  // set on the first value row
        // Entry serves three purposes: the key for FindAdjustment(), the expected object name of
        // the page, and the name of the data row. History is the name expected in the list, which
        // can differ, as "HSV" does for the hue page.
        const struct {
            const char *Path, *Entry, *History;
            double Value;
        } rows[] = {
            {"Image|Adjust|Brightness/Contrast..", "Brightness/Contrast..", "Brightness/Contrast", 40},
            {"Image|Adjust|Channels Intensive..", "Channels Intensive..", "Channels Intensive", 30},
            {"Image|Adjust|Hue/Saturation/Value..", "Hue/Saturation/Value..", "HSV", 90},
            {"Image|Adjust|Equalize..", "Equalize..", "Equalize", 0},
            {"Image|Adjust|Gamma..", "Gamma..", "Gamma", 2.2},
            {"Image|Rotate|Arbitrary..", "Arbitrary..", "Rotate", 30},
            {"Filters|Stylize|BumpMap..", "BumpMap..", "Bump Mapping", 200},
            {"Filters|Stylize|Morph..", "Morph..", "Morph", 1},
            {"Filters|Blur/Sharpen|Sharpen..", "Sharpen..", "Sharpen", 300},
            {"Filters|Deformations|Wave..", "Wave..", "Wave", 5},
            {"Filters|Deformations|Lens..", "Lens..", "Lens", 60},
            {"Filters|Other|User Filter..", "User Filter..", "User Filter", 1},
        };
        for (const auto& r : rows)
            QTest::newRow(r.Entry) << QString::fromUtf8(r.Path) << QString::fromUtf8(r.Entry) << QString::fromUtf8(r.History)
                                   << r.Value;
    }
    void windowOkAndCancel() {
        QFETCH(QString, path);
        QFETCH(QString, entry);
        QFETCH(QString, history);
        QFETCH(double, value);
        const TAdjustment* a = FindAdjustment(entry.toStdString());
        QVERIFY(a);
        const TLayerBitmap before = Layer();
        const int entries = Doc()->History.Count();
        // These are filled inside the callback and checked after the command returns.
        TAdjustValues chosen;
        const TAdjustment* shown = nullptr;
        QString page;
        {
            TPromptScript script;
            script.OnDialog = [&](QDialog& d) {
                auto* form = qobject_cast<TAdjustForm*>(&d);
                // Another kind of dialog is dismissed and leaves shown null, so the comparison
                // with the adjustment below fails.
                if (!form) return int(QDialog::Rejected);
                shown = form->Current();
                page = form->Pages()->currentWidget()->objectName();
                // Only the first row is changed; the other rows keep the values the page opened
                // with.
                if (!form->Rows().isEmpty()) form->Rows().first()->SetValue(value);
                form->UpdatePreview();
                // The expected picture is made from what the form reports, not from the row's
                // number, so it includes the rows the test did not touch.
                chosen = form->Values();
                return int(QDialog::Accepted);
            };
            FForm->Command(path)->trigger();
            QCOMPARE(script.Count(TPromptKind::Dialog), 1);
        }
        QCOMPARE(shown, a);
        QCOMPARE(page, entry);
        QCOMPARE(QString::fromStdString(LastName()), history);
        // Exactly one entry more, although the preview ran before OK.
        QCOMPARE(Doc()->History.Count(), entries + 1);
        TLayerBitmap expect = before;
        // The window's two colours are passed because the command's result may depend on them. The
        // comparison then covers the whole layer, not just its colour plane.
        ApplyAdjustment(*a, expect, chosen, {FForm->Forecolor(), FForm->Backcolor()});
        QVERIFY(Layer() == expect);

        // Cancel: back to the picture before, the entry stepped back over.
        FForm->Command(QStringLiteral("Edit|Undo"))->trigger();
        QVERIFY(Layer() == before);
        // Taken after the undo, which has itself moved the position. The position is compared
        // rather than the count, because cancelling steps back over the entry.
        const int position = Doc()->History.Position();
        {
            TPromptScript script;
            script.OnDialog = [&](QDialog& d) {
                // A value is set before cancelling, so that there is a change to take back.
                if (auto* form = qobject_cast<TAdjustForm*>(&d); form && !form->Rows().isEmpty())
                    form->Rows().first()->SetValue(value);
                return int(QDialog::Rejected);
            };
            FForm->Command(path)->trigger();
        }
        QVERIFY(Layer() == before);
        QCOMPARE(Doc()->History.Position(), position);
    }

    // The preview shows the working area before and after the page's values.
    void previewFollowsTheValues() {
        // The form already exists as a child of the main window, so it can be prepared and read
        // without being shown.
        auto* form = FForm->findChild<TAdjustForm*>();
        QVERIFY(form);
        const TAdjustment* a = FindAdjustment("Brightness/Contrast..");
        form->Prepare(*Doc(), *a, {});
        // Rows count from 0, so this is the second row of the page.
        form->Rows()[1]->SetValue(100);  // brightness: white
        form->UpdatePreview();
        QCOMPARE(form->BeforeImage().size(), QSize(40, 30));
        QCOMPARE(form->AfterImage().pixelColor(6, 5), QColor(Qt::white));
        // Had the pixel been white from the start, the check above would prove nothing.
        QVERIFY(form->BeforeImage().pixelColor(6, 5) != QColor(Qt::white));
    }

    // "Convert to Palette..": the box's answer, "abc" as 0 colours (nothing changes), and a
    // cancelled box as the default 256.
    void convertToPalette() {
        const TLayerBitmap before = Layer();
        QString title, prompt, initial;
        auto answer = [&](const QString& text, int result) {
            // The text and the result are copied into the inner callback, because answer()'s
            // parameters are gone by the time the dialog opens. The three strings are shared by
            // reference so the test can read them.
            return [&, text, result](QDialog& d) {
                auto* box = qobject_cast<QInputDialog*>(&d);
                if (!box) return int(QDialog::Rejected);
                title = box->windowTitle();
                prompt = box->labelText();
                // Read before the new text is set, or it would return the answer instead of the
                // proposed value.
                initial = box->textValue();
                box->setTextValue(text);
                return result;
            };
        };
        {
            TPromptScript script;
            script.OnDialog = answer(QStringLiteral("abc"), QDialog::Accepted);
            FForm->Command(QStringLiteral("Image|Adjust|Convert to Palette.."))->trigger();
        }
        QCOMPARE(title, QStringLiteral("Convert to palette"));
        QCOMPARE(prompt, QStringLiteral("Nomber of colors:"));
        QCOMPARE(initial, QStringLiteral("256"));
        // An entry is recorded even though no pixel changes.
        QCOMPARE(LastName(), std::string("Palette"));
        QVERIFY(Layer() == before);
        {
            TPromptScript script;
            script.OnDialog = answer(QStringLiteral("2"), QDialog::Accepted);
            FForm->Command(QStringLiteral("Image|Adjust|Convert to Palette.."))->trigger();
        }
        QVERIFY(CountColours(Layer().Colour) <= 2);
        {
            TPromptScript script;
            script.OnDialog = answer(QStringLiteral("2"), QDialog::Rejected);  // the default: 256
            // The undo takes back the reduction to 2 colours, so the cancelled box starts from the
            // picture as it was before that step. The box is cancelled with "2" typed in, and that
            // text must not be used.
            FForm->Command(QStringLiteral("Edit|Undo"))->trigger();
            FForm->Command(QStringLiteral("Image|Adjust|Convert to Palette.."))->trigger();
        }
        QVERIFY(Layer() == before);  // two colours already fit in 256
    }

    // "Palette..": a picture made in the program has no table, and nothing is recorded.
    void paletteShowsTheFileTable() {
        const int entries = Doc()->History.Count();
        // -1 cannot be a row count, so a window that never opened fails the first comparison with
        // 0.
        int rows = -1;
        QString count;
        TPromptScript script;
        script.OnDialog = [&](QDialog& d) {
            auto* form = qobject_cast<TAdjustPaletteForm*>(&d);
            if (!form) return int(QDialog::Rejected);
            rows = form->Table()->rowCount();
            count = form->CountLabel()->text();
            // The window is closed with OK, and the history must still not grow.
            return int(QDialog::Accepted);
        };
        FForm->Command(QStringLiteral("Image|Adjust|Palette.."))->trigger();
        QCOMPARE(rows, 0);  // a true-colour PNG
        QCOMPARE(Doc()->History.Count(), entries);
        // The new picture is made in the document table directly and not by a command, so the
        // window is refreshed by hand. It becomes the picture the next command works on.
        FForm->Documents().CreatePicture("New", 20, 20, 72, false);
        FForm->RefreshMainWindow();
        FForm->Command(QStringLiteral("Image|Adjust|Palette.."))->trigger();
        QCOMPARE(rows, 0);
        QCOMPARE(count, QStringLiteral("The picture has no colour table."));
    }

    // Toolbar buttons: "Invert" records "Invert", the HSL button opens its page with an
    // empty history name, "Red Eye Fix" records "Fix red Eyes".
    void toolbarButtons() {
        auto* bar = FForm->findChild<QToolBar*>(QStringLiteral("Adjustments"));
        auto button = [bar](const char* caption) {
            for (QAction* a : bar->actions())
                if (a->text() == QString::fromUtf8(caption)) return a;
            // The cast gives both returns the type QAction*, which the lambda's deduced return
            // type requires.
            return static_cast<QAction*>(nullptr);
        };
        const TLayerBitmap before = Layer();
        button("Invert")->trigger();
        QCOMPARE(LastName(), std::string("Invert"));
        QVERIFY(Layer().Colour != before.Colour);
        button("Red Eye Fix")->trigger();
        QCOMPARE(LastName(), std::string("Fix red Eyes"));
        button("Desaturate")->trigger();
        QCOMPARE(LastName(), std::string("Quick desaturate"));
        TPromptScript script;
        script.OnDialog = [](QDialog& d) {
            auto* form = qobject_cast<TAdjustForm*>(&d);
            // Only the expected page is accepted. If another one opened, the dialog would be
            // cancelled and the checks on the history below would fail.
            return form && form->Current()->Caption == "Hue/Saturation/Lightness" ? int(QDialog::Accepted)
                                                                                     : int(QDialog::Rejected);
        };
        const int entries = Doc()->History.Count();
        button("Hue/Saturation/Lightness")->trigger();
        // The name is empty, so the count is what shows that an entry was added.
        QCOMPARE(Doc()->History.Count(), entries + 1);
        QCOMPARE(LastName(), std::string(""));
    }
};

// QTEST_MAIN makes the QApplication the widgets need. The moc output is included below it because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(AdjustCommandsTest)
#include "AdjustCommandsTest.moc"
