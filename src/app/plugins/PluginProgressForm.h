#pragma once
// The window a filter plug-in run shows when it does not answer at once: what the run is
// waiting for, the plug-in's progress, and Cancel, which ends the plug-in's bridge. It is
// application-modal, so the editor's window stays blocked while the run goes on.
#include <QDialog>

#include "core/plugins/BridgeClient.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace lumivra {

class TPluginProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TPluginProgressForm(QWidget* parent = nullptr);

    // A new run of the named plug-in: hidden, not cancelled, no progress.
    void Begin(const QString& pluginName);
    // Text for the current wait; shows the window once the wait has lasted long enough.
    void Waiting(EBridgeWait what, double seconds);
    void Progress(int done, int total);
    void Notice(const QString& text);
    bool CancelRequested() const { return FCancelled; }
    void Finish();

    QLabel* Caption() const { return FLabel; }
    QProgressBar* Bar() const { return FBar; }
    QPushButton* CancelButton() const { return FCancel; }

    // How long a wait lasts before the window shows (seconds); while the plug-in's own window
    // may be up, longer: the window is then only the way out of a plug-in that hangs.
    static constexpr double kShowAfter = 0.8;
    static constexpr double kShowAfterDuringDialog = 3.0;

protected:
    void reject() override;

private:
    QString FName;
    QString FNotice;
    QLabel* FLabel = nullptr;
    QProgressBar* FBar = nullptr;
    QPushButton* FCancel = nullptr;
    bool FCancelled = false;
};

} // namespace lumivra
