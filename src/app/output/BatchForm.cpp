/*
 * Collects a batch job from the window's fields, runs it on a worker thread and reports the
 * outcome. A drop on the action list queues DropDefault, which asks for numbers and stores one
 * line of text; Start copies those lines and the other fields into a TBatchJob before the thread
 * begins. While the thread runs, a local event loop keeps the window responsive, FRunning turns
 * Start away and makes reject a request to cancel, and progress returns as queued calls. The
 * report and any exception are read after the thread has been joined.
 */
#include "app/output/BatchForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <thread>

#include "app/services/Prompt.h"
#include "core/Errors.h"

namespace lumivra {

// --- the user's action list

TBatchActionList::TBatchActionList(TBatchForm* form) : QListWidget(form), FForm(form) {
    // The object name is part of the drop rule: AcceptsDragFrom compares names, so this one and
    // "ListBox2" of the default list must stay different.
    setObjectName(QStringLiteral("ListBox1"));
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

// The cast gives null for a source that is no list widget, and also for a null source, which Qt
// reports when the drag began in another application. Both are refused.
bool TBatchActionList::AcceptsDragFrom(const QObject* source) const {
    // Only from the other list: a list box whose name differs from this one's.
    const auto* list = qobject_cast<const QListWidget*>(source);
    return list && list != this && list->objectName() != objectName();
}

void TBatchActionList::dragEnterEvent(QDragEnterEvent* e) {
    if (AcceptsDragFrom(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

// Qt asks again while the pointer moves. Without this override the base view would apply its own
// test here and could overrule the answer given on entering.
void TBatchActionList::dragMoveEvent(QDragMoveEvent* e) {
    if (AcceptsDragFrom(e->source()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TBatchActionList::dropEvent(QDropEvent* e) {
    auto* list = qobject_cast<QListWidget*>(e->source());
    // A null list is refused by AcceptsDragFrom first, so currentItem is reached only with a real
    // list.
    if (!AcceptsDragFrom(list) || !list->currentItem()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // The text is taken now and captured by value, because the item may be gone when the queued
    // call runs.
    const QString text = list->currentItem()->text();
    // The input boxes are modal: ask once the drag has finished.
    QPointer<TBatchForm> form = FForm;
    // With this list as context, Qt drops the call if the list is destroyed first; the QPointer
    // covers the form in the same way.
    QMetaObject::invokeMethod(
        this, [form, text] { if (form) form->DropDefault(text); }, Qt::QueuedConnection);
}

void TBatchActionList::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete) {
        const QList<QListWidgetItem*> chosen = selectedItems();
        // takeItem hands the item over to the caller, so it has to be deleted here. With nothing
        // selected the key is swallowed and the list stays as it is.
        if (!chosen.isEmpty()) delete takeItem(row(chosen.first()));
        return;
    }
    QListWidget::keyPressEvent(e);
}

// --- the window

TBatchForm::TBatchForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("BatchForm"));
    setWindowTitle(QStringLiteral("Batch"));
    setFixedSize(534, 494);

    auto folderButton = [this](const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(QStringLiteral("Choose a folder"));
        return b;
    };

    // Source
    auto* source = new QGroupBox(QStringLiteral("Source:"), this);
    FSourcePick = folderButton("Image1");
    FSource = new QLineEdit(source);
    FSource->setObjectName(QStringLiteral("Edit1"));
    FAllow = new QComboBox(source);
    FAllow->setObjectName(QStringLiteral("srcF"));
    FAllow->addItems({"jpg", "gif", "png", "bmp", "ico", "tiff"});
    auto* sl = new QGridLayout(source);
    // The button was made with the window as parent; adding it to this layout makes it a child of
    // the group box. The same happens to FDestPick and FActions below.
    sl->addWidget(FSourcePick, 0, 0, 2, 1);
    sl->addWidget(new QLabel(QStringLiteral("Path:")), 0, 1);
    sl->addWidget(FSource, 0, 2);
    sl->addWidget(new QLabel(QStringLiteral("Allow formats:")), 1, 1);
    sl->addWidget(FAllow, 1, 2, Qt::AlignLeft);
    sl->setColumnStretch(2, 1);

    // Actions
    auto* actions = new QGroupBox(QStringLiteral("Actions"), this);
    FActions = new TBatchActionList(this);
    FDefaults = new QListWidget(actions);
    FDefaults->setObjectName(QStringLiteral("ListBox2"));
    for (const std::string& a : BatchDefaultActions()) FDefaults->addItem(QString::fromStdString(a));
    FDefaults->setDragEnabled(true);
    FDefaults->setDragDropMode(QAbstractItemView::DragOnly);
    // A copy leaves the entry in the default list, so one action can be dragged over several
    // times.
    FDefaults->setDefaultDropAction(Qt::CopyAction);
    FDefaults->setToolTip(QStringLiteral("Drag an action into the list of actions"));
    FActions->setToolTip(QStringLiteral("Applied from top to bottom; Delete removes the selected action"));
    auto* al = new QGridLayout(actions);
    al->addWidget(new QLabel(QStringLiteral("Actions:")), 0, 0);
    al->addWidget(new QLabel(QStringLiteral("Default")), 0, 1);
    al->addWidget(FActions, 1, 0);
    al->addWidget(FDefaults, 1, 1);
    al->setColumnStretch(0, 3);
    al->setColumnStretch(1, 2);

    // Destination
    auto* dest = new QGroupBox(QStringLiteral("Destination"), this);
    FDestPick = folderButton("Image3");
    FDest = new QLineEdit(dest);
    FDest->setObjectName(QStringLiteral("Edit2"));
    FFormat = new QComboBox(dest);
    FFormat->setObjectName(QStringLiteral("extCB"));
    FFormat->addItems({"jpg", "gif", "bmp", "ico", "tiff"});
    auto* dl = new QGridLayout(dest);
    dl->addWidget(FDestPick, 0, 0, 2, 1);
    dl->addWidget(new QLabel(QStringLiteral("Path:")), 0, 1);
    dl->addWidget(FDest, 0, 2);
    dl->addWidget(new QLabel(QStringLiteral("Save format:")), 1, 1);
    dl->addWidget(FFormat, 1, 2, Qt::AlignLeft);
    dl->setColumnStretch(2, 1);

    // Process
    auto* process = new QGroupBox(QStringLiteral("Process:"), this);
    FProgress = new QProgressBar(process);
    FProgress->setObjectName(QStringLiteral("Pro"));
    // The range matches the percentage that ShowProgress receives.
    FProgress->setRange(0, 100);
    FProgress->hide();
    FStatus = new QLabel(process);
    FStatus->setObjectName(QStringLiteral("Status"));
    auto* pl = new QVBoxLayout(process);
    pl->addWidget(FProgress);
    pl->addWidget(FStatus);

    FStart = new QPushButton(QStringLiteral("Start"), this);
    FStart->setObjectName(QStringLiteral("Button1"));
    FStart->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FStart);
    buttons->addWidget(FCancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(source);
    // The stretch factor gives the height left over to the action lists; the other groups keep to
    // their own size.
    top->addWidget(actions, 1);
    top->addWidget(dest);
    top->addWidget(process);
    top->addLayout(buttons);

    connect(FSourcePick, &QToolButton::clicked, this, &TBatchForm::PickSourceFolder);
    connect(FDestPick, &QToolButton::clicked, this, &TBatchForm::PickDestFolder);
    // Start can rethrow the runner's exception, so the click goes through RunCommand instead of
    // letting it escape into Qt's event handling.
    connect(FStart, &QPushButton::clicked, this, [this] { RunCommand([this] { Start(); }); });
    connect(FCancel, &QPushButton::clicked, this, &TBatchForm::reject);
}

// The order is that of the rows from top to bottom, and Start passes it on unchanged to the job.
QStringList TBatchForm::Actions() const {
    QStringList out;
    for (int i = 0; i < FActions->count(); ++i) out << FActions->item(i)->text();
    return out;
}

// The caller can't tell Cancel from an accepted default: both return def, so a cancelled zoom box
// yields "100".
QString TBatchForm::AskText(const QString& title, const QString& prompt, const QString& def) {
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(def);
    if (TPrompt::Exec(box) != QDialog::Accepted) return def;
    return box.textValue();
}

// The typed values go to BatchActionText by position, so width must be asked before height:
// accepting both defaults passes "400", then "300". An action other than these two passes an empty
// list and opens no box. Each call adds one row, duplicates included.
void TBatchForm::DropDefault(const QString& defaultAction) {
    std::vector<std::string> typed;
    if (defaultAction == QStringLiteral("zoom")) {
        typed.push_back(AskText(QStringLiteral("zoom image"), QStringLiteral("enter zoom value (percent):"),
                                QStringLiteral("100"))
                            .toStdString());
    } else if (defaultAction == QStringLiteral("resize image")) {
        typed.push_back(
            AskText(QStringLiteral("resize image"), QStringLiteral("enter new image width:"), QStringLiteral("400"))
                .toStdString());
        typed.push_back(
            AskText(QStringLiteral("resize image"), QStringLiteral("enter new image height:"), QStringLiteral("300"))
                .toStdString());
    }
    FActions->addItem(QString::fromStdString(BatchActionText(defaultAction.toStdString(), typed)));
}

// Returns the current path both on Cancel and on an empty selection, so the callers can write the
// result back into their field without a test.
QString TBatchForm::PickFolder(const QString& title, const QString& current) {
    QFileDialog dialog(this, title, current);
    dialog.setObjectName(QStringLiteral("FolderDialog"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (TPrompt::Exec(dialog) != QDialog::Accepted) return current;
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? current : chosen.first();
}

void TBatchForm::PickSourceFolder() { FSource->setText(PickFolder(QStringLiteral("Select source folder"), FSource->text())); }

void TBatchForm::PickDestFolder() {
    FDest->setText(PickFolder(QStringLiteral("Select destination folder"), FDest->text()));
}

// The bar appears with the first value below 100 and disappears at 100, so a run that reports 100
// straight away never shows it.
void TBatchForm::ShowProgress(int q) {
    if (q < 100) {
        FProgress->setValue(q);
        FProgress->show();
    } else {
        FProgress->hide();
    }
}

void TBatchForm::Start() {
    // The local event loop below lets other events in while Start is still on the stack, and Start
    // is public, so the disabled button alone would not prevent a second run.
    if (FRunning) return;
    if (FActions->count() == 0) {
        TPrompt::Notice(QStringLiteral("You must add at least one action"));
        accept();
        return;
    }
    // Widgets may be touched only on the GUI thread, so everything the worker needs is copied out
    // of them before it starts.
    TBatchJob job;
    job.SourceFolder = FSource->text().toStdString();
    job.DestFolder = FDest->text().toStdString();
    job.Allow = FAllow->currentText().toStdString();
    job.Format = FFormat->currentText().toStdString();
    for (const QString& a : Actions()) job.Actions.push_back(a.toStdString());

    // The old report is cleared first. If the run throws, LastReport then gives an empty report
    // and not that of an earlier run.
    FReport = TBatchReport();
    // Reset before the thread starts, otherwise a cancel left from the previous run would stop
    // this one at once. The flag is atomic because the GUI thread sets it while the runner reads
    // it through cb.Cancel.
    FCancelRequested = false;
    FRunning = true;
    FStart->setEnabled(false);
    FStatus->setText(QStringLiteral("Working..."));

    // The runner works on threads of its own; what it reports comes back to this thread
    // through queued calls, and a local event loop keeps the window alive meanwhile.
    QEventLoop loop;
    std::exception_ptr failure;
    // The worker writes report and failure, and this thread reads them only after join, so they
    // need no lock.
    TBatchReport report;
    // The window outlives the run: it waits for the worker below.
    TBatchForm* self = this;
    TBatchCallbacks cb;
    cb.Cancel = &FCancelRequested;
    // Called away from the GUI thread, so it touches no widget itself. The line is built here
    // because r is only a reference, and the queued call gets its own copy. The index counts from
    // zero: i = 0 and n = 12 give "1 of 12: " and the file name.
    cb.OnFile = [self](const TBatchFileResult& r, int i, int n, int q) {
        const QString line = QStringLiteral("%1 of %2: %3").arg(i + 1).arg(n).arg(QString::fromStdString(r.File));
        QMetaObject::invokeMethod(
            self,
            [self, q, line] {
                self->ShowProgress(q);
                if (self->FRunning) self->FStatus->setText(line);
            },
            Qt::QueuedConnection);
    };
    // The lambda captures locals by reference, so Start must not leave before join. An exception
    // that escaped a thread function would end the program, hence the catch of everything.
    std::thread worker([&] {
        try {
            report = RunBatch(job, cb);
        } catch (...) {
            failure = std::current_exception();
        }
        // Posted as an event because loop belongs to the GUI thread. If the worker finishes before
        // exec is entered, the event waits in the queue and still ends the loop.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // FRunning is still true here, so these calls may write the status line and a Cancel only sets
    // the flag. The cleanup must follow, or a late call could show the bar again.
    QCoreApplication::processEvents();  // the last queued progress calls

    FRunning = false;
    FStart->setEnabled(true);
    FStatus->clear();
    FProgress->hide();
    // Rethrown after the controls are restored, so the window can be used for another attempt.
    if (failure) std::rethrow_exception(failure);  // a problem of the job: shown, window stays
    FReport = std::move(report);
    // Nothing matched the chosen format, so the window stays open for another folder or format.
    if (FReport.Total == 0) {
        TPrompt::Notice(QStringLiteral("No %1 files were found in %2").arg(FAllow->currentText(), FSource->text()));
        return;
    }
    // Shown before the window closes, and for a cancelled run too, since files handled before the
    // stop may have failed.
    ShowFailures();
    if (FReport.Cancelled)
        QDialog::reject();
    else
        accept();
}

// Lists the failed files in the order of the report's results. The box lives on the stack and owns
// its layout, list and button, so all of them go when the function returns.
void TBatchForm::ShowFailures() {
    if (FReport.Failed() == 0) return;
    QDialog box(this);
    box.setObjectName(QStringLiteral("BatchFailures"));
    box.setWindowTitle(QStringLiteral("Batch"));
    box.resize(520, 300);
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QStringLiteral("%1 of %2 files could not be processed:")
                                     .arg(FReport.Failed())
                                     .arg(FReport.Total)));
    auto* list = new QTreeWidget(&box);
    list->setObjectName(QStringLiteral("FailureList"));
    list->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Message")});
    list->setRootIsDecorated(false);
    for (const TBatchFileResult& r : FReport.Results)
        if (!r.Ok) list->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(r.File), QString::fromStdString(r.Message)}));
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(list);
    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    TPrompt::Exec(box);
}

// Cancel, Escape and the window's close button all end here. Returning without the base call keeps
// the dialog visible, and Qt then ignores the close; Start closes the window itself once the
// worker is done.
void TBatchForm::reject() {
    // During a run, Cancel (or closing the window) stops the run; files already started
    // are finished, so none is left half-written.
    if (FRunning) {
        FCancelRequested = true;
        FStatus->setText(QStringLiteral("Cancelling..."));
        return;
    }
    QDialog::reject();
}

} // namespace lumivra
