#include "app/controls/LabelValue.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include "app/services/Prompt.h"

namespace lumivra {

TColorScrollBar::TColorScrollBar(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {
    FColor = palette().color(QPalette::Base);
}

TLabelValue::TLabelValue(QWidget* parent)
    : QWidget(parent), FFont(QStringLiteral("Arial"), 7), FColor(palette().color(QPalette::Button)) {
    FEdit = new QLineEdit(this);
    FLabel = new QLabel(this);
    FBar = new TColorScrollBar(this);
    FEdit->setFrame(true);
    FEdit->setFont(FFont);
    FLabel->setFont(FFont);
    FEdit->installEventFilter(this);
    FBar->setRange(FMin, FMax);
    FBar->setPageStep(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    resize(120, sizeHint().height());
    ShowValue();
    connect(FBar, &QScrollBar::valueChanged, this, [this](int pos) { BarChanged(pos); });
    connect(FEdit, &QLineEdit::textChanged, this, [this](const QString& t) { EditChanged(t); });
    LayoutChildren();
}

int TLabelValue::EditWidth() const {
    // The longest number of the range, with the frame and the text margins around it.
    const QFontMetrics fm(FFont);
    const int digits = std::max(fm.horizontalAdvance(QString::number(FMin)), fm.horizontalAdvance(QString::number(FMax)));
    return std::max(FTextWidth, digits + fm.horizontalAdvance(QLatin1Char('0')) + 10);
}

int TLabelValue::EditHeight() const {
    const QFontMetrics fm(FFont);
    return std::max(FEdit->minimumSizeHint().height(), fm.height() + 6);
}

int TLabelValue::BarHeight() const {
    return std::max(8, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FBar));
}

QSize TLabelValue::sizeHint() const {
    const int caption = FCaption.isEmpty() ? 0 : QFontMetrics(FFont).horizontalAdvance(FCaption) + 6;
    // Room for a bar that can be dragged, however short the number and caption are.
    return {std::max({EditWidth() + 1 + caption, EditWidth() + 40, 150}), EditHeight() + BarHeight()};
}

QSize TLabelValue::minimumSizeHint() const {
    // Nothing of it may be cut: the caption keeps its whole width too.
    const int caption = FCaption.isEmpty() ? 0 : QFontMetrics(FFont).horizontalAdvance(FCaption) + 6;
    return {EditWidth() + 1 + std::max(caption, 20), EditHeight() + BarHeight()};
}

void TLabelValue::LayoutChildren() {
    // The bar keeps its height at the bottom; the edit box and the caption share the rest.
    // A control made smaller than its hint shrinks the bar first, never below 5 pixels.
    const int h = height();
    const int bar = std::clamp(h - EditHeight(), std::min(5, h), BarHeight());
    const int top = std::max(0, h - bar);
    const int edit = EditWidth();
    FEdit->setGeometry(0, 0, edit, top);
    FBar->setGeometry(0, top, width(), bar);
    FLabel->setGeometry(edit + 1, 0, std::max(0, width() - edit - 1), top);
}

void TLabelValue::resizeEvent(QResizeEvent*) { LayoutChildren(); }

void TLabelValue::ShowValue() {
    FUpdating = true;
    FEdit->setText(QString::number(FValue));
    FBar->setValue(FValue);
    FLabel->setText(FCaption);
    FUpdating = false;
}

void TLabelValue::Fire() {
    if (OnChange) OnChange(this);
    emit Changed(FValue);
}

void TLabelValue::SetValue(int v) {
    if (StoreValue(v)) Fire();
}

void TLabelValue::SetValueSilently(int v) { StoreValue(v); }

bool TLabelValue::StoreValue(int v) {
    if (v == FValue) return false;
    FValue = v;
    if (FValue > FMax) FValue = FMax;
    if (FValue < FMin) FValue = FMin;
    ShowValue();
    return true;
}

void TLabelValue::SetMin(int v) {
    if (v == FMin) return;
    FMin = v;
    FUpdating = true;
    FBar->setMinimum(v);
    FUpdating = false;
    if (FValue < FMin) FValue = FMin;
    if (FValue > FMax) FValue = FMax;
    ShowValue();
    updateGeometry();
    LayoutChildren();
}

void TLabelValue::SetMax(int v) {
    if (v == FMax) return;
    FMax = v;
    FUpdating = true;
    FBar->setMaximum(v);
    FUpdating = false;
    if (FValue > FMax) FValue = FMax;
    if (FValue < FMin) FValue = FMin;
    ShowValue();
    updateGeometry();
    LayoutChildren();
}

void TLabelValue::SetCaption(const QString& s) {
    if (s == FCaption) return;
    FCaption = s;
    ShowValue();
    updateGeometry();
}

void TLabelValue::SetFont(const QFont& f) {
    FFont = f;
    FEdit->setFont(f);
    FLabel->setFont(f);
    updateGeometry();
    LayoutChildren();
}

void TLabelValue::SetTextWidth(int w) {
    if (w == FTextWidth) return;
    FTextWidth = w;
    updateGeometry();
    LayoutChildren();
}

void TLabelValue::SetColor(const QColor& c) {
    FColor = c;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c);
    setPalette(pal);
}

void TLabelValue::BarChanged(int pos) {
    if (FUpdating) return;
    SetValue(pos);
}

void TLabelValue::EditChanged(const QString& text) {
    if (FUpdating || text.isEmpty()) return;
    bool ok = text.size() <= 11;
    const int v = ok ? text.toInt(&ok) : 0;
    if (!ok) {
        // The value keeps what it held; the message is the one every number box gives.
        TPrompt::Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return;
    }
    SetValue(v);
    if (FValue > FMax || FValue < FMin) {
        FValue = std::min(std::max(FValue, FMin), FMax);
        ShowValue();
    }
}

bool TLabelValue::FilterKey(const QString& text, int caret, QChar& ch) {
    if (ch == QLatin1Char('\b')) return true;
    const int comma = text.indexOf(QLatin1Char(','));
    if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
        if (comma >= 0 || text.isEmpty() || caret == 0) return false;
        ch = QLatin1Char(',');
        return true;
    }
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
        if (comma >= 0 && text.size() - comma - 1 > 1 && caret >= comma) return false;
        return true;
    }
    return false;
}

bool TLabelValue::eventFilter(QObject* watched, QEvent* e) {
    if (watched == FEdit && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Keys that act on the dialog rather than type into the box pass too, so Enter and
        // Esc still reach the dialog's OK and Cancel while the box has the focus.
        switch (k->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: return false;
        default: break;
        }
        const QString t = k->text();
        if (t.isEmpty()) return false;  // arrows, Delete, Home, ...: not typed characters
        QChar ch = t.at(0);
        if (!FilterKey(FEdit->text(), FEdit->cursorPosition(), ch)) return true;
        if (ch != t.at(0)) {
            FEdit->insert(QString(ch));
            return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace lumivra
