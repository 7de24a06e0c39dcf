#include "app/effects/AdjustCommands.h"

#include <QAction>
#include <QInputDialog>
#include <QToolBar>
#include <set>

#include "app/effects/AdjustForm.h"
#include "app/effects/AdjustPaletteForm.h"
#include "app/main/MainForm.h"
#include "app/services/Prompt.h"
#include "app/tools/ToolIcons.h"
#include "core/effects/Adjustments.h"
#include "core/effects/LayerAdjust.h"
#include "core/picture/PicSheet.h"

namespace lumivra {

namespace {

const TAdjustment* ByCaption(const QString& caption) {
    for (const TAdjustment& a : Adjustments())
        if (QString::fromStdString(a.Caption) == caption) return &a;
    return nullptr;
}

TAdjustContext Context(const TMainForm& form) { return {form.Forecolor(), form.Backcolor()}; }

// "Convert to Palette..": the number of colours comes from an input box; a cancelled box
// gives the default.
void ConvertToPaletteCommand(TMainForm& form, TPicSheet& doc, const TAdjustment& a) {
    doc.RecordAction(a.HistoryName, false);
    QInputDialog box(&form);
    box.setObjectName(QStringLiteral("PaletteCountBox"));
    box.setWindowTitle(QStringLiteral("Convert to palette"));
    box.setLabelText(QStringLiteral("Nomber of colors:"));
    box.setTextValue(QStringLiteral("256"));
    const QString text = TPrompt::Exec(box) == QDialog::Accepted ? box.textValue() : QStringLiteral("256");
    ApplyAdjustmentToDocument(doc, a, {double(PaletteCountFromText(text.toStdString()))}, Context(form));
}

// Runs one entry on the active document. historyName replaces the entry's own name (the
// toolbar's "Invert").
void RunAdjustment(TMainForm& form, const TAdjustment& a, const std::string* historyName = nullptr) {
    TPicSheet* doc = form.ActiveDocument();
    if (!doc) return;
    const TAdjustContext context = Context(form);
    if (a.Page) {
        doc->RecordAction(historyName ? *historyName : a.HistoryName, false);
        auto* window = form.findChild<TAdjustForm*>(QString(), Qt::FindDirectChildrenOnly);
        if (window->Execute(*doc, a, context))
            ApplyAdjustmentToDocument(*doc, a, window->Values(), context);
        else
            doc->Undo();
    } else if (a.Caption == "Convert to Palette..") {
        ConvertToPaletteCommand(form, *doc, a);
    } else if (!AdjustCommand(*doc, a, {}, context, historyName) && a.Caption == "Fix Red Eyes") {
        // The layer has no working area to give (the selection misses it): nothing to do.
        TPrompt::Notice(QStringLiteral("No"));
    }
    form.RefreshMainWindow();
}

// "Palette..": the colour table of the file the picture was opened from; a picture made in
// the program (no such file) has none. Records nothing.
void PaletteCommand(TMainForm& form) {
    TPicSheet* doc = form.ActiveDocument();
    if (!doc) return;
    auto* window = form.findChild<TAdjustPaletteForm*>(QString(), Qt::FindDirectChildrenOnly);
    window->Execute(ReadFilePalette(doc->FileName));
}

} // namespace

void BindAdjustCommands(TMainForm& form) {
    new TAdjustForm(&form);
    new TAdjustPaletteForm(&form);

    // Menu items whose captions are entries of the table. The items bound elsewhere with the
    // same work keep their handlers; "Hue/Saturation/Lightness.." (with dots) is the filter
    // dialog's and matches no entry exactly.
    static const std::set<QString> kBoundElsewhere = {QStringLiteral("Auto Correction"), QStringLiteral("Fill"),
                                                       QStringLiteral("Rotate Right"), QStringLiteral("Rotate Left")};
    for (const TCommandDef& def : CommandTable()) {
        if (!def.Menu.startsWith(QStringLiteral("Image")) && !def.Menu.startsWith(QStringLiteral("Filters"))) continue;
        if (kBoundElsewhere.count(def.Caption)) continue;
        const TAdjustment* a = ByCaption(def.Caption);
        if (!a) continue;
        form.SetCommandHandler(def.Menu + QLatin1Char('|') + def.Caption, [&form, a] { RunAdjustment(form, *a); });
    }
    form.SetCommandHandler(QStringLiteral("Image|Adjust|Palette.."), [&form] { PaletteCommand(form); });

    // The toolbar. Each button is enabled with the menu command it stands beside (a picture
    // is shown); "HSB" runs the Image menu's "Hue/Saturation/Lightness.." item.
    auto* bar = new QToolBar(QStringLiteral("Adjustments"), &form);
    bar->setObjectName(QStringLiteral("Adjustments"));
    form.addToolBar(Qt::TopToolBarArea, bar);
    struct TButton {
        const char* Caption;
        const char* Entry;        // table caption; nullptr: follow the menu command
        const char* EnabledWith;  // menu command whose enabled state the button takes
        const char* History;      // history name when it differs from the entry's
    };
    static const TButton kButtons[] = {
        {"Brightness/Contrast", "Brightness/Contrast..", "Image|Adjust|Brightness/Contrast..", nullptr},
        {"Channels Intensive", "Channels Intensive..", "Image|Adjust|Channels Intensive..", nullptr},
        {"Hue/Saturation/Lightness", "Hue/Saturation/Lightness", "Image|Adjust|Invert", nullptr},
        {"HSB", nullptr, "Image|Adjust|Hue/Saturation/Lightness..", nullptr},
        {"Desaturate", "Quick desaturate", "Image|Adjust|Quick desaturate", nullptr},
        {"Invert", "Invert", "Image|Adjust|Invert", "Invert"},
        {"Auto White", "Auto White", "Image|Auto Adjust|Auto White", nullptr},
        {"Autosharp", "Auto Sharp", "Image|Adjust|Invert", nullptr},
        {"Red Eye Fix", "Fix Red Eyes", "Image|Adjust|Invert", nullptr},
    };
    for (const TButton& b : kButtons) {
        const QString caption = QString::fromUtf8(b.Caption);
        QAction* action = bar->addAction(ToolIcon(caption), caption);
        action->setObjectName(QStringLiteral("Adjustments|") + caption);
        action->setToolTip(caption);
        action->setStatusTip(caption);
        QAction* follow = form.Command(QString::fromUtf8(b.EnabledWith));
        action->setEnabled(follow && follow->isEnabled());
        if (follow)
            QObject::connect(follow, &QAction::changed, action, [action, follow] { action->setEnabled(follow->isEnabled()); });
        if (!b.Entry) {
            QObject::connect(action, &QAction::triggered, &form, [follow] {
                if (follow && follow->isEnabled()) follow->trigger();
            });
            continue;
        }
        const TAdjustment* a = ByCaption(QString::fromUtf8(b.Entry));
        const std::string history = b.History ? std::string(b.History) : std::string();
        QObject::connect(action, &QAction::triggered, &form, [&form, a, history] {
            RunCommand([&] { RunAdjustment(form, *a, history.empty() ? nullptr : &history); });
        });
    }
}

} // namespace lumivra
