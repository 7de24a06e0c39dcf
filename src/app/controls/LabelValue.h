#pragma once
// TLabelValue: an integer value with an edit box, a caption and a thin slider bar under them,
// used by the dialogs and panels. TColorScrollBar is its bar.
#include <QColor>
#include <QFont>
#include <QScrollBar>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace lumivra {

class TColorScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit TColorScrollBar(QWidget* parent = nullptr);
    // Kept for the forms that set it; the bar draws like a plain system scroll bar.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& c) { FColor = c; }

private:
    QColor FColor;
};

class TLabelValue : public QWidget {
    Q_OBJECT
public:
    explicit TLabelValue(QWidget* parent = nullptr);

    int Min() const { return FMin; }
    int Max() const { return FMax; }
    int Value() const { return FValue; }
    int TextWidth() const { return FTextWidth; }
    QString Caption() const { return FCaption; }
    QFont Font() const { return FFont; }
    QColor color() const { return FColor; }

    void SetValue(int v);
    // The same without OnChange and Changed: for panels that show a value they did not set.
    void SetValueSilently(int v);
    void SetMin(int v);
    void SetMax(int v);
    void SetCaption(const QString& s);
    void SetFont(const QFont& f);
    void SetTextWidth(int w);
    void SetColor(const QColor& c);

    // Fired when the value changes.
    std::function<void(TLabelValue*)> OnChange;

    QLineEdit* Edit() const { return FEdit; }
    QLabel* CaptionLabel() const { return FLabel; }
    TColorScrollBar* Bar() const { return FBar; }

    // The edit box's key filter: whether a typed character is let through, and what it
    // becomes ("." is entered as ","). text is the box's text and caret the cursor position.
    static bool FilterKey(const QString& text, int caret, QChar& ch);

    // The layout follows the font: the edit box is as tall as its font needs and wide
    // enough for the range's longest number (TextWidth at least), the bar under it as tall as
    // the style's scroll bars, the caption as wide as its text. The control keeps the height
    // of its size hint in layouts (fixed vertical policy).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Changed(int value);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void LayoutChildren();
    int EditWidth() const;
    int EditHeight() const;
    int BarHeight() const;
    bool StoreValue(int v);  // whether the value changed
    void ShowValue();
    void Fire();
    void BarChanged(int pos);
    void EditChanged(const QString& text);

    int FMin = 0;
    int FMax = 100;
    int FValue = 0;
    int FTextWidth = 30;
    QString FCaption;
    QFont FFont;
    QColor FColor;
    bool FUpdating = false;
    QLineEdit* FEdit;
    QLabel* FLabel;
    TColorScrollBar* FBar;
};

} // namespace lumivra
