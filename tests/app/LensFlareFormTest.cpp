// The "Lens Flare" window from its menu command: its controls, the source placed by a click
// on the preview, OK writing the flare shown, Cancel restoring the picture and the history.
#include <QAction>
#include <QPushButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/LabelValue.h"
#include "app/effects/LensFlareForm.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// Prompts is declared before Form so that the script is already there when the form is built and
// still there when it is destroyed, as members go in reverse order.
struct TFixture {
    TPromptScript Prompts;
    TMainForm Form;
    TPicSheet* Doc = nullptr;

    // The colour and alpha both vary over the picture, so a shifted or flattened result cannot
    // compare equal. The largest values, 119 * 2 = 238 and 100 + 119 = 219, fit a byte without
    // wrapping.
    TFixture() {
        Form.resize(1000, 800);
        Form.show();
        Doc = Form.Documents().CreatePicture("flare", 120, 90, 1, false);
        TLayerBitmap& b = Doc->Pic.CurrentLayer().Bitmap;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 2), std::uint8_t(y), 40));
                b.Alpha.Set(x, y, std::uint8_t(100 + x));
            }
        Form.RefreshMainWindow();
    }
    ~TFixture() {
        Form.CloseAllCommand();
        Form.close();
    }
    // Finds the window among the main form's children; it must already exist there, because the
    // result is dereferenced unchecked.
    TLFForm& Window() { return *Form.findChild<TLFForm*>(); }
    // Triggers the menu command and plays act inside the dialog it opens. The act has to end with
    // a click on OK or Cancel, since d.result() is handed back as the dialog's outcome.
    void Run(const std::function<void(TLFForm&)>& act) {
        Prompts.OnDialog = [&](QDialog& d) {
            auto* lf = qobject_cast<TLFForm*>(&d);
            if (!lf) return int(QDialog::Rejected);
            act(*lf);
            return d.result();
        };
        QAction* a = Form.Command(QStringLiteral("Filters|Render|Lens Flare.."));
        // A failed QVERIFY leaves only Run, not the calling test, but it does keep trigger() from
        // being reached through a null action.
        QVERIFY(a && a->isEnabled());
        a->trigger();
    }
    // Needs at least one history entry, as it reads index Count() - 1.
    QString LastEntry() const { return QString::fromStdString(Doc->History.Entry(Doc->History.Count() - 1).Name); }
};

} // namespace

class LensFlareFormTest : public QObject {
    Q_OBJECT
private slots:
    void windowAndSliders() {
        TLFForm lf;
        QCOMPARE(lf.windowTitle(), QStringLiteral("Lens Flare"));
        QCOMPARE(lf.size(), QSize(717, 494));
        struct TCase {
            TLabelValue* Control;
            const char* Caption;
            int Min, Max, Value;
        };
        // The first three sliders start at their minimum; Rays Length starts at 50, well above its
        // minimum of 1.
        const TCase cases[] = {{lf.Brightness(), "Brightness", 1, 30, 1},
                               {lf.Radius(), "Radius", 1, 30, 1},
                               {lf.Rays(), "Rays", 3, 20, 3},
                               {lf.RaysLength(), "Rays Length", 1, 500, 50}};
        for (const TCase& c : cases) {
            QCOMPARE(c.Control->Caption(), QString::fromUtf8(c.Caption));
            QCOMPARE(c.Control->Min(), c.Min);
            QCOMPARE(c.Control->Max(), c.Max);
            QCOMPARE(c.Control->Value(), c.Value);
        }
        QCOMPARE(lf.OkButton()->text(), QStringLiteral("OK"));
        QVERIFY(lf.OkButton()->isDefault());
        QCOMPARE(lf.Source(), (TPoint{0, 0}));
    }

    // Replays the window's random draws in the same order and renders the expected picture
    // independently. One PlanLensFlare call more or fewer would leave the generator in another
    // state than the window's.
    void okWritesTheFlareShownIntoTheLayer() {
        TFixture f;
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        const int entries = f.Doc->History.Count();
        // The window draws its elements from seed 0 when it is made; then every drawing
        // (opening, the slider, the click) draws from the same generator.
        TFlareRandom random(0);
        const TFlareElements elements = MakeFlareElements(random);
        QCOMPARE(f.Window().Elements(), elements);
        TPoint clicked;
        f.Run([&](TLFForm& lf) {
            lf.Brightness()->SetValue(12);
            // A release over the middle of the picture in the preview.
            const QRect r = lf.Preview()->PictureRect();
            // Three quarters across and a third down: 120 * 3 / 4 = 90 and 90 / 3 = 30, the point
            // checked below.
            const QPoint at(r.left() + r.width() * 3 / 4, r.top() + r.height() / 3);
            clicked = lf.Preview()->ToPicture(at);
            QTest::mouseRelease(lf.Preview(), Qt::LeftButton, {}, at);
            lf.FinishPreview();
            lf.OkButton()->click();
        });
        QCOMPARE(clicked, (TPoint{90, 30}));
        QCOMPARE(f.LastEntry(), QStringLiteral("Lens Flare"));
        QCOMPARE(f.Doc->History.Count(), entries + 1);
        TLensFlareSettings s;
        // The returned plan is dropped; the call is made for the numbers it takes from the
        // generator.
        PlanLensFlare(120, 90, s, elements, random);  // opening
        s.Brightness = 12;
        PlanLensFlare(120, 90, s, elements, random);  // the slider
        s.Source = clicked;
        const TFlarePlan plan = PlanLensFlare(120, 90, s, elements, random);
        QCOMPARE(plan.Elements[kFlareGlow].X, 90);
        // RenderLensFlare draws into the raster it is given, so it gets a copy and the original
        // stays for the last comparison.
        TRaster want = before.Colour;
        RenderLensFlare(want, plan);
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap.Colour == want);
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap.Alpha == before.Alpha);  // alpha kept
        // Without this a flare that changed nothing in both pictures would pass.
        QVERIFY(!(want == before.Colour));
        // The source point and the slider stay for the next opening.
        f.Run([&](TLFForm& lf) {
            QCOMPARE(lf.Source(), clicked);
            QCOMPARE(lf.Brightness()->Value(), 12);
            lf.CancelButton()->click();
        });
    }

    // Position is compared here rather than Count, because Cancel steps back over the recorded
    // entry and leaves it in the list until another action.
    void cancelRestoresThePictureAndStepsTheHistoryBack() {
        TFixture f;
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        const int position = f.Doc->History.Position();
        f.Run([](TLFForm& lf) {
            // Both the source and a slider are changed, so there is a flare in the preview for
            // Cancel to discard.
            lf.SetSource({60, 45});
            lf.RaysLength()->SetValue(200);
            lf.FinishPreview();
            QVERIFY(!lf.Preview()->Image().isNull());
            lf.CancelButton()->click();
        });
        QVERIFY(f.Doc->Pic.CurrentLayer().Bitmap == before);
        QCOMPARE(f.Doc->History.Position(), position);
        // The next action replaces the entry the command recorded.
        f.Form.Command(QStringLiteral("Image|Rotate|Rotate Right"))->trigger();
        QCOMPARE(f.LastEntry(), QStringLiteral("Rotate right"));
        // With no redo left, the cancelled entry is really gone and not just waiting ahead of the
        // position.
        QVERIFY(!f.Doc->History.CanRedo());
    }
};

QTEST_MAIN(LensFlareFormTest)
#include "LensFlareFormTest.moc"
