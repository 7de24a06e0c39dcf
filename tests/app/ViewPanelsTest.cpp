/*
 * Tests the panels around the picture view: the navigator with its zoom slider, the pixel preview,
 * the histogram and the window title. The calculations behind the navigator are checked alone with
 * tables of numbers; the other tests mostly run a whole main form. There a picture is created in
 * the form's document table, its pixels are written directly, the document is marked as changed
 * and the form is refreshed, which brings the new state to the panels. That order matters wherever
 * a test edits pixels. Other tests go the opposite way and use a panel, slider or tab to see the
 * document or the view follow.
 */
#include <QAction>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/LabelValue.h"
#include "app/document/ColorPick.h"
#include "app/document/ImageView.h"
#include "app/document/PicSheetTab.h"
#include "app/panels/HistogramPanel.h"
#include "app/main/MainDocuments.h"
#include "app/main/MainForm.h"
#include "app/panels/PixelPreview.h"
#include "app/panels/ViewPanels.h"
#include "core/picture/DocumentTable.h"
#include "core/pixels/Resample.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// A w x h document of the form's table with a pattern in colour and alpha, shown.
TPicSheet* MakePicture(TMainForm& form, int w, int h, bool patternAlpha = false) {
    // The new picture also becomes the active one, and the tests rely on that when they create a
    // second picture.
    TPicSheet* d = form.Documents().CreatePicture("pic", w, h, 1, false);
    TLayerBitmap& b = d->Pic.CurrentLayer().Bitmap;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The remainders keep each channel between 0 and 255: at x = 40 red is 280 % 256 = 24.
            // Neighbouring pixels differ, so a wrong filter or a shifted picture shows up in a
            // comparison.
            b.Colour.SetColor(x, y, RGB(x * 7 % 256, y * 5 % 256, (x * y) % 256));
            if (patternAlpha) b.Alpha.Set(x, y, std::uint8_t((x + y) * 4 % 256));
        }
    // The pixels were written behind the document's back, so it is told first and the form is
    // refreshed afterwards.
    d->Changed();
    form.RefreshMainWindow();
    return d;
}

// The slider is looked up by its object name, and the result is null if no child has it.
TLabelValue* ZoomSlider(TMainForm& form) { return form.findChild<TLabelValue*>(QStringLiteral("Zoom")); }

// Delivers the event directly and returns after the widget has handled it, so results can be
// checked on the next line. "button" is the one that caused the event and "buttons" are those held
// down: a drag is a move with NoButton and LeftButton.
void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

class ViewPanelsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test, so settings stored by one test do not reach the next.
    void init() { test::ClearConfig(); }

    // The proportions decide which side fills the area. 300 x 100 is 3.0 wide to high against 184
    // / 84 = 2.19, so the width fills it and the height becomes 100 x 184 / 300 = 61.3, cut to 61.
    // The scale keeps its exact value and is not recalculated from the rounded size.
    void thumbnailFitsTheArea() {
        struct Case {
            int W, H, AreaW, AreaH, ThumbW, ThumbH;
            double Scale;
        } cases[] = {
            {300, 100, 184, 84, 184, 61, 184.0 / 300},  // wider than the area: full width
            {100, 300, 184, 84, 28, 84, 84.0 / 300},    // taller: full height
            {184, 84, 184, 84, 184, 84, 1.0},           // same proportions: by the height
            {368, 168, 184, 84, 184, 84, 0.5},
            {5000, 2, 184, 84, 184, 1, 184.0 / 5000},   // never thinner than a pixel
            {2, 2, 184, 84, 84, 84, 42.0},              // small pictures are enlarged
        };
        for (const Case& c : cases) {
            const TThumbnailFit f = FitThumbnail(c.W, c.H, c.AreaW, c.AreaH);
            QCOMPARE(f.Width, c.ThumbW);
            QCOMPARE(f.Height, c.ThumbH);
            QCOMPARE(f.Scale, c.Scale);
        }
    }

    void navigatorDrawsTheCurrentLayerCentred() {
        TPicSheet doc;
        doc.Pic = TPicture(300, 100);
        TLayerBitmap& b = doc.Pic.CurrentLayer().Bitmap;
        // Squares of 10 x 10 pixels in black and white, which give the filters edges to work on.
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 100; ++y) b.Colour.SetColor(x, y, (x / 10 + y / 10) % 2 ? clBlack : clWhite);
        for (int y = 0; y < 100; ++y)
            for (int x = 150; x < 300; ++x) b.Alpha.Set(x, y, 0);  // the right half transparent

        TNavigator nav;
        // A margin of 8 pixels on each side leaves 184 x 84, the area used in the table above.
        nav.resize(200, 100);
        for (bool quality : {true, false}) {
            nav.SetPreviewsQuality(quality);
            // The filter setting is followed by a refresh, which builds the thumbnail again with
            // it.
            nav.Refresh(&doc);
            QVERIFY(nav.ThumbnailShown());
            QCOMPARE(nav.ThumbnailSize(), QSize(184, 61));
            QCOMPARE(nav.Scale(), 184.0 / 300);
            // The thumbnail is centred: 8 from the left and (100 - 61) / 2 = 19 from the top. The
            // frame runs one pixel outside it on all sides.
            QCOMPARE(nav.FrameRect(), QRect(7, 18, 186, 63));
            QCOMPARE(nav.ThumbnailRect(), QRect(8, 19, 184, 61));
            TLayerBitmap want;
            Resample(b, want, 184, 61, quality ? TResampleFilter::Hermite : TResampleFilter::None);
            for (int y = 0; y < 61; ++y) {
                // Columns below 92 come from the opaque left half, so column 10 must equal the
                // plain resampled colour. Column 183 lies in the transparent half.
                QCOMPARE(nav.Bitmap().GetColor(10, y), want.Colour.GetColor(10, y));
                QCOMPARE(nav.Bitmap().GetColor(183, y), TColor(0xFF00FF));  // transparent: magenta
            }
        }
        // The visible area becomes a red outline in thumbnail pixels.
        nav.SetVisibleArea(QRect(30, 10, 150, 50));
        // Each number is multiplied by 184 / 300 and rounded: 30 gives 18.4, 10 gives 6.1, 150
        // gives 92 and 50 gives 30.7, which becomes 31.
        QCOMPARE(nav.VisibleRect(), QRect(18, 6, 92, 31));
        const QImage shown = nav.Rendered();
        QCOMPARE(shown.pixel(18, 6), qRgb(255, 0, 0));
        // A width of 92 starting at 18 ends at column 18 + 91, so the outline's last pixel is
        // there and the next column is already outside.
        QCOMPARE(shown.pixel(18 + 91, 6 + 30), qRgb(255, 0, 0));
        QVERIFY(shown.pixel(18 + 92, 6 + 30) != qRgb(255, 0, 0));
        QVERIFY(shown.pixel(50, 20) != qRgb(255, 0, 0));  // no fill

        nav.Refresh(nullptr);
        QVERIFY(!nav.ThumbnailShown());
    }

    // The pointer minus half the rectangle is the wanted corner in thumbnail pixels, which is then
    // scaled to the layer and the zoom. In the first case x is (92 - 20) x 2000 / 184 x 2 = 1565.2
    // and y is (46 - 15) x 1000 / 92 x 2 = 673.9. The result is not limited to the picture, so a
    // pointer at the corner gives negative positions.
    void scrollPositionCentresOnThePointer() {
        struct Case {
            int LayerW, LayerH;
            double Zoom;
            QPoint At;
            QSize Rect, Nav;
            QPoint Want;
        } cases[] = {
            // 2000 x 1000 at 200 % on a 184 x 92 thumbnail, rectangle 40 x 30.
            {2000, 1000, 200, {92, 46}, {40, 30}, {184, 92}, {1565, 674}},
            {2000, 1000, 200, {0, 0}, {40, 30}, {184, 92}, {-435, -326}},
            // Odd rectangle sides halve with integer division: (10 - 41 / 2) = -10.
            {100, 100, 100, {10, 10}, {41, 41}, {100, 100}, {-10, -10}},
            // Results round to even: 2.5 -> 2, 3.5 -> 4.
            {5, 7, 100, {1, 1}, {0, 0}, {2, 2}, {2, 4}},
        };
        for (const Case& c : cases)
            QCOMPARE(NavigatorScrollPosition(c.LayerW, c.LayerH, c.Zoom, c.At, c.Rect, c.Nav), c.Want);
    }

    void clickingTheNavigatorScrollsTheView() {
        // Declared before the form and therefore destroyed after it, so the script is still there
        // while the form closes.
        TPromptScript prompts;
        TMainForm form;
        form.resize(1000, 750);
        form.show();
        // The sizes used below come from the layout, so the window has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        TPicSheet* doc = MakePicture(form, 2000, 1000);
        TNavigator* nav = form.Navigator();
        QVERIFY(nav->ThumbnailShown());
        // 16 is the navigator's margin of 8 pixels, taken on both sides.
        const TThumbnailFit fit = FitThumbnail(2000, 1000, nav->width() - 16, nav->height() - 16);
        QCOMPARE(nav->ThumbnailSize(), QSize(fit.Width, fit.Height));

        SetDocumentZoom(form, *doc, 200);
        TImageView* view = form.TabOf(doc->Slot)->Pic();
        const QRect before = nav->VisibleRect();
        // Makes sure that the view shows only a part of the picture, so that there is room to
        // scroll in.
        QVERIFY(before.width() < nav->ThumbnailSize().width() / 2);

        // A press in the middle of the thumbnail centres the view on the picture's middle.
        SendMouse(nav, QEvent::MouseButtonPress, nav->ThumbnailRect().center(), Qt::LeftButton, Qt::LeftButton);
        const QRect vis = view->VisiblePictureRect();
        // One thumbnail pixel covers 1 / scale picture pixels, so this allows an error of two
        // thumbnail pixels. At a scale of 0.09 that is about 22 picture pixels.
        const double slack = 2 / nav->Scale();
        QVERIFY2(std::abs(vis.center().x() - 1000) <= slack, qPrintable(QString::number(vis.center().x())));
        QVERIFY2(std::abs(vis.center().y() - 500) <= slack, qPrintable(QString::number(vis.center().y())));
        // The rectangle followed.
        const QPoint mid(nav->ThumbnailSize().width() / 2, nav->ThumbnailSize().height() / 2);
        QVERIFY(std::abs(nav->VisibleRect().center().x() - mid.x()) <= 2);
        QVERIFY(std::abs(nav->VisibleRect().center().y() - mid.y()) <= 2);

        // Dragging to the top-left corner scrolls to the picture's top-left.
        SendMouse(nav, QEvent::MouseMove, nav->ThumbnailRect().topLeft(), Qt::NoButton, Qt::LeftButton);
        // With the pointer in the corner the calculated position is negative, as in the table
        // above, and the view has to stop at 0.
        QCOMPARE(view->ViewX(), 0);
        QCOMPARE(view->ViewY(), 0);
        QCOMPARE(nav->VisibleRect().topLeft(), QPoint(0, 0));
        SendMouse(nav, QEvent::MouseButtonRelease, nav->ThumbnailRect().topLeft(), Qt::LeftButton, Qt::NoButton);
        // A move without the button held does nothing.
        SendMouse(nav, QEvent::MouseMove, nav->ThumbnailRect().center(), Qt::NoButton, Qt::NoButton);
        QCOMPARE(view->ViewX(), 0);

        // Scrolling the view itself moves the rectangle.
        view->SetViewXY(view->horizontalScrollBar()->maximum(), 0);
        // At the far right the rectangle's right edge meets the thumbnail's edge. One pixel is
        // allowed because left and width are rounded separately.
        QVERIFY(std::abs(nav->VisibleRect().left() + nav->VisibleRect().width() - nav->ThumbnailSize().width()) <= 1);

        // The thumbnail follows the panel's size once resizing pauses.
        nav->resize(nav->width() + 60, nav->height() + 40);
        const TThumbnailFit bigger = FitThumbnail(2000, 1000, nav->width() - 16, nav->height() - 16);
        // The new thumbnail does not come with the resize event itself, so the comparison is
        // repeated while the event loop runs.
        QTRY_COMPARE(nav->ThumbnailSize(), QSize(bigger.Width, bigger.Height));

        // Without a document the thumbnail and the zoom slider are hidden.
        form.CloseAllCommand();
        QVERIFY(!nav->ThumbnailShown());
        // isHidden tells whether the slider itself was hidden, whatever the state of its parents,
        // while isVisible would also be false inside a hidden panel.
        QVERIFY(ZoomSlider(form)->isHidden());
        form.close();
    }

    void zoomCommandsMoveTheSlider() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        form.show();
        TPicSheet* doc = MakePicture(form, 300, 200);
        // Sets a known starting zoom, so that the steps below do not depend on the zoom a new
        // picture opens with.
        form.Command(QStringLiteral("View|Actual size"))->trigger();
        TLabelValue* slider = ZoomSlider(form);
        QVERIFY(!slider->isHidden());
        QCOMPARE(slider->Value(), 100);
        form.Command(QStringLiteral("View|Zoom in"))->trigger();
        QCOMPARE(slider->Value(), 200);
        // Four steps divide 200 by 16 and end at 12.5, a value that the whole numbers of the
        // slider cannot hold.
        for (int i = 0; i < 4; ++i) form.Command(QStringLiteral("View|Zoom out"))->trigger();
        // 12.5 %: the slider shows 12 (ties to even) and does not set the zoom to 12.
        QCOMPARE(doc->Zoom(), 12.5);
        QCOMPARE(slider->Value(), 12);
        form.Command(QStringLiteral("View|Actual size"))->trigger();
        QCOMPARE(slider->Value(), 100);
        // The slider sets the zoom.
        slider->SetValue(300);
        // The value set on the slider must arrive both in the document and in the view that shows
        // it.
        QCOMPARE(doc->Zoom(), 300.0);
        QCOMPARE(form.TabOf(doc->Slot)->Pic()->Zoom(), 300.0);
        // A zoom set on the document moves the slider through the view's change.
        SetDocumentZoom(form, *doc, 150);
        QCOMPARE(slider->Value(), 150);
        form.close();
    }

    void pixelPreviewResamplesSmallPictures() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        TPixelPreview* pp = form.PixelPreview();
        QVERIFY(!pp->isEnabled());  // no document
        auto* sizes = pp->findChild<QComboBox*>(QStringLiteral("PreviewSize"));
        auto* method = pp->findChild<QComboBox*>(QStringLiteral("Method"));
        QVERIFY(sizes && method);
        // Size and method are chosen while there is no picture, and must still be in force when
        // the first one appears.
        sizes->setCurrentIndex(sizes->findText(QStringLiteral("64x64")));
        method->setCurrentIndex(method->findText(QStringLiteral("bicubic")));
        QCOMPARE(pp->Method(), TResampleFilter::Bilinear);  // the list's "bicubic" is bilinear

        TPicSheet* icon = MakePicture(form, 32, 32, true);
        QVERIFY(pp->isEnabled());
        TLayerBitmap want;
        // The expected picture is made by the same resampling call, so the comparison covers the
        // panel's choice of source layer, size and filter, and not the filter's own arithmetic.
        Resample(icon->Pic.CurrentLayer().Bitmap, want, 64, 64, TResampleFilter::Bilinear);
        QCOMPARE(pp->Box()->Picture().Width(), 64);
        QVERIFY(pp->Box()->Picture() == want);

        // The lists take effect at the next update.
        method->setCurrentIndex(method->findText(QStringLiteral("bilinear")));
        sizes->setCurrentIndex(sizes->findText(QStringLiteral("16x16")));
        // Both lists have changed by now, yet the preview keeps its 64 pixels until the update
        // below.
        QCOMPARE(pp->Box()->Picture().Width(), 64);
        form.UpdateNavigator();
        // The counterpart of the check above: the entry "bilinear" selects the bicubic filter.
        Resample(icon->Pic.CurrentLayer().Bitmap, want, 16, 16, TResampleFilter::Bicubic);
        QVERIFY(pp->Box()->Picture() == want);

        // A picture larger than 128 x 128 leaves the preview as it was.
        MakePicture(form, 200, 200);
        // The large picture is really the active one, so the unchanged preview is not simply the
        // icon being drawn again.
        QVERIFY(form.ActiveDocument() != icon);
        QVERIFY(pp->Box()->Picture() == want);
        // One side over 128 is enough for the picture to count as too large.
        MakePicture(form, 128, 129);
        QVERIFY(pp->Box()->Picture() == want);
        form.CloseAllCommand();
        QVERIFY(!pp->isEnabled());
        form.close();
    }

    void pixelPreviewBackgroundColour() {
        TPromptScript prompts;
        TMainForm form;
        TPixelPreview* pp = form.PixelPreview();
        QCOMPARE(pp->Box()->Background(), kPixelPreviewBackground);
        QStringList asked;
        bool accept = true;
        // The hook takes the place of the colour dialog. It changes the colour only when it
        // accepts, and returning false stands for Cancel. It refers to the local variables above,
        // so it has to be removed before they go out of scope, which happens at the end of the
        // test.
        SetColorPickHook([&](TColor& c, const QString& prompt) {
            asked << prompt;
            if (accept) c = RGB(0, 0, 255);
            return accept;
        });
        auto* button = pp->findChild<QPushButton*>(QStringLiteral("Color"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Color"));
        button->click();  // the panel is disabled without a document
        QVERIFY(asked.isEmpty());
        MakePicture(form, 8, 8);
        button->click();
        QCOMPARE(asked, QStringList{QStringLiteral("Select Background Color")});
        QCOMPARE(pp->Box()->Background(), RGB(0, 0, 255));
        accept = false;
        button->click();
        QCOMPARE(pp->Box()->Background(), RGB(0, 0, 255));  // Cancel keeps it
        // The box shows its background around and through the preview.
        pp->Box()->SetPicture(TLayerBitmap(16, 16, clWhite, 0));
        pp->Box()->resize(128, 128);
        const QImage img = pp->Box()->grab().toImage();
        // The preview's pixels are white with alpha 0, so blue in the middle shows that the alpha
        // is respected. The point (2, 2) lies outside the 16 x 16 preview and shows the plain
        // background.
        QCOMPARE(QColor(img.pixel(64, 64)), QColor(0, 0, 255));
        QCOMPARE(QColor(img.pixel(2, 2)), QColor(0, 0, 255));
        SetColorPickHook({});
        form.close();
    }

    void histogramFollowsTheActivePicture() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        THistogramPanel* panel = form.Histogram();
        auto button = [&](const char* n) { return panel->findChild<QRadioButton*>(QString::fromUtf8(n)); };
        // No channel may be marked before a picture exists. The same lookup proves that the four
        // buttons are there, so later calls can use them without a null check.
        for (const char* n : {"Red", "Green", "Blue", "Gray"}) QVERIFY2(button(n) && !button(n)->isChecked(), n);
        QVERIFY(!panel->Box()->HasHistogram());

        // As soon as a picture is shown the box counts it: grey, until a channel is chosen.
        TPicSheet* first = MakePicture(form, 4, 2);
        TLayerBitmap& bmp = first->Pic.CurrentLayer().Bitmap;
        // 4 x 2 gives 8 pixels: 7 keep this colour and one gets the next, so the expected counts
        // are 7 and 1.
        bmp.Colour.Fill(RGB(10, 20, 30));
        bmp.Colour.SetColor(3, 1, RGB(200, 100, 50));
        first->Changed();
        form.RefreshMainWindow();
        QCOMPARE(panel->Attached(), first);
        QVERIFY(panel->Box()->HasHistogram());
        QCOMPARE(panel->Box()->Channel(), THistogramChannel::Gray);
        QVERIFY(button("Gray")->isChecked());
        QCOMPARE(panel->Box()->Histogram()[18], 7u);  // 0.299 x 10 + 0.587 x 20 + 0.114 x 30

        button("Green")->click();
        QVERIFY(button("Green")->isChecked());
        QCOMPARE(panel->Box()->Channel(), THistogramChannel::Green);
        QCOMPARE(panel->Box()->Histogram()[20], 7u);
        QCOMPARE(panel->Box()->Histogram()[100], 1u);

        // It follows changes of its picture ...
        bmp.Colour.SetColor(0, 0, RGB(0, 100, 0));
        first->Changed();
        form.RefreshMainWindow();
        // One pixel went from green 20 to green 100, so the counts change from 7 and 1 to 6 and 2.
        QCOMPARE(panel->Box()->Histogram()[20], 6u);
        QCOMPARE(panel->Box()->Histogram()[100], 2u);

        // ... and the active tab, with the channel chosen.
        TPicSheet* second = MakePicture(form, 3, 3);
        second->Pic.CurrentLayer().Bitmap.Colour.Fill(RGB(255, 0, 0));
        second->Changed();
        form.RefreshMainWindow();
        QCOMPARE(form.ActiveDocument(), second);
        QCOMPARE(panel->Attached(), second);
        QCOMPARE(panel->Box()->Channel(), THistogramChannel::Green);
        // Pure red has no green, so all 3 x 3 pixels are counted at 0. This also shows that the
        // green channel was kept for the new picture.
        QCOMPARE(panel->Box()->Histogram()[0], 9u);
        // There is no refresh after this line: the tab's own change signal has to attach the
        // histogram to the other document.
        form.Tabs()->setCurrentIndex(0);  // back to the first tab, as a click on it does
        QCOMPARE(form.ActiveDocument(), first);
        QCOMPARE(panel->Attached(), first);
        QCOMPARE(panel->Box()->Histogram()[100], 2u);
        form.Tabs()->setCurrentIndex(1);
        // A click on a button attaches with its channel.
        button("Gray")->click();
        QCOMPARE(panel->Attached(), second);
        QCOMPARE(panel->Box()->Channel(), THistogramChannel::Gray);
        QCOMPARE(panel->Box()->Histogram()[76], 9u);  // pure red: 0.299 x 255
        // Closing the pictures leaves the box blank.
        form.Command(QStringLiteral("File|Close"))->trigger();
        // The second picture was active and is closed first, which makes the remaining one active.
        // Closing that one as well detaches the panel.
        QCOMPARE(panel->Attached(), first);
        form.Command(QStringLiteral("File|Close"))->trigger();
        QCOMPARE(panel->Attached(), nullptr);
        QVERIFY(!panel->Box()->HasHistogram());
        form.close();
    }

    void titleFollowsTheActiveTab() {
        TPromptScript prompts;
        TMainForm form;
        form.resize(900, 700);
        QCOMPARE(form.windowTitle(), QStringLiteral("Lumivra"));
        MakePicture(form, 4, 4);
        // Only the stored name changes here. The title shows it later, when the tab is selected
        // again, and then without the folders.
        form.Documents().Active()->FileName = "/some/folder/first.png";
        form.Documents().CreatePicture("second", 4, 4, 1, false);
        form.RefreshMainWindow();
        // A picture without a file name is shown under the name it was created with.
        QCOMPARE(form.windowTitle(), QStringLiteral("second - Lumivra"));
        form.Tabs()->setCurrentIndex(0);
        QCOMPARE(form.windowTitle(), QStringLiteral("first.png - Lumivra"));
        form.Tabs()->setCurrentIndex(1);
        QCOMPARE(form.windowTitle(), QStringLiteral("second - Lumivra"));
        form.Command(QStringLiteral("File|Close All"))->trigger();
        // With no picture left, the title returns to the bare program name it had at the start.
        QCOMPARE(form.windowTitle(), QStringLiteral("Lumivra"));
        form.close();
    }
};

// The macro supplies a main function, so this test is built as a program of its own.
QTEST_MAIN(ViewPanelsTest)
#include "ViewPanelsTest.moc"
