// Closing and saving never lose a change: the close question with Cancel (also at exit, in
// the real message box), the document's write options and EXIF data through the menus.
#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <exiv2/exiv2.hpp>
#include <lcms2.h>

#include "AppTestSupport.h"
#include "app/main/MainForm.h"
#include "core/picture/DocumentTable.h"

using namespace lumivra;
using test::TPromptScript;

namespace {

// The text is "Picture:" followed by the document's name, which here is "Picture" as well; a
// document named "a" gives "Picture:a not saved...".
const QString kQuestion = QStringLiteral("Picture:Picture not saved. Save it before close?");

// A shown main window with one changed new picture named "Picture". The welcome screen of
// the first showing is answered by a script that is gone afterwards.
struct TWindow {
    TMainForm Form;
    TWindow() {
        // Lives only as long as the constructor. Questions asked later appear as real message
        // boxes, which TBoxAnswer needs, unless the test makes a script of its own.
        TPromptScript welcome;
        Form.resize(900, 700);
        Form.show();
        // Runs the event loop until the first activation has happened, so that the welcome screen
        // comes up while the script can still answer it.
        QTRY_VERIFY(Form.ActivatedOnce());
    }
    // Leaves the document with Modified set and one history entry, the state the tests compare
    // with after a refused close. The reference belongs to the form's document table and is good
    // only while the picture is open.
    TPicSheet& Changed() {
        TPicSheet* d = Form.Documents().CreatePicture("Picture", 8, 6, 1, false);
        Form.RefreshMainWindow();
        d->Pic.CurrentLayer().Bitmap.Colour.Fill(clRed);
        d->Changed();
        return *d;
    }
};

// Answers the next real message box (Esc, or a click on a button), and tells what it asked
// and offered.
struct TBoxAnswer {
    QString Text;
    QMessageBox::StandardButtons Buttons;
    // Has to be running before the box opens: the box holds up the call that shows it, and only a
    // timer firing in the box's own event loop can then answer. The handler keeps a pointer to
    // this object, so the object must stay where it is.
    QTimer Poll;
    explicit TBoxAnswer(QMessageBox::StandardButton click = QMessageBox::NoButton) {
        Poll.setInterval(5);
        QObject::connect(&Poll, &QTimer::timeout, [this, click] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            // Stopped before the answer is given, so one TBoxAnswer answers one box and leaves
            // later ones to the next.
            Poll.stop();
            // Text and buttons are taken first, because the answer closes the box.
            Text = box->text();
            Buttons = box->standardButtons();
            // NoButton is the default and stands for Esc.
            if (click == QMessageBox::NoButton)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->button(click)->click();
        });
        Poll.start();
    }
};

// A file that cannot be opened gives an empty array, which the caller's size check then catches.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// FDir is one temporary folder for the whole run, shared by all tests and removed with the object,
// so each test picks file names that the others do not use.
class DataSafetyTest : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

private slots:
    // QtTest calls this before each test function, so no test sees the configuration left by an
    // earlier one.
    void init() { test::ClearConfig(); }

    void escOnTheCloseQuestionKeepsThePicture() {
        // Every way of closing asks with Yes, No and Cancel; Esc keeps the picture open and
        // the program running.
        const char* ways[] = {"window close", "File|Exit", "File|Close", "File|Close All"};
        for (const char* way : ways) {
            // A new window for each way, as the last step of every round closes it.
            TWindow w;
            TPicSheet& doc = w.Changed();
            TBoxAnswer esc;
            if (QString::fromUtf8(way) == QStringLiteral("window close"))
                w.Form.close();
            else
                w.Form.Command(QString::fromUtf8(way))->trigger();
            // If no box had appeared, Text would still be empty and this would fail, so it also
            // proves that the question was asked.
            QCOMPARE(esc.Text, kQuestion);
            QCOMPARE(esc.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            QVERIFY2(w.Form.isVisible(), way);
            QCOMPARE(w.Form.Documents().OpenCount(), 1);
            QCOMPARE(w.Form.Tabs()->count(), 1);
            QCOMPARE(w.Form.ActiveDocument(), &doc);
            QVERIFY(doc.Modified);
            QCOMPARE(doc.History.Count(), 1);
            // No closes it, and then the window.
            TBoxAnswer no(QMessageBox::No);
            w.Form.close();
            QCOMPARE(no.Text, kQuestion);
            QVERIFY(!w.Form.isVisible());
            QCOMPARE(w.Form.Documents().OpenCount(), 0);
        }
    }

    // Yes alone does not close the picture; it goes only after a successful save. The three cases
    // end the save in the dialog, in the writing, and not at all.
    void yesKeepsThePictureUnlessItWasWritten() {
        struct TCase {
            const char* What;
            QString SaveTo;     // empty: the save dialog is cancelled
            bool Closed;
            int Errors;
        } cases[] = {
            {"save dialog cancelled", QString(), false, 0},
            {"the file cannot be written", FDir.filePath(QStringLiteral("missing/folder/x.png")), false, 1},
            {"saved", FDir.filePath(QStringLiteral("kept.png")), true, 0},
        };
        for (const TCase& c : cases) {
            TWindow w;
            w.Changed();
            TPromptScript prompts;
            prompts.Choices = {TPrompt::TChoice::Yes};
            // With no file name in the script the save dialog counts as cancelled.
            if (!c.SaveTo.isEmpty()) prompts.Files = {c.SaveTo};
            w.Form.close();  // the shutdown
            QCOMPARE(prompts.Texts(TPromptKind::Question), QStringList{kQuestion});
            QCOMPARE(prompts.Count(TPromptKind::SaveFile), 1);
            QCOMPARE(prompts.Count(TPromptKind::Error), c.Errors);
            QVERIFY2(w.Form.isVisible() == !c.Closed, c.What);
            QCOMPARE(w.Form.Documents().OpenCount(), c.Closed ? 0 : 1);
            // Reading the file back shows that the changed red picture was written, not just that
            // a file appeared.
            if (c.Closed) QCOMPARE(ReadPicture(c.SaveTo.toStdString())[0].Bitmap.Colour.GetColor(0, 0), clRed);
        }
    }

    void cancelStopsCloseAllAtThatPicture() {
        TWindow w;
        TPromptScript prompts;
        for (const char* n : {"a", "b", "c"}) {
            TPicSheet* d = w.Form.Documents().CreatePicture(n, 4, 4, 1, false);
            d->Changed();
        }
        w.Form.RefreshMainWindow();
        // No lets "a" go and Cancel stops at "b", so "c" is never asked about: two questions, and
        // two tabs left.
        prompts.Choices = {TPrompt::TChoice::No, TPrompt::TChoice::Cancel};
        w.Form.Command(QStringLiteral("File|Close All"))->trigger();
        QCOMPARE(prompts.Texts(TPromptKind::Question),
                 (QStringList{QStringLiteral("Picture:a not saved. Save it before close?"),
                              QStringLiteral("Picture:b not saved. Save it before close?")}));
        QCOMPARE(w.Form.Tabs()->count(), 2);
        QCOMPARE(QString::fromStdString(w.Form.ActiveDocument()->FileName), QStringLiteral("b"));
        // The tab text goes on after a comma; only the part before it is the name.
        QCOMPARE(w.Form.Tabs()->tabText(w.Form.Tabs()->currentIndex()).section(QLatin1Char(','), 0, 0),
                 QStringLiteral("b"));
        // "b" and "c" are still changed, so closing the window needs two answers.
        prompts.Choices = {TPrompt::TChoice::No, TPrompt::TChoice::No};
        w.Form.close();
        QVERIFY(!w.Form.isVisible());
    }

    void everySavePassesTheDocumentsWriteOptions() {
        // Two colours asked for: the PNG is written with a palette (colour type 3).
        TWindow w;
        TPromptScript prompts;
        const QString opened = FDir.filePath(QStringLiteral("opened.png"));
        test::WriteTestPicture(opened, 8, 8);
        QVERIFY(w.Form.OpenPicture(opened));
        TPicSheet& doc = *w.Form.ActiveDocument();
        doc.WriteOptions.PngColours = 2;
        doc.Changed();
        struct TCase {
            const char* Command;
            QString Target;
        } cases[] = {
            {"File|Save", opened},
            {"File|Save as", FDir.filePath(QStringLiteral("copy.png"))},
        };
        for (const TCase& c : cases) {
            // Removed first, so the bytes read below must come from this save and not from the
            // test picture written at the start.
            QFile::remove(c.Target);
            prompts.Files = {c.Target};
            w.Form.Command(QString::fromUtf8(c.Command))->trigger();
            const QByteArray bytes = FileBytes(c.Target);
            // A PNG starts with an 8 byte signature, then 8 bytes of length and chunk name, 4 each
            // of width and height, and the bit depth at offset 24. The colour type is at offset
            // 25, so the size is checked before reading it.
            QVERIFY2(bytes.size() > 26, c.Command);
            QCOMPARE(int(bytes[25]), 3);
        }
        // A TIFF goes through the multi-image writer with the same options: the profile the
        // document keeps is embedded.
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        // Without a buffer the call only reports the size needed; the second call fills the buffer
        // made to that size.
        cmsSaveProfileToMem(srgb, nullptr, &size);
        std::vector<std::uint8_t> profile(size);
        cmsSaveProfileToMem(srgb, profile.data(), &size);
        cmsCloseProfile(srgb);
        doc.WriteOptions.IccProfile = profile;
        const QString tif = FDir.filePath(QStringLiteral("copy.tif"));
        prompts.Files = {tif};
        w.Form.Command(QStringLiteral("File|Save as"))->trigger();
        QCOMPARE(ReadPictureMetadata(tif.toStdString()).IccProfile, profile);
    }

    void openingAndSavingKeepTheCameraTags() {
        // A camera JPEG, 12 x 8 stored, to be shown turned a quarter clockwise: the red block
        // stored at the top left is then at the top right.
        const std::string camera = FDir.filePath(QStringLiteral("camera.jpg")).toStdString();
        TLayerBitmap stored(12, 8, RGB(128, 128, 128), 255);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) stored.Colour.SetColor(x, y, clRed);
        TWriteOptions best;
        // The highest quality keeps the JPEG loss small enough for the colour limits checked at
        // the end.
        best.JpegQuality = 100;
        WritePicture(camera, {TPictureImage{stored, 0}}, best);
        {
            auto image = Exiv2::ImageFactory::open(camera);
            image->readMetadata();
            Exiv2::ExifData& exif = image->exifData();
            exif["Exif.Image.Make"] = "Camera Maker";
            exif["Exif.Image.Model"] = "Model X";
            exif["Exif.Image.Orientation"] = std::uint16_t(6);
            exif["Exif.Photo.DateTimeOriginal"] = "2024:05:06 07:08:09";
            exif["Exif.Photo.PixelXDimension"] = std::uint32_t(12);
            exif["Exif.Photo.PixelYDimension"] = std::uint32_t(8);
            image->writeMetadata();
        }
        TWindow w;
        TPromptScript prompts;
        prompts.Files = {QString::fromStdString(camera)};
        w.Form.Command(QStringLiteral("File|Open"))->trigger();
        const TPicSheet* doc = w.Form.ActiveDocument();
        QVERIFY(doc);
        // The picture is turned while opening, so the stored 12 x 8 becomes 8 x 12.
        QCOMPARE(doc->Pic.Width(), 8);
        QCOMPARE(doc->Pic.Height(), 12);
        QCOMPARE(w.Form.InfoList()->topLevelItem(3)->text(1), QStringLiteral("Model X"));
        for (const char* name : {"again.jpg", "again.png"}) {
            const QString target = FDir.filePath(QString::fromUtf8(name));
            prompts.Files = {target};
            w.Form.Command(QStringLiteral("File|Save as"))->trigger();
            auto image = Exiv2::ImageFactory::open(target.toStdString());
            image->readMetadata();
            const Exiv2::ExifData& exif = image->exifData();
            // A missing tag becomes "(none)", so the comparison fails with a readable value
            // instead of reading past the end of the tags.
            auto tag = [&](const char* key) {
                const auto it = exif.findKey(Exiv2::ExifKey(key));
                return it == exif.end() ? QStringLiteral("(none)") : QString::fromStdString(it->toString());
            };
            QCOMPARE(tag("Exif.Image.Make"), QStringLiteral("Camera Maker"));
            QCOMPARE(tag("Exif.Image.Model"), QStringLiteral("Model X"));
            QCOMPARE(tag("Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09"));
            // The saved pixels are already upright. A kept value of 6 would make a viewer turn
            // them a second time; the pixel dimensions below have to follow the turned picture for
            // the same reason.
            QCOMPARE(tag("Exif.Image.Orientation"), QStringLiteral("1"));
            QCOMPARE(tag("Exif.Photo.PixelXDimension"), QStringLiteral("8"));
            QCOMPARE(tag("Exif.Photo.PixelYDimension"), QStringLiteral("12"));
            const auto back = ReadPicture(target.toStdString());
            QCOMPARE(back[0].Bitmap.Width(), 8);
            // A stored pixel (x, y) moves to (7 - y, x), so the block at 0..3 in both directions
            // ends up at x 4..7, y 0..3. (6, 1) lies inside it and (1, 10) in the grey. The limits
            // leave room for JPEG loss.
            QVERIFY(GetRValue(back[0].Bitmap.Colour.GetColor(6, 1)) > 200);  // the red block, upright
            QVERIFY(GetGValue(back[0].Bitmap.Colour.GetColor(6, 1)) < 60);
            QVERIFY(GetRValue(back[0].Bitmap.Colour.GetColor(1, 10)) < 160);
        }
    }
};

QTEST_MAIN(DataSafetyTest)
#include "DataSafetyTest.moc"
