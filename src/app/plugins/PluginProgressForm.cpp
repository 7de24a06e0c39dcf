#include "app/plugins/PluginProgressForm.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivra {

TPluginProgressForm::TPluginProgressForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PluginProgressForm"));
    setWindowTitle(QStringLiteral("Filter plug-in"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    FLabel = new QLabel(this);
    FLabel->setObjectName(QStringLiteral("PluginProgressText"));
    FLabel->setWordWrap(true);
    FLabel->setMinimumWidth(320);
    // Room for two lines, so a longer text (the Wine set-up notice) is never cut.
    FLabel->setMinimumHeight(2 * FLabel->fontMetrics().lineSpacing() + 4);
    layout->addWidget(FLabel);
    FBar = new QProgressBar(this);
    FBar->setObjectName(QStringLiteral("PluginProgressBar"));
    FBar->setRange(0, 0);
    layout->addWidget(FBar);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("PluginCancel"));
    row->addWidget(FCancel);
    layout->addLayout(row);
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TPluginProgressForm::Begin(const QString& pluginName) {
    FName = pluginName;
    FNotice.clear();
    FCancelled = false;
    FCancel->setEnabled(true);
    FBar->setRange(0, 0);  // busy until the plug-in reports progress
    hide();
}

void TPluginProgressForm::Waiting(EBridgeWait what, double seconds) {
    QString text;
    switch (what) {
    case EBridgeWait::PreparingWine: text = FNotice; break;
    case EBridgeWait::Starting: text = QStringLiteral("Starting the plug-in bridge for \"%1\"...").arg(FName); break;
    case EBridgeWait::Loading: text = QStringLiteral("Loading \"%1\"...").arg(FName); break;
    case EBridgeWait::Dialog:
        text = QStringLiteral("Waiting for the window of \"%1\". Cancel ends the plug-in.").arg(FName);
        break;
    case EBridgeWait::Filtering: text = QStringLiteral("Running \"%1\"...").arg(FName); break;
    }
    if (FLabel->text() != text) FLabel->setText(text);
    // The first Wine set-up is announced at once; a plug-in gets a moment to answer.
    const double delay = what == EBridgeWait::Dialog ? kShowAfterDuringDialog : kShowAfter;
    if (!isVisible() && (what == EBridgeWait::PreparingWine || seconds >= delay)) {
        // The plug-in's window keeps the keyboard while it is up.
        setAttribute(Qt::WA_ShowWithoutActivating, what == EBridgeWait::Dialog);
        adjustSize();
        // Below the middle of the editor: a plug-in's own window opens in the middle.
        if (QWidget* p = parentWidget()) {
            const QRect g = p->frameGeometry();
            move(g.center().x() - width() / 2, g.top() + g.height() * 3 / 4 - height() / 2);
        }
        show();
        raise();
    }
}

void TPluginProgressForm::Progress(int done, int total) {
    if (total <= 0) return;
    if (FBar->maximum() != 100) FBar->setRange(0, 100);
    FBar->setValue(int(std::int64_t(std::max(0, std::min(done, total))) * 100 / total));
}

void TPluginProgressForm::Notice(const QString& text) {
    FNotice = text;
    FLabel->setText(text);
}

void TPluginProgressForm::reject() {
    // Cancel and the window's close box stop the run; the run's loop ends the bridge.
    FCancelled = true;
    FCancel->setEnabled(false);
    FLabel->setText(QStringLiteral("Stopping \"%1\"...").arg(FName));
}

void TPluginProgressForm::Finish() {
    hide();
}

} // namespace lumivra
