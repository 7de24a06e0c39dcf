/*
 * Drives a colour dialog the way a user would and checks that all its views of one colour agree:
 * five kinds of text field, a marker in a square, a row on a hue strip and a colour sample. Most
 * tests type text or send mouse events to a shown dialog and then read the other controls;
 * conversions, snapping and the strip's picture are called directly, without a window. Tests that
 * need the modal run use RunExecute, which works on the dialog from a timer while Execute is
 * waiting. Screen contents and error messages come through callbacks that the tests replace, and
 * these must be in place before the dialog opens.
 */
#include <QtTest>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <functional>

#include "app/controls/ZenthColorDialog.h"
#include "core/Errors.h"
#include "core/pixels/Colour.h"

using lumivra::RGB;
using lumivra::TColor;
using lumivra::TZenthColorDialog;
using TScreenCopy = lumivra::TZenthColorDialog::TScreenCopy;

// Lets the field enum travel in a QVariant, which is how a test table stores its columns and how
// QFETCH reads them. It has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(lumivra::TZenthColorDialog::TColorField)

namespace {

// A desktop picture whose pixels tell where they are: red and green are the low bytes of
// x and y, blue holds their high bits.
QImage CoordinateScreen(int width, int height) {
    // The colour names its pixel uniquely up to 4096 pixels a side, because the high part of x
    // then fits the lower four bits of blue. Pixel (294, 266) has red 38, green 10 and blue 1 + 16
    // = 17.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x >> 8) | ((y >> 8) << 4)));
    return image;
}

// The same formula as in CoordinateScreen, for working out the expected colour. The two must be
// changed together.
TColor CoordinateColour(int x, int y) {
    return RGB(std::uint8_t(x & 255), std::uint8_t(y & 255), std::uint8_t((x >> 8) | ((y >> 8) << 4)));
}

// Delivers the event at once and straight to the widget, so the real mouse pointer plays no part.
// The button is the one that changed and buttons are those held afterwards, which is why a press
// passes left for both, a move none and left, and a release left and none.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void Press(QWidget* w, QPoint local) {
    SendMouse(w, QEvent::MouseButtonPress, local, w->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton);
}
// Reports the left button as held but does not press it first. Without an earlier Press this tests
// that the control ignores a move it did not see begin.
void Drag(QWidget* w, QPoint local) {
    SendMouse(w, QEvent::MouseMove, local, w->mapToGlobal(local), Qt::NoButton, Qt::LeftButton);
}
void Release(QWidget* w, QPoint local) {
    SendMouse(w, QEvent::MouseButtonRelease, local, w->mapToGlobal(local), Qt::LeftButton, Qt::NoButton);
}

// Replaces the field's text by typing, as a user does (each key is one edit).
void Type(QLineEdit* edit, const QString& text) {
    // The field is first emptied and then filled one key at a time, so the dialog also has to read
    // every unfinished text on the way, such as an empty field or 25 before 255.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Runs Execute with the given starting colour; while the dialog is open, interact() runs
// and its result says whether to press OK (true) or Cancel (false).
bool RunExecute(TZenthColorDialog& dialog, TColor& colour, const std::function<bool()>& interact) {
    // Captured by reference and set by the timer before Execute returns, while this function is
    // still on the stack.
    bool ok = false;
    // Execute does not return until the dialog closes, so the work is queued beforehand and starts
    // once Execute's own event loop runs. Passing the dialog as context drops the call if the
    // dialog is gone first.
    QTimer::singleShot(0, &dialog, [&] {
        ok = interact();
        (ok ? dialog.Button1 : dialog.Button2)->click();
    });
    // Hands back Execute's own answer and not ok, so the caller can check the two against each
    // other. Test macros cannot be used inside interact, which has to return a bool; the tests
    // store values in locals there and compare them afterwards.
    return dialog.Execute(colour, QStringLiteral("Select foreground color:"));
}

} // namespace

// A slot whose name ends in _data fills the table for the test of the same name, which Qt Test
// then runs once per row. Column names are matched as text when the test runs, so they must be
// spelled alike in both.
class ZenthColorDialogTest : public QObject {
    Q_OBJECT

private:
    // A shown dialog (without Execute) whose errors are collected instead of boxed.
    struct Shown {
        TZenthColorDialog dialog;
        QStringList errors;
        // Both callbacks are set before show, so that opening cannot reach the real screen and a
        // failed conversion cannot stop the test with a message box. The error callback holds
        // this, which is sound because dialog and list live in the same object.
        Shown() {
            dialog.OnError = [this](const QString& message) { errors << message; };
            dialog.ScreenGrabber = [] { return TScreenCopy{}; };
            dialog.show();
        }
    };

private slots:
    void typingRgbShowsTheColourInEveryOtherField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<QString>("cmyk");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("hsb");
        QTest::addColumn<QString>("lab");
        QTest::addColumn<QString>("xyz");
        // CMYK and HSB are shown in bytes, not percent or degrees: full is 255, and the hue of
        // blue, 240 of 360 degrees, becomes 170. The two rows after this one are red as well,
        // since 511, 256 and -1 wrap to 255, 0 and 255.
        QTest::newRow("red") << "255,0,0" << uint(RGB(255, 0, 0)) << "0,255,255,0" << "#ff0000" << "0,255,255"
                             << "53,80,67" << "41,21,2";
        // Numbers are taken modulo 256 and blanks are ignored; the field keeps the text.
        QTest::newRow("wrapped and spaced") << "511, 0 ,256" << uint(RGB(255, 0, 0)) << "0,255,255,0" << "#ff0000"
                                            << "0,255,255" << "53,80,67" << "41,21,2";
        // Missing numbers are 0; a leading minus makes the number negative before the wrap.
        QTest::newRow("one number, negative") << "-1" << uint(RGB(255, 0, 0)) << "0,255,255,0" << "#ff0000"
                                              << "0,255,255" << "53,80,67" << "41,21,2";
        // b* of pure blue is negative and is shown with its sign.
        QTest::newRow("blue") << "0,0,255" << uint(RGB(0, 0, 255)) << "255,255,0,0" << "#0000ff" << "170,255,255"
                              << "32,79,-108" << "18,7,95";
        // A grey uses black ink alone: 255 - 128 = 127, with the other three at 0. It has no hue,
        // which is shown as 0.
        QTest::newRow("grey") << "128,128,128" << uint(RGB(128, 128, 128)) << "0,0,0,127" << "#808080"
                              << "0,0,128" << "54,0,0" << "21,22,24";
    }
    void typingRgbShowsTheColourInEveryOtherField() {
        QFETCH(QString, typed);
        QFETCH(uint, colour);
        Shown s;
        auto& d = s.dialog;
        Type(d.Edit1, typed);
        QCOMPARE(d.Color(), TColor(colour));
        QCOMPARE(d.Shape1->Color(), TColor(colour));
        // The field being typed in keeps its text as it is, blanks and large numbers included.
        // Rewriting it while the user types would move the cursor and change unfinished numbers.
        QCOMPARE(d.Edit1->text(), typed);
        QTEST(d.Edit2->text(), "cmyk");
        QTEST(d.Edit4->text(), "hex");
        QTEST(d.Edit6->text(), "hsb");
        QTEST(d.Edit3->text(), "lab");
        QTEST(d.Edit5->text(), "xyz");
        QVERIFY(s.errors.isEmpty());
    }

    void theSquareAndStripFollowATypedColour_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QPoint>("marker");
        QTest::addColumn<int>("hueRow");
        // Saturation s and value v put the marker at (s + 1, 255 - v), held inside the
        // square; hue h puts the strip's arrows on row 260 - h.
        QTest::newRow("blue") << "0,0,255" << QPoint(255, 0) << 90;
        // Saturation 0 and value 64 give 0 + 1 = 1 and 255 - 64 = 191. A colour without hue counts
        // as hue 0, hence row 260.
        QTest::newRow("grey") << "64,64,64" << QPoint(1, 191) << 260;
        QTest::newRow("black") << "0,0,0" << QPoint(1, 255) << 260;
        // Saturation 255 would put the marker at 256 and is held at 255. Value 100 gives 255 - 100
        // = 155, and the hue of green, 85, gives 260 - 85 = 175.
        QTest::newRow("dark green") << "0,100,0" << QPoint(255, 155) << 175;
    }
    void theSquareAndStripFollowATypedColour() {
        QFETCH(QString, typed);
        Shown s;
        Type(s.dialog.Edit1, typed);
        QTEST(s.dialog.Marker(), "marker");
        QTEST(s.dialog.HueRow(), "hueRow");
    }

    void everyFieldReadsItsOwnForm_data() {
        QTest::addColumn<TZenthColorDialog::TColorField>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("colour");
        using D = TZenthColorDialog;
        QTest::newRow("rgb order") << D::cfRGB << "12,200,37" << uint(RGB(12, 200, 37));
        QTest::newRow("cmyk red") << D::cfCMYK << "0,255,255,0" << uint(RGB(255, 0, 0));
        // Ink and black are both taken from 255: 255 - 10 - 5 = 240 for red, and in the same way
        // 230 and 220. Different numbers in each place show up any mix-up of the order.
        QTest::newRow("cmyk order") << D::cfCMYK << "10,20,30,5" << uint(RGB(240, 230, 220));
        // Here a number out of range is held at the end, giving 305 cut to 255. In the RGB field
        // it would wrap.
        QTest::newRow("cmyk negative held") << D::cfCMYK << "-50,0,0,0" << uint(RGB(255, 255, 255));
        QTest::newRow("cmyk black") << D::cfCMYK << "0,0,0,255" << uint(RGB(0, 0, 0));
        QTest::newRow("hsb green") << D::cfHSB << "85,255,255" << uint(RGB(0, 255, 0));
        QTest::newRow("hsb grey") << D::cfHSB << "0,0,128" << uint(RGB(128, 128, 128));
        // Value -4 is held at 0 and gives black. If it wrapped to 252, the result would be a
        // bright colour.
        QTest::newRow("hsb past the ends") << D::cfHSB << "0,300,-4" << uint(RGB(0, 0, 0));
        QTest::newRow("xyz white") << D::cfXYZ << "95,100,109" << uint(RGB(255, 255, 255));
        QTest::newRow("xyz black") << D::cfXYZ << "0,0,0" << uint(RGB(0, 0, 0));
        QTest::newRow("lab white") << D::cfLAB << "100,0,0" << uint(RGB(255, 255, 255));
        // The red that appears as 53,80,67 reads back as 254 and not 255, because the text holds
        // whole numbers only. Text made from a colour therefore need not return exactly that
        // colour.
        QTest::newRow("lab red") << D::cfLAB << "53,80,67" << uint(RGB(254, 0, 0));
        // Numbers are bytes: -20 and 236 are the same a*.
        QTest::newRow("lab negative") << D::cfLAB << "50,-20,30"
                                      << uint(TZenthColorDialog::ColourFromText(D::cfLAB, "50,236,30"));
        QTest::newRow("hex lower") << D::cfHEX << "#00ff00" << uint(RGB(0, 255, 0));
        QTest::newRow("hex upper, no hash") << D::cfHEX << "0000FF" << uint(RGB(0, 0, 255));
        // Fewer than six characters count as black, not as an error, so that a half-typed number
        // raises no message. In the row below, the hash is taken off before the characters are
        // counted.
        QTest::newRow("hex five characters") << D::cfHEX << "00ff0" << uint(RGB(0, 0, 0));
        QTest::newRow("hex five after the hash") << D::cfHEX << "#ff000" << uint(RGB(0, 0, 0));
        // Removing all three hashes leaves ff0000, which is six characters and therefore read as
        // red.
        QTest::newRow("hex every hash removed") << D::cfHEX << "#ff#00#00" << uint(RGB(255, 0, 0));
        QTest::newRow("hex first six read") << D::cfHEX << "123456789" << uint(RGB(0x12, 0x34, 0x56));
    }
    void everyFieldReadsItsOwnForm() {
        QFETCH(TZenthColorDialog::TColorField, field);
        QFETCH(QString, text);
        QFETCH(uint, colour);
        QCOMPARE(TZenthColorDialog::ColourFromText(field, text), TColor(colour));
    }

    void typingHexSelectsTheColour_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<uint>("colour");
        QTest::newRow("pure green") << "#00ff00" << uint(RGB(0, 255, 0));
        QTest::newRow("five characters are black") << "00ff0" << uint(RGB(0, 0, 0));
    }
    void typingHexSelectsTheColour() {
        QFETCH(QString, typed);
        QFETCH(uint, colour);
        Shown s;
        // Starts from a colour that is not black, so that black afterwards must come from the hex
        // text.
        Type(s.dialog.Edit1, QStringLiteral("10,20,30"));
        Type(s.dialog.Edit4, typed);
        QCOMPARE(s.dialog.Color(), TColor(colour));
        QCOMPARE(s.dialog.Edit4->text(), typed);
        // Typing seven keys passes through several texts that are too short. None of them may
        // report an error.
        QVERIFY(s.errors.isEmpty());
    }

    void textThatCannotBeConvertedKeepsTheColour_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("hex letters") << int(TZenthColorDialog::cfHEX) << "zzzzzz"
                                     << "'zzzzzz' is not a valid integer value";
        // The message quotes what was converted, without the hash. For lists it names only the
        // number that failed, as the row with 1.5 shows.
        QTest::newRow("hex one bad digit") << int(TZenthColorDialog::cfHEX) << "#00ff0g"
                                           << "'00ff0g' is not a valid integer value";
        QTest::newRow("rgb fraction") << int(TZenthColorDialog::cfRGB) << "1.5,0,0"
                                      << "'1.5' is not a valid integer value";
        // Larger than 2147483647, the highest value of a 32-bit int, so the conversion fails
        // instead of wrapping as smaller numbers do.
        QTest::newRow("xyz too large") << int(TZenthColorDialog::cfXYZ) << "9999999999"
                                       << "'9999999999' is not a valid integer value";
    }
    void textThatCannotBeConvertedKeepsTheColour() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Shown s;
        auto& d = s.dialog;
        Type(d.Edit1, QStringLiteral("10,20,30"));
        const QPoint marker = d.Marker();
        QLineEdit* edit = field == TZenthColorDialog::cfHEX ? d.Edit4 : field == TZenthColorDialog::cfRGB ? d.Edit1 : d.Edit5;
        // Paste the whole text at once: one edit, one failure.
        edit->selectAll();
        // Replaces the selection in one step. Typing the hex text key by key would first pass
        // through texts of fewer than six characters, which read as black, and the old colour
        // would be lost before the faulty text was complete.
        edit->insert(typed);
        QCOMPARE(d.Color(), RGB(10, 20, 30));
        QCOMPARE(d.Shape1->Color(), RGB(10, 20, 30));
        QCOMPARE(d.Marker(), marker);
        // The faulty text stays in the field so that the user can correct it, while the colour,
        // sample and marker keep their last good state.
        QCOMPARE(edit->text(), typed);
        QCOMPARE(s.errors, QStringList{message});
        // The dialog is still usable afterwards.
        Type(d.Edit4, QStringLiteral("#ff0000"));
        QCOMPARE(d.Color(), RGB(255, 0, 0));
        QCOMPARE(d.Edit1->text(), QStringLiteral("255,0,0"));
    }

    void labBytesAreShownSigned_data() {
        QTest::addColumn<int>("l");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("text");
        // The byte 128 is shown as it stands, without a sign. In the rows below, 236, 148 and 129
        // lie above it and have 256 taken off: -20, -108 and -127.
        QTest::newRow("a of -128 shows as 128") << 50 << 0x80 << 0 << "50,128,0";
        QTest::newRow("negative a and b") << 50 << 236 << 148 << "50,-20,-108";
        QTest::newRow("127 and 129") << 100 << 127 << 129 << "100,127,-127";
    }
    void labBytesAreShownSigned() {
        QFETCH(int, l);
        QFETCH(int, a);
        QFETCH(int, b);
        QTEST(TZenthColorDialog::FormatLab(std::uint8_t(l), std::uint8_t(a), std::uint8_t(b)), "text");
    }

    void okReturnsTheNewColourAndCancelKeepsTheOld() {
        TZenthColorDialog dialog;
        dialog.ScreenGrabber = [] { return TScreenCopy{}; };

        // Passed to Execute by reference: it gives the starting colour and receives the new one,
        // but only when the dialog is left with OK.
        TColor colour = RGB(1, 2, 3);
        QString prompt, oldShown, rgbShown;
        TColor oldShape = 0;
        QVERIFY(!RunExecute(dialog, colour, [&] {
            prompt = dialog.Label7->text();
            oldShape = dialog.Shape2->Color();
            rgbShown = dialog.Edit1->text();
            Type(dialog.Edit4, QStringLiteral("#ff8000"));
            return false;
        }));
        // The orange was already typed in when Cancel was pressed, and still the caller's value is
        // as it was.
        QCOMPARE(colour, RGB(1, 2, 3));
        QCOMPARE(prompt, QStringLiteral("Select foreground color:"));
        QCOMPARE(oldShape, RGB(1, 2, 3));
        QCOMPARE(rgbShown, QStringLiteral("1,2,3"));

        // Reused: the next Execute starts from the caller's colour again.
        QVERIFY(RunExecute(dialog, colour, [&] {
            rgbShown = dialog.Edit1->text();
            Type(dialog.Edit4, QStringLiteral("#ff8000"));
            return true;
        }));
        // The orange left in the dialog by the cancelled run must not show up here; the fields are
        // filled again from the caller's colour.
        QCOMPARE(rgbShown, QStringLiteral("1,2,3"));
        QCOMPARE(colour, RGB(255, 128, 0));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Color Selector"));
    }

    void theHueStripAndSquarePickColours() {
        Shown s;
        auto& d = s.dialog;
        Type(d.Edit1, QStringLiteral("0,0,255"));  // marker at the top right: the pure hue
        QCOMPARE(d.Marker(), QPoint(255, 0));

        // Row 175 is hue 85: green.
        Press(d.Image2, QPoint(20, 175));
        QCOMPARE(d.HueRow(), 175);
        // The marker still stands at full saturation and value, so row 175 gives the pure colour
        // of hue 260 - 175 = 85.
        QCOMPARE(d.Color(), RGB(0, 255, 0));
        // Dragging past the end of the strip holds at row 260, hue 0: red.
        Drag(d.Image2, QPoint(20, 400));
        Release(d.Image2, QPoint(20, 400));
        QCOMPARE(d.HueRow(), 260);
        QCOMPARE(d.Color(), RGB(255, 0, 0));
        QCOMPARE(d.Edit4->text(), QStringLiteral("#ff0000"));
        // Moving without a press does nothing.
        Drag(d.Image2, QPoint(20, 175));
        // The move reported the left button as held, yet the row stayed: the strip follows the
        // mouse only between a press on it and the release.
        QCOMPARE(d.HueRow(), 260);

        // The square: white at the top left, black along the bottom, held inside.
        Press(d.Image1, QPoint(0, 0));
        QCOMPARE(d.Color(), RGB(255, 255, 255));
        Drag(d.Image1, QPoint(128, 255));
        // Anywhere on the bottom row the value is 0, so the column makes no difference to the
        // colour.
        QCOMPARE(d.Color(), RGB(0, 0, 0));
        Drag(d.Image1, QPoint(300, -20));
        Release(d.Image1, QPoint(300, -20));
        QCOMPARE(d.Marker(), QPoint(255, 0));
        // White and black on the way have no hue of their own, and pure red still comes back. The
        // point (300, -20) was first held at (255, 0).
        QCOMPARE(d.Color(), RGB(255, 0, 0));
        // Half-way down, the value comes to 32640 / 256 = 127.5, and the fraction is dropped.
        Press(d.Image1, QPoint(255, 128));
        Release(d.Image1, QPoint(255, 128));
        // (256 - 128) * 255 / 256 = 127
        QCOMPARE(d.Color(), RGB(127, 0, 0));
        QCOMPARE(d.Edit1->text(), QStringLiteral("127,0,0"));
        QCOMPARE(d.Shape1->Color(), RGB(127, 0, 0));
        // The hue row stayed where the mouse put it.
        QCOMPARE(d.HueRow(), 260);
    }

    void theEyedropperPicksFromTheScreenCopy_data() {
        QTest::addColumn<QRect>("desktop");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("pixel");  // (-1, -1): off the desktop, colour unchanged
        const QRect plain(0, 0, 800, 600);
        // The eyedropper reads 6 pixels left of the cursor and 6 below it, so (300, 260) picks
        // (294, 266).
        QTest::newRow("middle") << plain << QSize(800, 600) << QPoint(300, 260) << QPoint(294, 266);
        QTest::newRow("right edge") << plain << QSize(800, 600) << QPoint(805, 10) << QPoint(799, 16);
        QTest::newRow("past the left") << plain << QSize(800, 600) << QPoint(3, 50) << QPoint(-1, -1);
        // The point read is (494, 600), one row below the last, which is 599. The row above it
        // misses on the other side, at x = -3.
        QTest::newRow("past the bottom") << plain << QSize(800, 600) << QPoint(500, 594) << QPoint(-1, -1);
        // A desktop that starts right of 0 with a picture of twice the density.
        QTest::newRow("offset, dense") << QRect(100, 0, 400, 300) << QSize(800, 600) << QPoint(206, 94)
                                       << QPoint(200, 200);
    }
    void theEyedropperPicksFromTheScreenCopy() {
        // The last row needs both steps of the conversion. Cursor (206, 94) reads desktop point
        // (200, 100); less the origin (100, 0) that is (100, 100), and with 800 picture pixels
        // across 400 desktop units it becomes (200, 200).
        QFETCH(QRect, desktop);
        QFETCH(QSize, pictureSize);
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, pixel);
        TZenthColorDialog dialog;
        int grabs = 0;
        QImage screen = CoordinateScreen(pictureSize.width(), pictureSize.height());
        // Holds screen by reference, so each grab gives the picture as it is at that moment, and
        // the counter shows how often the dialog asked for one.
        dialog.ScreenGrabber = [&] {
            ++grabs;
            return TScreenCopy{screen, desktop};
        };
        const TColor start = RGB(9, 9, 9);
        TColor colour = start;
        TColor picked = 0, afterScreenChanged = 0, afterRelease = 0;
        QVERIFY(RunExecute(dialog, colour, [&] {
            QWidget* pip = dialog.PipImage;
            SendMouse(pip, QEvent::MouseButtonPress, QPoint(5, 5), pip->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton);
            SendMouse(pip, QEvent::MouseMove, pip->mapFromGlobal(cursor), cursor, Qt::NoButton, Qt::LeftButton);
            picked = dialog.Color();
            // What happens on screen afterwards is not seen: the copy was taken at opening.
            screen.fill(Qt::white);
            SendMouse(pip, QEvent::MouseMove, pip->mapFromGlobal(cursor), cursor, Qt::NoButton, Qt::LeftButton);
            afterScreenChanged = dialog.Color();
            SendMouse(pip, QEvent::MouseButtonRelease, pip->mapFromGlobal(cursor), cursor, Qt::LeftButton,
                      Qt::NoButton);
            // Released: moving no longer picks.
            SendMouse(pip, QEvent::MouseMove, QPoint(1, 1), pip->mapToGlobal(QPoint(1, 1)), Qt::NoButton,
                      Qt::NoButton);
            afterRelease = dialog.Color();
            return true;
        }));
        // A negative x in the table marks a point off the desktop, where the starting colour has
        // to remain.
        const TColor expected = pixel.x() < 0 ? start : CoordinateColour(pixel.x(), pixel.y());
        // One grab covers the whole run, however often the mouse moved.
        QCOMPARE(grabs, 1);
        QCOMPARE(picked, expected);
        QCOMPARE(afterScreenChanged, expected);
        QCOMPARE(afterRelease, expected);
        QCOMPARE(colour, expected);

        // The next opening takes a new copy.
        colour = start;
        QVERIFY(RunExecute(dialog, colour, [&] {
            QWidget* pip = dialog.PipImage;
            SendMouse(pip, QEvent::MouseButtonPress, QPoint(5, 5), pip->mapToGlobal(QPoint(5, 5)), Qt::LeftButton,
                      Qt::LeftButton);
            SendMouse(pip, QEvent::MouseMove, pip->mapFromGlobal(cursor), cursor, Qt::NoButton, Qt::LeftButton);
            SendMouse(pip, QEvent::MouseButtonRelease, pip->mapFromGlobal(cursor), cursor, Qt::LeftButton,
                      Qt::NoButton);
            return true;
        }));
        QCOMPARE(grabs, 2);
        // White proves that the second opening used its own copy. The coordinate picture would
        // have given the earlier colour again.
        QCOMPARE(colour, pixel.x() < 0 ? start : RGB(255, 255, 255));
    }

    // The platform's own screen grab (whatever it gives here) feeds the eyedropper safely.
    void opensWithTheRealScreenGrab() {
        TZenthColorDialog dialog;
        TColor colour = RGB(1, 2, 3);
        bool picked = false;
        QVERIFY(RunExecute(dialog, colour, [&] {
            QWidget* pip = dialog.PipImage;
            Press(pip, QPoint(5, 5));
            // With the shift of 6 pixels these points read (-6, 6), just off a desktop that starts
            // at 0, its first pixel, an ordinary point, and one far outside. What the screen shows
            // is not known here, so the test checks only that sample, colour and result agree.
            for (const QPoint at : {QPoint(0, 0), QPoint(6, -6), QPoint(100, 100), QPoint(-50, 5000)})
                SendMouse(pip, QEvent::MouseMove, pip->mapFromGlobal(at), at, Qt::NoButton, Qt::LeftButton);
            Release(pip, QPoint(5, 5));
            picked = dialog.Shape1->Color() == dialog.Color();
            return true;
        }));
        QVERIFY(picked);
        QCOMPARE(colour, dialog.Color());
    }

    void edgesSnapToTheWorkArea_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QPoint>("to");
        const QSize size(579, 330);
        QTest::newRow("far from every edge") << QRect(QPoint(100, 100), size) << QPoint(100, 100);
        QTest::newRow("near left and top") << QRect(QPoint(7, 10), size) << QPoint(0, 0);
        QTest::newRow("just outside the left") << QRect(QPoint(-9, 50), size) << QPoint(0, 50);
        // One pixel beyond the 10 that still snapped two rows above, which fixes where the pull
        // ends.
        QTest::newRow("11 pixels stays") << QRect(QPoint(11, 11), size) << QPoint(11, 11);
        // Work area 1000 x 800 from (0, 0): right edge at 1000, bottom at 800.
        QTest::newRow("near right and bottom") << QRect(QPoint(1000 - 579 - 4, 800 - 330 + 6), size)
                                               << QPoint(1000 - 579, 800 - 330);
    }
    void edgesSnapToTheWorkArea() {
        QFETCH(QRect, frame);
        // In the last row the right edge is at 996 and the bottom edge at 806, 4 short and 6 past.
        // Both are pulled to the border, which moves the corner to (421, 470).
        QTEST(TZenthColorDialog::SnapToWorkArea(frame, QRect(0, 0, 1000, 800)), "to");
    }

    void movingTheWindowSnaps() {
        Shown s;
        QVERIFY(QTest::qWaitForWindowExposed(&s.dialog));
        const QRect area = s.dialog.screen()->availableGeometry();
        // Near the left edge, at 6 pixels, but not near the top, at 40. Only x may change.
        s.dialog.move(area.x() + 6, area.y() + 40);
        // Tried repeatedly, because the window system may report the move, and the dialog's
        // correction, only after move has returned.
        QTRY_COMPARE(s.dialog.frameGeometry().topLeft(), QPoint(area.x(), area.y() + 40));
        // Now 50 pixels from the left, the window has to stay where it was put; having snapped
        // before does not hold it.
        s.dialog.move(area.x() + 50, area.y() + 40);
        QTRY_COMPARE(s.dialog.frameGeometry().topLeft(), QPoint(area.x() + 50, area.y() + 40));
    }

    void theHueStripHasEveryHueAtColumnTen() {
        const QImage strip = TZenthColorDialog::HueStripPicture();
        QCOMPARE(strip.size(), QSize(40, 266));
        QCOMPARE(QColor(strip.pixel(10, 260)).rgb(), qRgb(255, 0, 0));
        QCOMPARE(QColor(strip.pixel(10, 175)).rgb(), qRgb(0, 255, 0));
        QCOMPARE(QColor(strip.pixel(10, 90)).rgb(), qRgb(0, 0, 255));
        // Rows 5 to 260 are 256 rows, one for each hue from 255 down to 0. Full saturation in all
        // of them means that no row is blank or mixed with grey.
        for (int y = 5; y <= 260; ++y) QCOMPARE(QColor(strip.pixel(10, y)).saturation(), 255);
    }
};

QTEST_MAIN(ZenthColorDialogTest)
#include "ZenthColorDialogTest.moc"
