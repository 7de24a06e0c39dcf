/*
 * Lets the user choose a colour through a hue strip, a square of shades, six text fields or an
 * eyedropper, all sharing the current colour in FColor. Strip and square drags read the colour
 * from the picture's pixel, while typed and picked colours take the opposite path: SetFromColour
 * moves the strip row and the marker to match them. Both paths end in ShowColour, which refreshes
 * the fields and the "New" swatch. Execute must store the colour and copy the screen before the
 * dialog appears, and it hands the result back only on OK.
 */
#include "app/controls/ZenthColorDialog.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include "core/Errors.h"
#include "core/effects/TokenReader.h"
#include "core/pixels/ColourSpace.h"
#include "core/pixels/PixelMath.h"

namespace lumivra {

namespace {

constexpr int kSquareSize = 256;
constexpr int kStripWidth = 40;
constexpr int kStripHeight = 266;
constexpr int kStripTopRow = 5;
constexpr int kStripBottomRow = 260;
// Has to lie within the coloured columns, 8 to 31: a pixel from the transparent margins would read
// as black.
constexpr int kStripReadColumn = 10;
constexpr int kArrowWidth = 7;   // the margins left and right of the hue columns
constexpr int kArrowHeight = 9;  // drawn from row y - 4, so centred on the chosen row
constexpr int kSnapDistance = 10;
// The eyedropper reads the screen this far from the cursor's hot spot, where the tip of
// the pipette picture lies.
constexpr QPoint kPipetteTipOffset{-6, 6};
// The pixel of the 32 by 32 pipette picture used as the cursor's hot spot. Adding the offset above
// gives (4, 27), where PipettePicture draws the tip, so changing either constant moves the drawing
// and the sampled point together.
constexpr QPoint kPipetteHotSpot{10, 21};

// Converts channel by channel: qRgb adds an opaque alpha byte, and FromRgb drops it again.
QRgb ToRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromRgb(QRgb c) { return RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))); }

// The arrow beside the strip: pointing right for the left margin, left for the right one.
QImage ArrowPicture(bool pointRight) {
    QImage arrow(kArrowWidth, kArrowHeight, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::transparent);
    QPainter p(&arrow);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(32, 32, 32));
    QPainterPath path;
    const qreal w = kArrowWidth, h = kArrowHeight;
    if (pointRight) {
        path.moveTo(0, 0);
        path.lineTo(w, h / 2);
        path.lineTo(0, h);
    } else {
        path.moveTo(w, 0);
        path.lineTo(0, h / 2);
        path.lineTo(w, h);
    }
    path.closeSubpath();
    p.drawPath(path);
    return arrow;
}

// Returns an empty copy when there is no screen or the grab fails; the eyedropper then leaves the
// colour as it is.
TZenthColorDialog::TScreenCopy GrabDesktop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    // Window 0 is the whole desktop; the rectangle is relative to this screen, so asking
    // for the virtual geometry covers every screen where the platform allows it.
    const QRect desktop = screen->virtualGeometry();
    const QRect own = screen->geometry();
    const QPixmap shot = screen->grabWindow(0, desktop.x() - own.x(), desktop.y() - own.y(),
                                            desktop.width(), desktop.height());
    if (shot.isNull()) return {};
    // Records the size that was really captured, in screen coordinates, instead of the size asked
    // for. A shot 3840 pixels wide at a device pixel ratio of 2 counts as 1920 here, and
    // PipImageMouseMove scales back to pixels.
    const QSize covered = shot.deviceIndependentSize().toSize();
    return {shot.toImage().convertToFormat(QImage::Format_RGB32), QRect(desktop.topLeft(), covered)};
}

} // namespace

// ---------------------------------------------------------------------------------------
// TColorDialogPicture, TColorDialogShape

TColorDialogPicture::TColorDialogPicture(QWidget* parent) : QWidget(parent) {}

void TColorDialogPicture::SetPicture(const QImage& picture) {
    FPicture = picture;
    update();
}

void TColorDialogPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, FPicture);
}

void TColorDialogPicture::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) OnMouseDown(event);
}

// Mouse tracking is off by default, so moves arrive only while a button is held. Qt keeps sending
// them after the mouse has left the widget, so positions can be negative or past the edge and the
// dialog has to clamp them.
void TColorDialogPicture::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event);
}

void TColorDialogPicture::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(event);
}

TColorDialogShape::TColorDialogShape(QWidget* parent) : QWidget(parent) {}

void TColorDialogShape::SetColor(TColor colour) {
    FColor = colour & 0xFFFFFF;
    update();
}

void TColorDialogShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(QColor(ToRgb(FColor)));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; without the
    // adjustment its right and bottom sides would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------
// Pictures made in code

QImage TZenthColorDialog::HueStripPicture() {
    // The hue columns run between two transparent margins that hold the arrows. Row y
    // carries hue 260 - y, so rows 5..260 give every hue from 255 down to 0; the rows
    // above and below repeat the end colours.
    QImage strip(kStripWidth, kStripHeight, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    for (int y = 0; y < kStripHeight; ++y) {
        const int h = kStripBottomRow - std::clamp(y, kStripTopRow, kStripBottomRow);
        int r, g, b;
        HsvToRgb(h, 255, 255, r, g, b);
        const QRgb colour = qRgb(ClampByte(r), ClampByte(g), ClampByte(b));
        // Fills columns 8 to 31, which leaves one clear column between the colours and the 7-pixel
        // arrow margin on each side.
        for (int x = kArrowWidth + 1; x < kStripWidth - kArrowWidth - 1; ++x) strip.setPixel(x, y, colour);
    }
    return strip;
}

QImage TZenthColorDialog::PipettePicture() {
    QImage pip(32, 32, QImage::Format_ARGB32_Premultiplied);
    pip.fill(Qt::transparent);
    QPainter p(&pip);
    p.setRenderHint(QPainter::Antialiasing);
    // Works out to (4.5, 27.5), the middle of the pixel that the eyedropper samples.
    const QPointF tip = QPointF(kPipetteHotSpot + kPipetteTipOffset) + QPointF(0.5, 0.5);
    // Glass tube from the tip up to the collar, outlined so it shows on any background.
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip + QPointF(2, -2), QPointF(19, 12));
    p.setPen(QPen(QColor(200, 225, 245), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(tip + QPointF(2, -2), QPointF(19, 12));
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(tip, tip + QPointF(2.5, -2.5));
    // Collar and rubber bulb.
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 10), QPointF(21, 15));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(60, 60, 70));
    p.drawEllipse(QPointF(24, 8), 5, 5);
    return pip;
}

// ---------------------------------------------------------------------------------------
// Conversions

TColor TZenthColorDialog::ColourFromText(TColorField field, const QString& text) {
    // The hex field is parsed by hand from its first six characters, with or without a leading
    // "#". "#ff8000" becomes 0xff8000 and so red 255, green 128, blue 0.
    if (field == cfHEX) {
        QString hex = text;
        if (hex.startsWith(QLatin1Char('#'))) hex.remove(QLatin1Char('#'));
        // This runs on every edit, so a value that is still too short gives black instead of an
        // error. Only six or more characters can reach the exception below.
        if (hex.size() < 6) return clBlack;
        hex.truncate(6);
        unsigned value = 0;
        for (const QChar ch : hex) {
            const char16_t u = ch.unicode();
            int digit = -1;
            if (u >= u'0' && u <= u'9')
                digit = u - u'0';
            else if (u >= u'a' && u <= u'f')
                digit = u - u'a' + 10;
            else if (u >= u'A' && u <= u'F')
                digit = u - u'A' + 10;
            if (digit < 0)
                throw EConvertError("'" + hex.toStdString() + "' is not a valid integer value");
            value = value * 16 + unsigned(digit);
        }
        return RGB(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
    }

    const std::string s = text.toStdString();
    const int n0 = Argument(s, 0), n1 = Argument(s, 1), n2 = Argument(s, 2);
    int r = 0, g = 0, b = 0;
    switch (field) {
        case cfRGB:
            // Each number is taken modulo 256 (as a byte).
            return RGB(std::uint8_t(n0 & 0xFF), std::uint8_t(n1 & 0xFF), std::uint8_t(n2 & 0xFF));
        case cfCMYK:
            CmykToRgb(n0, n1, n2, Argument(s, 3), r, g, b);
            break;
        case cfLAB: {
            double x, y, z;
            // The mask wraps negative numbers into bytes, so a typed -20 is passed on as 236.
            LabToXyz(std::uint8_t(n0 & 0xFF), std::uint8_t(n1 & 0xFF), std::uint8_t(n2 & 0xFF), x, y, z);
            XyzToRgb(x, y, z, r, g, b);
            break;
        }
        case cfHSB:
            // The hue, saturation and value of the field are bytes; numbers outside 0..255
            // are held at the nearest end rather than wrapped, so 300 saturation is full.
            HsvToRgb(ClampByte(n0), ClampByte(n1), ClampByte(n2), r, g, b);
            break;
        case cfXYZ:
            XyzToRgb(n0, n1, n2, r, g, b);
            break;
        default:
            return clBlack;
    }
    // CMYK with negative numbers would give channels past 255; hold them at the ends.
    return RGB(std::uint8_t(ClampByte(r)), std::uint8_t(ClampByte(g)), std::uint8_t(ClampByte(b)));
}

QString TZenthColorDialog::FormatLab(std::uint8_t l, std::uint8_t a, std::uint8_t b) {
    return QString::asprintf("%d,%d,%d", LabSigned(l), LabSigned(a), LabSigned(b));
}

// Each axis is handled separately, and the left or top edge wins when both edges are near. With a
// work area ending at 1920, a 600-pixel frame at x = 1313 ends at 1913, which is 7 away, so it
// moves to 1320; a distance of exactly 10 still snaps.
QPoint TZenthColorDialog::SnapToWorkArea(const QRect& frame, const QRect& workArea) {
    // Edges as exclusive ends (x + width), so a window flush with the right edge of the
    // work area ends exactly where the work area does.
    int x = frame.x(), y = frame.y();
    const int w = frame.width(), h = frame.height();
    const int left = workArea.x(), top = workArea.y();
    const int right = workArea.x() + workArea.width(), bottom = workArea.y() + workArea.height();
    if (std::abs(x - left) <= kSnapDistance)
        x = left;
    else if (std::abs(x + w - right) <= kSnapDistance)
        x = right - w;
    if (std::abs(y - top) <= kSnapDistance)
        y = top;
    else if (std::abs(y + h - bottom) <= kSnapDistance)
        y = bottom - h;
    return {x, y};
}

// ---------------------------------------------------------------------------------------
// The dialog

TZenthColorDialog::TZenthColorDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ZenthColorDialog"));
    setWindowTitle(QStringLiteral("Color Selector"));
    // All the parts are placed at fixed coordinates below, so the window must not change size.
    setFixedSize(579, 304);
    setModal(true);

    // Both hooks can be replaced, and both are tested before use: an empty grabber gives an empty
    // screen copy, and an empty error hook drops the message.
    ScreenGrabber = GrabDesktop;
    OnError = [this](const QString& message) {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), message);
    };

    Label7 = new QLabel(QStringLiteral("Select color:"), this);
    Label7->setGeometry(12, 6, 256, 18);

    Image1 = new TColorDialogPicture(this);
    Image1->setGeometry(12, 28, kSquareSize, kSquareSize);
    Image1->setCursor(Qt::CrossCursor);
    Image1->OnMouseDown = [this](QMouseEvent* e) { Image1MouseDown(e); };
    Image1->OnMouseMove = [this](QMouseEvent* e) { Image1MouseMove(e); };
    Image1->OnMouseUp = [this](QMouseEvent* e) { Image1MouseUp(e); };

    Image2 = new TColorDialogPicture(this);
    Image2->setGeometry(276, 23, kStripWidth, kStripHeight);
    Image2->OnMouseDown = [this](QMouseEvent* e) { Image2MouseDown(e); };
    Image2->OnMouseMove = [this](QMouseEvent* e) { Image2MouseMove(e); };
    Image2->OnMouseUp = [this](QMouseEvent* e) { Image2MouseUp(e); };

    Shape1 = new TColorDialogShape(this);
    Shape1->setGeometry(334, 28, 70, 44);
    Shape1->setToolTip(QStringLiteral("New"));
    Shape2 = new TColorDialogShape(this);
    Shape2->setGeometry(403, 28, 70, 44);
    Shape2->setToolTip(QStringLiteral("Old"));

    PipImage = new TColorDialogPicture(this);
    PipImage->setGeometry(505, 34, 32, 32);
    PipImage->SetPicture(PipettePicture());
    PipImage->setToolTip(QStringLiteral("Pick a color from the screen"));
    PipImage->OnMouseDown = [this](QMouseEvent* e) { PipImageMouseDown(e); };
    PipImage->OnMouseMove = [this](QMouseEvent* e) { PipImageMouseMove(e); };
    PipImage->OnMouseUp = [this](QMouseEvent* e) { PipImageMouseUp(e); };

    struct FieldRow {
        QLineEdit** edit;
        const char* caption;
        TColorField field;
    };
    // Listed in the order shown on screen, which is not the order of the edit numbers: Edit6 holds
    // HSB and Edit4 holds HEX. FieldEdit must keep the same pairing, or typing in one field would
    // be read from another.
    const FieldRow rows[] = {
        {&Edit1, "RGB:", cfRGB}, {&Edit2, "CMYK:", cfCMYK}, {&Edit3, "LAB:", cfLAB},
        {&Edit6, "HSB:", cfHSB}, {&Edit5, "XYZ:", cfXYZ},   {&Edit4, "HEX#:", cfHEX},
    };
    int top = 88;
    for (const FieldRow& row : rows) {
        auto* caption = new QLabel(QString::fromLatin1(row.caption), this);
        caption->setGeometry(334, top, 50, 24);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(this);
        edit->setGeometry(390, top, 150, 24);
        caption->setBuddy(edit);
        // Copied by value because the connection outlives the loop's row.
        const TColorField field = row.field;
        // textEdited fires for the user's typing but not for setText. With textChanged, the texts
        // written by ShowColour would come back here as new input.
        connect(edit, &QLineEdit::textEdited, this, [this, field] { EditKeyUp(field); });
        *row.edit = edit;
        top += 30;
    }

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setGeometry(390, 268, 84, 26);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setGeometry(482, 268, 84, 26);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    // SetFromColour reads pixels from the strip and writes into the square, so both images have to
    // exist before it is called.
    FHueStrip = HueStripPicture();
    FSquare = QImage(kSquareSize, kSquareSize, QImage::Format_RGB32);
    SetFromColour();
}

TZenthColorDialog::~TZenthColorDialog() = default;

// Shows the incoming colour as "Old" and starts from it; showEvent later moves the controls to
// FColor. The caller's colour is written only after OK, so a cancelled dialog leaves it untouched.
bool TZenthColorDialog::Execute(TColor& colour, const QString& prompt) {
    Shape2->SetColor(colour);
    FColor = colour & 0xFFFFFF;
    Label7->setText(prompt);
    // The copy is taken while the dialog is still hidden, so the eyedropper sees the
    // screen without it.
    TakeScreenCopy();

    // Open centred on the main window (or on the screen when there is none).
    const QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    QRect area;
    if (owner && owner != this && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* s = screen())
        area = s->availableGeometry();
    // With neither a visible owner nor a screen the area stays empty, and the window keeps its
    // position.
    if (!area.isEmpty()) move(area.center() - QPoint(width() / 2, height() / 2));

    if (exec() != QDialog::Accepted) return false;
    colour = FColor;
    return true;
}

void TZenthColorDialog::TakeScreenCopy() {
    FScreenCopy = ScreenGrabber ? ScreenGrabber() : TScreenCopy{};
    if (!FScreenCopy.Image.isNull() && FScreenCopy.Image.format() != QImage::Format_RGB32)
        FScreenCopy.Image = FScreenCopy.Image.convertToFormat(QImage::Format_RGB32);
}

void TZenthColorDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With no field marked as being edited, the refresh fills all six and replaces any text left
    // over from the last use.
    FEditing = cfNone;
    SetFromColour();
}

// The dialog can be closed while a button is still down, and the release may then not reach these
// widgets. Ending the drags here keeps the next showing from starting in the middle of one.
void TZenthColorDialog::hideEvent(QHideEvent* event) {
    FHueDrag = false;
    FSquareDrag = false;
    EndPicking();
    QDialog::hideEvent(event);
}

void TZenthColorDialog::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The move below triggers this handler again, and FSnapping stops that from recursing. Moves
    // made while the dialog is hidden, such as the centring in Execute, are not snapped.
    if (FSnapping || !isVisible()) return;
    const QScreen* s = screen();
    if (!s) return;
    const QRect frame = frameGeometry();
    const QPoint to = SnapToWorkArea(frame, s->availableGeometry());
    if (to != frame.topLeft()) {
        FSnapping = true;
        // move and frameGeometry both count the window frame, so the snapped corner can be used as
        // it is.
        move(to);
        FSnapping = false;
    }
}

QLineEdit* TZenthColorDialog::FieldEdit(TColorField field) const {
    switch (field) {
        case cfRGB: return Edit1;
        case cfCMYK: return Edit2;
        case cfLAB: return Edit3;
        case cfHEX: return Edit4;
        case cfXYZ: return Edit5;
        case cfHSB: return Edit6;
        default: return nullptr;
    }
}

// Rewrites the fields from FColor but skips the one being typed in, so that its text and cursor
// are not disturbed. The skip lasts for one refresh, since FEditing is cleared at the end.
void TZenthColorDialog::ShowColour() {
    FRed = GetRValue(FColor);
    FGreen = GetGValue(FColor);
    FBlue = GetBValue(FColor);
    if (FEditing != cfRGB) Edit1->setText(QString::asprintf("%d,%d,%d", FRed, FGreen, FBlue));
    if (FEditing != cfCMYK) {
        int c, m, y, k;
        RgbToCmyk(FRed, FGreen, FBlue, c, m, y, k);
        Edit2->setText(QString::asprintf("%d,%d,%d,%d", c, m, y, k));
    }
    // Computed even when the XYZ field is skipped, because the LAB text is derived from these
    // values.
    double x, y, z;
    RgbToXyz(FRed, FGreen, FBlue, x, y, z);
    if (FEditing != cfXYZ) Edit5->setText(QString::asprintf("%.0f,%.0f,%.0f", x, y, z));
    if (FEditing != cfHEX) Edit4->setText(QString::asprintf("#%02x%02x%02x", FRed, FGreen, FBlue));
    if (FEditing != cfLAB) {
        std::uint8_t l, a, b;
        XyzToLab(x, y, z, l, a, b);
        Edit3->setText(FormatLab(l, a, b));
    }
    if (FEditing != cfHSB) {
        int h, s, v;
        RgbToHsv(FRed, FGreen, FBlue, h, s, v);
        Edit6->setText(QString::asprintf("%d,%d,%d", h, s, v));
    }
    Shape1->SetColor(FColor);
    FEditing = cfNone;
}

// Fades from white at the left to the pure hue at the right, and to black at the bottom. For a hue
// channel of 0, x = 127 gives 255 - 255 * 128 / 256 = 128 in the top row, and at y = 128 that
// becomes 128 * 128 / 256 = 64. The results stay within 0..255, so no clamping is needed.
void TZenthColorDialog::RebuildSquare(TColor hue) {
    const int channels[3] = {GetRValue(hue), GetGValue(hue), GetBValue(hue)};
    for (int y = 0; y < kSquareSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(FSquare.scanLine(y));
        for (int x = 0; x < kSquareSize; ++x) {
            int v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = ((256 - y) * (255 - (((255 - channels[i]) * (x + 1)) / 256))) / 256;
            line[x] = qRgb(v[0], v[1], v[2]);
        }
    }
}

void TZenthColorDialog::DrawSquare() {
    // The marker is drawn on a copy. In FSquare itself its black and white rings would be picked
    // up as colours.
    QImage shown = FSquare.copy();
    QPainter p(&shown);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel centres the rings on the marked pixel. One ring is black and the other white,
    // so the marker shows on light and dark shades.
    const QPointF centre = QPointF(FMarker) + QPointF(0.5, 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawEllipse(centre, 5.5, 5.5);
    p.setPen(QPen(Qt::white, 1.5));
    p.drawEllipse(centre, 4, 4);
    p.end();
    Image1->SetPicture(shown);
}

void TZenthColorDialog::DrawStrip() {
    static const QImage imR = ArrowPicture(true);
    static const QImage imL = ArrowPicture(false);
    // Working on a copy keeps FHueStrip free of arrows. FHueRow stays within 5..260, so the
    // 9-pixel arrows cover rows 1 to 264 at most and are not cut off.
    QImage shown = FHueStrip.copy();
    QPainter p(&shown);
    // The margins of the strip picture are transparent, so the old arrows are gone.
    p.drawImage(0, FHueRow - 4, imR);
    p.drawImage(kStripWidth - kArrowWidth, FHueRow - 4, imL);
    p.end();
    Image2->SetPicture(shown);
}

// The order matters: the hue comes from the strip, the square is rebuilt with it, and only then is
// the colour read under the marker. The marker stays where it is, so dragging the hue keeps the
// saturation and brightness. Callers refresh the fields themselves.
void TZenthColorDialog::SetHueRow(int y) {
    FHueRow = std::clamp(y, kStripTopRow, kStripBottomRow);
    const TColor hue = FromRgb(FHueStrip.pixel(kStripReadColumn, FHueRow));
    DrawStrip();
    RebuildSquare(hue);
    DrawSquare();
    FColor = FromRgb(FSquare.pixel(FMarker));
}

void TZenthColorDialog::SetSquarePoint(QPoint point) {
    // Clamping lets a drag continue outside the square, sticking to the nearest edge, and keeps
    // the pixel read below in range.
    FMarker = QPoint(std::clamp(point.x(), 0, kSquareSize - 1), std::clamp(point.y(), 0, kSquareSize - 1));
    FColor = FromRgb(FSquare.pixel(FMarker));
    DrawSquare();
}

void TZenthColorDialog::SetFromColour() {
    // Both setters below overwrite FColor with a pixel of the square, which can be slightly off.
    // White has s = 0 and v = 255 and lands on (1, 0), where a channel missing from the hue reads
    // 255 - 255 * 2 / 256 = 254. The exact colour is therefore saved and put back before the
    // fields are filled.
    const TColor kept = FColor;
    int h, s, v;
    RgbToHsv(GetRValue(kept), GetGValue(kept), GetBValue(kept), h, s, v);
    SetHueRow(kStripBottomRow - h);
    // Saturation 255 asks for column 256, which SetSquarePoint clamps to 255, the column of the
    // pure hue.
    SetSquarePoint(QPoint(s + 1, 255 - v));
    FColor = kept;
    ShowColour();
}

void TZenthColorDialog::EditKeyUp(TColorField field) {
    QLineEdit* edit = FieldEdit(field);
    if (!edit) return;
    // Must be set before SetFromColour, whose ShowColour would otherwise reformat the text under
    // the user's cursor.
    FEditing = field;
    TColor colour;
    try {
        colour = ColourFromText(field, edit->text());
    } catch (const ELumivraError& e) {
        // The colour keeps its value and the field keeps what was typed.
        FEditing = cfNone;
        if (OnError) OnError(QString::fromStdString(e.what()));
        return;
    }
    FColor = colour;
    SetFromColour();
}

// Hue strip: pressing or dragging picks the row; the colour follows at once.
void TZenthColorDialog::Image2MouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FHueDrag = true;
    // Only the height counts, so a press on the arrow margins works too; SetHueRow clamps
    // positions above or below the strip.
    SetHueRow(event->position().toPoint().y());
    ShowColour();
}

void TZenthColorDialog::Image2MouseMove(QMouseEvent* event) {
    if (!FHueDrag) return;
    SetHueRow(event->position().toPoint().y());
    ShowColour();
}

void TZenthColorDialog::Image2MouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FHueDrag) return;
    FHueDrag = false;
    ShowColour();
}

// Square: the point under the mouse becomes the marker and its pixel the colour.
void TZenthColorDialog::Image1MouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FSquareDrag = true;
    SetSquarePoint(event->position().toPoint());
    ShowColour();
}

void TZenthColorDialog::Image1MouseMove(QMouseEvent* event) {
    if (!FSquareDrag) return;
    SetSquarePoint(event->position().toPoint());
    ShowColour();
}

void TZenthColorDialog::Image1MouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !FSquareDrag) return;
    FSquareDrag = false;
    // The point of release is applied as well, so the final colour does not depend on a last move
    // event having arrived.
    SetSquarePoint(event->position().toPoint());
    ShowColour();
}

// Eyedropper: the press starts picking; while the button is held the colour is the screen
// copy's pixel at the pipette's tip, wherever the cursor is.
void TZenthColorDialog::PipImageMouseDown(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FPicking = true;
    // The cursor becomes the pipette picture, with its hot spot placed so that the drawn tip
    // matches the offset used for sampling.
    PipImage->setCursor(QCursor(QPixmap::fromImage(PipettePicture()), kPipetteHotSpot.x(), kPipetteHotSpot.y()));
}

void TZenthColorDialog::PipImageMouseMove(QMouseEvent* event) {
    if (!FPicking) return;
    const QImage& image = FScreenCopy.Image;
    const QRect& desktop = FScreenCopy.Geometry;
    if (image.isNull() || desktop.isEmpty()) return;
    // Samples under the drawn tip, not under the hot spot. The pixel comes from the copy taken in
    // Execute, so changes on the screen since then are not seen.
    const QPoint at = event->globalPosition().toPoint() + kPipetteTipOffset;
    if (!desktop.contains(at)) return;  // off the desktop: the colour stays
    // The picture may hold more pixels than the desktop has screen coordinates.
    const int px = int((long long)(at.x() - desktop.x()) * image.width() / desktop.width());
    // With a desktop 1080 high and a picture of 2160 rows, y = 100 reads row 200. The contains
    // test above limits y to 1079, which gives row 2158, still inside the picture.
    const int py = int((long long)(at.y() - desktop.y()) * image.height() / desktop.height());
    FColor = FromRgb(image.pixel(px, py));
    SetFromColour();
}

void TZenthColorDialog::PipImageMouseUp(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    EndPicking();
}

// Called on release and when the dialog hides; the check makes a call without a running pick do
// nothing. The colour needs no update here because each move has already stored it.
void TZenthColorDialog::EndPicking() {
    if (!FPicking) return;
    FPicking = false;
    PipImage->unsetCursor();
}

} // namespace lumivra
