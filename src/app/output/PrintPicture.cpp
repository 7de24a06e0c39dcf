/*
 * Draws a document's flattened picture centred on a printer page, for direct printing and for the
 * preview alike. PictureForPrint makes the image, PrintPlacement computes its rectangle in device
 * pixels and PaintForPrint draws it there. Both commands end in PrintImage, so the preview goes
 * through the same drawing code as the paper.
 */
#include "app/output/PrintPicture.h"

#include <QPainter>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>

#include "app/document/Clipboard.h"
#include "app/services/Prompt.h"
#include "core/Errors.h"
#include "core/picture/Compositor.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/RasterOps.h"

namespace lumivra {

QRectF PrintPlacement(QSize picture, const QRectF& page, double deviceDpi) {
    // The empty result also guards the divisions below; PaintForPrint then draws nothing.
    if (picture.isEmpty() || page.isEmpty()) return {};
    // At 600 dpi a picture 960 pixels wide becomes 960 * 600 / 96 = 6000 device pixels, which is
    // 10 inches.
    double w = picture.width() * deviceDpi / kPrintPictureDpi;
    double h = picture.height() * deviceDpi / kPrintPictureDpi;
    // The 1.0 keeps small pictures from growing. A width of 6000 on a page of 4800 gives 0.8,
    // applied to both sides unless the height asks for less.
    const double shrink = std::min({1.0, page.width() / w, page.height() / h});
    w *= shrink;
    h *= shrink;
    return {page.left() + (page.width() - w) / 2.0, page.top() + (page.height() - h) / 2.0, w, h};
}

QImage PictureForPrint(const TPicSheet& doc) {
    const TLayerBitmap flat = FlattenForSaving(doc.Pic.Layers);
    return RasterToImage(FlattenOver(flat, clWhite));
}

void PaintForPrint(QPainter& painter, const QRectF& page, double deviceDpi, const QImage& picture) {
    const QRectF target = PrintPlacement(picture.size(), page, deviceDpi);
    if (target.isEmpty()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, picture);
}

namespace {

void PreparePrinter(QPrinter& printer) {
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

void PrintImage(QPrinter& printer, const QImage& picture) {
    // Set before begin so that the layout holds for the first page.
    PreparePrinter(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ELumivraError("The printer " + printer.printerName().toStdString() + " could not start printing.");
    const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
    PaintForPrint(painter, QRectF(QPointF(0, 0), page.size()), printer.resolution(), picture);
    painter.end();
}

} // namespace

void PrintPicture(QPrinter& printer, const TPicSheet& doc) { PrintImage(printer, PictureForPrint(doc)); }

void PrintOnDefaultPrinter(const TPicSheet& doc) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) throw ELumivraError("No printer is set up: there is no default printer to print on.");
    QPrinter printer(info, QPrinter::HighResolution);
    PrintPicture(printer, doc);
}

void ShowPrintPreview(QWidget* parent, const TPicSheet& doc) {
    const QImage picture = PictureForPrint(doc);
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("PrintPreview"));
    // The signal can come repeatedly, so the picture is flattened once above and captured by
    // reference; it lives until the dialog closes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&picture](QPrinter* p) { RunCommand([&] { PrintImage(*p, picture); }); });
    TPrompt::Exec(preview);
}

} // namespace lumivra
