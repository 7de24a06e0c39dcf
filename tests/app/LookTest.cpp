// The editor's look: Fusion with a dark palette whose texts are readable on their grounds.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QtTest>

#include <cmath>

#include "AppTestSupport.h"
#include "app/main/Look.h"
#include "app/main/MainForm.h"

using namespace lumivra;

namespace {

// WCAG relative luminance and contrast ratio.
double Luminance(const QColor& c) {
    // Turns an sRGB channel from 0 to 1 into linear light: a straight line near black, a power
    // curve above. For example 0.5 becomes (0.555 / 1.055) ^ 2.4, about 0.214.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
// The lighter colour goes on top, so the order of the arguments does not matter. The result runs
// from 1 for equal colours to 1.05 / 0.05 = 21 for white on black.
double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class LookTest : public QObject {
    Q_OBJECT
private slots:
    // Ordinary text must reach 4.5, while placeholder and disabled text, which is meant to look
    // faint, needs only 3.
    void darkPaletteIsReadable() {
        const QPalette p = DarkPalette();
        struct TPair {
            QPalette::ColorGroup Group;
            QPalette::ColorRole Text, Ground;
            double Least;
        } pairs[] = {
            {QPalette::Active, QPalette::WindowText, QPalette::Window, 4.5},
            {QPalette::Active, QPalette::Text, QPalette::Base, 4.5},
            {QPalette::Active, QPalette::Text, QPalette::AlternateBase, 4.5},
            {QPalette::Active, QPalette::ButtonText, QPalette::Button, 4.5},
            {QPalette::Active, QPalette::HighlightedText, QPalette::Highlight, 4.5},
            {QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase, 4.5},
            {QPalette::Active, QPalette::Link, QPalette::Base, 4.5},
            {QPalette::Active, QPalette::PlaceholderText, QPalette::Base, 3},
            {QPalette::Inactive, QPalette::WindowText, QPalette::Window, 4.5},
            {QPalette::Inactive, QPalette::HighlightedText, QPalette::Highlight, 4.5},
            {QPalette::Disabled, QPalette::WindowText, QPalette::Window, 3},
            {QPalette::Disabled, QPalette::Text, QPalette::Base, 3},
            {QPalette::Disabled, QPalette::ButtonText, QPalette::Button, 3},
        };
        for (const TPair& t : pairs) {
            const double c = Contrast(p.color(t.Group, t.Text), p.color(t.Group, t.Ground));
            // The message gives the enum values as numbers, so a failing row can be found in the
            // table together with its measured ratio.
            QVERIFY2(c >= t.Least, qPrintable(QStringLiteral("group %1 role %2 on %3: %4")
                                                  .arg(int(t.Group)).arg(int(t.Text)).arg(int(t.Ground)).arg(c)));
        }
        // Contrast is symmetric, so a light palette with dark text would pass the loop above; the
        // lightness limit, on a scale to 255, rules it out.
        QVERIFY(p.color(QPalette::Window).lightness() < 80);  // dark
        QVERIFY(p.color(QPalette::Base).lightness() < 80);
    }

    void applicationWearsIt() {
        // The look is applied to the application before the form is built, so its widgets are
        // created under it.
        ApplyLook(*qApp);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        test::TPromptScript prompts;
        TMainForm form;
        form.resize(800, 600);
        form.show();
        QTRY_VERIFY(form.ActivatedOnce());
        // The window, its edit boxes and labels take the dark palette.
        QCOMPARE(form.palette().color(QPalette::Window), DarkPalette().color(QPalette::Window));
        auto* edit = form.findChild<QLineEdit*>();
        QVERIFY(edit);
        // The Active group is named because a widget's palette otherwise answers for its present
        // state, and a disabled or inactive widget would give other colours.
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base), DarkPalette().color(QPalette::Base));
        QCOMPARE(form.StatusPanel(1)->palette().color(QPalette::Active, QPalette::WindowText),
                 DarkPalette().color(QPalette::WindowText));
    }
};

QTEST_MAIN(LookTest)
#include "LookTest.moc"
