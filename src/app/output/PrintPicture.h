#pragma once
// Printing the active picture: on the default printer with no dialog ("Print"), and Qt's
// print preview over the same drawing ("Print Preview..").
//
// The picture is printed at its normal size (96 picture pixels to the inch, the screen's
// usual resolution, since pictures carry no resolution of their own here), centred on the
// page with no margins; a picture larger than the page is scaled down to fit it, keeping
// its proportions, rather than being cut off.
#include <QImage>
#include <QRect>

class QPainter;
class QPrinter;
class QWidget;

namespace lumivra {

class TPicSheet;

constexpr double kPrintPictureDpi = 96.0;

// Where a picture of the given size lands on a page (device pixels at deviceDpi).
QRectF PrintPlacement(QSize picture, const QRectF& page, double deviceDpi);
// The picture as it is printed: every visible layer composed over white paper.
QImage PictureForPrint(const TPicSheet& doc);
// Draws picture onto a page of a device with deviceDpi.
void PaintForPrint(QPainter& painter, const QRectF& page, double deviceDpi, const QImage& picture);
// Prints the document on printer as one page with margins 0. Throws ELumivraError when
// the printer cannot start.
void PrintPicture(QPrinter& printer, const TPicSheet& doc);

// "Print": the default printer, no dialog. Throws ELumivraError when there is none.
void PrintOnDefaultPrinter(const TPicSheet& doc);
// "Print Preview..": Qt's print preview dialog (modal, through the prompt service).
void ShowPrintPreview(QWidget* parent, const TPicSheet& doc);

} // namespace lumivra
