/*
 * Lets the user type and style the Text tool's text while the picture shows the result. The text
 * window hook calls ShowFor, which remembers the document and opens the window; from then on key
 * releases, font changes and OK go through ApplyText, which sends the whole text and font to that
 * document again. Target guards each of these paths and returns null once the remembered document
 * is no longer the one being worked on with placed text. Cancel asks the text tool to take the
 * text back.
 */
#include "app/tools/TextForm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "app/tools/ToolIcons.h"
#include "core/picture/PicSheet.h"
#include "core/tools/TextTool.h"
#include "render/QtFontProvider.h"

namespace lumivra {

const QList<int>& TTextForm::Sizes() {
    static const QList<int> sizes{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72, 120};
    return sizes;
}

TTextForm::TTextForm(TMainForm& form) : QDialog(&form, Qt::Tool), FForm(form) {
    setObjectName(QStringLiteral("TextForm"));
    setWindowTitle(QStringLiteral("Text"));
    setModal(false);

    auto* group = new QGroupBox(QStringLiteral("Enter text here:"));
    auto* groupLayout = new QVBoxLayout(group);
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("TextToolBar"));
    FFontName = new QComboBox;
    FFontName->setObjectName(QStringLiteral("fontname"));
    FFontName->setEditable(true);
    // A typed name is used as it stands but is not added to the list of families.
    FFontName->setInsertPolicy(QComboBox::NoInsert);
    FFontName->addItems(QFontDatabase::families());
    FFontName->setEditText(QStringLiteral("Arial"));
    FFontName->setMinimumContentsLength(12);
    FFontName->setToolTip(QStringLiteral("Font"));
    bar->addWidget(FFontName);
    FSize = new QComboBox;
    FSize->setObjectName(QStringLiteral("fs"));
    // The number is also stored as item data, which is where Font() reads the size from.
    for (int s : Sizes()) FSize->addItem(QString::number(s), s);
    // Looks up the value 20, which is at index 16. This runs before the signal is connected, so it
    // applies nothing.
    FSize->setCurrentIndex(int(Sizes().indexOf(20)));
    FSize->setToolTip(QStringLiteral("Size"));
    bar->addWidget(FSize);
    auto toggle = [bar](const char* caption) {
        auto* b = new QToolButton;
        b->setObjectName(QString::fromUtf8(caption));
        b->setText(QString::fromUtf8(caption));
        // A picture of its own; the caption shows as the tip.
        b->setIcon(ToolIcon(QStringLiteral("Text ") + QString::fromUtf8(caption)));
        b->setToolTip(QString::fromUtf8(caption));
        b->setCheckable(true);
        bar->addWidget(b);
        return b;
    };
    FBold = toggle("Bold");
    FItalic = toggle("Italic");
    FUnderline = toggle("Underline");
    groupLayout->addWidget(bar);
    FMemo = new QPlainTextEdit(QStringLiteral("Text"));
    FMemo->setObjectName(QStringLiteral("Memo"));
    // Tab moves on to the next control instead of entering a tab character in the text.
    FMemo->setTabChangesFocus(true);
    FMemo->installEventFilter(this);
    groupLayout->addWidget(FMemo);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    // Without this, Cancel would become the default button whenever it has the focus.
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(500, 260);

    connect(ok, &QPushButton::clicked, this, &TTextForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TTextForm::reject);
    // Font changes apply the text: a name picked from the list or typed and confirmed.
    connect(FFontName, &QComboBox::activated, this, [this] {
        ShowMemoFont();
        ApplyText();
    });
    // editingFinished also fires when the field loses the focus, so the same name may be applied
    // more than once; each pass sends the full text again.
    connect(FFontName->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        ShowMemoFont();
        ApplyText();
    });
    // The memo keeps its own size, so a size change needs no ShowMemoFont.
    connect(FSize, &QComboBox::currentIndexChanged, this, [this] { ApplyText(); });
    for (QToolButton* b : {FBold, FItalic, FUnderline})
        connect(b, &QToolButton::toggled, this, [this] {
            ShowMemoFont();
            ApplyText();
        });
    ShowMemoFont();

    // The hook captures this form, so it must be cleared before the form is gone; the destructor
    // does that.
    SetTextWindowHook([this](TPicSheet& doc) { ShowFor(doc); });
}

TTextForm::~TTextForm() { SetTextWindowHook({}); }

void TTextForm::ShowMemoFont() {
    // The memo shows the family and the styles; its size stays readable.
    QFont f = FMemo->font();
    f.setFamily(FFontName->currentText());
    f.setBold(FBold->isChecked());
    f.setItalic(FItalic->isChecked());
    f.setUnderline(FUnderline->isChecked());
    FMemo->setFont(f);
}

TFontSpec TTextForm::Font() const {
    TFontSpec f;
    // A blank or all-space name falls back to Arial, so the text tool does not get an empty font
    // name.
    const QString name = FFontName->currentText().trimmed();
    f.Name = name.isEmpty() ? std::string("Arial") : name.toStdString();
    f.Size = FSize->currentData().toInt();
    f.Bold = FBold->isChecked();
    f.Italic = FItalic->isChecked();
    f.Underline = FUnderline->isChecked();
    return f;
}

std::string TTextForm::MemoText() const { return TextWithLineBreaks(FMemo->toPlainText().toStdString()); }

// FDoc is only compared with the active document and never followed; the pointer returned is the
// main window's own. The tool name is checked before TextToolOf, so the text tool is asked only
// when it is the current tool.
TPicSheet* TTextForm::Target() const {
    TPicSheet* doc = FForm.ActiveDocument();
    if (!doc || doc != FDoc || !FForm.DocumentShown()) return nullptr;
    if (doc->ToolName != "Text" || !TextToolOf(*doc).Placed()) return nullptr;
    return doc;
}

void TTextForm::ShowFor(TPicSheet& doc) {
    FDoc = &doc;
    if (!FPlacedOnce) {
        // First time: at the top right of the pictures' area, clear of where the text goes
        // in most clicks; afterwards where the user left it.
        FPlacedOnce = true;
        if (QWidget* area = FForm.centralWidget()) {
            // With the right edge at x = 1900 and a width of 500, the window goes to 1900 - 500 -
            // 24 = 1376. On a narrow screen max keeps the left edge from going below 0.
            const QPoint corner = area->mapToGlobal(area->rect().topRight());
            move(std::max(0, corner.x() - width() - 24), corner.y() + 24);
        }
    }
    show();
    raise();
    activateWindow();
    FMemo->setFocus();
    // Typing replaces the text that was there (the last one, or "Text" at first).
    FMemo->selectAll();
}

// Without a target this returns silently, so signals may call it at any time, even before the
// window has been shown for a document.
void TTextForm::ApplyText() {
    TPicSheet* doc = Target();
    if (!doc) return;
    try {
        // The qualified name is needed: inside the class, plain ApplyText means this member, which
        // hides the free function.
        lumivra::ApplyText(*doc, FForm.ToolOptions(), FForm.Forecolor(), MemoText(), Font(), SystemFonts());
    } catch (const std::exception& e) {
        TPrompt::Error(e);
    }
}

// Applies once more before closing, so changes that no earlier signal reported are included. An
// error is shown by ApplyText, and the window still closes.
void TTextForm::accept() {
    ApplyText();
    QDialog::accept();
}

// Qt also comes here for Escape and for the title bar's close button, so those cancel the text as
// well. The text is cancelled before the dialog hides.
void TTextForm::reject() {
    if (TPicSheet* doc = Target()) CancelText(*doc);
    QDialog::reject();
}

bool TTextForm::eventFilter(QObject* watched, QEvent* event) {
    // By the time a key is released the memo has handled the press, so its text already holds the
    // new character. The event is passed on and the memo still receives it.
    if (watched == FMemo && event->type() == QEvent::KeyRelease) ApplyText();
    return QDialog::eventFilter(watched, event);
}

} // namespace lumivra
