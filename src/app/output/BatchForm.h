#pragma once
// TBatchForm ("Batch"): applies the user's list of actions to every picture of a source
// folder and writes the results into a destination folder (core/batch/BatchRunner does the
// work, on worker threads; the window shows the progress and can cancel).
//
// Actions are dragged from the "Default" list into the user's list; zoom and resize ask
// for their numbers when dropped. The Delete key removes the selected action.
#include <QDialog>
#include <QListWidget>
#include <QStringList>

#include <atomic>

#include "core/batch/BatchRunner.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace lumivra {

class TBatchForm;

// The user's action list: accepts drops only from another list, removes the selected
// action on Delete.
class TBatchActionList : public QListWidget {
    Q_OBJECT
public:
    explicit TBatchActionList(TBatchForm* form);
    // Whether a drag coming from source may be dropped here.
    bool AcceptsDragFrom(const QObject* source) const;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TBatchForm* FForm;
};

class TBatchForm : public QDialog {
    Q_OBJECT
public:
    explicit TBatchForm(QWidget* parent = nullptr);

    // Controls, named as the window's parts.
    QPushButton* Button1() const { return FStart; }     // "Start"
    QPushButton* Button2() const { return FCancel; }    // "Cancel"
    QToolButton* Image1() const { return FSourcePick; }
    QToolButton* Image3() const { return FDestPick; }
    QLineEdit* Edit1() const { return FSource; }
    QLineEdit* Edit2() const { return FDest; }
    QComboBox* SrcF() const { return FAllow; }
    QComboBox* ExtCB() const { return FFormat; }
    TBatchActionList* ListBox1() const { return FActions; }
    QListWidget* ListBox2() const { return FDefaults; }
    QProgressBar* Pro() const { return FProgress; }

    QStringList Actions() const;
    // A default action dropped on the user's list: asks for its numbers (an input box left
    // with Cancel gives its default) and adds the stored text.
    void DropDefault(const QString& defaultAction);
    // The folder dialogs behind Image1 and Image3; Cancel keeps the path shown.
    void PickSourceFolder();
    void PickDestFolder();
    // "Start".
    void Start();
    bool Running() const { return FRunning; }
    // What the last run reported (failures are shown at its end).
    const TBatchReport& LastReport() const { return FReport; }

    void reject() override;

private:
    QString AskText(const QString& title, const QString& prompt, const QString& def);
    QString PickFolder(const QString& title, const QString& current);
    void ShowFailures();
    void ShowProgress(int q);

    QPushButton* FStart;
    QPushButton* FCancel;
    QToolButton* FSourcePick;
    QToolButton* FDestPick;
    QLineEdit* FSource;
    QLineEdit* FDest;
    QComboBox* FAllow;
    QComboBox* FFormat;
    TBatchActionList* FActions;
    QListWidget* FDefaults;
    QProgressBar* FProgress;
    QLabel* FStatus;
    bool FRunning = false;
    std::atomic<bool> FCancelRequested{false};
    TBatchReport FReport;
};

} // namespace lumivra
