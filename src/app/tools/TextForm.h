#pragma once
// TTextForm "Text": the Text tool's window, shown beside the main window without blocking
// it after a click (or a drawn path) of the Text tool. Whatever is typed is rendered at once:
// each key release in the memo and each font change applies the text (the previous rendering
// taken back with Undo, "Text" recorded, the text drawn in the options bar's style). "OK"
// applies and hides; "Cancel", Esc and closing the window take the text back and hide.
//
// The window works on the document the click was made on, while that document is the
// active one and its tool is still "Text"; otherwise typing changes no picture.
#include <QDialog>

#include "core/engines/FontProvider.h"

class QComboBox;
class QPlainTextEdit;
class QToolButton;

namespace lumivra {

class TMainForm;
class TPicSheet;

class TTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TTextForm(TMainForm& form);
    ~TTextForm() override;

    // Shows the window for a document where a text was just placed, on top, the memo focused.
    void ShowFor(TPicSheet& doc);
    // Applies the memo's text to the document (see the top of this file).
    void ApplyText();
    // The font the controls describe.
    TFontSpec Font() const;
    // The memo's text with its line breaks as the renderer takes them.
    std::string MemoText() const;
    // The document the window works on now, or nullptr.
    TPicSheet* Target() const;

    QPlainTextEdit* Memo() const { return FMemo; }
    QComboBox* FontName() const { return FFontName; }
    QComboBox* FontSize() const { return FSize; }

    // The sizes of the size list, in its order.
    static const QList<int>& Sizes();

    void accept() override;  // OK
    void reject() override;  // Cancel, Esc, closing

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowMemoFont();
    TMainForm& FForm;
    TPicSheet* FDoc = nullptr;  // compared with the active document only, never used alone
    bool FPlacedOnce = false;
    QPlainTextEdit* FMemo = nullptr;
    QComboBox* FFontName = nullptr;
    QComboBox* FSize = nullptr;
    QToolButton* FBold = nullptr;
    QToolButton* FItalic = nullptr;
    QToolButton* FUnderline = nullptr;
};

} // namespace lumivra
