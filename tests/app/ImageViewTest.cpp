/*
 * Checks how TImageView maps coordinates, paints and passes on mouse presses. A test hands the
 * view a painter callback through SetPicture, sets zoom, colours, grid or selection, then has
 * RenderTo paint into a QImage whose pixels are compared with expected colours. Positions on that
 * image come from PictureRect, XBmp2Scr and YBmp2Scr, so the pixel checks rest on the mapping
 * tested in the first case. Because a change of zoom moves the picture, the rectangle is read
 * again after each one.
 */
#include <QScrollBar>
#include <QtTest>

#include "app/document/ImageView.h"

using namespace lumivra;

namespace {

// A view of a w x h picture whose pixel (x, y) is colour(x, y), 0xRRGGBB.
void SetPattern(TImageView& v, int w, int h, std::function<quint32(int, int)> colour) {
    // The callback gets a rectangle in picture coordinates, while dst starts at that rectangle's
    // top left pixel and stride counts pixels, not bytes. That is why r.left() and r.top() are
    // added for the colour but not for the index. The colour function is captured by value because
    // the view calls it after SetPattern has returned.
    v.SetPicture(w, h, [colour](const QRect& r, quint32* dst, int stride, const TCompositeBackground&) {
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) dst[y * stride + x] = 0xFF000000u | colour(r.left() + x, r.top() + y);
    });
}

// Drops the alpha byte so that results compare directly with 0xRRGGBB values.
QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

} // namespace

class ImageViewTest : public QObject {
    Q_OBJECT
private slots:
    void coordinatesFollowZoomAndCentring() {
        TImageView v;
        v.resize(400, 300);
        v.show();
        SetPattern(v, 100, 50, [](int, int) { return 0x808080u; });
        // Smaller than the view: centred.
        QCOMPARE(v.PictureRect(), QRect(150, 125, 100, 50));
        // Centring gives (400 - 100) / 2 = 150 and (300 - 50) / 2 = 125. A point left of the
        // picture maps to a negative coordinate instead of being clamped to 0.
        QCOMPARE(v.XScr2Bmp(150), 0);
        QCOMPARE(v.XScr2Bmp(149), -1);
        QCOMPARE(v.XBmp2Scr(10), 160);
        v.SetZoom(400);
        QCOMPARE(v.PictureRect().size(), QSize(400, 200));
        const int x0 = v.PictureRect().left();
        QCOMPARE(v.XBmp2Scr(3), x0 + 12);
        // At 400% a picture pixel covers four screen pixels, so offsets 12 to 15 belong to pixel 3
        // and offset 16 starts pixel 4.
        QCOMPARE(v.XScr2Bmp(x0 + 15), 3);
        QCOMPARE(v.XScr2Bmp(x0 + 16), 4);
        v.SetZoom(1000);  // larger than the view: scrolls
        QVERIFY(v.horizontalScrollBar()->maximum() > 0);
        // The scroll position is in zoomed pixels: 50 at ten screen pixels per picture pixel puts
        // picture column 5 at the left edge.
        v.SetViewXY(50, 0);
        QCOMPARE(v.XScr2Bmp(0), 5);
    }

    void backgroundFrameAndPicture() {
        TImageView v;
        v.resize(200, 200);
        v.show();
        v.SetColours(0x808080, 0xFF00FF, true, false);
        // Left half opaque red, right half fully transparent: the options' background shows.
        v.SetPicture(20, 10, [](const QRect& r, quint32* dst, int stride, const TCompositeBackground& background) {
            // Background.Colour keeps red in its low byte, so the channels are swapped round into
            // the 0xAARRGGBB order of dst.
            const quint32 back = 0xFF000000u | (GetRValue(background.Colour) << 16) |
                                 (GetGValue(background.Colour) << 8) | GetBValue(background.Colour);
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x) dst[y * stride + x] = r.left() + x < 10 ? 0xFFFF0000u : back;
        });
        QImage img;
        v.RenderTo(img, v.viewport()->rect());
        const QRect pic = v.PictureRect();
        QCOMPARE(At(img, 0, 0), 0x808080u);                                  // window colour
        // The frame lies just outside the picture, one pixel left of its rectangle, and covers no
        // picture pixel.
        QCOMPARE(At(img, pic.left() - 1, pic.top() + 2), 0x000000u);         // frame
        QCOMPARE(At(img, pic.left() + 2, pic.top() + 2), 0xFF0000u);         // picture
        QCOMPARE(At(img, pic.left() + 15, pic.top() + 2), 0xFF00FFu);        // background through
        v.SetColours(0x808080, 0xFF00FF, false, false);
        v.RenderTo(img, v.viewport()->rect());
        QCOMPARE(At(img, pic.left() - 1, pic.top() + 2), 0x808080u);         // no frame
    }

    void photoStyleShowsTransparencyAsACheckerboard() {
        // A fully transparent layer through the real compositor: with "PhotoStyle" the grey
        // and white squares (fixed to the picture), without it the options' background.
        TLayerStack layers;
        TLayer l;
        // Opacity 0 over a red fill: red in the result would mean the compositor ignored the
        // opacity.
        l.Bitmap = TLayerBitmap(32, 16, clRed, 0);
        layers.Append(std::move(l));
        TImageView v;
        v.resize(200, 200);
        v.show();
        v.SetColours(0x808080, 0xFF00FF, false, true);
        v.SetPicture(32, 16, [&layers](const QRect& r, quint32* dst, int stride, const TCompositeBackground& bg) {
            // QRect::right() and bottom() are the last pixel inside, while TRect ends one past it,
            // hence the + 1. A 32 pixel wide area has right() 31 and becomes 0 to 32.
            CompositeRect(layers, TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, dst, stride, bg);
        });
        QImage img;
        v.RenderTo(img, v.viewport()->rect());
        const QRect pic = v.PictureRect();
        // The squares alternate by column plus row: cell (0,0) is dark, (1,0) light and (1,1) dark
        // again. Sampling one pixel in from the corner stays off the cell edges.
        QCOMPARE(At(img, pic.left() + 1, pic.top() + 1), kCheckerDark & 0xFFFFFFu);
        QCOMPARE(At(img, pic.left() + kCheckerCell + 1, pic.top() + 1), kCheckerLight & 0xFFFFFFu);
        QCOMPARE(At(img, pic.left() + kCheckerCell + 1, pic.top() + kCheckerCell + 1), kCheckerDark & 0xFFFFFFu);
        v.SetColours(0x808080, 0xFF00FF, false, false);
        v.RenderTo(img, v.viewport()->rect());
        QCOMPARE(At(img, pic.left() + 1, pic.top() + 1), 0xFF00FFu);
        QCOMPARE(At(img, pic.left() + kCheckerCell + 1, pic.top() + 1), 0xFF00FFu);
    }

    void zoomedOutAndInShowTheRightPixels() {
        TImageView v;
        v.resize(300, 300);
        v.show();
        v.SetColours(0, 0, false, false);
        // Red encodes the column and green the row, so a wrong pixel shows which way it is off.
        // The largest value, 99 * 2 = 198, still fits a byte.
        SetPattern(v, 100, 100, [](int x, int y) { return quint32((x * 2) << 16 | (y * 2) << 8); });
        v.SetZoom(50);
        QImage img;
        v.RenderTo(img, v.viewport()->rect());
        QRect pic = v.PictureRect();
        QCOMPARE(pic.size(), QSize(50, 50));
        // At 50% screen pixel (10,20) shows picture pixel (20,40), so red is 40 and green 80. The
        // match is exact: blending columns 20 and 21 would give red 41.
        QCOMPARE(At(img, pic.left() + 10, pic.top() + 20), quint32(40 << 16 | 80 << 8));
        v.SetZoom(300);
        v.RenderTo(img, v.viewport()->rect());
        pic = v.PictureRect();
        // At 300% picture pixel (7,5) fills a 3 x 3 block from offset (21,15). The diagonal checks
        // that each of its rows and columns has the same colour, 14 and 10.
        for (int d = 0; d < 3; ++d)
            QCOMPARE(At(img, pic.left() + 3 * 7 + d, pic.top() + 3 * 5 + d), quint32(14 << 16 | 10 << 8));
        // A changed area repaints from the new pixels.
        v.SetPicture(100, 100, [](const QRect& r, quint32* dst, int stride, const TCompositeBackground&) {
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x) dst[y * stride + x] = 0xFF00FF00u;
        });
        v.RenderTo(img, v.viewport()->rect());
        QCOMPARE(At(img, v.PictureRect().left() + 1, v.PictureRect().top() + 1), 0x00FF00u);
    }

    // Qt Test runs the test of the same name once per row here, and QFETCH finds the values by
    // these column names.
    void pixelGridAboveTheThreshold_data() {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("drawn");
        // The threshold itself draws no grid: with 800 set, the zoom has to be higher.
        QTest::newRow("800% no grid") << 800.0 << "Grid" << false;
        QTest::newRow("900% grid") << 900.0 << "Grid" << true;
        QTest::newRow("900% points") << 900.0 << "Points" << true;
        QTest::newRow("900% other kind") << 900.0 << "Lines" << false;
    }
    void pixelGridAboveTheThreshold() {
        QFETCH(double, zoom);
        QFETCH(QString, kind);
        QFETCH(bool, drawn);
        TImageView v;
        v.resize(300, 300);
        v.show();
        v.SetColours(0x808080, 0, false, false);
        v.SetGrid(800, kind);
        SetPattern(v, 20, 20, [](int, int) { return 0x204060u; });
        v.SetZoom(zoom);
        QImage img;
        v.RenderTo(img, v.viewport()->rect());
        const int cx = v.XBmp2Scr(5), cy = v.YBmp2Scr(5);
        // Grid pixels invert the picture: 0xFFFFFF - 0x204060 = 0xDFBF9F.
        const quint32 inverse = 0xDFBF9Fu;
        QCOMPARE(At(img, cx, cy) == inverse, drawn);
        // Lines run along the cell's top and left edge; points only mark the corner.
        QCOMPARE(At(img, cx + 3, cy) == inverse, drawn && kind == QStringLiteral("Grid"));
        QCOMPARE(At(img, cx, cy + 3) == inverse, drawn && kind == QStringLiteral("Grid"));
        QCOMPARE(At(img, cx + 3, cy + 3), 0x204060u);
    }

    void selectionOutlineRunsAroundTheMask() {
        TImageView v;
        v.resize(200, 200);
        v.show();
        v.SetColours(0, 0x000000, false, false);
        // These colours have red in the low byte, so 0x0000FF is red and reads back from the image
        // as 0xFF0000.
        v.SetSelectionColours(0xFFFFFF, 0x0000FF);
        SetPattern(v, 50, 50, [](int, int) { return 0x000000u; });
        TByteMap mask(50, 50, 0);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 30; ++x) mask.Set(x, y, 255);
        v.SetSelectionMask(&mask);
        QVERIFY(v.HasSelectionOutline());
        QImage img;
        v.RenderTo(img, v.viewport()->rect());
        const int x = v.XBmp2Scr(15), y = v.YBmp2Scr(10);
        const quint32 top = At(img, x, y);
        // The outline alternates between two colours, so either one is accepted at a given point
        // of the top edge.
        QVERIFY(top == 0xFFFFFFu || top == 0xFF0000u);    // white or the second colour (red)
        QCOMPARE(At(img, v.XBmp2Scr(15), v.YBmp2Scr(15)), 0x000000u);  // inside untouched
        // The mask is changed in place after the view was given its address, so SelectionChanged
        // has to tell the view to work out the outline again.
        mask.FillBytes(0);
        v.SelectionChanged();
        QVERIFY(!v.HasSelectionOutline());
    }

    void mouseEventsReachTheHooks() {
        TImageView v;
        v.resize(200, 200);
        v.show();
        SetPattern(v, 50, 50, [](int, int) { return 0u; });
        QList<QPoint> downs;
        v.OnMouseDown = [&](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
            if (b == Qt::LeftButton) downs << QPoint(x, y);
        };
        // The 50 x 50 picture is centred at (75,75), so this press falls outside it. It still
        // reaches the hook, in viewport coordinates and not converted to picture pixels.
        QTest::mousePress(v.viewport(), Qt::LeftButton, {}, QPoint(30, 40));
        QCOMPARE(downs, QList<QPoint>{QPoint(30, 40)});
    }
};

// Q_OBJECT is used in a .cpp, so the moc output has to be included after the class.
QTEST_MAIN(ImageViewTest)
#include "ImageViewTest.moc"
