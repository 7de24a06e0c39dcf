// The picture browser: folder listing, thumbnails made off the GUI thread and cached by
// modification time, the embedded EXIF thumbnail, the tag table and "Open".
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <exiv2/exiv2.hpp>

#include "AppTestSupport.h"
#include "app/windows/PictureBrowser.h"
#include "app/windows/Thumbnails.h"
#include "core/io/PictureFormats.h"

using namespace lumivra;

namespace {

// Writes EXIF tags into a JPEG; `thumb` (optional) becomes its embedded thumbnail.
void Tag(const QString& path, const std::function<void(Exiv2::ExifData&)>& fill,
         const std::vector<std::uint8_t>& thumb = {}) {
    // The existing metadata is read before the new tags go in, because writeMetadata() puts the
    // whole set back into the file. The thumbnail is set last, on the same EXIF data the tags were
    // written to.
    auto image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    fill(image->exifData());
    if (!thumb.empty()) Exiv2::ExifThumb(image->exifData()).setJpegThumbnail(thumb.data(), long(thumb.size()));
    image->writeMetadata();
}

// Looks a row up by the caption in column 0 and returns the text beside it. The search starts at
// row 1 because row 0 has no caption. A missing row gives "<no row>" rather than an empty string,
// as empty is a value the tests expect for pictures without EXIF.
QString Value(TPBForm& form, const char* name) {
    for (int r = 1; r < form.Grid()->rowCount(); ++r)
        if (form.Grid()->item(r, 0)->text() == QString::fromUtf8(name)) return form.Grid()->item(r, 1)->text();
    return QStringLiteral("<no row>");
}

QRgb CentrePixel(const QImage& img) { return img.pixel(img.width() / 2, img.height() / 2); }

// Allows each channel to be off by up to 23, since JPEG coding and scaling shift flat colours a
// little. The two types order their bytes differently: a TColor holds red in its lowest byte, so
// 0x0000FF is red, and the channels must be compared through their own accessors.
bool Near(QRgb a, TColor b) {
    return std::abs(qRed(a) - int(GetRValue(b))) < 24 && std::abs(qGreen(a) - int(GetGValue(b))) < 24 &&
           std::abs(qBlue(a) - int(GetBValue(b))) < 24;
}

} // namespace

// The tests share one scratch folder, so each keeps its files in subfolders of its own. A test
// that listed the common root would see whatever the others had left there.
class PictureBrowserTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    QString Path(const QString& name) const { return FDir.filePath(name); }
    static void WriteFlat(const QString& path, int w, int h, TColor c) {
        WritePicture(path.toStdString(), {TPictureImage{TLayerBitmap(w, h, c, 255), 0}});
    }
    // Waits until the thumbnail of every file of the view is made.
    static bool Settled(TThumbnailView& view) {
        // qWaitFor runs the event loop between the checks, which lets results made off the GUI
        // thread arrive. If some file is still not ready after 10 seconds it returns false, and
        // the caller's QVERIFY fails.
        return QTest::qWaitFor(
            [&] {
                bool all = true;
                // The Thumbnail() call stands to the left of "&& all" on purpose: it is then made
                // for each file in every pass, even after one was found not ready. With the
                // operands swapped, the first unready file would cut off the calls for those after
                // it.
                for (int i = 0; i < view.Count(); ++i)
                    all = view.Loader().Thumbnail(QFileInfo(view.FileAt(i))).Ready && all;
                return all;
            },
            10000);
    }

private slots:
    // Plain text order would put "10.png" before "2.png"; natural order compares the numbers, 1,
    // 2, 10. The upper-case ending of "b.BMP" must count as a picture too.
    void foldersListOnlyPicturesInNaturalOrder() {
        QDir().mkpath(Path(QStringLiteral("list")));
        for (const char* n : {"10.png", "2.png", "b.BMP", "a.jpg", "1.png"})
            test::WriteTestPicture(Path(QStringLiteral("list/")) + QString::fromUtf8(n), 8, 8);
        // "readme.png.txt" has a picture ending in the middle of its name, and only the last
        // ending may decide.
        for (const char* n : {"notes.txt", "readme.png.txt"}) {
            QFile txt(Path(QStringLiteral("list/")) + QString::fromUtf8(n));
            QVERIFY(txt.open(QIODevice::WriteOnly));
        }
        QDir().mkpath(Path(QStringLiteral("list/sub.png")));  // a folder, not a picture
        QStringList names;
        for (const QFileInfo& fi : PictureFilesOf(Path(QStringLiteral("list")))) names << fi.fileName();
        QCOMPARE(names, (QStringList{"1.png", "2.png", "10.png", "a.jpg", "b.BMP"}));
        // A missing folder and an empty path both give an empty list, so callers need no check of
        // their own.
        QVERIFY(PictureFilesOf(Path(QStringLiteral("missing"))).isEmpty());
        QVERIFY(PictureFilesOf(QString()).isEmpty());
    }

    void columnsFollowTheThumbnailAreaWidth() {
        TPBForm form;
        form.show();
        // The expected counts agree with whole cells of 100 pixels: 441 holds four and 800 exactly
        // eight. A width of 99 would hold none, and the count is then held at 1.
        form.Thumbnails()->resize(441, 300);
        QCOMPARE(form.Thumbnails()->Columns(), 4);
        form.Thumbnails()->resize(800, 300);
        QCOMPARE(form.Thumbnails()->Columns(), 8);
        form.Thumbnails()->resize(99, 300);
        QCOMPARE(form.Thumbnails()->Columns(), 1);  // never none
        // The columns really are the view's: eight items in one row.
        QDir().mkpath(Path(QStringLiteral("cols")));
        // Nine files are one more than the eight columns checked below, so index 7 must end the
        // first row and index 8 must start the second.
        for (int i = 0; i < 9; ++i) WriteFlat(Path(QStringLiteral("cols/%1.png").arg(i)), 4, 4, 0x808080);
        form.SelectFolder(Path(QStringLiteral("cols")));
        QCOMPARE(form.Thumbnails()->Count(), 9);
        TThumbnailView* v = form.Thumbnails();
        // The view was last set to 99 pixels, one column, so it has to be widened again before the
        // rows are measured.
        v->resize(800, 300);
        const int row0 = v->visualRect(v->model()->index(0, 0)).top();
        QCOMPARE(v->visualRect(v->model()->index(7, 0)).top(), row0);
        QVERIFY(v->visualRect(v->model()->index(8, 0)).top() > row0);
    }

    void thumbnailsArriveAndFollowChangedFiles() {
        QDir().mkpath(Path(QStringLiteral("thumbs")));
        const QString file = Path(QStringLiteral("thumbs/pic.png"));
        WriteFlat(file, 300, 200, 0x0000FF);  // red
        TThumbnailStyle style;
        TThumbnailView view(style);
        view.resize(500, 400);
        view.show();
        // The spy is connected before the folder is set, so that a thumbnail finished early is
        // counted as well.
        QSignalSpy ready(&view.Loader(), &TThumbnailLoader::Ready);
        view.SetFolder(Path(QStringLiteral("thumbs")));
        // Painting the view asks for its thumbnails; they arrive by themselves.
        QTRY_COMPARE(ready.count(), 1);
        QVERIFY(Settled(view));
        auto t = view.Loader().Thumbnail(QFileInfo(file));
        QVERIFY(t.Ready);
        // The longer side becomes 160 and the other is cut down to a whole number: 200 * 160 / 300
        // = 106.67, giving 106.
        QCOMPARE(t.Image.size(), QSize(160, 106));  // fitted to the side, proportions kept
        QVERIFY(Near(CentrePixel(t.Image), 0x0000FF));

        // A changed file (new time and size) is made again; the old picture is not shown.
        WriteFlat(file, 100, 300, 0xFF0000);  // blue
        // ReadWrite opens the file without emptying it, and setFileTime() needs an open file.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The time is moved a minute ahead because two writes in quick succession could carry the
        // same modification time, and the cache would then have no reason to drop the red picture.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        f.close();
        view.SetFolder(Path(QStringLiteral("thumbs")));
        // The first question after the change must be answered with "not ready". A true here would
        // mean that the entry of the old file was still being accepted.
        QVERIFY(!view.Loader().Thumbnail(QFileInfo(file)).Ready);
        QVERIFY(Settled(view));
        t = view.Loader().Thumbnail(QFileInfo(file));
        QVERIFY(t.Ready);
        // Now the height is the longer side: 100 * 160 / 300 = 53.3, giving 53.
        QCOMPARE(t.Image.size(), QSize(53, 160));
        QVERIFY(Near(CentrePixel(t.Image), 0xFF0000));

        // A damaged file is ready with no picture, and is not asked for again and again.
        QFile bad(Path(QStringLiteral("thumbs/bad.png")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The PNG signature is correct but no valid chunk follows, so the file looks like a
        // picture and fails only when it is decoded.
        bad.write("\x89PNG\r\n\x1a\nnot really");
        bad.close();
        view.SetFolder(Path(QStringLiteral("thumbs")));
        QVERIFY(Settled(view));
        t = view.Loader().Thumbnail(QFileInfo(Path(QStringLiteral("thumbs/bad.png"))));
        QVERIFY(t.Ready);
        // Ready with a null image is how a failure is stored. Settled() depends on it, as a
        // damaged file that stayed unready would hold it up until the time limit.
        QVERIFY(t.Image.isNull());
        QCOMPARE(view.Loader().Pending(), 0);
    }

    // The photo and its embedded thumbnail have opposite colours, so the centre pixel tells which
    // of the two LoadScaledPicture() has used.
    void embeddedExifThumbnailServesJpegs() {
        QDir().mkpath(Path(QStringLiteral("exif")));
        const QString photo = Path(QStringLiteral("exif/photo.jpg"));
        WriteFlat(photo, 640, 480, 0x00FF00);  // green photo ...
        const auto thumb = EncodePicture("t.jpg", {TPictureImage{TLayerBitmap(160, 120, 0xFF00FF, 255), 0}});
        Tag(photo, [](Exiv2::ExifData& e) { e["Exif.Image.Orientation"] = std::uint16_t(6); }, thumb);  // ... magenta thumbnail
        const QImage fromExif = LoadScaledPicture(photo, 160, true);
        QVERIFY(Near(CentrePixel(fromExif), 0xFF00FF));
        // The embedded picture is 160 x 120, and the quarter turn swaps its sides.
        QCOMPARE(fromExif.size(), QSize(120, 160));  // turned upright: orientation 6 is a quarter turn
        // The preview reads the photo itself.
        const QImage full = LoadScaledPicture(photo, 1024, false);
        QVERIFY(Near(CentrePixel(full), 0x00FF00));
        // The photo is smaller than the 1024 asked for and is not enlarged; 640 x 480 is only
        // turned to 480 x 640.
        QCOMPARE(full.size(), QSize(480, 640));
        // Too small an embedded picture is passed over.
        const QImage big = LoadScaledPicture(photo, 400, true);
        QVERIFY(Near(CentrePixel(big), 0x00FF00));
    }

    void orientationsTurnPicturesUpright() {
        // A 2 x 1 picture, red then green; each orientation's upright picture.
        QImage img(2, 1, QImage::Format_RGB32);
        img.setPixel(0, 0, qRgb(255, 0, 0));
        img.setPixel(1, 0, qRgb(0, 255, 0));
        const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0);
        struct TCase {
            int Orientation;
            QSize Size;
            QRgb First;  // pixel (0, 0)
        };
        // Orientations 5 to 8 swap the sides. With 6 the left end turns to the top, so red comes
        // first; with 8 the right end does, so green does. Orientation 4 flips top and bottom,
        // which changes nothing in a single row. 9 lies outside the EXIF range of 1 to 8 and must
        // leave the picture as it is.
        const TCase cases[] = {{1, {2, 1}, R}, {2, {2, 1}, G}, {3, {2, 1}, G}, {4, {2, 1}, R},
                               {5, {1, 2}, R}, {6, {1, 2}, R}, {7, {1, 2}, G}, {8, {1, 2}, G}, {9, {2, 1}, R}};
        for (const TCase& c : cases) {
            const QImage out = OrientImage(img, c.Orientation);
            QCOMPARE(out.size(), c.Size);
            // The cases share this line, so the message carries the orientation to show which one
            // failed.
            QVERIFY2(out.pixel(0, 0) == c.First, qPrintable(QString::number(c.Orientation)));
        }
    }

    void selectingFillsTheTagTable() {
        QDir().mkpath(Path(QStringLiteral("tags")));
        struct TCase {
            const char* File;
            std::int32_t Num, Den;  // exposure time
            const char* Shown;
        };
        // 4/1000 is reduced by its common factor 4 to 1/250. 166667/10000000 has no common factor,
        // and its expected text has both parts divided by ten, with 16666.7 rounded to 16667. Zero
        // and whole seconds keep their denominator of 1.
        const TCase cases[] = {{"a.jpg", 4, 1000, "1/250 sec"},
                               {"b.jpg", 166667, 10000000, "16667/1000000 sec"},
                               {"c.jpg", 0, 1, "0/1 sec"},
                               {"d.jpg", 2, 1, "2/1 sec"}};
        for (const TCase& c : cases) {
            const QString p = Path(QStringLiteral("tags/")) + QString::fromUtf8(c.File);
            WriteFlat(p, 40, 30, 0x336699);
            Tag(p, [&](Exiv2::ExifData& e) {
                e["Exif.Photo.ExposureTime"] = Exiv2::URational(std::uint32_t(c.Num), std::uint32_t(c.Den));
                e["Exif.Image.Make"] = "Maker";
                Exiv2::DataValue title(Exiv2::unsignedByte);
                // The XP tags hold UTF-16 text as plain bytes, low byte first and closed by a zero
                // character, so the value is built as bytes and not as a string.
                const Exiv2::byte utf16[] = {'S', 0, 0xFC, 0, 'd', 0, 0, 0};  // "Süd"
                title.read(utf16, sizeof utf16, Exiv2::littleEndian);
                // add() stores a copy of the value, so the local title may end with this function
                // before the file is written.
                e.add(Exiv2::ExifKey("Exif.Image.XPSubject"), &title);
            });
        }
        WriteFlat(Path(QStringLiteral("tags/e.png")), 40, 30, 0x336699);  // no EXIF at all
        TPBForm form;
        form.resize(838, 471);
        form.SelectFolder(Path(QStringLiteral("tags")));
        QCOMPARE(form.Thumbnails()->Count(), 5);
        // Row 0 has no caption and the tags fill rows 1 to 46, which makes 47 rows.
        QCOMPARE(form.Grid()->rowCount(), 47);
        QCOMPARE(form.Grid()->item(0, 0)->text(), QString());
        QCOMPARE(form.Grid()->item(1, 0)->text(), QStringLiteral("ImageDescription"));
        QCOMPARE(form.Grid()->item(46, 0)->text(), QStringLiteral("XP Subject"));
        // The file names sort in the order of the cases, so the index of a case is also the index
        // of its thumbnail; "e.png" follows as index 4.
        for (int i = 0; i < 4; ++i) {
            form.Thumbnails()->Select(i);
            QCOMPARE(form.FileName(), Path(QStringLiteral("tags/")) + QString::fromUtf8(cases[i].File));
            QCOMPARE(Value(form, "ExposureTime"), QString::fromUtf8(cases[i].Shown));
            QCOMPARE(Value(form, "Make"), QStringLiteral("Maker"));
            // The literal is split before "d" because d is a hexadecimal digit and would otherwise
            // be read as part of the \xBC escape.
            QCOMPARE(Value(form, "XP Subject"), QString::fromUtf8("S\xC3\xBC" "d"));
            QVERIFY(!form.Preview()->Picture().isNull());
        }
        // A picture without EXIF: empty texts and zeros, nothing left from the last one.
        form.Thumbnails()->Select(4);
        QCOMPARE(Value(form, "Make"), QString());
        QCOMPARE(Value(form, "ExposureTime"), QStringLiteral("0/1 sec"));
        QCOMPARE(Value(form, "Flash"), QStringLiteral("0"));
        QCOMPARE(Value(form, "XP Subject"), QString());
    }

    void xpRowsScrollIntoView() {
        TPBForm form;
        form.resize(838, 471);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableWidget* grid = form.Grid();
        // A row counts as shown only if it lies wholly inside the viewport; the rectangle is in
        // viewport coordinates, so a row scrolled off the top has a negative top.
        auto shown = [grid](int row) {
            const QRect r = grid->visualItemRect(grid->item(row, 1));
            return r.top() >= 0 && r.bottom() < grid->viewport()->height();
        };
        // The last row must start out of view, or the scrolling below would prove nothing.
        QVERIFY(!shown(46));
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        for (int r = 42; r <= 46; ++r) QVERIFY2(shown(r), qPrintable(QString::number(r)));
    }

    void openHandsTheRememberedNameAndHides() {
        QDir().mkpath(Path(QStringLiteral("open")));
        WriteFlat(Path(QStringLiteral("open/x.png")), 10, 10, 0x808080);
        TPBForm form;
        QStringList handed;
        form.OnOpen = [&](const QString& name) { handed << name; };
        form.ShowBrowser(Path(QStringLiteral("open")));
        QVERIFY(form.isVisible());
        QCOMPARE(form.Folder(), Path(QStringLiteral("open")));
        // Before any selection: an empty name, and nothing breaks.
        form.OpenButton()->click();
        QCOMPARE(handed, QStringList{QString()});
        QVERIFY(!form.isVisible());
        // Called without a folder, the browser keeps the one it had, so item 0 is still "x.png".
        form.ShowBrowser();
        form.Thumbnails()->Select(0);
        form.OpenButton()->click();
        QCOMPARE(handed.last(), Path(QStringLiteral("open/x.png")));
        form.ShowBrowser();
        form.CloseButton()->click();
        QVERIFY(!form.isVisible());
        // Close hides the window as Open does but hands over no name, so the count stays at the
        // two Open clicks.
        QCOMPARE(handed.size(), 2);
        // An empty folder leaves the view empty.
        QDir().mkpath(Path(QStringLiteral("empty")));
        form.SelectFolder(Path(QStringLiteral("empty")));
        QCOMPARE(form.Thumbnails()->Count(), 0);
    }
};

QTEST_MAIN(PictureBrowserTest)
#include "PictureBrowserTest.moc"
