// The "Layer Effects" dialog from its menu command: the check list and its groups, the
// controls' ranges, the preview after every change, the preset lists, Apply and Cancel.
#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/AngleButton.h"
#include "app/controls/LabelValue.h"
#include "app/effects/LayerEffectsForm.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// A shown main window with one transparent picture holding an opaque 12 x 12 square.
struct TFixture {
    // Declared before Form, so it is built first and destroyed last: the prompt script outlives
    // the window whose prompts it answers.
    TPromptScript Prompts;
    TMainForm Form;
    TPicSheet* Doc = nullptr;

    TFixture() {
        Form.resize(1000, 800);
        Form.show();
        Doc = Form.Documents().CreatePicture("fx", 60, 50, 1, true);
        // A reference into the document, so the writes below go straight into the current layer
        // and record no history.
        TLayerBitmap& b = Doc->Pic.CurrentLayer().Bitmap;
        for (int y = 20; y < 32; ++y)
            for (int x = 24; x < 36; ++x) {
                b.Alpha.Set(x, y, 255);
                // The colour depends on both x and y, so a shifted or mirrored layer would not
                // compare equal. Over the square x * 4 runs from 96 to 140 and y * 5 from 100 to
                // 155, which fits a byte.
                b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 4), 90, std::uint8_t(y * 5)));
            }
        Form.RefreshMainWindow();
    }
    ~TFixture() {
        Form.CloseAllCommand();
        Form.close();
    }
    // Looks the dialog up among the window's children and dereferences the result at once, so the
    // window must already own a TLEffectsForm, even before the menu command has run.
    TLEffectsForm& Dialog() { return *Form.findChild<TLEffectsForm*>(); }
    // Runs "Layer effects.." and lets act drive the dialog; returns its result.
    void Run(const std::function<void(TLEffectsForm&)>& act) {
        // The handler has to be in place before the command is triggered, because the dialog is
        // driven from inside that call. A dialog of another class is rejected without reaching
        // act.
        Prompts.OnDialog = [&](QDialog& d) {
            auto* fx = qobject_cast<TLEffectsForm*>(&d);
            if (!fx) return int(QDialog::Rejected);
            act(*fx);
            // The click that act makes on Apply or Cancel has set the dialog's result by now; it
            // is passed on as the answer to the prompt.
            return d.result();
        };
        QAction* a = Form.Command(QStringLiteral("Layers|Layer effects.."));
        QVERIFY(a && a->isEnabled());
        a->trigger();
    }
    // Reads index Count() - 1, so the history must hold at least one entry.
    QString LastEntry() const { return QString::fromStdString(Doc->History.Entry(Doc->History.Count() - 1).Name); }
};

// A click on the middle of a check-list item.
void ClickItem(TLEffectsForm& fx, int item) {
    QListWidget* list = fx.EffectList();
    // visualItemRect gives viewport coordinates, which is why the click goes to the viewport and
    // not to the list widget itself.
    const QRect r = list->visualItemRect(list->item(item));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

// The tests that need a document go through TFixture and its main window; those that look only at
// controls, preview or presets build a bare TLEffectsForm.
class LayerEffectsFormTest : public QObject {
    Q_OBJECT
private slots:
    void checkListTogglesAndShowsTheGroup() {
        TFixture f;
        TLEffectsForm& fx = f.Dialog();
        QCOMPARE(fx.windowTitle(), QStringLiteral("Layer Effects"));
        QListWidget* list = fx.EffectList();
        // The ten rows are eight effects and two headings. The headings sit at 0 and 5 and are
        // recognised by the leading "//" in their user data, so row numbers are not effect
        // numbers.
        QCOMPARE(list->count(), 10);
        QCOMPARE(list->item(0)->data(Qt::UserRole).toString(), QStringLiteral("//Basic"));
        QCOMPARE(list->item(5)->data(Qt::UserRole).toString(), QStringLiteral("//Advanced"));
        QCOMPARE(list->item(7)->text(), QStringLiteral("Chrome"));
        // A click on a heading toggles nothing.
        ClickItem(fx, TLEffectsForm::itBasic);
        QVERIFY(!fx.Effects().AnyOn());
        // A click on the text of an item ticks it and shows its group; a second click unticks
        // it and the group stays.
        ClickItem(fx, TLEffectsForm::itOutline);
        QCOMPARE(list->item(TLEffectsForm::itOutline)->checkState(), Qt::Checked);
        QVERIFY(fx.Effects().OutlineOn);
        QCOMPARE(fx.Groups()->currentWidget(), fx.GroupOf(TLEffectsForm::itOutline));
        ClickItem(fx, TLEffectsForm::itBacklight);
        QCOMPARE(fx.Groups()->currentWidget(), fx.GroupOf(TLEffectsForm::itBacklight));
        ClickItem(fx, TLEffectsForm::itOutline);
        QVERIFY(!fx.Effects().OutlineOn);
        QVERIFY(fx.Effects().BacklightOn);
        // The page follows the last item clicked, not the ticks: Outline has just been switched
        // off while Backlight is still on, and yet the Outline group is in front.
        QCOMPARE(fx.Groups()->currentWidget(), fx.GroupOf(TLEffectsForm::itOutline));
    }

    void slidersHaveTheirRangesAndInitialValues() {
        // A slider is found by item and caption together, since captions such as "Opacity:" and
        // "Blur:" occur in several groups with different ranges.
        struct TCase {
            int Item;
            const char* Caption;
            int Min, Max, Value;
        };
        const TCase cases[] = {
            {TLEffectsForm::itDropShadow, "Radius:", 1, 50, 5},    {TLEffectsForm::itDropShadow, "Blur Factor:", 1, 30, 5},
            {TLEffectsForm::itDropShadow, "Opacity:", 1, 100, 50}, {TLEffectsForm::itOutline, "Line Width:", 1, 50, 5},
            {TLEffectsForm::itOuterGlow, "Glow Radius:", 1, 50, 5}, {TLEffectsForm::itOuterGlow, "Blur Radius:", 1, 50, 5},
            {TLEffectsForm::itEmboss, "Width:", 1, 40, 5},         {TLEffectsForm::itEmboss, "Opacity:", 1, 100, 80},
            {TLEffectsForm::itEmboss, "Blur:", 1, 30, 5},          {TLEffectsForm::itGradientEdges, "-", 1, 100, 10},
            {TLEffectsForm::itChrome, "Width:", 1, 50, 4},         {TLEffectsForm::itChrome, "Opacity:", 1, 100, 100},
            {TLEffectsForm::itChrome, "Blur:", 1, 50, 3},          {TLEffectsForm::itBacklight, "Distance:", 1, 200, 1},
            {TLEffectsForm::itBacklight, "Expand(%):", 1, 100, 1}, {TLEffectsForm::itBacklight, "Blur:", 1, 10, 1},
            {TLEffectsForm::itBacklight, "Spacing:", 1, 30, 5},    {TLEffectsForm::itTexturize, "Scale (%)", 10, 200, 10},
            {TLEffectsForm::itTexturize, "Opaque:", 1, 100, 1}};
        TLEffectsForm fx;
        for (const TCase& c : cases) {
            TLabelValue* s = fx.Slider(c.Item, QString::fromUtf8(c.Caption));
            // Stops on a missing slider before it is dereferenced, and prints the caption, which
            // tells the table rows apart in the log.
            QVERIFY2(s, c.Caption);
            QCOMPARE(s->Min(), c.Min);
            QCOMPARE(s->Max(), c.Max);
            QCOMPARE(s->Value(), c.Value);
            QCOMPARE(s->Caption(), QString::fromUtf8(c.Caption));
        }
        QCOMPARE(fx.Angle(TLEffectsForm::itDropShadow)->Angle(), 45);
        QCOMPARE(fx.Angle(TLEffectsForm::itEmboss)->Angle(), 45);
        QCOMPARE(fx.Angle(TLEffectsForm::itChrome)->Angle(), 0);
        QCOMPARE(fx.Angle(TLEffectsForm::itBacklight)->Angle(), 0);
        QCOMPARE(fx.Effects().ShadowColor, clBlack);
        QCOMPARE(fx.Effects().OutlineColor, RGB(0x80, 0xFF, 0xFF));
        QCOMPARE(fx.Effects().GlowColor, RGB(0x80, 0xFF, 0xFF));
        QVERIFY(!fx.InverseBox()->isChecked());
    }

    void previewFollowsEveryChange() {
        TLEffectsForm fx;
        QStringList prompts;
        // Stands in for the colour dialog: it notes the prompt, picks red and returns true for an
        // accepted choice.
        fx.ColorPick = [&](TColor& c, const QString& prompt) {
            prompts << prompt;
            c = RGB(255, 0, 0);
            return true;
        };
        // Runs the engine directly on a fresh preview shape with the form's current settings. The
        // form is captured by reference, so each call reflects the changes made up to then.
        auto expected = [&fx] {
            TLayerBitmap b = LayerEffectsPreviewShape(TLEffectsForm::kPreviewSide, TLEffectsForm::kPreviewSide);
            ApplyLayerEffects(b, fx.Effects());
            return b;
        };
        // The grey square alone, over the view's background.
        fx.FinishPreview();
        QCOMPARE(fx.PreviewBitmap(), expected());
        QCOMPARE(fx.Preview()->Image().pixelColor(10, 10), QColor(0xB9, 0xB9, 0xB9));
        QCOMPARE(fx.Preview()->Image().pixelColor(60, 60), QColor(0x80, 0x80, 0x80));

        fx.ToggleItem(TLEffectsForm::itDropShadow);
        fx.FinishPreview();
        QCOMPARE(fx.PreviewBitmap(), expected());
        const TLayerBitmap withShadow = fx.PreviewBitmap();
        // Comparing with expected() alone would also pass if neither side drew a shadow; a covered
        // pixel outside the square proves that the effect is really there.
        QVERIFY(withShadow.Alpha.Get(92, 92) > 0);  // the shadow below right of the square

        fx.Slider(TLEffectsForm::itDropShadow, QStringLiteral("Radius:"))->SetValue(20);
        fx.FinishPreview();
        QCOMPARE(fx.Effects().ShadowRadius, 20);
        QCOMPARE(fx.PreviewBitmap(), expected());
        // Guards against a slider that changes nothing: the image with radius 20 must differ from
        // the one with the starting radius 5.
        QVERIFY(!(fx.PreviewBitmap() == withShadow));

        fx.ColourSwatch(TLEffectsForm::itDropShadow)->click();
        fx.FinishPreview();
        QCOMPARE(prompts, QStringList{QStringLiteral("Select Shadow Color:")});
        QCOMPARE(fx.Effects().ShadowColor, RGB(255, 0, 0));
        QCOMPARE(fx.PreviewBitmap(), expected());
        // Neither Outline nor Outer Glow is ticked here, and their swatches must still ask for a
        // colour. mid(1) below skips the shadow prompt already checked.
        fx.ColourSwatch(TLEffectsForm::itOutline)->click();
        fx.ColourSwatch(TLEffectsForm::itOuterGlow)->click();
        QCOMPARE(prompts.mid(1), (QStringList{"Select Outline Color:", "Select OuterGlow Color:"}));

        // The dial: a release right of its centre is angle 0.
        TAngleButton* dial = fx.Angle(TLEffectsForm::itDropShadow);
        // The last column at half height lies directly right of the centre. The dial started at
        // 45, so reading 0 afterwards shows that the release was taken.
        QTest::mouseRelease(dial, Qt::LeftButton, {}, QPoint(dial->width() - 1, dial->height() / 2));
        fx.FinishPreview();
        QCOMPARE(fx.Effects().ShadowAngle, 0);
        QCOMPARE(fx.PreviewBitmap(), expected());

        // The drop shadow is still on, so this comparison covers two effects combined, with the
        // edges inverted.
        fx.ToggleItem(TLEffectsForm::itGradientEdges);
        fx.InverseBox()->setChecked(true);
        fx.FinishPreview();
        QVERIFY(fx.Effects().EdgesInverse);
        QCOMPARE(fx.PreviewBitmap(), expected());
    }

    void presetListsAndTheirStartState() {
        QTemporaryDir dir;
        const QString grads = dir.filePath(QStringLiteral("gradients")), texs = dir.filePath(QStringLiteral("textures"));
        QDir().mkpath(grads);
        QDir().mkpath(texs);
        // Three gradients listed by name; the damaged one is left out.
        auto grad = [&](const char* file, int red) {
            TZenthGradient g;
            g.Name = file;
            g.Stops = {{red, 0, 0, 255, 0}, {0, 0, 255, 255, 100}};
            g.Save((grads + QStringLiteral("/") + QString::fromUtf8(file)).toStdString());
            return g;
        };
        grad("a.grd", 10);
        const TZenthGradient b = grad("b.grd", 20);
        const TZenthGradient c = grad("c.grd", 30);
        // By name this file falls between b.grd and c.grd, so loading has to carry on past the
        // failure for c to be listed.
        QFile bad(grads + QStringLiteral("/bad.grd"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("\x06\x09Hi");
        // Closing writes out the buffered bytes; LoadPresets must find the file complete on disk.
        bad.close();
        // Two pictures and a damaged one.
        WritePicture((texs + QStringLiteral("/t1.png")).toStdString(), {TPictureImage{TLayerBitmap(5, 4, RGB(1, 2, 3)), 0}});
        WritePicture((texs + QStringLiteral("/t2.bmp")).toStdString(), {TPictureImage{TLayerBitmap(3, 3, RGB(9, 9, 9)), 0}});
        // Sorts ahead of t1.png, so the starting texture checked below has to be the first
        // readable picture, not simply the first file.
        QFile junk(texs + QStringLiteral("/t0.png"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a picture");
        junk.close();

        TLEffectsForm fx;
        fx.LoadPresets(grads, texs);
        QCOMPARE(fx.EdgesGradients()->count(), 3);
        QCOMPARE(fx.BacklightGradients()->count(), 3);
        QCOMPARE(fx.EdgesGradients()->item(1)->text(), QStringLiteral("b"));
        // The icon size is not square: 32 wide and 33 high.
        QCOMPARE(fx.EdgesGradients()->iconSize(), QSize(32, 33));
        // Until one is picked, Gradient Edges holds the last file listed, Backlight the default.
        QCOMPARE(fx.Effects().EdgesGradient.Stops, c.Stops);
        QCOMPARE(fx.Effects().BacklightGradient.Stops, TZenthGradient().Stops);
        QCOMPARE(fx.Textures()->count(), 2);
        QCOMPARE(fx.Effects().Texture, TRaster(5, 4, RGB(1, 2, 3)));

        QListWidget* jj2 = fx.BacklightGradients();
        QTest::mouseClick(jj2->viewport(), Qt::LeftButton, {}, jj2->visualItemRect(jj2->item(1)).center());
        QCOMPARE(fx.Effects().BacklightGradient.Stops, b.Stops);
        // The two gradient lists offer the same presets but keep separate choices: picking b for
        // Backlight leaves c in Gradient Edges.
        QCOMPARE(fx.Effects().EdgesGradient.Stops, c.Stops);
        fx.Textures()->setCurrentRow(1);
        QCOMPARE(fx.Effects().Texture, TRaster(3, 3, RGB(9, 9, 9)));

        // Missing folders give empty lists.
        fx.LoadPresets(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("none")));
        QCOMPARE(fx.EdgesGradients()->count(), 0);
        QCOMPARE(fx.Textures()->count(), 0);
        QVERIFY(fx.Effects().Texture.Empty());
    }

    void applyRecordsAndChangesTheLayer() {
        TFixture f;
        // A copy, not a reference, because Apply changes the layer in place and the test needs the
        // old pixels to the end.
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        const int entries = f.Doc->History.Count();
        // Nothing ticked: recorded, unchanged.
        f.Run([](TLEffectsForm& fx) { fx.ApplyButton()->click(); });
        QCOMPARE(f.Doc->History.Count(), entries + 1);
        QCOMPARE(f.LastEntry(), QStringLiteral("Layer Effects"));
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);

        // Outline and drop shadow: the layer gets exactly what the engine gives.
        TLayerEffects used;
        f.Run([&](TLEffectsForm& fx) {
            fx.ToggleItem(TLEffectsForm::itOutline);
            fx.ToggleItem(TLEffectsForm::itDropShadow);
            fx.Slider(TLEffectsForm::itOutline, QStringLiteral("Line Width:"))->SetValue(2);
            // Taken after the last change and before the click, so it holds exactly the settings
            // that Apply is about to use.
            used = fx.Effects();
            fx.ApplyButton()->click();
        });
        // The run with nothing ticked left the pixels alone, so the expected result can start from
        // the first copy.
        TLayerBitmap want = before;
        ApplyLayerEffects(want, used);
        QCOMPARE(f.Doc->History.Count(), entries + 2);
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == want);
        // Makes sure that the comparison above was not between two unchanged layers.
        QVERIFY(!(want == before));

        // Cancel records nothing and changes nothing; the ticks stay for the next opening.
        const TLayerBitmap now = f.Doc->Pic.CurrentLayer().Bitmap;
        // Starts false and is set only inside the handler, so the test also fails if the dialog
        // never opens. The three conditions cover both ticks and the line width of 2.
        bool stillTicked = false;
        f.Run([&](TLEffectsForm& fx) {
            stillTicked = fx.Effects().OutlineOn && fx.Effects().DropShadowOn && fx.Effects().OutlineWidth == 2;
            fx.CancelButton()->click();
        });
        QVERIFY(stillTicked);
        QCOMPARE(f.Doc->History.Count(), entries + 2);
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == now);

        // Undo brings the layer back.
        f.Form.Command(QStringLiteral("Edit|Undo"))->trigger();
        // One undo is enough: it takes back the second Apply, and the state before that equals the
        // starting one because the first Apply changed no pixels.
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);
    }
};

// Generates a main that creates the application object and runs the private slots. The class is
// declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(LayerEffectsFormTest)
#include "LayerEffectsFormTest.moc"
