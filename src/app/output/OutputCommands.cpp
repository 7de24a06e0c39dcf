/*
 * Connects the menu's output commands to their handlers and carries out scanning and layer export
 * itself. BindOutputCommands registers the handlers on the form; those that need a document look
 * it up when they run. A scan passes from the choice of device to a worker thread, and its picture
 * ends in AddMadePicture, while the calling thread runs a local event loop. The two threads share
 * the cancel flag, the percentage, the bitmap and the stored exception. An export borrows the
 * document's encoder settings for the dialog and puts them back before writing.
 */
#include "app/output/OutputCommands.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QProgressDialog>

#include <atomic>
#include <exception>
#include <filesystem>
#include <thread>

#include "app/main/MainForm.h"
#include "app/output/BatchForm.h"
#include "app/output/MadePictures.h"
#include "app/output/PrintPicture.h"
#include "app/output/SaneScanner.h"
#include "app/output/ScreenCapture.h"
#include "app/output/Wallpaper.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"
#include "core/picture/DocumentTable.h"

namespace lumivra {

std::string ExportProposedName(const TPicSheet& doc) {
    namespace fs = std::filesystem;
    // A document without layers yields an empty name here, which the fallback below turns into
    // "Layer".
    std::string layer = doc.Pic.LayerCount() ? doc.Pic.CurrentLayer().Name : std::string();
    // The name has to be a single path component: "sky/blue" becomes "sky_blue", since the slash
    // would otherwise name a folder.
    for (char& c : layer)
        if (c == '/' || c == '\0') c = '_';
    if (layer.empty()) layer = "Layer";
    const fs::path file(doc.FileName);
    const std::string ext = TDocumentTable::UpperExtension(doc.FileName);
    if (ext.empty() || doc.FileName.find("http") != std::string::npos) return layer + ".png";
    // For "/pics/cat.png" and a layer "Sky" the proposal is "/pics/Sky.png".
    std::string lowerExt = file.extension().string();
    return (file.parent_path() / (layer + lowerExt)).string();
}

void ExportLayer(const TPicSheet& doc, const std::string& path, const TWriteOptions& options) {
    if (doc.Pic.LayerCount() == 0) throw ELumivraError("The picture has no layer to export.");
    WritePicture(path, {TPictureImage{doc.Pic.CurrentLayer().Bitmap, 0}}, options);
}

void ExportCurrentLayer(TMainForm& form) {
    TPicSheet* doc = form.ActiveDocument();
    IDocumentHost* host = form.Documents().Host();
    if (!doc || !host) return;
    // The dialog may set the document's encoder settings; the export takes them for itself
    // and leaves the document's own as they were.
    const TWriteOptions own = doc->WriteOptions;
    const auto chosen = host->AskSaveFileName(*doc, "Export", ExportProposedName(*doc));
    // Copy the dialog's settings before the old ones go back. The restore also precedes the cancel
    // test, so a dismissed dialog leaves no trace in the document.
    const TWriteOptions options = doc->WriteOptions;
    doc->WriteOptions = own;
    if (!chosen) return;
    ExportLayer(*doc, *chosen, options);
}

void ScanImage(TMainForm& form) {
    // Declared first so that it outlives the worker, which calls Scan on it; the thread is joined
    // before this function returns.
    TSaneSession sane;
    const std::vector<TScanDevice> devices = sane.Devices();
    if (devices.empty()) {
        TPrompt::Notice(QStringLiteral("No scanner was found. Check that the scanner is connected and switched on, "
                                       "and that SANE knows it (scanimage -L lists the scanners SANE finds)."));
        return;
    }
    std::string device = devices.front().Name;
    if (devices.size() > 1) {
        QInputDialog box(&form);
        box.setObjectName(QStringLiteral("ScannerList"));
        box.setWindowTitle(QStringLiteral("Scan Image"));
        box.setLabelText(QStringLiteral("Scanner:"));
        QStringList labels;
        for (const TScanDevice& d : devices) labels << QString::fromStdString(d.Label());
        box.setComboBoxItems(labels);
        box.setComboBoxEditable(false);
        box.setTextValue(labels.front());
        if (TPrompt::Exec(box) != QDialog::Accepted) return;
        // The labels were added in the order of the devices, so the index found here also selects
        // the device.
        const int i = int(labels.indexOf(box.textValue()));
        if (i < 0) return;
        device = devices[std::size_t(i)].Name;
    }

    // The scan runs on a worker thread; the progress window's Cancel stops it.
    std::atomic<bool> cancel{false};
    std::atomic<int> percent{0};
    QProgressDialog progress(QStringLiteral("Scanning..."), QStringLiteral("Cancel"), 0, 100, &form);
    progress.setObjectName(QStringLiteral("ScanProgress"));
    progress.setWindowTitle(QStringLiteral("Scan Image"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Cancel merely raises the flag; Scan looks at it before the next read, so the worker ends a
    // little later.
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] { cancel = true; });
    QEventLoop loop;
    TLayerBitmap picture;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            picture = sane.Scan(device, &cancel, [&](int p) {
                percent = p;
                // The call is queued to the loop's thread because widgets may not be touched from
                // the worker. The value stops at 99 since a QProgressDialog resets itself on
                // reaching its maximum.
                QMetaObject::invokeMethod(&loop, [&progress, &percent] { progress.setValue(std::min(99, percent.load())); },
                                          Qt::QueuedConnection);
            });
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is kept and
            // rethrown after the join.
            failure = std::current_exception();
        }
        // Queued, so a scan that ends before exec() starts still stops the loop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    // After the join the worker no longer writes, so picture and failure can be read without a
    // lock.
    worker.join();
    QCoreApplication::processEvents();
    progress.reset();
    if (failure) std::rethrow_exception(failure);
    if (picture.Empty() || cancel) return;  // nothing arrived: nothing changes

    TMadePicture how;
    how.FileName = "Picture";
    how.HistoryName = "Scan Picture";
    how.LayerName = "Background";
    // The width must be read before the picture is moved away below.
    how.Zoom = ScanZoom(form.width(), picture.Width());
    AddMadePicture(form.Documents(), std::move(picture), how);
}

void BindOutputCommands(TMainForm& form) {
    auto* batch = new TBatchForm(&form);  // made once, keeps its folders and actions
    form.SetCommandHandler(QStringLiteral("File|Batch.."), [batch] { TPrompt::Exec(*batch); });
    form.SetCommandHandler(QStringLiteral("File|Print"), [&form] {
        if (TPicSheet* d = form.ActiveDocument()) PrintOnDefaultPrinter(*d);
    });
    form.SetCommandHandler(QStringLiteral("File|Print Preview.."), [&form] {
        if (TPicSheet* d = form.ActiveDocument()) ShowPrintPreview(&form, *d);
    });
    form.SetCommandHandler(QStringLiteral("File|Scan Image.."), [&form] { ScanImage(form); });
    form.SetCommandHandler(QStringLiteral("Tools|Screen capture.."), [&form] { CaptureScreen(form); });
    form.SetCommandHandler(QStringLiteral("Tools|Set As Desktop WallPaper"), [&form] { SetActiveAsWallpaper(form); });
    form.SetCommandHandler(QStringLiteral("Layers|Export.."), [&form] { ExportCurrentLayer(form); });
}

} // namespace lumivra
