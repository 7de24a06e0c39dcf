#include "app/controls/LabelValue.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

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
    resize(120, 25);
    ShowValue();
    connect(FBar, &QScrollBar::valueChanged, this, [this](int pos) { BarChanged(pos); });
    connect(FEdit, &QLineEdit::textChanged, this, [this](const QString& t) { EditChanged(t); });
    LayoutChildren();
}

void TLabelValue::LayoutChildren() {
    const int h = height();
    FEdit->setGeometry(0, 0, FTextWidth, std::max(0, h - 5));
    FBar->setGeometry(0, h - 5, width(), 5);
    FLabel->setGeometry(FTextWidth + 1, 0, std::max(0, width() - FTextWidth - 1), std::max(0, h - 5));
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
}

void TLabelValue::SetCaption(const QString& s) {
    if (s == FCaption) return;
    FCaption = s;
    ShowValue();
}

void TLabelValue::SetFont(const QFont& f) {
    FFont = f;
    FEdit->setFont(f);
    FLabel->setFont(f);
}

void TLabelValue::SetTextWidth(int w) {
    if (w == FTextWidth) return;
    FTextWidth = w;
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
