// The effect dialogs opened from their menu commands: the filter dialog, the noise-removal
// dialog, curves, calculations and tile; and the preview worker under them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <filesystem>

#include "AppTestSupport.h"
#include "app/controls/AngleButton.h"
#include "app/controls/LabelValue.h"
#include "app/document/Clipboard.h"
#include "app/effects/CalcForm.h"
#include "app/effects/CurvesForm.h"
#include "app/effects/FilterCommands.h"
#include "app/effects/FilterForm.h"
#include "app/effects/NoiseRemoveForm.h"
#include "app/effects/PreviewView.h"
#include "app/effects/PreviewWorker.h"
#include "app/effects/TileForm.h"
#include "app/main/MainForm.h"
#include "core/Errors.h"
#include "core/effects/BitmapFX.h"
#include "core/effects/NoiseRemove.h"
#include "core/effects/Tile.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Resample.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// A shown main window with one w x h document holding varied colours.
struct TFixture {
    // Declared before the form, so it is ready when the window first shows and, as members are
    // destroyed in reverse order, still there while the form goes away.
    TPromptScript Prompts;
    TMainForm Form;
    // Borrowed from the form's document table, never deleted here.
    TPicSheet* Doc = nullptr;

    explicit TFixture(int w = 24, int h = 16) {
        Form.resize(1000, 800);
        Form.show();
        QCoreApplication::processEvents();  // the first activation's welcome screen (rejected)
        Doc = Form.Documents().CreatePicture("filters", w, h, 1, false);
        TRaster& c = Layer();
        // Red rises with x, green with y, and blue jumps about, so an effect applied to the wrong
        // place shows up as a difference. In a 24 wide picture x = 12 gives red 12 * 255 / 23 =
        // 133; at (3, 2) blue is (111 + 182) & 0xFF = 37. The max keeps a picture one pixel wide
        // or high from dividing by zero.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                c.SetColor(x, y, RGB(std::uint8_t(x * 255 / std::max(1, w - 1)), std::uint8_t(y * 255 / std::max(1, h - 1)),
                                     std::uint8_t((x * 37 + y * 91) & 0xFF)));
        Form.RefreshMainWindow();
    }
    ~TFixture() {
        Form.CloseAllCommand();  // the prompt script answers "No" to saving
        Form.close();
    }
    // Gives the live pixels, not a copy. A test that wants to compare with an earlier state has to
    // copy the raster first, as the "before" values do.
    TRaster& Layer() { return Doc->Pic.CurrentLayer().Bitmap.Colour; }
    QAction* Action(const char* path) { return Form.Command(QString::fromUtf8(path)); }
    // The command opens its dialog and waits in it, so Prompts.OnDialog has run completely by the
    // time this returns. A failed check here leaves only this helper; the calling test goes on.
    void Run(const char* path) {
        QAction* a = Action(path);
        QVERIFY2(a && a->isEnabled(), path);
        a->trigger();
    }
    // An empty history gives an empty string, so callers can compare without checking the count
    // first.
    QString LastEntry() const {
        const int n = Doc->History.Count();
        return n ? QString::fromStdString(Doc->History.Entry(n - 1).Name) : QString();
    }
    // The mask is filled directly, so UpdateFromMask comes last: whatever the selection works out
    // from its mask must be based on the finished area.
    void Select(const TRect& r) {
        Doc->Pic.Selection().Clear();
        Doc->Pic.Selection().FillRect(r, 255);
        Doc->Pic.Selection().UpdateFromMask();
    }
};

// Gives null for a dialog of another class, which lets a handler tell the dialog it expects from
// any other.
template <typename T>
T* As(QDialog& d) {
    return qobject_cast<T*>(&d);
}

// Closes the dialog as OK does. The returned value is what a handler passes back as the answer of
// the dialog.
int Accept(QDialog& d) {
    d.accept();
    return d.result();
}

// Rebuilds the small picture that the filter dialog starts from. The comparison with the dialog is
// pixel by pixel, so the size and the resampling filter must be the dialog's own.
TRaster Fitted(const TRaster& layer) {
    const QSize s = FitPictureSize(layer.Width(), layer.Height(), TFilterForm::kViewWidth, TFilterForm::kViewHeight);
    TRaster out;
    Resample(layer, out, s.width(), s.height(), TResampleFilter::Triangle);
    return out;
}

// Works on its own copy, so the raster handed in stays usable as the reference. Parameters that
// are not given are 1.
TRaster Effect(const char* name, TRaster r, int p1, int p2 = 1, int p3 = 1) {
    ApplyNamedEffect(name, r, p1, p2, p3, 1);
    return r;
}

// The bytes of the area r (right and bottom exclusive) of a raster.
TRaster Area(const TRaster& src, const TRect& r) {
    // The area {5, 3, 17, 11} gives 12 x 8 pixels, with the source's (5, 3) at (0, 0).
    TRaster out(r.Width(), r.Height());
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) out.SetColor(x - r.Left, y - r.Top, src.GetColor(x, y));
    return out;
}

// The first button is the one that changed, the second set holds those still down afterwards: a
// press names its button in both, a release leaves the set empty, and a move has no changed
// button. Local and global position are the same point.
QMouseEvent MouseEvent(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    return QMouseEvent(type, QPointF(at), QPointF(at), button, buttons, Qt::NoModifier);
}

} // namespace

// The tests that go through a menu set Prompts.OnDialog, call Run and check the document
// afterwards. The handler works the dialog's controls while the command waits in it, and must end
// by accepting or rejecting. Variables it fills in carry findings out, because the dialog should
// not be touched once the command has returned.
class FilterDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { test::ClearConfig(); }

    // --- the filter dialog

    void commandsAreEnabledWithAPicture() {
        QStringList paths{"Filters|Noise|Advanced Noise Remove..", "Image|Adjust|Curves..", "Image|Calculations..",
                          "Image|Tile.."};
        // Taken from the command table, so a filter added there is covered without a change here.
        for (const TFilterCommand& c : FilterCommands()) paths << QString::fromStdString(c.Menu);
        {
            TFixture f;
            for (const QString& p : paths) {
                QAction* a = f.Form.Command(p);
                QVERIFY2(a && a->isEnabled(), qPrintable(p));
            }
            // The manager edits the main window's own curve and so needs no picture; further down
            // it is still enabled in a window without one.
            QVERIFY(f.Action("Tools|Managers|Curves..")->isEnabled());
            QCOMPARE(f.Action("Filters|Blur/Sharpen|Gaussian Blur..")->statusTip(), QStringLiteral("Gaussianblur"));
            // The status tip holds the name of the effect, which can differ from the menu caption:
            // "Wind Blur.." runs "Move".
            QCOMPARE(f.Action("Filters|Blur/Sharpen|Wind Blur..")->statusTip(), QStringLiteral("Move"));
        }
        TPromptScript prompts;
        TMainForm form;
        for (const QString& p : paths) QVERIFY2(!form.Command(p)->isEnabled(), qPrintable(p));
        QVERIFY(form.Command(QStringLiteral("Tools|Managers|Curves.."))->isEnabled());
    }

    void dialogOpensWithTheCommandsDescriptions() {
        struct TCase {
            const char* Path;
            const char* Title;
            QStringList Captions;  // of p1..p4, shown ones only ("" = hidden)
            QList<int> Values;
            bool AngleRow;
        };
        const TCase cases[] = {
            {"Filters|Other|Offset..", "Offset", {"Dx", "Dy", "", ""}, {1, 1}, false},  // 0 arrives as 1
            {"Filters|Blur/Sharpen|Gaussian Blur..", "Gaussianblur", {"Radius", "", "", ""}, {1}, false},
            {"Filters|Blur/Sharpen|Wind Blur..", "Move", {"Amount", "", "", ""}, {5}, true},
            {"Filters|Imitation|Canvas..", "Canvas", {"Relief", "Size", "", ""}, {140, 2}, false},
            {"Image|Adjust|Hue/Saturation/Lightness..", "HSB", {"Hue", "Saturation", "Brightness", ""}, {128, 128, 128}, false},
        };
        for (const TCase& c : cases) {
            TFixture f;
            QString title;
            QStringList captions;
            QList<int> values;
            bool angleRow = false;
            f.Prompts.OnDialog = [&](QDialog& d) {
                TFilterForm* ff = As<TFilterForm>(d);
                // Another dialog is turned away and leaves the title empty, so the comparison
                // after the run fails.
                if (!ff) return 0;
                title = d.windowTitle();
                for (int i = 1; i <= 4; ++i) {
                    // isHidden tells whether the control itself was hidden; isVisible would also
                    // depend on the dialog being on screen. The parameters count from 1.
                    const bool shown = !ff->P(i)->isHidden();
                    captions << (shown ? ff->P(i)->Caption() : QString());
                    // Hidden parameters add an empty caption but no value, so Offset gives four
                    // captions and two values.
                    if (shown) values << ff->P(i)->Value();
                }
                angleRow = !ff->AnglePanel()->isHidden();
                d.reject();
                return d.result();
            };
            f.Run(c.Path);
            QCOMPARE(title, QString::fromUtf8(c.Title));
            QCOMPARE(captions, c.Captions);
            QCOMPARE(values, c.Values);
            QCOMPARE(angleRow, c.AngleRow);
        }
    }

    void angleUpdatesTheEditAndThePreview() {
        TFixture f;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TFilterForm* ff = As<TFilterForm>(d);
            // QVERIFY and QCOMPARE leave their function with a plain return, which a handler
            // returning int cannot hold. Inside this small function, called at once, a failed
            // check skips the rest of the block, and the dialog is still closed below.
            [&] {
                QVERIFY(ff);
                QCOMPARE(ff->AngleLabel()->text(), QStringLiteral("Angle:"));
                // The dial below its centre: about 89 degrees.
                QMouseEvent release = MouseEvent(QEvent::MouseButtonRelease, QPoint(12, 24), Qt::LeftButton, Qt::NoButton);
                QCoreApplication::sendEvent(ff->Angle(), &release);
                QCOMPARE(ff->Angle()->Angle(), 89);
                QCOMPARE(ff->AngleEdit()->text(), QStringLiteral("89"));
                // The angle travels as the second parameter, which is why the expected pictures
                // below pass 89 after the amount of 5.
                QCOMPARE(ff->Param(2), 89);
                // The preview is computed in the background; read without waiting, it could still
                // be the picture for older values.
                ff->WaitPreview();
                QCOMPARE(ff->Preview(), Effect("Move", ff->Original(), 5, 89));
                // Typing recomputes with the dial's angle; the angle stays.
                ff->AngleEdit()->setText(QStringLiteral("10"));
                ff->WaitPreview();
                QCOMPARE(ff->Angle()->Angle(), 89);
                QCOMPARE(ff->Preview(), Effect("Move", ff->Original(), 5, 89));
            }();
            d.reject();
            return d.result();
        };
        f.Run("Filters|Blur/Sharpen|Wind Blur..");
    }

    void originalIsFittedWithItsAspect() {
        // The smaller of the two scales wins, and small pictures are enlarged too. 200 x 100 is
        // scaled by 193 / 200, and 96.5 rounds to 97; 30 x 120 is scaled by 145 / 120, and 36.25
        // rounds to 36. 1000 x 2 would be 0.386 high and is kept at 1.
        const struct {
            int W, H, FitW, FitH;
        } cases[] = {{200, 100, 193, 97}, {100, 100, 145, 145}, {30, 120, 36, 145}, {193, 145, 193, 145}, {1000, 2, 193, 1}};
        for (const auto& c : cases) {
            QCOMPARE(FitPictureSize(c.W, c.H, 193, 145), QSize(c.FitW, c.FitH));
        }
        TFixture f(200, 100);
        QSize shown;
        bool original = false;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TFilterForm* ff = As<TFilterForm>(d);
            shown = ff->Im1()->Image().size();
            // Compared in here because the dialog and its picture are gone after the command
            // returns.
            original = ff->Original() == Fitted(f.Layer());
            ff->WaitPreview();
            d.reject();
            return d.result();
        };
        f.Run("Filters|Stylize|Mosaic..");
        QCOMPARE(shown, QSize(193, 97));
        QVERIFY(original);
    }

    void previewShowsTheLatestValues() {
        TFixture f;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TFilterForm* ff = As<TFilterForm>(d);
            [&] {
                // Each of the 59 values asks for a new preview, whether or not the one before is
                // finished. After the wait only the picture for 60 may remain.
                for (int v = 2; v <= 60; ++v) ff->P(1)->SetValue(v);  // a slider dragged quickly
                ff->WaitPreview();
                QCOMPARE(ff->Preview(), Effect("Darkness", ff->Original(), 60));
                // The view has to show the same result as the raster behind it, so a preview that
                // is computed but not painted would be caught.
                QCOMPARE(ff->Im2()->Image().pixel(3, 2), RasterToImage(ff->Preview()).pixel(3, 2));
            }();
            d.reject();
            return d.result();
        };
        f.Run("Filters|Render|Darkness..");
    }

    void viewsScrollAndZoomTogether() {
        TFixture f(400, 300);
        f.Prompts.OnDialog = [&](QDialog& d) {
            TFilterForm* ff = As<TFilterForm>(d);
            [&] {
                // The fitted picture has to be larger than its view before it can scroll. Only Im1
                // is worked here; whatever Im2 shows comes from the link between them.
                ff->Im1()->ZoomTo(400);
                ff->Im1()->ScrollBy(30, 20);
                QCOMPARE(ff->Im2()->Zoom(), 400.0);
                QCOMPARE(ff->Im2()->ScrollX(), ff->Im1()->ScrollX());
                QCOMPARE(ff->Im2()->ScrollY(), ff->Im1()->ScrollY());
                // Without this the two comparisons above would also hold if neither view had
                // scrolled.
                QVERIFY(ff->Im1()->ScrollX() > 0);
            }();
            d.reject();
            return d.result();
        };
        f.Run("Filters|Stylize|Trace..");
    }

    void cancelLeavesPictureAndHistoryAsRecorded() {
        TFixture f;
        const TRaster before = f.Layer();
        const int entries = f.Doc->History.Count();
        bool previewChanged = false, escaped = false;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TFilterForm* ff = As<TFilterForm>(d);
            ff->P(1)->SetValue(6);
            ff->WaitPreview();
            // Shows that there was something to discard; otherwise the unchanged layer below would
            // prove nothing.
            previewChanged = !(ff->Preview() == ff->Original());
            // Esc is a Cancel too, also while a value box has the focus.
            QSignalSpy rejected(&d, &QDialog::rejected);
            QTest::keyClick(As<TFilterForm>(d)->P(1)->Edit(), Qt::Key_Escape);
            escaped = rejected.count() == 1;
            return d.result();
        };
        f.Run("Filters|Stylize|Mosaic..");
        QVERIFY(previewChanged);
        QVERIFY(escaped);
        QCOMPARE(f.Layer(), before);
        // The filter command records its entry before the dialog opens, so the entry stays after
        // Cancel although the pixels are as before. Noise removal and curves differ: they record
        // only after OK.
        QCOMPARE(f.Doc->History.Count(), entries + 1);
        QCOMPARE(f.LastEntry(), QStringLiteral("Mosaic"));
        // The next action takes the place of the cancelled entry.
        f.Prompts.OnDialog = [&](QDialog& d) {
            As<TFilterForm>(d)->OkClick();
            return d.result();
        };
        f.Run("Filters|Stylize|Posterize..");
        // The count is the same as after the Cancel: Posterize replaced Mosaic instead of
        // following it.
        QCOMPARE(f.Doc->History.Count(), entries + 1);
        QCOMPARE(f.LastEntry(), QStringLiteral("Posterize"));
    }

    void okChangesOnlyTheSelectedPixels() {
        struct TCase {
            const char* Path;
            const char* Effect;
            int P1;
            bool Selection;
        };
        const TCase cases[] = {
            {"Filters|Render|Darkness..", "Darkness", 90, true},
            {"Filters|Render|Darkness..", "Darkness", 90, false},
            {"Filters|Stylize|Mosaic..", "Mosaic", 3, true},
        };
        for (const TCase& c : cases) {
            TFixture f;
            const TRect area{5, 3, 17, 11};
            if (c.Selection) f.Select(area);
            const TRaster before = f.Layer();
            f.Prompts.OnDialog = [&](QDialog& d) {
                TFilterForm* ff = As<TFilterForm>(d);
                ff->P(1)->SetValue(c.P1);
                // Pressed right after the value is set, without waiting for the preview: the
                // result must belong to the new value even so.
                ff->OkClick();
                return d.result();
            };
            f.Run(c.Path);
            QCOMPARE(f.LastEntry(), QString::fromUtf8(c.Effect));
            // Without a selection the effect works on the whole layer.
            const TRect work = c.Selection ? area : TRect{0, 0, before.Width(), before.Height()};
            // The area is cut out first and the effect applied to the piece alone. For Mosaic this
            // matters, since its blocks then start at the selection's corner (5, 3) and not at the
            // corner of the layer.
            const TRaster expect = Effect(c.Effect, Area(before, work), c.P1);
            QCOMPARE(Area(f.Layer(), work), expect);
            for (int y = 0; y < before.Height(); ++y)
                for (int x = 0; x < before.Width(); ++x)
                    if (!work.Contains(x, y)) QCOMPARE(f.Layer().GetColor(x, y), before.GetColor(x, y));
            // The bar must be put away again once the effect has finished.
            QVERIFY(f.Form.ProgressBar()->isHidden());
        }
    }

    void namesNoEffectAnswersChangeNothing() {
        TFixture f;
        const TRaster before = f.Layer();
        bool same = false;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TFilterForm* ff = As<TFilterForm>(d);
            ff->P(1)->SetValue(40);
            ff->WaitPreview();
            same = ff->Preview() == ff->Original();
            ff->OkClick();
            return d.result();
        };
        f.Run("Filters|Deformations|Shake Down..");
        QVERIFY(same);
        QCOMPARE(f.Layer(), before);
        // The entry is recorded although not one pixel changed.
        QCOMPARE(f.LastEntry(), QStringLiteral("ShakeDown"));
    }

    // --- the preview worker

    void workerStopsStaleJobsAndRoutesProgress() {
        QList<int> shown;
        QList<bool> onGuiThread;
        // The hook belongs to the whole program and refers to local variables here, so the old one
        // is kept and put back at the end.
        const TProgressHook old = SetProgressHook([&](int p) {
            shown << p;
            onGuiThread << (QThread::currentThread() == qApp->thread());
        });
        {
            TPreviewWorker worker;
            // Atomic because the job sets them on the worker's thread while this thread reads
            // them.
            std::atomic<bool> started{false}, ranToEnd{false};
            bool firstDone = false, secondDone = false;
            worker.Submit(
                [&] {
                    started = true;
                    // The job has no stop check of its own, so only ReportProgress can end it
                    // early. A false ranToEnd therefore shows that a newer job stops the running
                    // one at its next report. The mask keeps the reported values within 0..63.
                    for (int i = 0; i < 200000000; ++i) ReportProgress(i & 63);
                    ranToEnd = true;
                },
                [&](std::exception_ptr) { firstDone = true; });
            while (!started) QThread::msleep(1);
            // Submitted only once the first job is known to be running, so it replaces a working
            // job and not a waiting one. The last argument lets its progress through to the hook.
            worker.Submit([] { ReportProgress(40); }, [&](std::exception_ptr e) { secondDone = !e; }, true);
            worker.WaitIdle();
            QVERIFY(!ranToEnd);
            QVERIFY(!firstDone);
            QVERIFY(secondDone);
            // None of the first job's many reports may appear; the 100 comes after the second
            // job's own 40.
            QCOMPARE(shown, (QList<int>{40, 100}));
            // The job reports from the worker's thread, but the hook must run on the GUI thread,
            // where it may touch controls such as the progress bar.
            QVERIFY(!onGuiThread.contains(false));

            // RunAndWait hands back the job's error; the GUI thread's own reports pass.
            bool threw = false;
            try {
                // The error is thrown on the worker's thread and must arrive here with its type
                // and text intact.
                worker.RunAndWait([] { throw ELumivraError("broken"); }, false);
            } catch (const ELumivraError& e) {
                threw = QString::fromUtf8(e.what()) == QStringLiteral("broken");
            }
            QVERIFY(threw);
            ReportProgress(7);
            QCOMPARE(shown.last(), 7);

            // CancelAll while RunAndWait waits: it returns false once the job has ended.
            std::atomic<bool> jobEnded{false};
            // The timer belongs to this thread, so it can fire only if RunAndWait keeps handling
            // events while it waits. If it did not, the job would run to its end and both checks
            // below would fail.
            QTimer::singleShot(20, &worker, [&] { worker.CancelAll(); });
            const bool finished = worker.RunAndWait([&] {
                for (int i = 0; i < 200000000; ++i) ReportProgress(i & 1);
                jobEnded = true;
            });
            QVERIFY(!finished);
            QVERIFY(!jobEnded);
            worker.Detach();
        }
        ReportProgress(9);
        QCOMPARE(shown.last(), 9);  // the hook is given back
        // Needed before the function returns, as the hook above writes into its local lists.
        SetProgressHook(old);
    }

    // --- advanced noise removal

    void noiseRemovalRecordsOnlyAfterOk() {
        TFixture f;
        const TRaster before = f.Layer();
        const int entries = f.Doc->History.Count();
        f.Prompts.OnDialog = [&](QDialog& d) {
            TNRForm* nr = As<TNRForm>(d);
            [&] {
                QVERIFY(nr);
                QCOMPARE(d.windowTitle(), QStringLiteral("Advanced Noise Removing"));
                QCOMPARE(nr->Intensive()->Max(), 40);
                QCOMPARE(nr->Radius()->Max(), 10);
                QCOMPARE(nr->Result(), before);  // unfiltered until a value changes
            }();
            nr->Intensive()->SetValue(12);
            nr->WaitPreview();
            d.reject();
            return d.result();
        };
        f.Run("Filters|Noise|Advanced Noise Remove..");
        // This command records only after OK, so Cancel leaves the count as it was; the filter
        // dialog would have added one.
        QCOMPARE(f.Doc->History.Count(), entries);
        QCOMPARE(f.Layer(), before);

        const TRect area{4, 2, 20, 12};
        f.Select(area);
        f.Prompts.OnDialog = [&](QDialog& d) {
            TNRForm* nr = As<TNRForm>(d);
            nr->Intensive()->SetValue(40);
            nr->Radius()->SetValue(2);
            nr->OkClick();  // waits for the preview of these values
            return d.result();
        };
        f.Run("Filters|Noise|Advanced Noise Remove..");
        QCOMPARE(f.LastEntry(), QStringLiteral("Noise remove"));
        // The whole layer is filtered and the area cut out afterwards, the other way round than
        // for the named effects. Pixels at the edge of the selection thus take their neighbours
        // outside it into account.
        TRaster filtered = before;
        AdvancedNoiseRemove(filtered, 40, 2);
        QCOMPARE(Area(f.Layer(), area), Area(filtered, area));
        // The first and the last pixel of the 24 x 16 layer both lie outside the selected area and
        // must stay as they were.
        QCOMPARE(f.Layer().GetColor(0, 0), before.GetColor(0, 0));
        QCOMPARE(f.Layer().GetColor(23, 15), before.GetColor(23, 15));
    }

    // --- curves

    void curveHandlesDragWithinTheirNeighbours() {
        TPromptScript prompts;
        TCEForm form;
        TZenthCurve curve;
        // A new curve runs from (0, 0) to (255, 255), so this point gets index 1 between the two
        // ends.
        curve.AddPoint(128, 128);
        prompts.OnDialog = [&](QDialog& d) {
            [&] {
                // The first handle pulled to the right stops just before the second one.
                form.HandleMouseDown(0, Qt::LeftButton, QPoint(5, 5));
                // Positions are relative to the handle, which was gripped at (5, 5), so each move
                // asks for one step to the right. 300 steps are far more than the 127 there is
                // room for; the neighbour at 128 stops the point at 127.
                for (int i = 0; i < 300; ++i) form.HandleMouseMove(0, QPoint(6, 5));
                form.HandleMouseUp();
                QCOMPARE(form.Curve().Points[0], (TCurvePoint{127, 0}));
                // Dragged above the plot, a point stays at 255; real mouse events drive it.
                TCurveHandle* h = form.Handle(1);
                QMouseEvent press = MouseEvent(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
                QCoreApplication::sendEvent(h, &press);
                QMouseEvent move = MouseEvent(QEvent::MouseMove, QPoint(5, -300), Qt::NoButton, Qt::LeftButton);
                QCoreApplication::sendEvent(h, &move);
                QCOMPARE(form.Curve().Points[1], (TCurvePoint{128, 255}));
                QMouseEvent release = MouseEvent(QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
                QCoreApplication::sendEvent(h, &release);
                QCOMPARE(form.DragIndex(), -1);
                // A handle sits 5 pixels left of and above its point, and the plot's y runs
                // downwards: (128 - 5, 255 - 255 - 5).
                QCOMPARE(h->pos(), QPoint(123, -5));  // back on its point
                // The last handle may not pass its left neighbour either.
                form.HandleMouseDown(2, Qt::LeftButton, QPoint(5, 5));
                // A move that would pass the neighbour is refused as a whole, not cut short: 255 -
                // 200 = 55 lies left of 128, so X stays 255. The next move, 20 to the left, is
                // allowed and gives 235.
                form.HandleMouseMove(2, QPoint(5 - 200, 5));
                QCOMPARE(form.Curve().Points[2].X, 255);
                form.HandleMouseMove(2, QPoint(5 - 20, 5));
                QCOMPARE(form.Curve().Points[2].X, 235);
                form.HandleMouseUp();
            }();
            return Accept(d);
        };
        QCOMPARE(form.Execute(curve), int(QDialog::Accepted));
        QVERIFY(form.PreviewBox()->isHidden());  // no picture given
    }

    void curvePointsAreAddedDeletedAndInverted() {
        TPromptScript prompts;
        TCEForm form;
        prompts.OnDialog = [&](QDialog& d) {
            [&] {
                // Inverting turns each point (x, y) into (255 - x, 255 - y), reverses their order
                // and adds an end point on either side. A straight line maps onto itself, so the
                // two points become four while the curve's values stay the same.
                form.InvertButton()->click();
                QCOMPARE(form.Curve().Points, (std::vector<TCurvePoint>{{0, 0}, {0, 0}, {255, 255}, {255, 255}}));
                // The doubled end points share an X, and evaluating between them must still give a
                // plain result for all 256 inputs.
                for (int x = 0; x < 256; ++x) QCOMPARE(int(form.Curve().Evaluate(std::uint8_t(x))), x);
                // Delete down to two points; a third delete is not offered.
                for (int i = 0; i < 3; ++i) {
                    // The right press chooses the point that the menu's entry then deletes. Four
                    // points become three, then two, and the third round changes nothing. As the
                    // first point goes each time, the two at (255, 255) are left.
                    form.HandleMouseDown(0, Qt::RightButton, QPoint(5, 5));
                    form.DeleteMenu()->actions().at(0)->trigger();
                }
                QCOMPARE(form.Curve().Count(), 2);
                QCOMPARE(form.Curve().Points, (std::vector<TCurvePoint>{{255, 255}, {255, 255}}));
            }();
            return Accept(d);
        };
        form.Execute(TZenthCurve());

        TZenthCurve bent;
        bent.Points = {{0, 0}, {255, 255}};
        prompts.OnDialog = [&](QDialog& d) {
            [&] {
                // The grid's y runs downwards, so the click at 255 - 192 = 63 stands for a curve
                // value of 192. The new point is put in by its X, between the two ends.
                QMouseEvent right = MouseEvent(QEvent::MouseButtonPress, QPoint(64, 255 - 192), Qt::RightButton, Qt::RightButton);
                QCoreApplication::sendEvent(form.Grid(), &right);
                form.AddMenu()->actions().at(0)->trigger();
                QCOMPARE(form.Curve().Points, (std::vector<TCurvePoint>{{0, 0}, {64, 192}, {255, 255}}));
                // There are more handles than points; those without a point stay hidden. With
                // three points, handle 2 is the last one shown.
                QVERIFY(!form.Handle(2)->isHidden());
                QVERIFY(form.Handle(3)->isHidden());
                QCOMPARE(form.Handle(1)->pos(), QPoint(59, 58));
                // (64, 192) becomes (255 - 64, 255 - 192) = (191, 63), and the two added end
                // points make five.
                form.InvertButton()->click();
                QCOMPARE(form.Curve().Points,
                         (std::vector<TCurvePoint>{{0, 0}, {0, 0}, {191, 63}, {255, 255}, {255, 255}}));
            }();
            return Accept(d);
        };
        form.Execute(bent);
    }

    void curvesFileRoundTripAndDamagedFile() {
        TPromptScript prompts;
        TCEForm form;
        // The process id keeps runs at the same time out of each other's folder.
        const QString dir = QDir::tempPath() + QStringLiteral("/lumivra_curves_%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        TZenthCurve curve;
        curve.Points = {{0, 10}, {100, 150}, {200, 40}, {255, 255}};
        // Given without an extension; the file must appear as "mine.crv", so saving adds it.
        prompts.Files = {dir + QStringLiteral("/mine")};
        prompts.OnDialog = [&](QDialog& d) {
            form.SaveClick();
            return Accept(d);
        };
        form.Execute(curve);
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("/mine.crv")));
        QCOMPARE(prompts.Requests.last().Folder, TCEForm::CurvesFolder());
        QCOMPARE(prompts.Requests.last().Filter, QStringLiteral("CRV - Curves (*.crv)"));

        QFile damaged(dir + QStringLiteral("/bad.crv"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x02\x05\x02", 3);
        damaged.close();
        // The script hands out the names in order, so the first load gets the good file and the
        // second the damaged one.
        prompts.Files = {dir + QStringLiteral("/mine.crv"), dir + QStringLiteral("/bad.crv")};
        prompts.OnDialog = [&](QDialog& d) {
            form.LoadClick();
            form.LoadClick();  // the damaged file: an error, the curve stays
            return Accept(d);
        };
        // Started with a plain curve, so the points compared below can only have come from the
        // file.
        form.Execute(TZenthCurve());
        QCOMPARE(form.Curve().Points, curve.Points);
        QCOMPARE(prompts.Count(TPromptKind::Error), 1);
        QDir(dir).removeRecursively();
    }

    void curvesCommandAppliesTheChosenChannel() {
        TFixture f(6, 4);
        f.Layer().Fill(RGB(100, 100, 100));
        // A reference to the curve the main window keeps and the dialog starts from. The copy made
        // below it shows later whether the command changed it.
        TZenthCurve& main = MainCurve(f.Form);
        main.Points = {{0, 0}, {100, 150}, {255, 255}};
        const TZenthCurve kept = main;
        const int entries = f.Doc->History.Count();
        bool previewShown = false;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TCEForm* ce = As<TCEForm>(d);
            ce->ChannelList()->setCurrentIndex(1);  // "Red"
            // The curve takes 100 to 150, and with the red channel chosen green and blue must stay
            // at 100. Read before the clicks on Invert, which change the curve.
            previewShown = !ce->PreviewBox()->isHidden() && ce->PreviewPicture().GetColor(0, 0) == RGB(150, 100, 100);
            ce->InvertButton()->click();  // edits the dialog's copy only
            ce->InvertButton()->click();
            d.reject();
            return d.result();
        };
        f.Run("Image|Adjust|Curves..");
        QCOMPARE(f.Doc->History.Count(), entries);  // nothing recorded on Cancel
        QVERIFY(previewShown);
        f.Prompts.OnDialog = [&](QDialog& d) {
            As<TCEForm>(d)->ChannelList()->setCurrentIndex(1);
            return Accept(d);
        };
        f.Run("Image|Adjust|Curves..");
        QCOMPARE(f.LastEntry(), QStringLiteral("Curve"));
        // The bytes of a pixel are in the order blue, green, red, so px[2] is the one the curve
        // changed.
        const std::uint8_t* px = f.Layer().Pixel(3, 2);
        QCOMPARE(int(px[0]), 100);
        QCOMPARE(int(px[1]), 100);
        QCOMPARE(int(px[2]), 150);
        QCOMPARE(main.Points, kept.Points);  // the main window's curve stays
    }

    void curvesManagerEditsOnlyTheMainCurve() {
        TFixture f;
        const TRaster before = f.Layer();
        const int entries = f.Doc->History.Count();
        f.Prompts.OnDialog = [&](QDialog& d) {
            As<TCEForm>(d)->InvertButton()->click();
            return Accept(d);
        };
        f.Run("Tools|Managers|Curves..");
        // Inverting adds two end points to the two of the plain curve. A second invert would make
        // six, so the four found after the Cancel below show that the dialog's copy was dropped.
        QCOMPARE(MainCurve(f.Form).Count(), 4);
        QCOMPARE(f.Layer(), before);
        QCOMPARE(f.Doc->History.Count(), entries);
        f.Prompts.OnDialog = [&](QDialog& d) {
            As<TCEForm>(d)->InvertButton()->click();
            d.reject();
            return d.result();
        };
        f.Run("Tools|Managers|Curves..");
        QCOMPARE(MainCurve(f.Form).Count(), 4);  // Cancel keeps it
    }

    // --- calculations

    void calculationsMixAndWriteTheChannels() {
        TFixture f(8, 6);
        f.Layer().Fill(RGB(200, 30, 60));
        f.Doc->Pic.CurrentLayer().Bitmap.Alpha.FillBytes(255);
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        const int entries = f.Doc->History.Count();
        // Identity: nothing changes, the entry is recorded.
        f.Prompts.OnDialog = [&](QDialog& d) {
            TCalcForm* cf = As<TCalcForm>(d);
            // Apply works out the channels from the matrix and OK writes them to the layer. With
            // the matrix at its starting values the result must equal the picture exactly.
            cf->ApplyButton()->click();
            cf->OkButton()->click();
            return d.result();
        };
        f.Run("Image|Calculations..");
        QCOMPARE(f.LastEntry(), QStringLiteral("Calculations"));
        QCOMPARE(f.Doc->Pic.CurrentLayer().Bitmap, before);
        QCOMPARE(f.Doc->History.Count(), entries + 1);

        // A bad entry: the conversion error, no channel changes; then red doubled.
        QStringList errors;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TCalcForm* cf = As<TCalcForm>(d);
            cf->Entry(0, 0)->setText(QStringLiteral("2"));
            // One entry that cannot be read stops the whole calculation: red stays at 200 although
            // its own factor of 2 is valid.
            cf->Entry(1, 2)->setText(QStringLiteral("abc"));
            cf->ApplyButton()->click();
            errors = f.Prompts.Texts(TPromptKind::Error);
            [&] { QCOMPARE(int(cf->Channels().Channel[0].Get(0, 0)), 200); }();
            cf->Entry(1, 2)->setText(QStringLiteral("0"));
            cf->ApplyButton()->click();
            cf->OkButton()->click();
            return d.result();
        };
        f.Run("Image|Calculations..");
        QCOMPARE(errors, QStringList{QStringLiteral("'abc' is not a valid floating point value")});
        // Results wrap round and are not held at 255: 2 * 200 = 400, and 400 - 256 = 144.
        QCOMPARE(f.Layer().GetColor(4, 4), RGB(144, 30, 60));

        // The matrix stays between uses; Cancel steps back.
        const TRaster doubled = f.Layer();
        f.Prompts.OnDialog = [&](QDialog& d) {
            TCalcForm* cf = As<TCalcForm>(d);
            [&] { QCOMPARE(cf->Entry(0, 0)->text(), QStringLiteral("2")); }();
            // The kept factor of 2 would turn red from 144 into 288 - 256 = 32, so the comparison
            // after the run shows that Cancel drops the calculated values.
            cf->ApplyButton()->click();
            d.reject();
            return d.result();
        };
        f.Run("Image|Calculations..");
        QCOMPARE(f.Layer(), doubled);
    }

    void calculationsExportAndImportChannels() {
        TFixture f(8, 6);
        const QString dir = QDir::tempPath() + QStringLiteral("/lumivra_calc_%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(dir);
        // A grey picture of the layer's size for the red channel, one of another size.
        TLayerBitmap grey(8, 6, RGB(77, 77, 77), 255);
        WritePicture((dir + QStringLiteral("/grey.png")).toStdString(), {TPictureImage{grey, 0}});
        WritePicture((dir + QStringLiteral("/small.png")).toStdString(), {TPictureImage{TLayerBitmap(3, 3), 0}});
        // The names are used up in order and must match the clicks below: export of the alpha
        // channel, import into red, import into green.
        f.Prompts.Files = {dir + QStringLiteral("/alpha.png"), dir + QStringLiteral("/grey.png"),
                           dir + QStringLiteral("/small.png")};
        f.Prompts.OnDialog = [&](QDialog& d) {
            TCalcForm* cf = As<TCalcForm>(d);
            cf->ExportLabel(3)->click();
            cf->ImportLabel(0)->click();
            cf->ImportLabel(1)->click();  // wrong size: refused
            cf->OkButton()->click();
            return d.result();
        };
        f.Run("Image|Calculations..");
        const TLayerBitmap alpha = ReadPicture((dir + QStringLiteral("/alpha.png")).toStdString()).at(0).Bitmap;
        // The alpha channel is exported as a grey picture, so full opacity comes out white.
        QCOMPARE(alpha.Colour, TRaster(8, 6, clWhite));
        QCOMPARE(f.Prompts.Count(TPromptKind::Error), 1);
        // Red was imported and written by OK alone, without Apply.
        QCOMPARE(int(GetRValue(f.Layer().GetColor(5, 3))), 77);
        // The fixture gives the bottom row of a 6 high picture a green of 5 * 255 / 5 = 255; the
        // refused import must leave it so.
        QVERIFY(GetGValue(f.Layer().GetColor(7, 5)) == 255);  // green kept
        QDir(dir).removeRecursively();
    }

    // --- tile

    void tileRepeatsTheLayer() {
        TFixture f(100, 50);
        const TLayerBitmap before = f.Doc->Pic.CurrentLayer().Bitmap;
        QStringList errors;
        f.Prompts.OnDialog = [&](QDialog& d) {
            TTileForm* tf = As<TTileForm>(d);
            [&] {
                QCOMPARE(d.windowTitle(), QStringLiteral("Tile Image"));
                // The key filter: digits and one comma ("." is entered as ",").
                tf->Horizontal()->clear();
                QTest::keyClicks(tf->Horizontal(), QStringLiteral("a2.5x"));
                QCOMPARE(tf->Horizontal()->text(), QStringLiteral("2,5"));
            }();
            // "2,5" gets past the key filter and fails only when it is read as a whole number. The
            // dialog staying open is what lets the same handler correct the entries and press OK
            // again.
            tf->OkClick();  // not an integer: the dialog stays open
            errors = f.Prompts.Texts(TPromptKind::Error);
            tf->Horizontal()->setText(QStringLiteral("2"));
            tf->Vertical()->setText(QStringLiteral("2"));
            tf->OkClick();
            return d.result();
        };
        f.Run("Image|Tile..");
        QCOMPARE(errors, QStringList{QStringLiteral("'2,5' is not a valid integer value")});
        QCOMPARE(f.LastEntry(), QStringLiteral("Tile"));
        QCOMPARE(f.Doc->Pic.CurrentLayer().Bitmap, TileBitmap(before, 2, 2));
        // Two repeats of a layer 100 wide; the picture has to grow along with it.
        QCOMPARE(f.Doc->Pic.Width(), 200);

        // Cancel steps back to the picture before the command.
        f.Prompts.OnDialog = [&](QDialog& d) {
            d.reject();
            return d.result();
        };
        f.Run("Image|Tile..");
        QCOMPARE(f.Doc->Pic.Width(), 200);
        f.Prompts.OnDialog = [&](QDialog& d) {
            TTileForm* tf = As<TTileForm>(d);
            tf->Horizontal()->setText(QStringLiteral("1"));
            tf->Vertical()->setText(QStringLiteral("1"));
            // With one repeat each way nothing is tiled side by side, so any change comes from the
            // seamless option.
            tf->Seamless()->setChecked(true);
            tf->OkClick();
            return d.result();
        };
        const TLayerBitmap tiled = f.Doc->Pic.CurrentLayer().Bitmap;
        f.Run("Image|Tile..");
        // Calculated on a copy taken before the command ran, because the layer itself is replaced
        // by the result.
        TLayerBitmap expect = tiled;
        TileLayer(expect, 1, 1, true);
        QCOMPARE(f.Doc->Pic.CurrentLayer().Bitmap, expect);
    }
};

QTEST_MAIN(FilterDialogsTest)
#include "FilterDialogsTest.moc"
