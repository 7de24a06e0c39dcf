// The main window's documents: the tabs, opening (files and web addresses), creating,
// saving, closing, zooming and the refresh that follows every command.
#include "app/main/MainDocuments.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/controls/LabelValue.h"
#include "app/document/ImageView.h"
#include "app/document/NewPictureForm.h"
#include "app/document/PicSheetTab.h"
#include "app/tools/CanvasTools.h"
#include "app/panels/AnimationPanel.h"
#include "app/panels/HistogramPanel.h"
#include "app/panels/HistoryPanel.h"
#include "app/panels/LayersPanel.h"
#include "app/main/MainForm.h"
#include "app/output/IconSave.h"
#include "app/services/Paths.h"
#include "core/io/PictureFormats.h"
#include "core/picture/Compositor.h"
#include "app/panels/PixelPreview.h"
#include "app/services/Prompt.h"
#include "app/panels/ViewPanels.h"
#include "core/Errors.h"
#include "core/io/PictureIO.h"
#include "core/picture/Compositor.h"
#include "core/picture/DocumentTable.h"
#include "core/pixels/Raster.h"

namespace lumivra {

namespace {

// The core works with UTF-8 std::string and the widgets with QString; text crosses between the two
// through this pair, so names with non-Latin letters keep their characters.
std::string ToStd(const QString& s) { return s.toStdString(); }
QString FromStd(const std::string& s) { return QString::fromStdString(s); }

// Takes the list by value so that each image can be moved on; a caller must give its vector away
// (a temporary or std::move) and not read it afterwards.
std::vector<TOpenedImage> ToOpened(std::vector<TPictureImage> images) {
    std::vector<TOpenedImage> out;
    out.reserve(images.size());
    for (TPictureImage& i : images) out.push_back(std::move(i));
    return out;
}

// The format of downloaded bytes by their signature; empty when unknown.
QString SniffExtension(const QByteArray& b) {
    // The size test comes first so that memcmp stays inside the data. The length is passed
    // explicitly because some signatures contain zero bytes, which would end an ordinary string
    // comparison.
    auto starts = [&b](const char* sig, int n) { return b.size() >= n && std::memcmp(b.constData(), sig, std::size_t(n)) == 0; };
    if (starts("\x89PNG\r\n\x1a\n", 8)) return QStringLiteral(".png");
    if (starts("\xFF\xD8\xFF", 3)) return QStringLiteral(".jpg");
    if (starts("GIF87a", 6) || starts("GIF89a", 6)) return QStringLiteral(".gif");
    if (starts("II*\0", 4) || starts("MM\0*", 4)) return QStringLiteral(".tif");
    if (starts("BM", 2)) return QStringLiteral(".bmp");
    if (starts("\0\0\1\0", 4)) return QStringLiteral(".ico");
    // RIFF is a container shared with sound and video files. Bytes 4 to 7 hold its length, so the
    // tag that tells WebP apart stands at offset 8 and twelve bytes must be there.
    if (b.size() >= 12 && starts("RIFF", 4) && std::memcmp(b.constData() + 8, "WEBP", 4) == 0)
        return QStringLiteral(".webp");
    // Empty is not yet a refusal: DownloadPicture then tries the ending of the address.
    return {};
}

} // namespace

// ---------------------------------------------------------------- host

bool TMainDocumentHost::Confirm(const std::string& text) { return TPrompt::Ask(FromStd(text)); }

// Cancel leaves the switch and takes the final return, which also answers for a value outside the
// three, so a document is neither saved nor dropped without a clear choice.
TAnswer TMainDocumentHost::AskYesNoCancel(const std::string& text) {
    switch (TPrompt::AskYesNoCancel(FromStd(text))) {
    case TPrompt::TChoice::Yes: return TAnswer::Yes;
    case TPrompt::TChoice::No: return TAnswer::No;
    case TPrompt::TChoice::Cancel: break;
    }
    return TAnswer::Cancel;
}

void TMainDocumentHost::Notice(const std::string& text) { TPrompt::Notice(FromStd(text)); }

// An empty name from the dialog becomes nullopt, so the table can tell "no file chosen" from a
// name. An empty title falls back to "Save as".
std::optional<std::string> TMainDocumentHost::AskSaveFileName(TPicSheet&, const std::string& title,
                                                              const std::string& proposed) {
    const QString name = TPrompt::SaveFile(title.empty() ? QStringLiteral("Save as") : FromStd(title),
                                           FromStd(proposed), TMainForm::SaveFilter());
    if (name.isEmpty()) return std::nullopt;
    return ToStd(name);
}

// A handler in OnMultiImageSave takes the whole decision and its result is passed on unchanged;
// the form's own dialog runs only when none is set.
bool TMainDocumentHost::MultiImageSave(TPicSheet& doc, const std::string& target) {
    if (OnMultiImageSave) return OnMultiImageSave(doc, target);
    return ShowMultiImageSave(*FForm, doc, target);
}

// FForm is not owned and not tested: the form owns this host and hands itself over in FormCreate,
// so it has to outlive the host.
void TMainDocumentHost::RefreshMainWindow() { FForm->RefreshMainWindow(); }

// The table gets a plain pointer to the host and the caller keeps ownership, so the host must be
// created before the table and live as long.
std::unique_ptr<TDocumentTable> MakeDocumentTable(IDocumentHost* host) {
    auto table = std::make_unique<TDocumentTable>(host);
    table->Files.Read = [](const std::string& path) { return ToOpened(ReadPicture(path)); };
    // Writing stays the table's own: it passes the document's write options (encoder
    // settings, colour profile, EXIF data) to the writer.
    return table;
}

int OpenDocumentCount(const TDocumentTable& table) { return table.OpenCount(); }

// A document with a tab is zoomed through that tab, one without a tab directly, never both. The
// value is a percentage: ActualSize passes 100.
void SetDocumentZoom(TMainForm& form, TPicSheet& doc, double percent) {
    if (TPicSheetTab* tab = form.TabOf(doc.Slot))
        tab->SetZoom(percent);
    else
        doc.SetZoom(percent);
}

// Each handler asks for the active document when it runs, not when it is bound, so it follows a
// change of tab and does nothing without a document. The form is captured by reference and keeps
// the handlers itself.
void BindDocumentCommands(TMainForm& form) {
    form.SetCommandHandler(QStringLiteral("Edit|Undo"), [&form] {
        if (TPicSheet* d = form.ActiveDocument()) d->Undo();
    });
    form.SetCommandHandler(QStringLiteral("Edit|Redo"), [&form] {
        if (TPicSheet* d = form.ActiveDocument()) d->Redo();
    });
    form.SetCommandHandler(QStringLiteral("Edit|Clear History"), [&form] {
        if (TPicSheet* d = form.ActiveDocument()) d->ClearHistory();
    });
    form.SetCommandHandler(QStringLiteral("Image|Auto Adjust|Auto Correction"), [&form] {
        if (TPicSheet* d = form.ActiveDocument()) d->AutoCorrect();
        form.RefreshMainWindow();
    });
}

// The answer starts as false and changes only when CloseAll returns, so a command that breaks off
// counts as "not closed" and stops the exit. The refresh runs in both cases, since some documents
// may have closed before a Cancel.
bool CloseAllDocumentsForExit(TMainForm& form) {
    form.Documents().Options.ShowChangesNotSaved = form.Settings().ShowChangesNotSaved;
    bool closed = false;
    RunCommand([&] { closed = form.Documents().CloseAll(); });
    form.RefreshMainWindow();
    return closed;
}

// ---------------------------------------------------------------- web addresses

bool IsWebAddress(const QString& name) {
    // An existing file wins: "http-notes.png" on disk opens as a file. Without such a file the
    // same name counts as an address, and DownloadPicture refuses it for lack of a scheme.
    return name.contains(QStringLiteral("http")) && !QFileInfo(name).isFile();
}

// Looks synchronous to the caller: a local event loop runs until the reply has finished or been
// aborted, the outcome is turned into one message, and the bytes go into a scratch file whose
// ending tells their format.
QString DownloadPicture(const QString& address, int timeoutMs, qint64 maxBytes) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty())
        throw ELumivraError(ToStd(QStringLiteral("Only http and https addresses can be opened: ") + address));

    QNetworkAccessManager net;
    QNetworkRequest request(url);
    // This policy follows http to https but not https back to http. The limit of five ends a chain
    // of addresses that point at each other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = net.get(request);
    QByteArray data;
    bool tooLarge = false;
    // The loop is the context object of every connection below and is declared after the manager,
    // so it goes first and no handler can run on these locals once the function is left.
    QEventLoop loop;
    // Data is collected as it arrives, so an oversize answer is cut off early even when the server
    // sent no length or a false one. Exactly maxBytes is still allowed.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        data += reply->readAll();
        if (data.size() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    // A declared length over the limit ends the transfer before its body has been gathered.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A guard beyond the transfer time-out, for a server that keeps trickling bytes.
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        // Aborting makes the reply emit finished, which ends the loop; the flag keeps the reason.
        reply->abort();
    });
    // With the default of 30000 ms the whole download may take at most 120 seconds, however
    // steadily bytes arrive.
    guard.start(timeoutMs * 4);
    // A reply that has already finished would not emit the signal again and the loop would never
    // end. User input is held back while waiting, so no command can start in the middle of this
    // one.
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    data += reply->readAll();
    // Everything needed from the reply is copied before it is given up for deletion. The status is
    // 0 when no HTTP answer came, which the last check below takes into account.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    reply->deleteLater();

    // This must be tested before the time-out: an abort for size also leaves
    // OperationCanceledError and would be reported as a slow server. Shifting by 20 turns bytes
    // into megabytes, so the default limit reads 256.
    if (tooLarge)
        throw ELumivraError(ToStd(QStringLiteral("The picture at %1 is larger than %2 MB and was not opened.")
                                      .arg(address)
                                      .arg(maxBytes >> 20)));
    if (timedOut || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw ELumivraError(ToStd(QStringLiteral("The address did not answer in time: ") + address));
    // The specific causes come before the general check, which would otherwise swallow them and
    // show only the network text.
    if (status == 404 || status == 410 || error == QNetworkReply::ContentNotFoundError)
        throw ELumivraError(ToStd(QStringLiteral("There is no picture at this address: ") + address));
    if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::HostNotFoundError)
        throw ELumivraError(ToStd(QStringLiteral("The address cannot be reached: ") + address));
    // Catches what is left: another network error, or an HTTP status outside 200 to 299 such as
    // 500.
    if (error != QNetworkReply::NoError || (status != 0 && (status < 200 || status >= 300)))
        throw ELumivraError(ToStd(QStringLiteral("The picture could not be read from %1: %2").arg(address, errorText)));

    // The content outranks the name: PNG data served from an address ending in .jpg is stored as
    // .png.
    QString ext = SniffExtension(data);
    if (ext.isEmpty()) {
        // Only the path is looked at, so "/a/pic.tga?size=2" gives "tga". A text type is refused
        // here because an error page may be served under a picture's name.
        const QString suffix = QFileInfo(url.path()).suffix().toLower();
        if (!suffix.isEmpty() && !type.startsWith(QStringLiteral("text/"))) ext = QLatin1Char('.') + suffix;
    }
    if (ext.isEmpty() || data.isEmpty())
        throw ELumivraError(ToStd(QStringLiteral("The address does not hold a picture: ") + address));

    // The X letters are replaced to give a unique name. The folder is joined without a separator,
    // so TempFolder has to end in one. Automatic removal is off because the file must outlast this
    // object; the caller deletes it.
    QTemporaryFile file(TempFolder() + QStringLiteral("web-XXXXXX") + ext);
    file.setAutoRemove(false);
    // A short write counts as failure, and the flush brings the buffered bytes out before the path
    // is returned to a reader.
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        throw ELumivraError(ToStd(QStringLiteral("The picture could not be stored in ") + TempFolder()));
    return file.fileName();
}

// ---------------------------------------------------------------- TMainForm: documents

int TMainForm::ActiveIndex() const { return FDocs ? FDocs->ActiveIndex() : -1; }

// Null before FormCreate has made the table, after the destructor has dropped it, and when the
// table has no active document.
TPicSheet* TMainForm::ActiveDocument() const { return FDocs ? FDocs->Active() : nullptr; }

// The pointer alone is not enough: a slot can hold a document whose Open is still or already
// false.
bool TMainForm::DocumentShown() const {
    const TPicSheet* d = ActiveDocument();
    return d && d->Open;
}

// Searches by slot because a tab's position and its document's slot are different numbers; pages
// of another kind are passed over.
TPicSheetTab* TMainForm::TabOf(int slot) const {
    for (int i = 0; i < FTabs->count(); ++i)
        if (auto* t = qobject_cast<TPicSheetTab*>(FTabs->widget(i)); t && t->Slot() == slot) return t;
    return nullptr;
}

// Makes the tabs match the table, which has the last word: first stale pages go, then the table's
// order is walked to add or update. FSyncingTabs is up throughout, because removing, inserting and
// selecting pages fire currentChanged, and TabsChanged would then switch documents midway.
void TMainForm::SyncTabs() {
    if (!FDocs) return;
    FSyncingTabs = true;
    const TDocumentTable& table = *FDocs;
    // Pages whose document is gone or being destroyed.
    for (int i = FTabs->count() - 1; i >= 0; --i) {
        // Counting down keeps the positions still to be visited valid after a removal.
        auto* t = qobject_cast<TPicSheetTab*>(FTabs->widget(i));
        if (!t) continue;
        const TPicSheet* d = table.Document(t->Slot());
        // The addresses are compared because a slot may have been given to a different document.
        // One that is not open keeps its page only while the table is creating.
        if (d != &t->Doc() || (!d->Open && !table.Creating())) {
            // removeTab only takes the page out of the widget; it has to be deleted separately.
            FTabs->removeTab(i);
            delete t;
        }
    }
    // New documents, in tab order.
    int index = 0;
    for (int slot : table.TabOrder()) {
        // The index grows only for documents that get a tab. With the order 4, 7, 2 and 7 closed,
        // slot 4 goes to position 0 and slot 2 to position 1.
        TPicSheet* d = table.Document(slot);
        if (!d || (!d->Open && !table.Creating())) continue;
        TPicSheetTab* t = TabOf(slot);
        if (!t) {
            // The page receives a check that compares addresses only, so it can learn that its
            // document is gone without touching it. The check uses the table's plain pointer,
            // which is why the destructor deletes pages before the table.
            TDocumentTable* docs = FDocs.get();
            t = new TPicSheetTab(*d, [docs, slot](const TPicSheet* p) { return docs->Document(slot) == p; });
            t->ApplySettings(FSettings);
            AttachCanvasTools(*this, *t);
            // The position is looked up at each call because tabs shift; a page not yet inserted
            // gives -1 and is left alone.
            t->OnCaption = [this](TPicSheetTab* tab) {
                const int i = FTabs->indexOf(tab);
                if (i >= 0 && FDocs->Document(tab->Slot()) == &tab->Doc())
                    FTabs->setTabText(i, FromStd(tab->Doc().Caption()));
                if (tab->Slot() == ActiveIndex()) UpdateNavigator();  // zoom or scroll
            };
            t->OnPointer = [this](TPicSheetTab* tab, std::optional<QPoint> at) { ShowPointer(tab, at); };
            FTabs->insertTab(index, t, FromStd(d->Caption()));
        } else {
            // A page that stays is brought up to date, and its text is set again since saving
            // under a new name changes the caption.
            t->SyncFromModel();
            FTabs->setTabText(FTabs->indexOf(t), FromStd(d->Caption()));
        }
        ++index;
    }
    // Done while the flag is still up, so this selection is not mistaken for a click on a tab.
    if (TPicSheetTab* active = TabOf(table.ActiveIndex())) FTabs->setCurrentWidget(active);
    FSyncingTabs = false;
}

// Only a change made by the user gets past the first line. When no page is left, the table is told
// slot -1.
void TMainForm::TabsChanged(int index) {
    if (FSyncingTabs || !FDocs || FDocs->Creating()) return;
    auto* t = qobject_cast<TPicSheetTab*>(FTabs->widget(index));
    FDocs->Options.CurrentTool = FToolOptions.CurrentTool;
    RunCommand([&] { FDocs->TabsChange(t ? t->Slot() : -1); });
}

void TMainForm::RefreshMainWindow() {
    if (!FDocs || FDestroying) return;
    // First, because the postponing below looks for the tab of the document just opened.
    SyncTabs();
    const bool shown = DocumentShown();
    TPicSheet* d = shown ? ActiveDocument() : nullptr;
    // A large picture just opened shows on its canvas first; the panels that sum up every
    // pixel (colour count, navigator and layer thumbnails, histogram) follow its first paint.
    if (d && FOpeningPicture && d != FSummariesAfterPaint) SummariesAfterFirstPaint(d);
    // False only while the shown document still waits for its first paint. The later call from
    // SummariesAfterFirstPaint has cleared the pointer, so it finds true and fills the panels left
    // out here.
    const bool summaries = !d || d != FSummariesAfterPaint;
    if (d) {
        // Info list and status bar; enabled states (the commands follow their needs in
        // UpdateCommandStates below); history tree and Undo/Redo captions; navigator
        // thumbnail; frames and layer rows; UpdateNavigator; blend mode and opacity (the
        // layers panel's own refresh).
        FillInfo(summaries);
        FLayersTabs->setTabEnabled(1, d->Animated);
        Command(QStringLiteral("Edit|Undo"))->setText(FromStd(d->History.UndoCaption()));
        Command(QStringLiteral("Edit|Redo"))->setText(FromStd(d->History.RedoCaption()));
        FHistoryPanel->Refresh(d);
        FNavigator->SetPreviewsQuality(FSettings.PreviewsQuality);
        FAnimationPanel->Refresh(d);
        if (summaries) {
            FNavigator->Refresh(d);
            FLayersPanel->Refresh(d);
            UpdateNavigator();
        }
    } else {
        // No tool acts until one is chosen again, and none is shown as chosen.
        FToolOptions.CurrentTool = kNoToolName;
        ClearToolChoice();
        // Only the value column is emptied; the row labels were set once in BuildBars.
        for (int i = 0; i < FInfo->topLevelItemCount(); ++i) FInfo->topLevelItem(i)->setText(1, QString());
        FStatusPanels[1]->clear();
        FStatusPanels[2]->clear();
        FPointerPanel->clear();
        FLayersTabs->setTabEnabled(1, false);
        Command(QStringLiteral("Edit|Undo"))->setText(QStringLiteral("Undo"));
        Command(QStringLiteral("Edit|Redo"))->setText(QStringLiteral("Redo"));
        FHistoryPanel->Refresh(nullptr);
        FNavigator->Refresh(nullptr);
        FAnimationPanel->Refresh(nullptr);
        FLayersPanel->Refresh(nullptr);
        FPixelPreview->Refresh(nullptr);
    }
    if (summaries) FHistogram->Refresh(d);
    // The title names the picture shown: the tab's file name without its folder.
    const QString title = d ? FromStd(TDocumentTable::FileNameOnly(d->FileName)) + QStringLiteral(" - Lumivra")
                            : QStringLiteral("Lumivra");
    if (windowTitle() != title) setWindowTitle(title);
    // Copied after the branches, since the one without a document may just have reset the tool.
    FDocs->Options.CurrentTool = FToolOptions.CurrentTool;
    for (QToolButton* b : FToolButtons) b->setEnabled(shown);
    FZoomSlider->setVisible(shown);
    UpdateCommandStates();
}

// Needs an active document with a current layer and checks neither; RefreshMainWindow calls it
// only with a document shown. Rows are addressed by number in the order BuildBars created them.
void TMainForm::FillInfo(bool colourCount) {
    const TPicSheet* d = ActiveDocument();
    const TLayer& layer = d->Pic.CurrentLayer();
    const QString size = QStringLiteral("%1x%2").arg(layer.Width()).arg(layer.Height());
    FInfo->topLevelItem(0)->setText(1, size + QStringLiteral("px"));
    // The count goes over every pixel, so the cell stays blank until the summaries are due.
    FInfo->topLevelItem(1)->setText(1, colourCount ? QString::number(d->CurrentLayerColourCount()) : QString());
    const std::string* exif[] = {&d->Exif.Description, &d->Exif.CameraModel, &d->Exif.Date, &d->Exif.Copyright,
                                 &d->Exif.ExifVersion};
    for (int i = 0; i < 5; ++i) FInfo->topLevelItem(2 + i)->setText(1, FromStd(*exif[i]));
    FStatusPanels[1]->setText(size + QStringLiteral(" px"));
    if (d->Pic.HasSelection()) {
        const TRect r = d->Pic.Selection().BoundingRect();
        // Right and Bottom lie one past the selection, so Left 10 and Right 20 are shown as 10 to
        // 19.
        const int x1 = r.Left, y1 = r.Top, x2 = r.Right - 1, y2 = r.Bottom - 1;
        FStatusPanels[2]->setText(QStringLiteral("(%1,%2)-(%3,%4)   [%5,%6]")
                                      .arg(x1).arg(y1).arg(x2).arg(y2).arg(std::abs(x1 - x2)).arg(std::abs(y1 - y2)));
    } else {
        FStatusPanels[2]->clear();
    }
}

bool TMainForm::OpenPicture(const QString& name) {
    return RunCommand([&] {
        const bool web = IsWebAddress(name);
        if (!web) AddToRecentList(SettingsFilePath(), name);
        // Finds the end of the folder with either slash or a bare drive: "C:\pics\a.png" gives
        // "C:\pics\" and "C:a.png" gives "C:". A separator that is absent yields -1 and loses the
        // comparison.
        const int cut = std::max(name.lastIndexOf(QLatin1Char('/')),
                                 std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char(':'))));
        if (!web && cut >= 0) FSettings.OpenPath = name.left(cut + 1);
        QApplication::setApplicationDisplayName(QString());
        // The table works from its own copy of these options, so they are renewed before each
        // opening; a setting changed since the last one would otherwise be ignored.
        FDocs->Options.CurrentTool = FToolOptions.CurrentTool;
        FDocs->Options.WindowWidth = width();
        FDocs->Options.WindowHeight = height();
        FDocs->Options.PreviewsQuality = FSettings.PreviewsQuality;
        FDocs->Options.ShowChangesNotSaved = FSettings.ShowChangesNotSaved;
        FDocs->Options.ShowFileExists = FSettings.ShowFileExists;
        if (web) {
            if (!OpenWebPicture(name)) return;
        } else {
            // Allows a refresh made during the table's OpenPicture to postpone the panel
            // summaries. The scope guard lowers the flag even when opening throws, and before the
            // refresh below, which still leaves them out because the document is already marked.
            FOpeningPicture = true;
            const auto opened = qScopeGuard([this] { FOpeningPicture = false; });
            FDocs->OpenPicture(ToStd(name));
        }
        FStatusPanels[1]->clear();
        RefreshMainWindow();
    });
}

namespace {

// Calls Then once, from the event loop, after the first paint of the widget it watches.
class TAfterFirstPaint : public QObject {
public:
    // The watched widget is the parent, so this object goes with it if no paint ever comes.
    TAfterFirstPaint(QWidget* watched, std::function<void()> then) : QObject(watched), FThen(std::move(then)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() == QEvent::Paint && FThen) {
            // The filter sees the event before the widget has painted, so the work is queued for
            // the event loop; returning false below lets the paint go ahead.
            obj->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                // The function is taken out before it runs, so it cannot be called a second time.
                const auto then = std::move(FThen);
                FThen = nullptr;
                then();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> FThen;
};

// Pictures from this size on have their panel summaries made after their first paint.
constexpr qint64 kSummariesAfterPaintPixels = 4000000;
// If no paint comes (a hidden or minimised window), the summaries follow after this long.
constexpr int kSummariesAtLatestMs = 500;

} // namespace

void TMainForm::SummariesAfterFirstPaint(TPicSheet* d) {
    if (!d->Open || d->Pic.LayerCount() == 0) return;
    const TLayer& l = d->Pic.CurrentLayer();
    // Widened to 64 bits because 50000 by 50000 exceeds an int. A layer of 2500 by 1600 is exactly
    // 4000000 pixels and waits; one of 1920 by 1080 does not.
    if (qint64(l.Width()) * l.Height() < kSummariesAfterPaintPixels) return;
    TPicSheetTab* tab = TabOf(d->Slot);
    if (!tab || !tab->Pic()) return;
    FSummariesAfterPaint = d;
    // Both the paint and the timer call this. The first clears the mark and refreshes; the second
    // no longer matches and does nothing, and so does one whose mark has passed to another
    // picture. The pointer is compared, never followed.
    const auto catchUp = [this, d] {
        if (FSummariesAfterPaint != d) return;
        FSummariesAfterPaint = nullptr;
        RefreshMainWindow();
    };
    new TAfterFirstPaint(tab->Pic()->viewport(), catchUp);
    QTimer::singleShot(kSummariesAtLatestMs, this, catchUp);
}

// Errors of the download pass through with their own message; errors of reading are given the
// address here. The scratch file is removed on both ways out, since everything needed is in memory
// by then.
bool TMainForm::OpenWebPicture(const QString& address) {
    const QString file = DownloadPicture(address);
    std::vector<TPictureImage> images;
    TExifData exif;
    TPictureMetadata metadata;
    try {
        images = ReadPicture(ToStd(file));
        exif = ReadExif(ToStd(file));
        metadata = ReadPictureMetadata(ToStd(file));
    } catch (const std::exception& e) {
        QFile::remove(file);
        throw ELumivraError(ToStd(QStringLiteral("The address does not hold a picture that can be read: %1\n%2")
                                      .arg(address, QString::fromUtf8(e.what()))));
    }
    QFile::remove(file);
    // Frames are played only for a GIF address with more than one image; a single-frame GIF opens
    // as a still picture.
    const bool animated = TDocumentTable::UpperExtension(ToStd(address)) == ".GIF" && images.size() > 1;
    FDocs->OpenImages(ToStd(address), ToOpened(std::move(images)), animated, std::move(exif), std::move(metadata));
    return true;
}

void TMainForm::CreateFromDialog() {
    if (TPrompt::Exec(*FNewPicture) != QDialog::Accepted) return;
    FNewPicture->UpdateEstimate();
    const qint64 w = FNewPicture->PictureWidth(), h = FNewPicture->PictureHeight();
    const qint64 res = std::max<qint64>(1, FNewPicture->Resolution());
    // A size of zero creates nothing and shows no message.
    if (w == 0 || h == 0) return;
    RunCommand([&] {
        // The products are checked in 64 bits, before the narrowing to int below. For 300 by 200
        // with resolution 2 the check sees 600 by 400, while CreatePicture gets the unmultiplied
        // size and the factor.
        CheckRasterSize(w * res, h * res);
        FDocs->Options.CurrentTool = FToolOptions.CurrentTool;
        FDocs->CreatePicture(ToStd(FNewPicture->Name()), int(w), int(h), int(res), FNewPicture->Transparent());
        RefreshMainWindow();
    });
}

// The dialogs' lists come from the format table's list texts (core/io PictureFormats.h).
QString TMainForm::OpenFilter() {
    // Qt's dialogs read the patterns from the brackets of each description, separated by
    // blanks; the descriptions keep their own text.
    auto entry = [](const QString& description, const QString& patterns) {
        // The text from the last bracket on is replaced: "TIFF (*.tif)" with "*.tif;*.tiff"
        // becomes "TIFF (*.tif *.tiff)". A description without a bracket just has one added.
        QString d = description;
        const int open = d.lastIndexOf(QLatin1Char('('));
        if (open >= 0) d = d.left(open);
        return d + QLatin1Char('(') + QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
    };
    QStringList list;
    for (const auto& [description, patterns] : OpenDialogFilters()) list << entry(FromStd(description), FromStd(patterns));
    return list.join(QStringLiteral(";;"));
}

QString TMainForm::SaveFilter() {
    QStringList list;
    for (const auto& [description, patterns] : SaveDialogFilters())
        list << FromStd(description) + QStringLiteral(" (") + FromStd(patterns) + QLatin1Char(')');
    // Two semicolons are the separator Qt's file dialogs expect between entries.
    return list.join(QStringLiteral(";;"));
}

void TMainForm::OpenCommand() {
    const QString name = TPrompt::OpenFile(QStringLiteral("Open"), FSettings.OpenPath, OpenFilter());
    if (!name.isEmpty()) OpenPicture(name);
}

// The refresh stands outside RunCommand here and in the commands below, so the window is brought
// up to date even when the command broke off.
void TMainForm::SaveCommand() {
    RunCommand([&] { FDocs->Save(); });
    RefreshMainWindow();
}

void TMainForm::SaveAsCommand() {
    FDocs->Options.ShowFileExists = FSettings.ShowFileExists;
    RunCommand([&] { FDocs->SaveAs(); });
    RefreshMainWindow();
}

void TMainForm::SaveAllCommand() {
    FDocs->Options.ShowFileExists = FSettings.ShowFileExists;
    RunCommand([&] { FDocs->SaveAll(); });
    RefreshMainWindow();
}

// The setting is copied each time because the table decides from its own options whether to ask
// about unsaved changes.
void TMainForm::CloseCommand() {
    FDocs->Options.ShowChangesNotSaved = FSettings.ShowChangesNotSaved;
    RunCommand([&] { FDocs->Close(); });
    RefreshMainWindow();
}

void TMainForm::CloseAllCommand() {
    FDocs->Options.ShowChangesNotSaved = FSettings.ShowChangesNotSaved;
    RunCommand([&] { FDocs->CloseAll(); });
    RefreshMainWindow();
}

// The factor applies to the present zoom: 100 with 2.0 gives 200.
void TMainForm::ZoomBy(double factor) {
    if (TPicSheet* d = ActiveDocument()) SetDocumentZoom(*this, *d, d->Zoom() * factor);
    UpdateNavigator();
}

void TMainForm::ActualSize() {
    if (TPicSheet* d = ActiveDocument()) SetDocumentZoom(*this, *d, 100.0);
    UpdateNavigator();
}

// The order of the tests matters: DocAlive comes before anything that reads the document, which
// may have been closed while its page still reports the pointer. An empty position clears the
// panel too.
void TMainForm::ShowPointer(TPicSheetTab* tab, std::optional<QPoint> at) {
    if (!tab || !tab->DocAlive() || tab->Slot() != ActiveIndex() || !at) {
        FPointerPanel->clear();
        return;
    }
    const TPicSheet& doc = tab->Doc();
    // The extent covers all layers and may be larger than the current one; its right and bottom
    // edges are outside.
    const TRect extent = PictureExtent(doc.Pic.Layers);
    const int x = at->x(), y = at->y();
    if (x < extent.Left || y < extent.Top || x >= extent.Right || y >= extent.Bottom) {
        FPointerPanel->clear();
        return;
    }
    QString text = QStringLiteral("%1, %2").arg(x).arg(y);
    // The colour of the current layer under the pointer (the layer the tools paint on).
    const TLayer& layer = doc.Pic.CurrentLayer();
    // Picture coordinates become layer coordinates: x 120 on a layer placed at 100 reads column
    // 20. Outside the layer only the position is shown, as there is no pixel to read.
    const int lx = x - layer.PosX, ly = y - layer.PosY;
    if (lx >= 0 && ly >= 0 && lx < layer.Width() && ly < layer.Height()) {
        const TColor c = layer.Bitmap.Colour.GetColor(lx, ly);
        text += QStringLiteral("   RGBA %1, %2, %3, %4")
                    .arg(GetRValue(c))
                    .arg(GetGValue(c))
                    .arg(GetBValue(c))
                    .arg(layer.Bitmap.Alpha.Get(lx, ly));
    }
    FPointerPanel->setText(text);
}

} // namespace lumivra
