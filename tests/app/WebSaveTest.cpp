// The Save for Web window and the multi-image save options window, alone and from the main
// window's commands.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/controls/LabelValue.h"
#include "app/document/ImageView.h"
#include "app/main/MainForm.h"
#include "app/output/IconSave.h"
#include "app/output/WebSave.h"
#include "core/io/PictureFormats.h"
#include "core/io/WebSave.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/RasterOps.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

// Every pixel differs from its neighbours.
TLayerBitmap Gradient(int w, int h) {
    // Red grows by 3 per column and green by 5 per row, each cut to a byte, so one step in either
    // direction changes at least one channel even where it wraps: column 86 gives 258, stored as
    // 2, while column 85 gives 255.
    TLayerBitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.Colour.SetColor(x, y, RGB(std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t((x * 7 + y * 13) & 255)));
    return b;
}

// Noise: compresses badly, so files are large.
TLayerBitmap Noise(int w, int h) {
    TLayerBitmap b(w, h);
    // The fixed seed makes the noise the same on every run, so sizes measured from it do not vary
    // between runs.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < b.Colour.SizeBytes(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of this kind of generator repeat after very
        // few steps; the lowest one merely alternates, and such a pattern would compress well.
        b.Colour.Data()[i] = std::uint8_t(seed >> 24);
    }
    return b;
}

// A picture of exactly n colours.
TLayerBitmap Colours(int w, int h, int n) {
    TLayerBitmap b(w, h);
    // Pixel i gets colour number i % n, split into a low byte in red and the rest in green: with n
    // = 300, number 299 becomes red 43, green 1. The picture needs at least n pixels to hold them
    // all, as 48 x 48 = 2304 does for 300.
    for (int i = 0; i < w * h; ++i) b.Colour.SetColor(i % w, i / w, RGB(std::uint8_t(i % n), std::uint8_t((i % n) / 256), 7));
    return b;
}

// Stops at the first byte that is not zero, so one channel of one pixel that differs is enough to
// make the answer false.
bool AllBlack(const TRaster& r) {
    for (std::size_t i = 0; i < r.SizeBytes(); ++i)
        if (r.Data()[i]) return false;
    return true;
}

// A file that cannot be opened gives an empty array rather than a failure, so a missing file shows
// up in the caller's comparison with the bytes it expected.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. QVERIFY returns from this helper alone: a failed open marks the
// test as failed, but the calling test runs on. The file is closed when f goes out of scope, so
// the bytes can be read back right after the call.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads two bytes with the low one first, as the icon format stores its numbers. Each goes through
// uint8_t first because a plain char may be signed: bytes 18 00 (hex) give 24. The byte at at + 1
// must exist.
std::uint16_t U16(const QByteArray& b, int at) { return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8)); }

// A document holding the given layers, opened as if from fileName.
TPicSheet& OpenLayers(TMainForm& form, const std::string& fileName, std::vector<TOpenedImage> images, bool animated = false) {
    // The pictures go straight into the document table without passing through the form's open
    // command, so the main window has to be refreshed by hand to take notice of the new document.
    TPicSheet& doc = form.Documents().OpenImages(fileName, std::move(images), animated);
    form.RefreshMainWindow();
    return doc;
}

} // namespace

// Qt Test runs each private slot except init as a test of its own, all on one object. The tests
// drive real windows through their controls, while a TPromptScript answers the file dialogs,
// questions and modal windows that would otherwise wait for a user. A test fills in the script
// before the click or command that uses it, and reads the recorded requests afterwards.
class WebSaveTest : public QObject {
    Q_OBJECT
private:
    // One folder serves all tests of a run and goes away with the object. Files left by one test
    // are still there for the next, so a test that expects a file to be absent must use a name of
    // its own or remove the file first.
    QTemporaryDir FDir;
    QString Path(const QString& name) const { return FDir.filePath(name); }

private slots:
    // Qt Test calls init before each test function, so this is repeated for every test rather than
    // done once for the class.
    void init() { ClearConfig(); }

    // --- Save for Web

    void panelsFollowTheFormatAndThePngType() {
        TWOForm form;
        // Format and PngType are indexes into the two combo boxes. The remaining flags say which
        // panels, and which controls inside the PNG panel, must then be visible.
        struct TCase {
            int Format, PngType;
            bool Gif, Jpg, Png, Png8Parts, Alpha;
        } cases[] = {
            {0, 0, true, false, false, true, false},   // GIF
            {1, 0, false, true, false, true, false},   // JPEG: only its own panel
            {2, 0, false, false, true, true, false},   // PNG-8: colours, compression, filter
            {2, 1, false, false, true, false, true},   // PNG-24: "Alpha-Channel" instead
        };
        for (const TCase& c : cases) {
            form.PngBox()->setCurrentIndex(c.PngType);
            form.FormatBox()->setCurrentIndex(c.Format);
            QCOMPARE(form.GIFPanel()->isVisibleTo(&form), c.Gif);
            QCOMPARE(form.JPGPanel()->isVisibleTo(&form), c.Jpg);
            QCOMPARE(form.PNGPanel()->isVisibleTo(&form), c.Png);
            // Visibility is asked relative to the PNG panel, not to the window. That is why the
            // GIF and JPEG rows expect true here although the panel itself is hidden: what counts
            // is whether the control was hidden inside its panel. The casts give the list a single
            // element type, since the controls are of different classes.
            for (QWidget* w : {static_cast<QWidget*>(form.PNGBitBox()), static_cast<QWidget*>(form.PNGBitLabel()),
                               static_cast<QWidget*>(form.CompVal()), static_cast<QWidget*>(form.FilterLabel()),
                               static_cast<QWidget*>(form.PNGFBox())})
                QCOMPARE(w->isVisibleTo(form.PNGPanel()), c.Png8Parts);
            QCOMPARE(form.ACheck()->isVisibleTo(form.PNGPanel()), c.Alpha);
        }
    }

    void startsWithTheDocumentedSettings() {
        TWOForm form;
        const TWebSaveSettings s = form.Settings();
        QCOMPARE(form.FormatBox()->currentText(), QStringLiteral("PNG Image"));
        // Colour counts are kept as list positions: index i stands for 2 to the power i + 1
        // colours, so 7 means 256 and index 3, used further down, means 16.
        QVERIFY(s.Format == TWebFormat::Png && s.Png8 && s.PngColoursIndex == 7 && !s.PngAlpha && s.PngCompression == 0);
        QVERIFY(s.PngFilter == TPngRowFilter::Paeth && s.GifColoursIndex == 7 && !s.GifTransparent && !s.GifInterlaced);
        QVERIFY(s.JpegQuality == 80 && s.JpegSmoothing == 0 && s.JpegColourSpace == TJpegColourSpace::YCbCr);
        QVERIFY(s.JpegHuffman && s.JpegProgressive && s.LimitKb == 100);
        QCOMPARE(form.ZValue()->Value(), 100);
        QCOMPARE(form.ZValue()->Min(), 10);
        QCOMPARE(form.ZValue()->Max(), 1600);
        // The lists' grey remarks: the item 256 shows 8 bit; the limits show Kb.
        QCOMPARE(form.BitCombo()->itemText(7), QStringLiteral("256"));
        QCOMPARE(form.BitCombo()->Remark(7), QStringLiteral("8 bit"));
        QCOMPARE(form.PNGBitBox()->Remark(0), QStringLiteral("1 bit"));
        // The blank before Kb belongs to the remark, so the comparison includes it.
        QCOMPARE(form.LCombo()->Remark(0), QStringLiteral(" Kb"));
        QCOMPARE(form.LCombo()->RemarkOffset(), 40);
        QCOMPARE(form.BitCombo()->RemarkOffset(), 30);
        QCOMPARE(form.Tabs()->tabText(0), QStringLiteral("Result"));
        QCOMPARE(form.Tabs()->tabText(1), QStringLiteral("Losses"));
        QCOMPARE(form.Tabs()->tabText(2), QStringLiteral("Source"));
    }

    // Each preview writes the scratch file, measures it, and shows what decoding it gives.
    void previewShowsTheFileAsEncoded() {
        // Declared first so that it records what happens during the whole test; the last check
        // reads it to prove that no error message came up on the way.
        TPromptScript prompts;
        TWOForm form;
        const TLayerBitmap picture = Gradient(90, 70);
        form.Prepare(picture, Path("pic.png"));
        form.PngBox()->setCurrentIndex(1);  // PNG-24: lossless
        // Previews finish some time after the setting changed. Size, result and losses belong to
        // the new settings only after this wait, so every change below is followed by one before
        // anything is read.
        form.WaitForPreview();
        const QString scratch = TWOForm::ScratchPath(TWebFormat::Png);
        QVERIFY(scratch.startsWith(TempFolder()));
        QVERIFY(scratch.endsWith(QStringLiteral("temp.png")));
        QCOMPARE(form.LastSize(), QFileInfo(scratch).size());
        QVERIFY(form.Result() == picture);
        QVERIFY(AllBlack(form.Losses()));  // nothing lost: the Losses tab is black

        form.FormatBox()->setCurrentIndex(1);  // JPEG
        // A quality this low makes sure that colours really change, so that the check for a Losses
        // picture that is not black has something to find.
        form.JQuality()->SetValue(20);
        form.WaitForPreview();
        const QString jpeg = TWOForm::ScratchPath(TWebFormat::Jpeg);
        QCOMPARE(form.LastSize(), QFileInfo(jpeg).size());
        const auto decoded = ReadPicture(jpeg.toStdString());
        // Only the colours are compared because JPEG stores no alpha. The file is decoded a second
        // time here, independently of the window, to show that Result comes from the encoded file
        // and not from the source picture.
        QVERIFY(decoded[0].Bitmap.Colour == form.Result().Colour);
        QVERIFY(!AllBlack(form.Losses()));
        // Steps of 9 and 11 sample 8 rows and 9 columns of the 90 x 70 picture. At each of those
        // points a channel of the Losses picture must be the absolute difference between source
        // and result: 200 against 190 gives 10, and so does 190 against 200.
        for (int y = 0; y < picture.Height(); y += 9)
            for (int x = 0; x < picture.Width(); x += 11)
                for (int k = 0; k < 3; ++k)
                    QCOMPARE(int(form.Losses().Pixel(x, y)[k]),
                             std::abs(int(picture.Colour.Pixel(x, y)[k]) - int(form.Result().Colour.Pixel(x, y)[k])));
        QVERIFY(prompts.Texts(TPromptKind::Error).isEmpty());
    }

    // Settings changed faster than previews finish: what the window ends up showing is the
    // result of the newest settings.
    void newestSettingsWin() {
        TWOForm form;
        // A larger picture full of noise makes each encoding more work, which gives the changes
        // below a chance to arrive while an earlier preview is still running.
        const TLayerBitmap picture = Noise(400, 300);
        form.Prepare(picture, Path("pic.png"));
        form.FormatBox()->setCurrentIndex(1);
        // Seventeen quality changes, and then one of the smoothing, follow each other without a
        // wait.
        for (int q = 10; q <= 90; q += 5) form.JQuality()->SetValue(q);
        form.JSmooth()->SetValue(3);
        form.WaitForPreview();
        TWebSaveSettings newest = form.Settings();
        QCOMPARE(newest.JpegQuality, 90);
        // Encodes the picture once more outside the window with the same settings. The comparison
        // relies on the encoder giving the same bytes for the same input.
        const auto expected = EncodeForWeb(picture, newest);
        QCOMPARE(form.LastSize(), static_cast<long long>(expected.size()));
        // The scratch file is compared as well as the size, because an older preview that finished
        // late could overwrite the file while the number on screen stayed right.
        QCOMPARE(Bytes(TWOForm::ScratchPath(TWebFormat::Jpeg)),
                 QByteArray(reinterpret_cast<const char*>(expected.data()), qsizetype(expected.size())));
    }

    void gaugeShowsSizeAgainstTheLimit() {
        TWOForm form;
        // A small file: a short bar in the green-to-red colour of its length.
        form.Prepare(TLayerBitmap(40, 40, clBlue, 255), Path("pic.png"));
        form.WaitForPreview();
        // The expected bar is computed by the same function from the measured size, the limit in
        // Kb and the gauge's width. The test then checks that the picture drawn agrees with it.
        TWebGauge g = WebSizeGauge(form.LastSize(), 100, TWOForm::kGaugeWidth);
        QImage gauge = form.Gauge();
        QCOMPARE(gauge.size(), QSize(81, 19));
        QCOMPARE(g.Length, 0);  // well under a kilobyte
        // Row 18 is the last of the gauge's 19 rows and column 40 the middle of its 81. With a
        // length of 0 the bar does not reach it, so it stays black.
        QCOMPARE(gauge.pixel(40, 18), qRgb(0, 0, 0));
        // A large one past the limit: all red.
        form.Prepare(Noise(120, 120), Path("pic.png"));
        form.PngBox()->setCurrentIndex(1);
        form.LCombo()->setCurrentIndex(0);  // 10 Kb
        form.WaitForPreview();
        // Guards the check that follows: 120 x 120 noisy pixels are 43,200 colour bytes, about 42
        // Kb, and hardly shrink, so the file has to be well past a limit of 10 Kb.
        QVERIFY(form.LastSize() > 10 * 1024);
        gauge = form.Gauge();
        for (int x : {0, 40, 80}) QCOMPARE(gauge.pixel(x, 18), qRgb(255, 0, 0));
        // The same file within a limit: the bar covers its share in its colour.
        form.LCombo()->setCurrentIndex(7);  // 1000 Kb
        form.WaitForPreview();
        g = WebSizeGauge(form.LastSize(), 1000, TWOForm::kGaugeWidth);
        gauge = form.Gauge();
        // About 42 Kb of 1000 fill only a small part of the gauge. The upper bound also matters
        // for the test itself, as column g.Length is read below and must lie inside the picture.
        QVERIFY(g.Length > 1 && g.Length < 81);
        // The bar covers columns 0 to Length - 1, so this is its last column and the next line
        // reads the first one behind it.
        QCOMPARE(gauge.pixel(g.Length - 1, 18), qRgb(GetRValue(g.Colour), GetGValue(g.Colour), 0));
        QCOMPARE(gauge.pixel(g.Length, 18), qRgb(0, 0, 0));
    }

    void threeTabsShareZoomAndScroll() {
        TWOForm form;
        form.Prepare(Gradient(2000, 1500), Path("pic.png"));
        form.show();
        // The fitted zoom depends on the size of the view, which is settled only when the window
        // is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.WaitForPreview();
        // Wider than the view: fitted.
        QVERIFY(form.V()->Zoom() < 100.0);
        // The zoom control holds whole numbers while the view keeps the exact fitted zoom, so the
        // two agree only after rounding.
        QCOMPARE(form.ZValue()->Value(), int(std::lround(form.V()->Zoom())));
        form.ZValue()->SetValue(200);
        for (TImageView* v : {form.V(), form.D(), form.S()}) QCOMPARE(v->Zoom(), 200.0);
        form.Tabs()->setCurrentIndex(1);
        // Scrolls the view on the tab just opened. The other two must follow although their tabs
        // are hidden, or switching tabs would show a different part of the picture.
        form.D()->SetViewXY(500, 300);
        for (TImageView* v : {form.V(), form.S()}) {
            QCOMPARE(v->ViewX(), 500);
            QCOMPARE(v->ViewY(), 300);
        }
        form.Tabs()->setCurrentIndex(2);
        // Zoom also travels the other way: changed in a view, it has to reach the number control
        // and the other views.
        form.S()->SetZoom(50);
        QCOMPARE(form.ZValue()->Value(), 50);
        QCOMPARE(form.V()->Zoom(), 50.0);
        // A new preview keeps the place.
        form.Tabs()->setCurrentIndex(0);
        form.V()->SetViewXY(120, 80);
        form.FormatBox()->setCurrentIndex(0);
        form.WaitForPreview();
        QCOMPARE(form.V()->Zoom(), 50.0);
        QCOMPARE(form.V()->ViewX(), 120);
        QCOMPARE(form.V()->ViewY(), 80);
        // Closing the window ends the use of the old picture, so the next Prepare chooses a zoom
        // of its own instead of keeping the 50 % set above.
        form.reject();
        // A picture narrower than the view: 100 %.
        form.Prepare(Gradient(60, 40), Path("pic.png"));
        // Read without waiting for a preview: Prepare itself has to set the zoom before it
        // returns.
        QCOMPARE(form.V()->Zoom(), 100.0);
        QCOMPARE(form.ZValue()->Value(), 100);
    }

    void saveWritesTheFileThePreviewMeasured() {
        TPromptScript prompts;
        TWOForm form;
        const TLayerBitmap picture = Gradient(64, 48);
        const QString target = Path("photo.jpg");
        // Exists and Answers set up the disk and the scripted reply; Asked and Written are what
        // must follow. Among the rows where the file exists, the PNG with 16 colours is replaced
        // without a question, while JPEG and the PNG with 256 colours ask first.
        struct TCase {
            const char* Name;
            int Format;        // FormatBox index
            int PngColours;    // PNGBitBox index
            bool Exists;       // a file of that name is there
            QList<bool> Answers;
            bool Asked, Written;
        } cases[] = {
            {"png 16 colours over a file: no question", 2, 3, true, {}, false, true},
            {"jpeg over a file, Yes", 1, 7, true, {true}, true, true},
            {"jpeg over a file, No", 1, 7, true, {false}, true, false},
            {"png 256 colours over a file, No", 2, 7, true, {false}, true, false},
            {"gif, new file", 0, 7, false, {}, false, true},
        };
        for (const TCase& c : cases) {
            // The extension comes with its dot. The picture is called photo.jpg in every round, so
            // for PNG the window has to propose photo.png: the old extension is replaced, not
            // added to.
            const QString ext = QString::fromUtf8(WebExtension(static_cast<TWebFormat>(c.Format)));
            const QString file = Path(QStringLiteral("photo") + ext);
            // An earlier round may have written this name. Removing it first makes Exists the only
            // thing that decides whether a file is in the way.
            QFile::remove(file);
            if (c.Exists) WriteFile(file, "old");
            prompts.Requests.clear();
            prompts.Answers = std::deque<bool>(c.Answers.begin(), c.Answers.end());
            prompts.Files = {file};
            form.Prepare(picture, target);
            form.FormatBox()->setCurrentIndex(c.Format);
            form.PNGBitBox()->setCurrentIndex(c.PngColours);
            // Clicked without waiting for the preview, so saving must cope with settings that were
            // changed a moment ago. The file written still has to equal the scratch file of
            // exactly these settings.
            form.Button1()->click();
            QVERIFY2(form.result() == QDialog::Accepted, c.Name);  // the window closes whatever the answer
            QCOMPARE(prompts.Count(TPromptKind::Question), c.Asked ? 1 : 0);
            if (c.Asked)
                QCOMPARE(prompts.Texts(TPromptKind::Question)[0], QStringLiteral("File:") + file + QStringLiteral(" already exists. Save it anyway?"));
            // The proposed name: the picture's with the format's extension.
            QCOMPARE(prompts.Requests.first().Folder, Path(QStringLiteral("photo") + ext));
            const QByteArray written = Bytes(file);
            if (c.Written) {
                QCOMPARE(written, Bytes(TWOForm::ScratchPath(static_cast<TWebFormat>(c.Format))));
                const auto back = ReadPicture(file.toStdString());
                QVERIFY2(back[0].Bitmap.Colour == form.Result().Colour, c.Name);  // exactly as previewed
            } else {
                // After a No the old content must be untouched, not emptied or partly overwritten.
                QCOMPARE(written, QByteArray("old"));
            }
        }
        // With the option off nobody is asked; a name without extension gets the format's.
        form.ShowFileExists = [] { return false; };
        WriteFile(Path("photo.jpg"), "old");
        prompts.Requests.clear();
        prompts.Files = {Path("photo.jpg")};
        form.Prepare(picture, target);
        form.FormatBox()->setCurrentIndex(1);
        form.Button1()->click();
        QCOMPARE(prompts.Count(TPromptKind::Question), 0);
        QVERIFY(Bytes(Path("photo.jpg")) != QByteArray("old"));
        prompts.Files = {Path("plain")};
        // The format is not chosen again: the window keeps JPEG from the round before, which is
        // why the bare name plain turns into plain.jpg.
        form.Prepare(picture, target);
        form.Button1()->click();
        QVERIFY(QFileInfo::exists(Path("plain.jpg")));
        // A cancelled file dialog writes nothing and closes the window.
        prompts.Files.clear();
        // With no file name left in the script, the file dialog counts as cancelled. The format is
        // still JPEG, so other.jpg is the name that must not appear.
        form.Prepare(picture, Path("other.png"));
        form.Button1()->click();
        QVERIFY(!QFileInfo::exists(Path("other.jpg")));
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void cancelWritesNothing() {
        TPromptScript prompts;
        TWOForm form;
        form.Prepare(Gradient(30, 20), Path("c.png"));
        form.Button2()->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // No file dialog was opened at all: Cancel leaves the window before a name is asked for.
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 0);
        QVERIFY(!QFileInfo::exists(Path("c.gif")) && !QFileInfo::exists(Path("c.jpg")));
    }

    void saveForWebFromTheMenu() {
        TPromptScript prompts;
        TMainForm form;
        QAction* command = form.Command(QStringLiteral("File|Save for Web"));
        // With no document open there is nothing to save, so the command starts disabled and must
        // become enabled by opening a picture.
        QVERIFY(!command->isEnabled());
        WriteTestPicture(Path("m.png"), 30, 20);
        QVERIFY(form.OpenPicture(Path("m.png")));
        QVERIFY(command->isEnabled());
        TWOForm* shown = nullptr;
        prompts.Files = {Path("m-web.png")};
        // Called in place of a modal run, with the value returned serving as the dialog's result.
        // Any other kind of dialog is rejected, and shown then stays null and fails the test.
        prompts.OnDialog = [&](QDialog& d) {
            shown = qobject_cast<TWOForm*>(&d);
            if (!shown) return int(QDialog::Rejected);
            shown->Button1()->click();
            return shown->result();
        };
        command->trigger();
        QVERIFY(shown);
        // The window is read after the command has returned, so it has to outlive its own run.
        // Equal colours are possible here because the window starts with PNG of 256 colours and
        // the small test picture survives that unchanged.
        QVERIFY(shown->Result().Colour == form.ActiveDocument()->Pic.CurrentLayer().Bitmap.Colour);
        QVERIFY(ReadPicture(Path("m-web.png").toStdString())[0].Bitmap.Colour == shown->Result().Colour);
        form.close();
    }

    // --- Multi-image save options

    void saveAsHandsMultiImageNamesToTheWindow() {
        TPromptScript prompts;
        TMainForm form;
        WriteTestPicture(Path("a.png"), 20, 16);
        QVERIFY(form.OpenPicture(Path("a.png")));
        const std::pair<const char*, const char*> cases[] = {
            {"x.ico", "ICO Save Options"}, {"x.GIF", "GIF Save Options"}, {"x.Tif", "TIFF Save Options"},
            {"x.TIFF", "TIFF Save Options"}};
        for (const auto& [name, caption] : cases) {
            QString seen;
            // Notes the title only for the multi-image window. If another dialog appears, or none
            // does, seen stays empty and the comparison with the caption fails. The mixed spelling
            // of the names shows that case is ignored when the extension is matched.
            prompts.OnDialog = [&](QDialog& d) {
                if (qobject_cast<TIcoSaveFrm*>(&d)) seen = d.windowTitle();
                return int(QDialog::Rejected);
            };
            prompts.Files = {Path(QString::fromUtf8(name))};
            form.Command(QStringLiteral("File|Save as"))->trigger();
            QCOMPARE(seen, QString::fromUtf8(caption));
            QVERIFY(!QFileInfo::exists(Path(QString::fromUtf8(name))));  // Cancel: nothing written
        }
        form.close();
    }

    void iconFramesWithTheirSizesAndDepths() {
        TPromptScript prompts;
        TMainForm form;
        std::vector<TOpenedImage> images;
        images.push_back({TLayerBitmap(16, 16, clRed, 255), 0});  // one colour
        images.push_back({Colours(32, 32, 12), 0});
        // One colour more than 256 would already be too many for a palette, so this frame is
        // offered 32 bpp. The 12 colours of the frame before fit into the 16 that 4 bpp can hold,
        // and a single colour fits into 1 bpp.
        images.push_back({Colours(48, 48, 300), 0});               // 300 colours
        TPicSheet& doc = OpenLayers(form, Path("i.ico").toStdString(), std::move(images));
        TIcoSaveFrm window;
        window.Prepare(doc, Path("i.ico").toStdString());
        QCOMPARE(window.windowTitle(), QStringLiteral("ICO Save Options"));
        QCOMPARE(window.FrameCount(), 3);
        // The frame delay and the GIF option mean nothing for an icon, so both are hidden.
        QVERIFY(!window.Frames()->isVisibleTo(&window));
        QVERIFY(!window.OGif()->isVisibleTo(&window));
        const char* labels[] = {"16x16", "32x32", "48x48"};
        const char* presets[] = {"1 bpp", "4 bpp", "32 bpp"};
        for (int i = 0; i < 3; ++i) {
            // Layer i belongs to panel i. Label, preset depth and preview must all come from that
            // same layer.
            const TIcoFramePanel& p = window.Panel(i);
            QVERIFY(p.Panel->isVisibleTo(&window));
            QCOMPARE(p.Label->text(), QString::fromUtf8(labels[i]));
            QVERIFY(p.Depth->isVisibleTo(&window));
            QCOMPARE(p.Depth->count(), 5);
            QCOMPARE(p.Depth->currentText(), QString::fromUtf8(presets[i]));
            QCOMPARE(p.View->Image().size(), QSize(doc.Pic.Layers[i].Width(), doc.Pic.Layers[i].Height()));
        }
        for (int i = 3; i < TIcoSaveFrm::kPanels; ++i) QVERIFY(!window.Panel(i).Panel->isVisibleTo(&window));
        // Overrides the preset of 4 bpp for the middle frame alone, to show that the user's choice
        // goes into the file and leaves the other two as they were.
        window.Panel(1).Depth->setCurrentIndex(3);  // "24 bpp"
        window.SaveClick();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        const QByteArray icon = Bytes(Path("i.ico"));
        QCOMPARE(int(U16(icon, 4)), 3);
        const int depths[] = {1, 24, 32};
        // The icon's directory starts at byte 6 with 16 bytes per image, and the bit depth sits 6
        // bytes into each entry. For the middle frame that is 6 + 16 + 6 = byte 28.
        for (int i = 0; i < 3; ++i) QCOMPARE(int(U16(icon, 6 + 16 * i + 6)), depths[i]);
        const auto back = ReadPicture(Path("i.ico").toStdString());
        QCOMPARE(back.size(), std::size_t(3));
        QVERIFY(back[2].Bitmap.Colour == doc.Pic.Layers[2].Bitmap.Colour);
        form.close();
    }

    void whatAnIconCannotHoldIsTold() {
        TPromptScript prompts;
        TMainForm form;
        struct TCase {
            std::vector<TOpenedImage> Images;
            const char* Says;
        };
        std::vector<TCase> cases;
        // Eleven images are one over the limit. In the next case a single side is too long, 300
        // against 256, while the other is only 40, so each side has to be checked by itself.
        cases.push_back({std::vector<TOpenedImage>(11, TOpenedImage{TLayerBitmap(16, 16, clRed, 255), 0}), "at most 10 images"});
        cases.push_back({{TOpenedImage{TLayerBitmap(300, 40, clRed, 255), 0}}, "at most 256 x 256"});
        for (TCase& c : cases) {
            TPicSheet& doc = OpenLayers(form, Path("big.ico").toStdString(), std::move(c.Images));
            TIcoSaveFrm window;
            window.Prepare(doc, Path("big.ico").toStdString());
            // Dropped so that the count below sees only the message caused by this click.
            prompts.Requests.clear();
            window.SaveClick();
            const QStringList errors = prompts.Texts(TPromptKind::Error);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains(QString::fromUtf8(c.Says)), qPrintable(errors[0]));
            QVERIFY(window.result() != QDialog::Accepted);  // still open
            QVERIFY(!QFileInfo::exists(Path("big.ico")));
        }
        form.close();
    }

    void gifFramesInLayerOrderWithTheDelay() {
        TPromptScript prompts;
        TMainForm form;
        std::vector<TOpenedImage> images;
        for (TColor c : {clRed, clLime, clBlue}) images.push_back({TLayerBitmap(10, 8, c, 255), 0});
        TPicSheet& doc = OpenLayers(form, Path("made.tif").toStdString(), std::move(images));  // three pages
        // In milliseconds, and set before Prepare, which copies it into the window's delay
        // control.
        doc.FrameDelay = 40;
        TIcoSaveFrm window;
        window.Prepare(doc, Path("anim.gif").toStdString());
        QCOMPARE(window.windowTitle(), QStringLiteral("GIF Save Options"));
        QVERIFY(window.Frames()->isVisibleTo(&window));
        QVERIFY(window.OGif()->isVisibleTo(&window) && window.OGif()->isChecked());
        QCOMPARE(window.Frames()->Value(), 40);  // the picture's frame delay
        QCOMPARE(window.Panel(1).Label->text(), QStringLiteral("Page 1"));  // the layer's name
        QVERIFY(!window.Panel(1).Depth->isVisibleTo(&window));
        // GIF counts time in hundredths of a second. 95 ms is cut to 9 of them, not rounded to 10,
        // and reads back as 90 ms.
        window.Frames()->SetValue(95);  // 9 hundredths of a second
        window.SaveClick();
        const auto back = ReadPicture(Path("anim.gif").toStdString());
        QCOMPARE(back.size(), std::size_t(3));
        const TColor order[] = {clRed, clLime, clBlue};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(back[std::size_t(k)].Bitmap.Colour.GetColor(4, 4), order[k]);
            QCOMPARE(back[std::size_t(k)].DelayMs, 90);
        }
        QCOMPARE(GifFrameDelay(Path("anim.gif").toStdString()), 9);
        // A one-layer picture as TIFF: one page.
        std::vector<TOpenedImage> one;
        one.push_back({Gradient(12, 9), 0});
        TPicSheet& single = OpenLayers(form, Path("one.png").toStdString(), std::move(one));
        // The same window is prepared again for another document and format. Title, labels and
        // visible controls must all be set afresh, or traces of the GIF with its three frames
        // would remain.
        window.Prepare(single, Path("one.tiff").toStdString());
        QCOMPARE(window.windowTitle(), QStringLiteral("TIFF Save Options"));
        QVERIFY(!window.Frames()->isVisibleTo(&window));
        QCOMPARE(window.Panel(0).Label->text(), QStringLiteral("Background"));
        window.SaveClick();
        const auto pages = ReadPicture(Path("one.tiff").toStdString());
        QCOMPARE(pages.size(), std::size_t(1));
        // Compares the whole layer bitmap and not just its colours, since TIFF has to give back
        // everything the layer held.
        QVERIFY(pages[0].Bitmap == single.Pic.Layers[0].Bitmap);
        form.close();
    }

    // A GIF opened and saved again keeps each frame's own delay unless the delay is changed.
    void openedGifKeepsItsTiming() {
        TPromptScript prompts;
        TMainForm form;
        const QString gif = Path("timing.gif");
        std::vector<TPictureImage> frames;
        // All different, so that a frame given its neighbour's delay is noticed, and all multiples
        // of 10, so that hundredths of a second hold them exactly.
        const int delays[] = {100, 250, 70};
        for (int k = 0; k < 3; ++k) frames.push_back({TLayerBitmap(10, 8, RGB(std::uint8_t(80 * k), 0, 0), 255), delays[k]});
        WritePicture(gif.toStdString(), frames);
        QVERIFY(form.OpenPicture(gif));
        // The callback below holds this by reference. Setting it to 1 later changes what the same
        // callback does on the second save.
        int round = 0;
        prompts.OnDialog = [&](QDialog& d) {
            auto* w = qobject_cast<TIcoSaveFrm*>(&d);
            if (!w) return int(QDialog::Rejected);
            // Touching the delay control is what replaces the frames' own times. In round 0 the
            // window is saved as it opened.
            if (round == 1) w->Frames()->SetValue(120);
            w->SaveClick();
            return w->result();
        };
        form.Command(QStringLiteral("File|Save"))->trigger();
        auto back = ReadPicture(gif.toStdString());
        for (int k = 0; k < 3; ++k) QCOMPARE(back[std::size_t(k)].DelayMs, delays[k]);
        // A save through this window must also mark the document as unchanged, just as a plain
        // save does.
        QVERIFY(!form.ActiveDocument()->Modified);
        round = 1;
        form.Command(QStringLiteral("File|Save"))->trigger();
        back = ReadPicture(gif.toStdString());
        // A changed delay applies to every frame, so the three different times are gone.
        for (int k = 0; k < 3; ++k) QCOMPARE(back[std::size_t(k)].DelayMs, 120);
        form.close();
    }

    void saveAllOpensTheWindowForMultiImageFiles() {
        TPromptScript prompts;
        TMainForm form;
        std::vector<TPictureImage> frames = {{TLayerBitmap(6, 6, clRed, 255), 50}, {TLayerBitmap(6, 6, clBlue, 255), 50}};
        WritePicture(Path("s.GIF").toStdString(), frames);
        WriteTestPicture(Path("s.png"), 8, 8);
        QVERIFY(form.OpenPicture(Path("s.GIF")));
        QVERIFY(form.OpenPicture(Path("s.png")));
        QStringList shown;
        // Notes every dialog, of whatever kind. The single title expected below therefore also
        // proves that the PNG was handled without a window. The upper-case .GIF checks the
        // extension's spelling once more.
        prompts.OnDialog = [&](QDialog& d) {
            shown << d.windowTitle();
            return int(QDialog::Rejected);
        };
        form.Command(QStringLiteral("File|Save All"))->trigger();
        QCOMPARE(shown, QStringList{QStringLiteral("GIF Save Options")});
        form.close();
    }
};

// Supplies main() with an application object, which widgets need. The .moc file has to be included
// here because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(WebSaveTest)
#include "WebSaveTest.moc"
