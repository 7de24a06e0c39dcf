/*
 * Drives the layers panel in a real main window and checks that panel, document and canvas agree.
 * Changes enter from several sides: menu commands, the panel's own buttons, rows and controls, the
 * properties dialog, or direct writes to the layers followed by Changed and RefreshMainWindow.
 * CheckRows then compares the visible rows with the layer stack, while history counts and names
 * show which actions are recorded and which are not. Dialogs are answered by a handler that must
 * be installed before the command that opens them. Thumbnail size and drawing are tested as plain
 * functions, without a window.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/ChannelPanel.h"
#include "app/controls/LabelValue.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/document/LayerPropertiesForm.h"
#include "app/panels/AnimationPanel.h"
#include "app/panels/LayersPanel.h"
#include "app/main/MainForm.h"
#include "core/picture/BlendModes.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/LayerCommands.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// A shown main window with one document; the layers panel shows its layers.
struct TFixture {
    // Has to outlive Form, hence first: members are destroyed in reverse order, and closing the
    // window may still raise prompts.
    TPromptScript Prompts;
    TMainForm Form;
    TPicSheet* Doc = nullptr;
    int FirstEntry = 0;

    explicit TFixture(int w = 60, int h = 40) {
        Form.resize(1000, 800);
        Form.show();
        Doc = Form.Documents().CreatePicture("layers", w, h, 1, false);
        // Marks where the test's own entries begin; whatever creating the picture recorded is left
        // out of HistoryNames.
        FirstEntry = Doc->History.Count();
        Form.RefreshMainWindow();
    }
    ~TFixture() {
        Form.CloseAllCommand();  // the prompt script answers "No" to saving
        Form.close();
    }
    TLayersPanel& Panel() { return *Form.LayersPanel(); }
    void Run(const char* path) {
        QAction* a = Form.Command(QString::fromUtf8(path));
        // A missing or disabled command fails with its menu path in the message and is not
        // triggered.
        QVERIFY2(a && a->isEnabled(), path);
        a->trigger();
    }
    // The names of the entries recorded since the picture was made.
    QStringList HistoryNames() const {
        QStringList out;
        for (int i = FirstEntry; i < Doc->History.Count(); ++i) out << QString::fromStdString(Doc->History.Entry(i).Name);
        return out;
    }
    // Collects the rows from index 0 up, so the bottom layer comes first. isHidden asks whether
    // the row itself was hidden, so a row that is merely scrolled out of sight still counts as
    // shown.
    QList<TChannelPanel*> ShownRows() {
        QList<TChannelPanel*> out;
        for (int i = 0; i < kLayerRowCount; ++i)
            if (!Panel().Row(i)->isHidden()) out << Panel().Row(i);
        return out;
    }
};

// Checks that the rows show the document's layers: one per layer, bottom layer lowest,
// captions, flags, current row highlighted.
void CheckRows(TFixture& f) {
    // Valid only for stacks without mask layers and with no more layers than there are rows,
    // because it expects row i to stand for layer i.
    const TLayerStack& layers = f.Doc->Pic.Layers;
    const int n = layers.Count();
    const int H = f.Panel().RowHeight();
    const QList<TChannelPanel*> rows = f.ShownRows();
    // Must come before the loop, which indexes rows up to n - 1.
    QCOMPARE(rows.size(), n);
    for (int i = 0; i < n; ++i) {
        TChannelPanel* row = rows[i];
        QCOMPARE(row, f.Panel().Row(i));
        QCOMPARE(row->Tag(), i);
        QCOMPARE(row->ChannelCaption(), QString::fromStdString(layers[i].Name));
        QCOMPARE(row->ChannelVisible(), layers[i].Visible);
        QCOMPARE(row->ChannelLocked(), layers[i].Locked);
        QCOMPARE(row->ChannelDrawable(), i == layers.CurrentIndex());
        // Rows are stacked downwards from the top layer: with 3 layers and a height of 25, layer 2
        // sits at 0, layer 1 at 25 and layer 0 at 50.
        QCOMPARE(row->geometry().top(), (n - i - 1) * H);
        QCOMPARE(row->height(), H);
        QCOMPARE(row->width(), f.Panel().Chsb()->viewport()->width());
    }
}

// Drops the alpha byte, so results can be compared with plain 0xRRGGBB values.
QRgb Pixel(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

} // namespace

class LayersPanelTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. Without it a row size
    // chosen in one test could carry over into the next, and many checks here count on rows 25
    // high.
    void init() { test::ClearConfig(); }

    void rowsFollowTheLayerCommands() {
        TFixture f;
        CheckRows(f);
        QVERIFY(f.Panel().isEnabled());
        QCOMPARE(f.Doc->Pic.Layers[0].Name, std::string("Background"));

        f.Run("Layers|Create layer|White");
        f.Run("Layers|Create layer|Transparent");
        QCOMPARE(f.Doc->Pic.LayerCount(), 3);
        CheckRows(f);
        QVERIFY(f.Panel().Row(2)->ChannelDrawable());

        f.Run("Layers|Move Down");  // layer 2 -> 1, stays current
        CheckRows(f);
        // The caption moves with the layer: "Layer 2" is now in the lower of the two rows and
        // remains the current one.
        QCOMPARE(f.Panel().Row(1)->ChannelCaption(), QStringLiteral("Layer 2"));
        QCOMPARE(f.Panel().Row(2)->ChannelCaption(), QStringLiteral("Layer 1"));

        f.Run("Layers|Lock");
        CheckRows(f);
        QVERIFY(f.Panel().Row(1)->ChannelLocked());
        f.Run("Layers|Unlock");
        QVERIFY(!f.Panel().Row(1)->ChannelLocked());

        f.Run("Layers|Move Up");
        CheckRows(f);
        f.Run("Layers|Delete");
        QCOMPARE(f.Doc->Pic.LayerCount(), 2);
        CheckRows(f);
        // Rows are hidden when their layer goes, not destroyed, which is why Row(2) can still be
        // asked here.
        QVERIFY(f.Panel().Row(2)->isHidden());

        f.Run("Layers|Flattern image");
        CheckRows(f);
        QCOMPARE(f.Panel().Row(0)->ChannelCaption(), QStringLiteral("Background"));

        // Eight commands ran but only six entries appear: Lock and Unlock record nothing. The two
        // create commands differ in the case of their first letter, and the comparison is exact.
        QCOMPARE(f.HistoryNames(), (QStringList{"Create Layer", "create Layer", "Layers Move", "Layers Move",
                                                "Layer Delete", "Flattern Image"}));
        QVERIFY(f.Prompts.Texts(TPromptKind::Error).isEmpty());
    }

    void panelButtonsRunTheCommands() {
        TFixture f;
        f.Panel().NewLayerButton()->click();
        f.Panel().NewLayerButton()->click();
        QCOMPARE(f.Doc->Pic.LayerCount(), 3);
        QCOMPARE(f.Doc->Pic.Layers[2].Bitmap.Alpha.Get(0, 0), 0);  // transparent layers
        f.Panel().MoveDownButton()->click();
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 1);
        f.Panel().MoveUpButton()->click();
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 2);
        f.Panel().DeleteLayerButton()->click();
        QCOMPARE(f.Doc->Pic.LayerCount(), 2);
        CheckRows(f);
        int dialogs = 0;
        f.Prompts.OnDialog = [&](QDialog& d) {
            // Adds 1 only for the layer properties dialog, so any other dialog would leave the
            // count at 0.
            dialogs += qobject_cast<TLPForm*>(&d) != nullptr;
            return int(QDialog::Rejected);
        };
        f.Panel().PropertiesButton()->click();
        QCOMPARE(dialogs, 1);
        // The rejected properties dialog leaves no entry, so the list ends with the delete.
        QCOMPARE(f.HistoryNames(), (QStringList{"create Layer", "create Layer", "Layers Move", "Layers Move",
                                                "Layer Delete"}));
    }

    void withoutADocumentEveryRowIsHidden() {
        TFixture f;
        f.Run("Layers|Create layer|White");
        QCOMPARE(f.ShownRows().size(), 2);
        // The document is gone from here on; the checks below use only the panel and the form,
        // never Doc.
        f.Form.CloseAllCommand();
        QCOMPARE(f.ShownRows().size(), 0);
        QVERIFY(!f.Panel().isEnabled());
        QVERIFY(!f.Form.Command(QStringLiteral("Layers|Delete"))->isEnabled());
        // Null is the panel's "no document" state, and setting it again must be harmless.
        f.Panel().Refresh(nullptr);
        QCOMPARE(f.ShownRows().size(), 0);
    }

    // The expected sizes fit a box of row height - 4 by twice that width: 42 x 21 for rows of 25,
    // 172 x 86 for rows of 90. The proportions are kept, fractions are cut off and no side falls
    // below 1.
    void thumbnailSize_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("square") << 25 << 100 << 100 << QSize(21, 21);
        QTest::newRow("twice as wide, at the cap") << 25 << 200 << 100 << QSize(42, 21);
        // The full height of 21 would need a width of 84, so the cap of 42 decides: 42 * 100 / 400
        // = 10.5, cut to 10.
        QTest::newRow("wider than the cap") << 25 << 400 << 100 << QSize(42, 10);
        QTest::newRow("90: very wide") << 90 << 1000 << 100 << QSize(172, 17);
        // 172 * 7 / 60000 is far below 1, so the height is raised to 1 instead of giving an empty
        // image.
        QTest::newRow("90: extremely wide") << 90 << 60000 << 7 << QSize(172, 1);
        // Here the height is the limit: 86 * 100 / 400 = 21.5, cut to 21.
        QTest::newRow("90: tall") << 90 << 100 << 400 << QSize(21, 86);
        // The box is 72 x 36. Full height would need a width of 84, so the width is capped at 72,
        // and 72 * 3 / 7 = 30.86 becomes 30, not 31.
        QTest::newRow("40: truncated") << 40 << 7 << 3 << QSize(72, 30);
        QTest::newRow("25: one pixel wide, very tall") << 25 << 1 << 5000 << QSize(1, 21);
    }
    void thumbnailSize() {
        QFETCH(int, row);
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(QSize, expected);
        QCOMPARE(LayerThumbnailSize(w, h, row), expected);
    }

    void thumbnailShowsTheLayerOverTheOptionColour() {
        // Left half opaque blue, right half fully transparent: nearest-pixel drawing gives
        // blue on the left of the inner rectangle and the background colour on the right.
        TLayer layer;
        // TColor keeps red in its lowest byte, so 0xFF0000 is blue here, while the same blue reads
        // 0x0000FF from a QImage.
        layer.Bitmap = TLayerBitmap(40, 20, TColor(0xFF0000), 255);
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x) layer.Bitmap.Alpha.Set(x, y, 0);
        const TColor green = 0x00FF00;
        // A one-pixel black frame leaves 40 x 19 of the 42 x 21 image for the layer. That is
        // exactly the bitmap's width, so without smoothing image column x shows layer column x -
        // 1.
        const QImage img = RenderLayerThumbnail(layer, QSize(42, 21), green, false);
        QCOMPARE(img.size(), QSize(42, 21));
        for (int x = 0; x < 42; ++x) {
            QCOMPARE(Pixel(img, x, 0), 0u);
            QCOMPARE(Pixel(img, x, 20), 0u);
        }
        for (int y = 0; y < 21; ++y) {
            QCOMPARE(Pixel(img, 0, y), 0u);
            QCOMPARE(Pixel(img, 41, y), 0u);
        }
        QCOMPARE(Pixel(img, 1, 1), 0x0000FFu);    // blue
        // Column 20 shows layer column 19, the last opaque one; column 21 shows layer column 20,
        // the first transparent one.
        QCOMPARE(Pixel(img, 20, 10), 0x0000FFu);
        QCOMPARE(Pixel(img, 21, 10), 0x00FF00u);  // the option colour shows through
        QCOMPARE(Pixel(img, 40, 19), 0x00FF00u);
        // Smoothed: half-covered edge pixels mix; the far ends stay pure.
        const QImage smooth = RenderLayerThumbnail(layer, QSize(42, 21), green, true);
        QCOMPARE(Pixel(smooth, 2, 10), 0x0000FFu);
        QCOMPARE(Pixel(smooth, 39, 10), 0x00FF00u);
    }

    void panelThumbnailsFollowRowHeightAndOptions() {
        TFixture f(400, 100);
        f.Form.Settings().OptBackcolor = 0x00FF00;
        f.Form.Settings().PreviewsQuality = false;
        // With the layer fully transparent the thumbnail shows nothing but the option colour, so
        // one sample is enough to prove that the setting is used.
        f.Doc->Pic.Layers[0].Bitmap.Alpha.FillBytes(0);
        // Writing to the layer directly bypasses the commands, so the test has to announce the
        // change and refresh the window itself.
        f.Doc->Changed();
        f.Form.RefreshMainWindow();
        TChannelPanel* row = f.Panel().Row(0);
        QCOMPARE(row->Thumbnail().size(), QSize(42, 10));
        QCOMPARE(Pixel(row->Thumbnail(), 5, 5), 0x00FF00u);
        QCOMPARE(row->ThumbnailImage()->size(), QSize(42, 10));
        // The thumbnail: 6 pixels right of the eye strip, centred; the caption 14 right of it.
        QCOMPARE(row->ThumbnailImage()->x(), 22 + 6);
        // Integer division: the gap of 15 gives an offset of 7, leaving the odd pixel below the
        // thumbnail.
        QCOMPARE(row->ThumbnailImage()->y(), (25 - 10) / 2);
        QCOMPARE(row->CaptionLabel()->x(), 22 + 6 + 42 + 14);
        // The lock is 16 x 16 and keeps 2 pixels clear of the right and bottom edges: 18 - 16 = 2.
        QCOMPARE(row->LockImage()->geometry(), QRect(row->width() - 18, 25 - 18, 16, 16));

        f.Panel().LayerPopup()->actions().at(3)->trigger();  // "Biggest"
        QCOMPARE(f.Form.Settings().LSize, 90);
        QCOMPARE(row->height(), 90);
        // The same 400 x 100 picture in the 172 x 86 box of a 90 row: the width is the limit, and
        // 172 / 4 = 43.
        QCOMPARE(row->Thumbnail().size(), QSize(172, 43));
    }

    void popupSizesChangeRowHeights_data() {
        // Position of the entry in the pop-up's action list; the caption column confirms that it
        // is the intended one.
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("height");
        QTest::newRow("Smaller") << 0 << "Smaller" << 30;
        QTest::newRow("Medium") << 1 << "Medium" << 40;
        QTest::newRow("Bigger") << 2 << "Bigger" << 60;
        QTest::newRow("Biggest") << 3 << "Biggest" << 90;
    }
    void popupSizesChangeRowHeights() {
        QFETCH(int, item);
        QFETCH(QString, caption);
        QFETCH(int, height);
        TFixture f;
        f.Run("Layers|Create layer|White");
        f.Run("Layers|Create layer|White");
        const int entries = f.Doc->History.Count();
        // A right-button release on a row opens the pop-up menu.
        QTest::mouseClick(f.Panel().Row(1), Qt::RightButton, {}, QPoint(100, 10));
        QMenu* popup = f.Panel().LayerPopup();
        QCOMPARE(popup->objectName(), QStringLiteral("LayerPopup"));
        // Polls with the event loop running, since the menu need not be open yet when the click
        // returns. It is hidden again before the action is triggered directly.
        QTRY_VERIFY(popup->isVisible());
        popup->hide();
        QAction* a = popup->actions().at(item);
        QCOMPARE(a->text(), caption);
        a->trigger();
        QCOMPARE(f.Form.Settings().LSize, height);
        QCOMPARE(f.Panel().RowHeight(), height);
        CheckRows(f);
        // Row height is a setting of the program, not of the picture, so it must not show up as an
        // undo step.
        QCOMPARE(f.Doc->History.Count(), entries);
    }

    void rowClicksChooseTheCurrentLayer() {
        TFixture f;
        f.Run("Layers|Create layer|White");
        f.Run("Layers|Create layer|White");
        const int entries = f.Doc->History.Count();
        QTest::mouseClick(f.Panel().Row(0), Qt::LeftButton, {}, QPoint(f.Panel().Row(0)->width() / 2, 3));
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 0);
        CheckRows(f);
        QCOMPARE(f.Panel().Row(0)->RowColour(), QApplication::palette().color(QPalette::Highlight));
        QCOMPARE(f.Panel().Row(2)->RowColour(), QApplication::palette().color(QPalette::Button));
        // Clicks that land on a row's caption or thumbnail must choose the layer just like clicks
        // on the row itself.
        QTest::mouseClick(f.Panel().Row(1)->CaptionLabel(), Qt::LeftButton);
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 1);
        QTest::mouseClick(f.Panel().Row(2)->ThumbnailImage(), Qt::LeftButton);
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 2);
        CheckRows(f);
        // Three changes of the current layer have recorded nothing.
        QCOMPARE(f.Doc->History.Count(), entries);
    }

    void eyeAndLockSetTheRowsLayerWithoutHistory() {
        TFixture f;
        f.Run("Layers|Create layer|White");
        f.Doc->Pic.Layers[1].Bitmap.Colour.Fill(0x0000FF);  // red over the white background
        f.Doc->Changed();
        f.Form.RefreshMainWindow();
        const int entries = f.Doc->History.Count();
        TChannelPanel* top = f.Panel().Row(1);
        QVERIFY(!top->EyeImage()->pixmap().isNull());

        TImageView* view = f.Form.TabOf(f.Doc->Slot)->Pic();
        // Draws the view into an image at viewport size and samples the middle of the picture, so
        // the test sees what the canvas would show and not just the layer flags.
        auto shownColour = [view] {  // the canvas at the picture's centre
            QImage img;
            view->RenderTo(img, view->viewport()->rect());
            const QRect pic = view->PictureRect();
            return Pixel(img, pic.center().x(), pic.center().y());
        };
        // Confirms that the red top layer is visible at first; otherwise the white seen after
        // hiding it would prove nothing.
        QCOMPARE(shownColour(), 0xFF0000u);

        QTest::mouseClick(top->EyeImage(), Qt::LeftButton);
        QVERIFY(!f.Doc->Pic.Layers[1].Visible);
        QCOMPARE(shownColour(), 0xFFFFFFu);  // the view shows the background now
        QVERIFY(!top->ChannelVisible());
        QVERIFY(top->EyeImage()->pixmap().isNull());
        QCOMPARE(f.Doc->History.Count(), entries);
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 1);  // the eye does not choose the layer
        QTest::mouseClick(top->EyeImage(), Qt::LeftButton);
        QVERIFY(f.Doc->Pic.Layers[1].Visible);

        // The lock of a row that is not the current layer's locks that row's layer.
        TChannelPanel* bottom = f.Panel().Row(0);
        QVERIFY(f.Doc->Pic.Layers[0].Locked);  // the background of a new picture
        QTest::mouseClick(bottom->LockImage(), Qt::LeftButton);
        QVERIFY(!f.Doc->Pic.Layers[0].Locked);
        QVERIFY(bottom->LockImage()->pixmap().isNull());
        QTest::mouseClick(bottom->LockImage(), Qt::LeftButton);
        QVERIFY(f.Doc->Pic.Layers[0].Locked);
        QVERIFY(!bottom->LockImage()->pixmap().isNull());
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 1);
        QVERIFY(!f.Doc->Pic.Layers[1].Locked);
        QCOMPARE(f.Doc->History.Count(), entries);
        CheckRows(f);
    }

    void comboAndSliderChangeTheCurrentLayerWithoutHistory() {
        TFixture f;
        f.Run("Layers|Create layer|White");
        f.Run("Layers|Create layer|White");
        const int entries = f.Doc->History.Count();
        QComboBox* combo = f.Panel().LayerModeCombo();
        TLabelValue* alpha = f.Panel().LayerAlpha();
        QCOMPARE(combo->objectName(), QStringLiteral("cxcbLayermode"));
        QCOMPARE(alpha->objectName(), QStringLiteral("lvLayerAlpha"));
        QCOMPARE(combo->count(), kBlendModeCount);
        // The panel's text at index 35 has no trailing comma, while the properties dialog lists
        // "Saturation," at the same index. The layer stores the index, so the two lists must keep
        // the same order.
        QCOMPARE(combo->itemText(35), QStringLiteral("Saturation"));
        QCOMPARE(alpha->Max(), 255);

        // Read before the change, because the check below relies on the version growing.
        const std::uint64_t version = f.Doc->Version();
        combo->setCurrentIndex(11);
        QCOMPARE(f.Doc->Pic.Layers[2].BlendMode, 11);
        QVERIFY(f.Doc->Version() > version);  // the view repaints
        alpha->SetValue(128);
        QCOMPARE(f.Doc->Pic.Layers[2].Opacity, 128);
        QCOMPARE(f.Doc->History.Count(), entries);

        // Choosing another layer shows its values without writing them anywhere.
        SetCurrentLayer(*f.Doc, 1);
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(alpha->Value(), 255);
        QCOMPARE(f.Doc->Pic.Layers[2].BlendMode, 11);
        QCOMPARE(f.Doc->Pic.Layers[2].Opacity, 128);
        QCOMPARE(f.Doc->Pic.Layers[1].BlendMode, 0);
        QCOMPARE(f.Doc->Pic.Layers[1].Opacity, 255);
        SetCurrentLayer(*f.Doc, 2);
        QCOMPARE(combo->currentIndex(), 11);
        QCOMPARE(alpha->Value(), 128);
    }

    void propertiesDialogSetsNameOpacityAndMode() {
        TFixture f;
        f.Run("Layers|Create layer|White");
        const int entries = f.Doc->History.Count();
        QStringList seen;
        f.Prompts.OnDialog = [&](QDialog& d) {
            auto* lp = qobject_cast<TLPForm*>(&d);
            if (!lp) return int(QDialog::Rejected);
            // Records what the dialog shows before anything is edited; the values are compared
            // after it has closed.
            seen << d.windowTitle() << lp->Edit1()->text() << QString::number(lp->lvAlpha()->Value())
                 << lp->cbMode()->currentText() << QString::number(lp->cbMode()->count())
                 << QString::number(lp->cbMode()->maxVisibleItems()) << lp->cbMode()->itemText(34);
            lp->Edit1()->setText(QStringLiteral("Sky"));
            lp->lvAlpha()->SetValue(100);
            lp->cbMode()->setCurrentIndex(lp->cbMode()->findText(QStringLiteral("Saturation,")));
            lp->OkButton()->click();
            return d.result();
        };
        f.Run("Layers|Layer Properties..");
        QCOMPARE(seen, (QStringList{"Layer Properties", "Layer 1", "255", "Normal", "38", "20", "Hue"}));
        // A reference into the layer stack. It serves for the rest of the test because no layer is
        // added, removed or moved after this point.
        const TLayer& l = f.Doc->Pic.Layers[1];
        QCOMPARE(l.Name, std::string("Sky"));
        QCOMPARE(l.Opacity, 100);
        QCOMPARE(l.BlendMode, 35);
        QCOMPARE(f.Doc->History.Count(), entries);
        QCOMPARE(f.Panel().Row(1)->ChannelCaption(), QStringLiteral("Sky"));
        // The dialog and the panel's own controls show the same values, so OK must refresh the
        // combo and slider as well as the caption.
        QCOMPARE(f.Panel().LayerModeCombo()->currentIndex(), 35);
        QCOMPARE(f.Panel().LayerAlpha()->Value(), 100);

        // Cancel after editing every field changes nothing.
        f.Prompts.OnDialog = [&](QDialog& d) {
            auto* lp = qobject_cast<TLPForm*>(&d);
            if (!lp) return int(QDialog::Rejected);
            seen = {lp->Edit1()->text(), QString::number(lp->lvAlpha()->Value()), lp->cbMode()->currentText()};
            lp->Edit1()->setText(QStringLiteral("Ground"));
            lp->lvAlpha()->SetValue(3);
            lp->cbMode()->setCurrentIndex(4);
            lp->CancelButton()->click();
            return d.result();
        };
        const bool modified = f.Doc->Modified;
        f.Run("Layers|Layer Properties..");
        // The second opening is filled from the layer as OK left it, not from the values shown the
        // first time.
        QCOMPARE(seen, (QStringList{"Sky", "100", "Saturation,"}));
        QCOMPARE(l.Name, std::string("Sky"));
        QCOMPARE(l.Opacity, 100);
        QCOMPARE(l.BlendMode, 35);
        // Compared with the flag as it was before the dialog opened, since the earlier edits may
        // already have set it.
        QCOMPARE(f.Doc->Modified, modified);
    }

    void propertiesApplyToTheLayerTheyWereFilledFrom() {
        // A playing animation makes another layer current while the dialog is open: OK still
        // writes to the layer the dialog shows.
        TFixture f;
        f.Run("Layers|Create layer|White");
        f.Run("Image|Animation|Create Animation");
        f.Prompts.OnDialog = [&](QDialog& d) {
            auto* lp = qobject_cast<TLPForm*>(&d);
            if (!lp) return int(QDialog::Rejected);
            // Makes layer 0 current behind the open dialog, which was filled from layer 1.
            f.Form.AnimationPanel()->ShowFrame(0);  // a tick while the dialog is open
            lp->Edit1()->setText(QStringLiteral("Sky"));
            lp->lvAlpha()->SetValue(90);
            lp->cbMode()->setCurrentIndex(4);
            lp->OkButton()->click();
            return d.result();
        };
        f.Run("Layers|Layer Properties..");
        // Proves that the current layer really changed; without this the checks on layer 1 would
        // not tell the two targets apart.
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 0);
        const TLayer& edited = f.Doc->Pic.Layers[1];
        QCOMPARE(edited.Name, std::string("Sky"));
        QCOMPARE(edited.Opacity, 90);
        QCOMPARE(edited.BlendMode, 4);
        const TLayer& other = f.Doc->Pic.Layers[0];
        QCOMPARE(other.Name, std::string("Background"));
        QCOMPARE(other.Opacity, 255);
        QCOMPARE(other.BlendMode, 0);
        QCOMPARE(f.Panel().Row(1)->ChannelCaption(), QStringLiteral("Sky"));
    }

    void maskLayersDrawIntoThePreviousRow() {
        TFixture f;
        f.Run("Layers|Create layer|White");
        f.Run("Layers|Create layer|White");
        f.Run("Layers|Create layer|White");
        // Four layers now give three rows, because the mask gets none of its own. Tag is the layer
        // index, so the rows read 0, 1 and 3 and no longer match their place in the list.
        f.Doc->Pic.Layers[2].IsMask = true;  // belongs to layer 1
        f.Doc->Pic.Layers[2].Bitmap.Colour.Fill(0);
        f.Doc->Changed();
        f.Form.RefreshMainWindow();
        const QList<TChannelPanel*> rows = f.ShownRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1]->Tag(), 1);
        QCOMPARE(rows[2]->Tag(), 3);
        QVERIFY(rows[1]->WithMask());
        QVERIFY(!rows[0]->WithMask() && !rows[2]->WithMask());
        QCOMPARE(rows[1]->MaskImage().size(), rows[1]->Thumbnail().size());
        QCOMPARE(Pixel(rows[1]->MaskImage(), 5, 5), 0u);  // the black mask, stretched
        // The position counts all four layers, the mask included: layer 1 sits at 50, not at 25.
        QCOMPARE(rows[1]->geometry().top(), (4 - 1 - 1) * 25);
        const QWidget* mask = rows[1]->MaskThumbnailImage();
        QVERIFY(!mask->isHidden());
        // With a mask the caption keeps its gap of 14, but measured from the mask picture instead
        // of the thumbnail.
        QCOMPARE(rows[1]->CaptionLabel()->x(), mask->x() + mask->width() + 14);

        // Without the mask the row loses its mask picture.
        f.Doc->Pic.Layers[2].IsMask = false;
        f.Form.RefreshMainWindow();
        QCOMPARE(f.ShownRows().size(), 4);
        QVERIFY(!f.Panel().Row(1)->WithMask());
        QVERIFY(f.Panel().Row(1)->MaskThumbnailImage()->isHidden());
    }

    void moreLayersThanRows() {
        // A tiny picture, since each of the 140 layers added below brings its own bitmap.
        TFixture f(4, 4);
        for (int i = 0; i < 140; ++i) f.Doc->Pic.Layers.Add();
        f.Doc->Changed();
        f.Form.RefreshMainWindow();
        QCOMPARE(f.Doc->Pic.LayerCount(), 141);
        const QList<TChannelPanel*> rows = f.ShownRows();
        QCOMPARE(rows.size(), kLayerRowCount);
        QCOMPARE(rows.last()->Tag(), kLayerRowCount - 1);
        // The layer added last is current, and index 140 is beyond the last row, so no row may be
        // highlighted.
        for (TChannelPanel* r : rows) QVERIFY(!r->ChannelDrawable());  // the current layer has no row
        // The offset is worked out from all 141 layers, not from the rows shown: (141 - 0 - 1) *
        // 25 = 3500.
        QCOMPARE(rows.first()->geometry().top(), 140 * 25);
        // Clicks on the shown rows still work, and the top layers come back after deletes.
        QTest::mouseClick(rows[5]->CaptionLabel(), Qt::LeftButton);
        QCOMPARE(f.Doc->Pic.Layers.CurrentIndex(), 5);
        f.Run("Layers|Flattern image");
        QCOMPARE(f.ShownRows().size(), 1);
        // With a single layer left, row and layer indexes match again, which CheckRows requires.
        CheckRows(f);
    }

    void currentRowIsScrolledIntoView() {
        TFixture f(4, 4);
        for (int i = 0; i < 40; ++i) f.Doc->Pic.Layers.Add();
        f.Doc->Changed();
        f.Form.RefreshMainWindow();
        QScrollArea* sb = f.Panel().Chsb();
        // Row geometry is in the coordinates of the scrolled content, and the scroll bar value is
        // the content line at the top of the viewport. QRect::bottom() is the last line inside the
        // row, hence the strict comparison.
        auto rowShown = [&](int i) {
            const QRect r = f.Panel().Row(i)->geometry();
            const int top = sb->verticalScrollBar()->value();
            return r.top() >= top && r.bottom() < top + sb->viewport()->height();
        };
        // The rows must overflow the viewport; otherwise both rows would be visible without
        // scrolling and the test would prove nothing.
        QVERIFY(sb->verticalScrollBar()->maximum() > 0);
        QVERIFY(rowShown(40));  // the top layer, current
        SetCurrentLayer(*f.Doc, 0);
        // Layer 0 is at the very bottom, at 40 * 25 = 1000, so choosing it must scroll the panel.
        // No refresh is called in between.
        QVERIFY(rowShown(0));
    }
};

QTEST_MAIN(LayersPanelTest)
#include "LayersPanelTest.moc"
