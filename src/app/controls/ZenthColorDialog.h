#pragma once
// The colour selector: a hue strip and a saturation/value square, the old and new colour,
// six text fields (RGB, CMYK, LAB, HSB, XYZ, hexadecimal) that show and accept the colour,
// and an eyedropper that picks from a copy of the screen taken when the dialog opens.
//
// Callers create it once and reuse it:
//     TColor c = foreground;
//     if (dialog.Execute(c, QStringLiteral("Select foreground color:"))) foreground = c;
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

#include "core/pixels/Colour.h"

class QLabel;
class QMouseEvent;
class QLineEdit;
class QPushButton;

namespace lumivra {

// A fixed picture drawn at its top-left corner that hands its mouse events to its owner.
class TColorDialogPicture : public QWidget {
public:
    explicit TColorDialogPicture(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return FPicture; }

    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};

// A rectangle filled with one colour, framed in black.
class TColorDialogShape : public QWidget {
public:
    explicit TColorDialogShape(QWidget* parent = nullptr);

    void SetColor(TColor colour);
    TColor Color() const { return FColor; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TColor FColor = clBlack;
};

class TZenthColorDialog : public QDialog {
    Q_OBJECT
public:
    // The text fields by the number the dialog keeps in its "editing" state.
    enum TColorField : int {
        cfNone = 0,
        cfRGB = 1,
        cfCMYK = 2,
        cfLAB = 3,
        cfHEX = 4,
        cfXYZ = 5,
        cfHSB = 6,
    };

    // What the eyedropper reads: a picture of the desktop and the desktop rectangle it
    // covers in screen coordinates (the picture may have more pixels than the rectangle on
    // a high-density screen).
    struct TScreenCopy {
        QImage Image;
        QRect Geometry;
    };

    explicit TZenthColorDialog(QWidget* parent = nullptr);
    ~TZenthColorDialog() override;

    // Shows the dialog modally with colour as the old and the starting colour and prompt
    // above the square. On OK, colour takes the chosen colour and the result is true; on
    // Cancel colour is left as it was.
    bool Execute(TColor& colour, const QString& prompt);

    // The current (new) colour.
    TColor Color() const { return FColor; }
    // The saturation/value point in the square and the chosen row of the hue strip.
    QPoint Marker() const { return FMarker; }
    int HueRow() const { return FHueRow; }

    // Takes the picture of the desktop when the dialog opens. The default grabs the screen
    // with QScreen::grabWindow; tests hand in a picture of their own.
    std::function<TScreenCopy()> ScreenGrabber;
    // Shows a failure (a typed value that cannot be converted). The default shows the
    // message in an error box over the dialog.
    std::function<void(const QString&)> OnError;

    // The colour a field's text stands for. Throws EConvertError for hexadecimal text
    // whose first six characters are not all hexadecimal digits, and for numbers the token
    // reader cannot convert (such as "1.5").
    static TColor ColourFromText(TColorField field, const QString& text);
    // The LAB field's text for L*a*b* bytes, each shown as a signed value (bytes up to 128
    // are positive).
    static QString FormatLab(std::uint8_t l, std::uint8_t a, std::uint8_t b);
    // Where a window with the frame rectangle frame goes so that each of its edges that
    // lies within 10 pixels of the matching edge of workArea sits on that edge.
    static QPoint SnapToWorkArea(const QRect& frame, const QRect& workArea);

    // The hue strip picture (hue from its pixels at column 10, rows 5..260) and the
    // eyedropper picture, whose tip sits 6 pixels left of and 6 below the cursor's hot spot.
    static QImage HueStripPicture();
    static QImage PipettePicture();

    // Controls, named as on the form.
    QLabel* Label7;                 // the prompt
    TColorDialogPicture* Image1;    // saturation/value square
    TColorDialogPicture* Image2;    // hue strip with its arrows
    TColorDialogShape* Shape1;      // new colour
    TColorDialogShape* Shape2;      // old colour
    QLineEdit* Edit1;               // RGB
    QLineEdit* Edit2;               // CMYK
    QLineEdit* Edit3;               // LAB
    QLineEdit* Edit4;               // HEX
    QLineEdit* Edit5;               // XYZ
    QLineEdit* Edit6;               // HSB
    TColorDialogPicture* PipImage;  // eyedropper
    QPushButton* Button1;           // OK
    QPushButton* Button2;           // Cancel

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Image1MouseDown(QMouseEvent* event);
    void Image1MouseMove(QMouseEvent* event);
    void Image1MouseUp(QMouseEvent* event);
    void Image2MouseDown(QMouseEvent* event);
    void Image2MouseMove(QMouseEvent* event);
    void Image2MouseUp(QMouseEvent* event);
    void PipImageMouseDown(QMouseEvent* event);
    void PipImageMouseMove(QMouseEvent* event);
    void PipImageMouseUp(QMouseEvent* event);
    void EditKeyUp(TColorField field);

    void ShowColour();
    void SetHueRow(int y);
    void SetSquarePoint(QPoint point);
    void SetFromColour();
    void RebuildSquare(TColor hue);
    void DrawSquare();
    void DrawStrip();
    void TakeScreenCopy();
    void EndPicking();
    QLineEdit* FieldEdit(TColorField field) const;

    TColor FColor = clBlack;
    std::uint8_t FRed = 0, FGreen = 0, FBlue = 0;
    TColorField FEditing = cfNone;
    QPoint FMarker{236, 20};
    int FHueRow = 260;
    bool FHueDrag = false;
    bool FSquareDrag = false;
    bool FPicking = false;
    bool FSnapping = false;
    QImage FSquare;      // 256 x 256, the square for the current hue
    QImage FHueStrip;    // the fixed strip picture without arrows
    TScreenCopy FScreenCopy;
};

} // namespace lumivra
