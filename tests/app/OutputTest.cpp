// The output commands: the Batch window, printing, screen capture, scanning, the desktop
// wallpaper and exporting a layer.
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPainter>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "app/main/MainDocuments.h"
#include "app/main/MainForm.h"
#include "app/output/BatchForm.h"
#include "app/output/MadePictures.h"
#include "app/output/OutputCommands.h"
#include "app/output/PrintPicture.h"
#include "app/output/SaneScanner.h"
#include "app/output/ScreenCapture.h"
#include "app/output/Wallpaper.h"
#include "core/Errors.h"
#include "core/picture/DocumentTable.h"
#include "core/picture/PicSheet.h"

using namespace lumivra;
using namespace lumivra::test;

namespace {

// Counts how often a widget is shown.
class TShowCounter : public QObject {
public:
    int Shows = 0;
    // Returning false lets the event go on to the widget, so counting does not change how it
    // behaves.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) ++Shows;
        return false;
    }
};

// Records the commands the wallpaper code would run and answers them.
struct TFakeRunner {
    QList<QStringList> Calls;  // program first, then its arguments
    QString ListOutput;        // what "xfconf-query -l" prints
    QStringList Missing;       // programs that are not installed
    // The function returned keeps a pointer to this object, so the fake has to outlive each use of
    // it.
    TCommandRunner Runner() {
        return [this](const QString& program, const QStringList& args, QString* output) {
            Calls << (QStringList{program} + args);
            // The call is recorded before this check, so a missing program still shows up in
            // Calls. -1 tells the caller that the program could not be started, and 0 that it
            // succeeded.
            if (Missing.contains(program)) return -1;
            // The pointer is null when the caller does not want the output.
            if (output) *output = ListOutput;
            return 0;
        };
    }
};

std::string Text(const std::exception& e) { return e.what(); }

} // namespace

// Each test gets a new main form, but the scratch folder lives for the whole run, so the tests use
// different file and folder names. Dialogs are answered by a TPromptScript, and the screen, the
// desktop's tools and the scanner are replaced by a grabber function, a fake runner and SANE's
// test backend.
class OutputTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TMainForm> FForm;
    QTemporaryDir FDir;

    QString Path(const QString& name) const { return FDir.filePath(name); }
    TPicSheet* Doc() { return FForm->ActiveDocument(); }
    // Returns the full path, ready for the edit fields and for QDir.
    QString MakeFolder(const QString& name) {
        QDir(FDir.path()).mkpath(name);
        return Path(name);
    }

private slots:
    void init() {
        // The configuration is cleared before the form is built, so nothing an earlier test stored
        // can reach it.
        ClearConfig();
        FForm = std::make_unique<TMainForm>();
    }
    void cleanup() {
        // Must exist before the form is destroyed, so that a question raised while its documents
        // go away meets a script and does not wait for a user.
        TPromptScript quiet;
        FForm.reset();
    }

    void commandsAreEnabledWhenTheyCanWork() {
        // These three bring in pictures or work on folders, so they need no open document.
        for (const char* path : {"File|Batch..", "File|Scan Image..", "Tools|Screen capture.."})
            QVERIFY2(FForm->Command(QString::fromUtf8(path))->isEnabled(), path);
        // These four work on the active document: disabled without one, and enabled below as soon
        // as a picture is open.
        for (const char* path : {"File|Print", "File|Print Preview..", "Layers|Export..", "Tools|Set As Desktop WallPaper"})
            QVERIFY2(!FForm->Command(QString::fromUtf8(path))->isEnabled(), path);
        WriteTestPicture(Path("a.png"), 20, 10);
        QVERIFY(FForm->OpenPicture(Path("a.png")));
        for (const char* path : {"File|Print", "File|Print Preview..", "Layers|Export..", "Tools|Set As Desktop WallPaper"})
            QVERIFY2(FForm->Command(QString::fromUtf8(path))->isEnabled(), path);
    }

    // --- Batch window

    void batchDropsAskForNumbersAndOnlyComeFromTheDefaults() {
        TPromptScript prompts;
        QList<QPair<QString, QString>> asked;  // title, prompt
        // One answer for three questions: the zoom gets -50, then the list is empty and both
        // resize questions are cancelled, which leaves 400 and 300.
        QStringList typed = {QStringLiteral("-50")};
        prompts.OnDialog = [&](QDialog& d) {
            auto* box = qobject_cast<QInputDialog*>(&d);
            if (!box) return int(QDialog::Rejected);
            asked << qMakePair(box->windowTitle(), box->labelText());
            if (typed.isEmpty()) return int(QDialog::Rejected);  // Cancel keeps the default
            box->setTextValue(typed.takeFirst());
            return int(QDialog::Accepted);
        };
        TBatchForm form;
        form.DropDefault(QStringLiteral("zoom"));
        form.DropDefault(QStringLiteral("resize image"));
        form.DropDefault(QStringLiteral("auto correction"));
        form.DropDefault(QStringLiteral("rotate right"));
        // The name stored is not always the one shown: "auto correction" loses its space. Actions
        // without a number are added without a question, so just three dialogs are recorded below.
        QCOMPARE(form.Actions(), (QStringList{"zoom(-50)", "resize(400,300)", "autocorrection", "rotate right"}));
        QCOMPARE(asked, (QList<QPair<QString, QString>>{{"zoom image", "enter zoom value (percent):"},
                                                       {"resize image", "enter new image width:"},
                                                       {"resize image", "enter new image height:"}}));
        // Drags are taken only from the other list.
        QVERIFY(form.ListBox1()->AcceptsDragFrom(form.ListBox2()));
        // A list does not take its own items, nor a drag that starts at the form.
        QVERIFY(!form.ListBox1()->AcceptsDragFrom(form.ListBox1()));
        QVERIFY(!form.ListBox1()->AcceptsDragFrom(&form));
        // Delete removes the selected action, and nothing without a selection.
        form.show();
        // Clears what the drops may have left selected, so the first Delete has nothing to remove.
        form.ListBox1()->clearSelection();
        QTest::keyClick(form.ListBox1(), Qt::Key_Delete);
        QCOMPARE(form.ListBox1()->count(), 4);
        // Item 1 is resize(400,300), the one missing from the list afterwards.
        form.ListBox1()->item(1)->setSelected(true);
        QTest::keyClick(form.ListBox1(), Qt::Key_Delete);
        QCOMPARE(form.Actions(), (QStringList{"zoom(-50)", "autocorrection", "rotate right"}));
    }

    void batchFolderDialogsAndAnEmptyActionList() {
        TPromptScript prompts;
        const QString src = MakeFolder(QStringLiteral("pick"));
        QStringList titles;
        // Read by the script at each dialog, so changing it later turns the second one into a
        // Cancel.
        bool choose = true;
        prompts.OnDialog = [&](QDialog& d) {
            auto* fd = qobject_cast<QFileDialog*>(&d);
            if (!fd) return int(QDialog::Rejected);
            titles << fd->windowTitle();
            if (!choose) return int(QDialog::Rejected);
            // The script answers without a user picking anything, so the dialog has to be given
            // its selection here.
            fd->setDirectory(src);
            fd->selectFile(src);
            return int(QDialog::Accepted);
        };
        TBatchForm form;
        form.Image1()->click();
        // Compared as folders, not as texts, so a closing slash makes no difference.
        QCOMPARE(QDir(form.Edit1()->text()), QDir(src));
        form.Edit2()->setText(QStringLiteral("/kept"));
        choose = false;
        form.Image3()->click();
        QCOMPARE(form.Edit2()->text(), QStringLiteral("/kept"));  // Cancel keeps the path
        QCOMPARE(titles, (QStringList{"Select source folder", "Select destination folder"}));

        form.show();
        form.Button1()->click();
        QCOMPARE(prompts.Texts(TPromptKind::Notice), QStringList{"You must add at least one action"});
        // With no action the notice is shown and the window still closes as accepted; a faulty
        // action, tested further down, leaves it open.
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void batchRunWithOneFileKeepsTheProgressHidden() {
        TPromptScript prompts;
        const QString src = MakeFolder(QStringLiteral("one")), dst = MakeFolder(QStringLiteral("oneout"));
        // The name has two dots, to show that just the last suffix is replaced: a.b.png becomes
        // a.b.bmp.
        WriteTestPicture(src + QStringLiteral("/a.b.png"), 400, 300);
        TBatchForm form;
        form.Edit1()->setText(src);
        form.Edit2()->setText(dst);
        form.SrcF()->setCurrentText(QStringLiteral("png"));
        form.ExtCB()->setCurrentText(QStringLiteral("bmp"));
        prompts.OnDialog = [](QDialog& d) {
            // Answers the zoom question with 50 and accepts whatever other dialog appears.
            if (auto* box = qobject_cast<QInputDialog*>(&d)) box->setTextValue(QStringLiteral("50"));
            return int(QDialog::Accepted);
        };
        form.DropDefault(QStringLiteral("zoom"));
        form.DropDefault(QStringLiteral("rotate right"));
        TShowCounter shows;
        // Installed before the window is shown, so a bar that appeared along with the window would
        // be counted too.
        form.Pro()->installEventFilter(&shows);
        form.show();
        form.Button1()->click();
        QCOMPARE(shows.Shows, 0);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const auto out = ReadPicture((dst + QStringLiteral("/a.b.bmp")).toStdString());
        // The actions run in list order: 400 x 300 at 50 percent is 200 x 150, and turning it
        // right swaps the sides to 150 x 200.
        QCOMPARE(out[0].Bitmap.Width(), 150);
        QCOMPARE(out[0].Bitmap.Height(), 200);
        QVERIFY(prompts.Texts(TPromptKind::Error).isEmpty());
    }

    void batchReportsDamagedFilesAndWritesTheOthers() {
        TPromptScript prompts;
        const QString src = MakeFolder(QStringLiteral("many")), dst = MakeFolder(QStringLiteral("manyout"));
        for (const char* name : {"a.jpg", "c.jpg", "d.jpg"}) WriteTestPicture(src + QLatin1Char('/') + QString::fromUtf8(name), 30, 20);
        // Has the suffix of a JPEG but not its content, so it is picked up and then fails to load.
        // The temporary stream closes at the end of the statement, before the run.
        std::ofstream((src + QStringLiteral("/b.jpg")).toStdString()) << "damaged";
        QStringList failures;
        prompts.OnDialog = [&](QDialog& d) {
            // The report is recognised by the object name of its list, and its first column holds
            // the file names. They are copied here because the dialog may be gone after the run.
            if (auto* list = d.findChild<QTreeWidget*>(QStringLiteral("FailureList")))
                for (int i = 0; i < list->topLevelItemCount(); ++i) failures << list->topLevelItem(i)->text(0);
            return int(QDialog::Accepted);
        };
        TBatchForm form;
        form.Edit1()->setText(src);
        form.Edit2()->setText(dst);
        // The format boxes keep their defaults, which have to take .jpg files and write .jpg files
        // for the checks below to hold.
        form.DropDefault(QStringLiteral("convert"));
        TShowCounter shows;
        form.Pro()->installEventFilter(&shows);
        form.show();
        form.Button1()->click();
        // The damaged file comes second by name, yet c.jpg and d.jpg are written, so one failure
        // does not end the run.
        QCOMPARE(failures, QStringList{"b.jpg"});
        QVERIFY(shows.Shows > 0);  // four files: the bar was shown on the way
        QVERIFY(form.Pro()->isHidden());
        for (const char* name : {"a.jpg", "c.jpg", "d.jpg"}) QVERIFY(QFile::exists(dst + QLatin1Char('/') + QString::fromUtf8(name)));
        QVERIFY(!QFile::exists(dst + QStringLiteral("/b.jpg")));
        QCOMPARE(form.LastReport().Failed(), 1);

        // A number with a "." is the conversion error: shown, no file touched, window open.
        const QString dst2 = MakeFolder(QStringLiteral("manyout2"));
        form.Edit2()->setText(dst2);
        form.ListBox1()->clear();
        // Put into the list directly, since a drop would ask for the number in a dialog.
        form.ListBox1()->addItem(QStringLiteral("zoom(1.5)"));
        // Wipes the result of the first run; otherwise the last check could not tell an open
        // window from one accepted earlier.
        form.setResult(0);
        form.Button1()->click();
        QCOMPARE(prompts.Count(TPromptKind::Error), 1);
        QVERIFY(prompts.Texts(TPromptKind::Error).first().contains(QStringLiteral("'1.5' is not a valid integer value")));
        // The source folder still holds three good files, so an empty target means that the
        // actions are checked before the first file is written.
        QVERIFY(QDir(dst2).isEmpty());
        QCOMPARE(form.result(), 0);
    }

    // --- Print

    void printPlacesThePictureCentredAtNormalSize() {
        // 96 picture pixels to the inch; larger pictures are fitted into the page.
        struct Case {
            // In picture pixels; Page and Expected are in the printer's dots, and Dpi says how
            // many of these make an inch.
            QSize Picture;
            QRectF Page;
            double Dpi;
            QRectF Expected;
        } cases[] = {
            {{96, 48}, {0, 0, 1000, 1000}, 96, {452, 476, 96, 48}},
            {{96, 48}, {0, 0, 1200, 1200}, 192, {504, 552, 192, 96}},
            {{4000, 1000}, {0, 0, 1000, 1000}, 96, {0, 375, 1000, 250}},
            {{0, 10}, {0, 0, 100, 100}, 96, {}},
        };
        // The second case doubles the picture, as 192 / 96 is 2: 192 x 96 dots, with (1200 - 192)
        // / 2 = 504 to the left and (1200 - 96) / 2 = 552 above. The third is scaled by a quarter
        // to the page width, 1000 x 250, leaving 375 above. A picture without width gives an empty
        // rectangle.
        for (const Case& c : cases) QCOMPARE(PrintPlacement(c.Picture, c.Page, c.Dpi), c.Expected);

        QImage page(300, 200, QImage::Format_RGB32);
        page.fill(Qt::white);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        {
            // The block ends the painter before the page's pixels are read.
            QPainter p(&page);
            PaintForPrint(p, QRectF(0, 0, 300, 200), 96, picture);
        }
        // The 40 x 20 picture covers columns 130 to 169 and rows 90 to 109. The points tested lie
        // in the middle, just inside two opposite corners and just outside three edges.
        QCOMPARE(page.pixelColor(150, 100), QColor(Qt::red));
        QCOMPARE(page.pixelColor(131, 91), QColor(Qt::red));
        QCOMPARE(page.pixelColor(168, 108), QColor(Qt::red));
        QCOMPARE(page.pixelColor(129, 100), QColor(Qt::white));
        QCOMPARE(page.pixelColor(171, 100), QColor(Qt::white));
        QCOMPARE(page.pixelColor(150, 89), QColor(Qt::white));
    }

    void printToPdfMakesOnePage() {
        WriteTestPicture(Path("p.png"), 300, 200, 0x0000FF);
        QVERIFY(FForm->OpenPicture(Path("p.png")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path("p.pdf"));
        // The printer must be finished when this returns, because the file is read right after it.
        PrintPicture(printer, *Doc());
        QFile pdf(Path("p.pdf"));
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        // The character after "/Page" must not be an s, which leaves out the "/Pages" node that a
        // PDF has as well.
        QCOMPARE(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 1);
        // The picture has to be in the file as an image; an empty page would pass the count above.
        QVERIFY(bytes.contains("/Image"));
        // The page is drawn without margins.
        QCOMPARE(printer.pageLayout().margins(), QMarginsF(0, 0, 0, 0));
    }

    // --- Screen capture

    void screenCaptureHidesTheWindowAndMakesAScreenshotDocument() {
        TPromptScript prompts;
        FForm->show();
        // Starts as true so that the test also fails if the grabber is never called.
        bool visibleDuringGrab = true;
        // Returns the grabber used until now, which is put back before the first check: a failed
        // check leaves the function, and the lambda refers to its local variables.
        auto old = SetScreenGrabber([&] {
            visibleDuringGrab = FForm->isVisible();
            QImage shot(64, 48, QImage::Format_RGB32);
            shot.fill(QColor(10, 20, 30));
            return shot;
        });
        FForm->Command(QStringLiteral("Tools|Screen capture.."))->trigger();
        SetScreenGrabber(old);
        QVERIFY(!visibleDuringGrab);
        QVERIFY(FForm->isVisible());
        QVERIFY(prompts.Texts(TPromptKind::Error).isEmpty());
        TPicSheet* doc = Doc();
        QVERIFY(doc);
        QCOMPARE(doc->FileName, std::string("Screenshot"));
        // One entry: making the document and naming it leave no second step in the history.
        QCOMPARE(doc->History.Count(), 1);
        QCOMPARE(doc->History.Entry(0).Name, std::string("Screenshot"));
        QCOMPARE(doc->Pic.Width(), 64);
        QCOMPARE(doc->Pic.Height(), 48);
        // 24-bit capture, alpha on and opaque.
        QCOMPARE(doc->Pic.Layers[0].Bitmap.Alpha.Get(5, 5), std::uint8_t(255));
        QCOMPARE(doc->Pic.Layers[0].Bitmap.Colour.GetColor(5, 5), TColor(RGB(10, 20, 30)));
        QVERIFY(doc->Modified);  // exists nowhere else: closing asks to save
    }

    // --- Scan

    void scanZoomFitsTheWindow() {
        // The scan may take 66 percent of the window's width, here 792 of 1200 pixels. A picture
        // 2000 wide gets 792 / 2000, or 39.6 percent.
        QCOMPARE(ScanZoom(1200, 2000), 1200 * 0.66 / 2000 * 100);
        QVERIFY(qAbs(ScanZoom(1200, 2000) - 39.6) < 1e-9);
        // Smaller pictures are not enlarged. The limit itself, 792, still gives 100, and one pixel
        // more gives about 99.87.
        QCOMPARE(ScanZoom(1200, 700), 100.0);
        QCOMPARE(ScanZoom(1200, 792), 100.0);
        QCOMPARE(ScanZoom(1200, 793), 1200 * 0.66 / 793 * 100);
    }

    void scanFramesBecomeAPicture() {
        struct Frame {
            // The numbers are SANE's: format 0 is grey, 1 is RGB, and 2, 3 and 4 are separate red,
            // green and blue passes. Depth is in bits per sample, BytesPerLine may include
            // padding, and -1 lines means that the height is not known beforehand.
            int Format, Depth, Pixels, BytesPerLine, Lines;
            std::vector<std::uint8_t> Data;
        };
        const std::uint16_t wide[3] = {0x1234, 0x5678, 0x9ABC};
        std::vector<std::uint8_t> wideBytes(6);
        // Copied as raw bytes, so the samples keep this machine's byte order, as SANE delivers
        // them. The picture keeps the high byte of each: 0x12, 0x56 and 0x9A.
        std::memcpy(wideBytes.data(), wide, 6);
        struct Case {
            const char* Name;
            std::vector<Frame> Frames;
            // Its length is also the width expected. In the one-bit case 0xA0 starts with the bits
            // 1, 0, 1, which gives black, white, black; the other five bits are padding.
            std::vector<TColor> Row;  // the first row's colours
        } cases[] = {
            {"grey 8", {{0, 8, 2, 2, 1, {0, 200}}}, {RGB(0, 0, 0), RGB(200, 200, 200)}},
            {"grey 1, set bits black", {{0, 1, 3, 1, 1, {0xA0}}}, {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)}},
            {"rgb 8", {{1, 8, 1, 3, 1, {10, 20, 30}}}, {RGB(10, 20, 30)}},
            {"rgb 16", {{1, 16, 1, 6, 1, wideBytes}}, {RGB(0x12, 0x56, 0x9A)}},
            {"three passes", {{2, 8, 1, 1, 1, {1}}, {3, 8, 1, 1, 1, {2}}, {4, 8, 1, 1, 1, {3}}}, {RGB(1, 2, 3)}},
            {"unknown height, padded lines", {{0, 8, 1, 4, -1, {7, 0, 0, 0, 9, 0, 0, 0, 5}}}, {RGB(7, 7, 7)}},
        };
        for (const Case& c : cases) {
            TScanAssembler a;
            // All frames go into the same assembler before the picture is asked for, which is how
            // the three single-colour passes end up in one pixel.
            for (const Frame& f : c.Frames) {
                a.BeginFrame(f.Format, f.Depth, f.Pixels, f.BytesPerLine, f.Lines);
                a.Add(f.Data.data(), f.Data.size());
            }
            const TLayerBitmap pic = a.Picture();
            QVERIFY2(pic.Width() == int(c.Row.size()), c.Name);
            for (int x = 0; x < pic.Width(); ++x) QVERIFY2(pic.Colour.GetColor(x, 0) == c.Row[std::size_t(x)], c.Name);
        }
        TScanAssembler lines;  // a partial last line is dropped
        lines.BeginFrame(0, 8, 1, 4, -1);
        // The temporary vector lives until the end of this statement, so the pointer is valid for
        // the call. Nine bytes at four a line make two whole lines and one byte over.
        lines.Add(std::vector<std::uint8_t>(9, 1).data(), 9);
        QCOMPARE(lines.Picture().Height(), 2);
        // What cannot be read gives a message, not a picture.
        TScanAssembler bad;
        // A depth of 4 bits is refused, as is the unknown format 9 below.
        QVERIFY_THROWS_EXCEPTION(ELumivraError, bad.BeginFrame(0, 4, 10, 10, 1));
        QVERIFY_THROWS_EXCEPTION(ELumivraError, bad.BeginFrame(1, 8, 10, 20, 1));  // 30 bytes needed
        QVERIFY_THROWS_EXCEPTION(ELumivraError, bad.BeginFrame(9, 8, 10, 10, 1));
        // None of the three frames was accepted, so there is nothing to build a picture from.
        QVERIFY_THROWS_EXCEPTION(ELumivraError, bad.Picture());
        TScanAssembler empty;
        // A frame that was announced but never got any data fails as well, instead of giving ten
        // blank lines.
        empty.BeginFrame(0, 8, 4, 4, 10);
        QVERIFY_THROWS_EXCEPTION(ELumivraError, empty.Picture());
    }

    void scanThroughTheSaneTestBackend() {
        if (!std::filesystem::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") &&
            !std::filesystem::exists("/usr/lib/sane/libsane-test.so.1"))
            QSKIP("SANE's test backend is not installed");
        const QString conf = MakeFolder(QStringLiteral("sane"));
        // Writes SANE's configuration anew for the given number of devices. dll.conf names just
        // the test backend, so a real scanner on this machine is not touched. The files are read
        // by the next scan command.
        auto configure = [&](int devices) {
            QFile dll(conf + QStringLiteral("/dll.conf"));
            QVERIFY(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
            dll.write("test\n");
            dll.close();
            QFile test(conf + QStringLiteral("/test.conf"));
            QVERIFY(test.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The backend is set to grey although the test expects colour, so the program has to
            // ask for colour itself.
            test.write(QStringLiteral("number_of_devices %1\nmode Gray\ndepth 8\nresolution 25.0\n"
                                      "test-picture \"Color pattern\"\nbr_x 80.0\nbr_y 40.0\n")
                           .arg(devices)
                           .toUtf8());
        };
        // Has to be set before SANE is first started, as it tells the library where to look for
        // dll.conf.
        qputenv("SANE_CONFIG_DIR", conf.toUtf8());
        TPromptScript prompts;
        QStringList scannerLists;
        prompts.OnDialog = [&](QDialog& d) {
            auto* box = qobject_cast<QInputDialog*>(&d);
            // Other dialogs are rejected, so only the list of scanners gets an answer, and the
            // last device in it is chosen.
            if (!box || box->objectName() != QStringLiteral("ScannerList")) return int(QDialog::Rejected);
            scannerLists << box->comboBoxItems().join(QLatin1Char('|'));
            box->setTextValue(box->comboBoxItems().last());
            return int(QDialog::Accepted);
        };

        configure(1);
        FForm->Command(QStringLiteral("File|Scan Image.."))->trigger();
        QVERIFY2(prompts.Texts(TPromptKind::Error).isEmpty(), qPrintable(prompts.Texts(TPromptKind::Error).join('\n')));
        // With one device there is nothing to choose, so no list is shown.
        QVERIFY(scannerLists.isEmpty());
        TPicSheet* doc = Doc();
        QVERIFY(doc);
        QCOMPARE(doc->FileName, std::string("Picture"));
        QCOMPARE(doc->History.Entry(0).Name, std::string("Scan Picture"));
        QCOMPARE(doc->Pic.Layers[0].Name, std::string("Background"));
        // 80 x 40 mm at 25 dots to the inch is about 79 x 39 pixels; the limits are looser, so the
        // exact size does not matter.
        QVERIFY(doc->Pic.Width() > 50 && doc->Pic.Height() > 20);
        QCOMPARE(doc->Zoom(), ScanZoom(FForm->width(), doc->Pic.Width()));
        // Scanned in colour: the colour pattern is not grey everywhere.
        bool colour = false;
        const TRaster& r = doc->Pic.Layers[0].Bitmap.Colour;
        for (int x = 0; x < r.Width() && !colour; ++x) {
            // Samples the middle row. A grey pixel has three equal bytes, so one pixel with a
            // difference is enough to prove colour.
            const std::uint8_t* p = r.Pixel(x, r.Height() / 2);
            colour = p[0] != p[1] || p[1] != p[2];
        }
        QVERIFY(colour);

        configure(2);
        FForm->Command(QStringLiteral("File|Scan Image.."))->trigger();
        QCOMPARE(scannerLists.size(), 1);
        // The second device is test:1, counted from 0, and the list offers both.
        QVERIFY(scannerLists.first().contains(QStringLiteral("test:1")));
        QCOMPARE(OpenDocumentCount(FForm->Documents()), 2);

        // No scanner: a notice, no document.
        QFile::remove(conf + QStringLiteral("/dll.conf"));
        // Created again but empty, so SANE loads no backend and finds no device.
        QFile(conf + QStringLiteral("/dll.conf")).open(QIODevice::WriteOnly);
        FForm->Command(QStringLiteral("File|Scan Image.."))->trigger();
        QCOMPARE(prompts.Count(TPromptKind::Notice), 1);
        QVERIFY(prompts.Texts(TPromptKind::Notice).first().startsWith(QStringLiteral("No scanner was found")));
        QCOMPARE(OpenDocumentCount(FForm->Documents()), 2);
        // Later tests in this process would otherwise inherit the scratch configuration.
        qunsetenv("SANE_CONFIG_DIR");
    }

    // --- Wallpaper

    void wallpaperGoesThroughTheDesktopsOwnTool() {
        // The space and the apostrophe show how each tool wants its path. GNOME and Cinnamon take
        // a quoted address with %20 for the space, MATE a quoted plain path, and both escape the
        // apostrophe. The other tools get the path as it is, since arguments are passed without a
        // shell.
        const QString file = QStringLiteral("/pics/it's a.png");
        struct Case {
            const char* Desktop;
            QStringList First;  // the first command run
        } cases[] = {
            {"ubuntu:GNOME",
             {"gsettings", "set", "org.gnome.desktop.background", "picture-uri", "'file:///pics/it\\'s%20a.png'"}},
            {"X-Cinnamon",
             {"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", "'file:///pics/it\\'s%20a.png'"}},
            {"MATE", {"gsettings", "set", "org.mate.background", "picture-filename", "'/pics/it\\'s a.png'"}},
            {"KDE", {"plasma-apply-wallpaperimage", "/pics/it's a.png"}},
            {"XFCE", {"xfconf-query", "-c", "xfce4-desktop", "-l"}},
            {"LXQt", {"pcmanfm-qt", "--set-wallpaper=/pics/it's a.png", "--wallpaper-mode=zoom"}},
        };
        for (const Case& c : cases) {
            TFakeRunner fake;
            // The desktop name may be a list such as "ubuntu:GNOME"; one known part is enough.
            SetDesktopWallpaper(file, QString::fromUtf8(c.Desktop), fake.Runner());
            QVERIFY2(!fake.Calls.isEmpty(), c.Desktop);
            QCOMPARE(fake.Calls.first(), c.First);
        }
        // Not tiled: GNOME zooms the picture.
        TFakeRunner gnome;
        SetDesktopWallpaper(file, QStringLiteral("GNOME"), gnome.Runner());
        QCOMPARE(gnome.Calls.last(), (QStringList{"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'zoom'"}));
        // XFCE: every backdrop's last image and style.
        TFakeRunner xfce;
        xfce.ListOutput = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                                         "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
                                         "/backdrop/screen0/monitorDP-2/workspace0/last-image\n");
        SetDesktopWallpaper(file, QStringLiteral("XFCE"), xfce.Runner());
        // One call lists the properties, then each of the two last-image entries takes two calls,
        // for the file and for the style. The color-style line is passed over.
        QCOMPARE(xfce.Calls.size(), 5);
        QVERIFY(xfce.Calls[1].contains(QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0/last-image")));
        QVERIFY(xfce.Calls[1].contains(file));
        // image-style is not in the listing, so its name is built from the last-image path beside
        // it.
        QVERIFY(xfce.Calls[4].contains(QStringLiteral("/backdrop/screen0/monitorDP-2/workspace0/image-style")));

        // Unknown desktops and missing tools give messages naming what was tried.
        TFakeRunner none;
        try {
            SetDesktopWallpaper(file, QStringLiteral("Hyprland"), none.Runner());
            QFAIL("no error");
        } catch (const ELumivraError& e) {
            for (const char* part : {"Hyprland", "gsettings", "plasma-apply-wallpaperimage", "xfconf-query"})
                QVERIFY2(Text(e).find(part) != std::string::npos, part);
        }
        // An unknown desktop is refused before any tool is tried.
        QVERIFY(none.Calls.isEmpty());
        TFakeRunner missing;
        // The runner answers -1 for this program, which has to become a message naming it.
        missing.Missing << QStringLiteral("plasma-apply-wallpaperimage");
        try {
            SetDesktopWallpaper(file, QStringLiteral("KDE"), missing.Runner());
            QFAIL("no error");
        } catch (const ELumivraError& e) {
            QVERIFY(Text(e).find("plasma-apply-wallpaperimage was not found") != std::string::npos);
        }
    }

    void wallpaperOfAnUnsavedPictureAsksForAFileFirst() {
        TPromptScript prompts;
        WriteTestPicture(Path("w.png"), 20, 10);
        QVERIFY(FForm->OpenPicture(Path("w.png")));

        // Saved and unchanged: its own file, no dialog.
        TFakeRunner fake;
        // The desktop is passed in, so the result does not depend on the session the tests run in.
        // KDE is handy here because its command ends with the plain path.
        SetActiveAsWallpaper(*FForm, fake.Runner(), QStringLiteral("KDE"));
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 0);
        QCOMPARE(fake.Calls.first().last(), Path("w.png"));

        // Changed: "Save as" first, and the file chosen there becomes the wallpaper.
        Doc()->Changed();
        // Queued before the command runs, as the save dialog takes its answer from this list.
        prompts.Files.push_back(Path("chosen.png"));
        TFakeRunner changed;
        SetActiveAsWallpaper(*FForm, changed.Runner(), QStringLiteral("KDE"));
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 1);
        QCOMPARE(changed.Calls.first().last(), Path("chosen.png"));
        QVERIFY(QFile::exists(Path("chosen.png")));

        // A new picture is no file yet; cancelling the dialog sets nothing.
        FForm->Documents().CreatePicture("New", 20, 20, 1, false);
        // The only queued name was used up above, so this save dialog counts as cancelled.
        TFakeRunner cancelled;
        SetActiveAsWallpaper(*FForm, cancelled.Runner(), QStringLiteral("KDE"));
        // The count covers the whole script, so 2 means one more dialog since the last check.
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 2);
        QVERIFY(cancelled.Calls.isEmpty());
    }

    // --- Export

    void exportWritesOnlyTheCurrentLayer() {
        TPromptScript prompts;
        WriteTestPicture(Path("two.png"), 40, 30, 0x00FF00);
        QVERIFY(FForm->OpenPicture(Path("two.png")));
        TPicSheet* doc = Doc();
        TLayer top;
        top.Name = "Top";
        // Smaller than the 40 x 30 picture and half transparent, so size, colour and alpha each
        // tell it apart from the layer below.
        top.Bitmap = TLayerBitmap(8, 6, clRed, 128);
        doc->Pic.Layers.Append(std::move(top));
        doc->Pic.Layers.SetCurrentIndex(1);
        // Remembered to compare later, because adding the layer directly may or may not have
        // marked the document.
        const bool modified = doc->Modified;
        // The name proposed comes from the layer and the folder from the picture, so Top.png is
        // offered beside two.png.
        QCOMPARE(QString::fromStdString(ExportProposedName(*doc)), Path("Top.png"));

        prompts.Files.push_back(Path("layer.png"));
        FForm->Command(QStringLiteral("Layers|Export.."))->trigger();
        QCOMPARE(prompts.Texts(TPromptKind::SaveFile), QStringList{"Export"});
        const auto written = ReadPicture(Path("layer.png").toStdString());
        // One layer of 8 x 6 shows that the layers were not merged and that the layer was not
        // enlarged to the picture's size.
        QCOMPARE(written.size(), std::size_t(1));
        QCOMPARE(written[0].Bitmap.Width(), 8);
        QCOMPARE(written[0].Bitmap.Height(), 6);
        QCOMPARE(written[0].Bitmap.Colour.GetColor(3, 3), clRed);
        QCOMPARE(written[0].Bitmap.Alpha.Get(3, 3), std::uint8_t(128));
        // The document stays as it was.
        QCOMPARE(QString::fromStdString(doc->FileName), Path("two.png"));
        // Exporting is not saving: the document keeps its name, its layers and its state, so
        // closing it asks the same as before.
        QCOMPARE(doc->Modified, modified);
        QCOMPARE(doc->Pic.LayerCount(), 2);
        // Cancelled: nothing written.
        FForm->Command(QStringLiteral("Layers|Export.."))->trigger();
        // No file name is queued any more, so the second dialog is cancelled.
        QCOMPARE(prompts.Count(TPromptKind::SaveFile), 2);
    }
};

QTEST_MAIN(OutputTest)
#include "OutputTest.moc"
