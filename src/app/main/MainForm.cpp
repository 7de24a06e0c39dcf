/*
 * Builds the main window and runs it from start-up to shutdown. FormCreate makes the document host
 * and table first, then menus, bars and status bar, then binds handlers and loads settings, each
 * stage using what the earlier ones left. A menu action finds its entry in FCommands by path and
 * runs the handler through RunCommand, while UpdateCommandStates decides which actions are
 * enabled. Bars are shared through fixed numbers in FBars. Closing settles the open documents
 * first and writes the settings only when all of them are closed.
 */
#include "app/main/MainForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "app/controls/ZenthColorDialog.h"
#include "app/document/ColorPick.h"
#include "app/effects/LayerFxCommands.h"
#include "app/effects/AdjustCommands.h"
#include "app/main/PictureOpsCommands.h"
#include "app/main/Recovery.h"
#include "app/effects/FilterCommands.h"
#include "app/plugins/DataModule1.h"
#include "app/output/OutputCommands.h"
#include "app/tools/PaintCommands.h"
#include "app/output/WebSaveCommands.h"
#include "app/panels/AnimationPanel.h"
#include "app/panels/HistogramPanel.h"
#include "app/panels/HistoryPanel.h"
#include "app/panels/LayersPanel.h"
#include "app/panels/PixelPreview.h"
#include "app/tools/ToolIcons.h"
#include "app/tools/ToolOptionsBar.h"
#include "app/panels/ViewPanels.h"
#include "app/controls/LabelValue.h"
#include "app/document/NewPictureForm.h"
#include "app/main/Help.h"
#include "app/main/MainDocuments.h"
#include "core/picture/DocumentTable.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "app/main/WelcomeForm.h"
#include "app/windows/WindowsCommands.h"
#include "core/pixels/Progress.h"

namespace lumivra {

namespace {

// Only the three colour channels are taken over, so the result is opaque.
QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

// ---------------------------------------------------------------- colour swatches

TColorSwatches::TColorSwatches(QWidget* parent) : QWidget(parent) {
    setFixedSize(42, 42);
    setToolTip(QStringLiteral("Foreground and background colours"));
}

// Only stores and schedules a repaint; the callers keep the colours themselves in FSettings.
void TColorSwatches::SetColours(TColor fore, TColor back) {
    FFore = fore;
    FBack = back;
    update();
}

void TColorSwatches::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painted back to front, so the foreground wins wherever the two rectangles overlap.
    // mouseReleaseEvent tests in the matching order.
    p.fillRect(BackRect(), ToQColor(FBack));
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom lines one pixel beyond the rectangle, so it is
    // drawn smaller to keep the frame inside the fill.
    p.drawRect(BackRect().adjusted(0, 0, -1, -1));
    p.fillRect(ForeRect(), ToQColor(FFore));
    p.drawRect(ForeRect().adjusted(0, 0, -1, -1));
    // The swap picture: a bent arrow with two heads.
    const QRect s = SwapRect();
    p.setRenderHint(QPainter::Antialiasing);
    p.drawLine(s.left() + 2, s.top() + 2, s.right() - 1, s.top() + 2);
    p.drawLine(s.right() - 1, s.top() + 2, s.right() - 1, s.bottom() - 1);
    p.drawLine(s.left() + 2, s.top() + 2, s.left() + 4, s.top());
    p.drawLine(s.right() - 1, s.bottom() - 1, s.right() - 3, s.bottom() - 3);
}

void TColorSwatches::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // The arrow is tested first and the background last, so a point that lies in two areas goes to
    // the one in front. A callback that is not set is skipped.
    if (SwapRect().contains(pt)) {
        if (OnSwap) OnSwap();
    } else if (ForeRect().contains(pt)) {
        if (OnForeClick) OnForeClick();
    } else if (BackRect().contains(pt)) {
        if (OnBackClick) OnBackClick();
    }
}

// ---------------------------------------------------------------- creation

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Lumivra"));
    FormCreate();
}

TMainForm::~TMainForm() {
    // The members go before the QWidget base hides the children, and hiding a dock reports
    // its visibility: nothing may reach this half-destroyed window from here on.
    FDestroying = true;
    // Cuts every connection from a child to this window, the tabs' currentChanged and the docks'
    // visibilityChanged among them.
    for (QObject* child : findChildren<QObject*>()) disconnect(child, nullptr, this, nullptr);
    // The hook holds this window's pointer, so it is emptied before the window goes; a later long
    // operation would otherwise report into freed memory.
    SetProgressHook({});
    TPrompt::SetParent(nullptr);
    // The pages go before the documents they show; documents still open (destroyed without
    // closing, or a failed close) go without questions. The tabs were disconnected above, so
    // removing pages does not switch the active document (that refresh would build them again).
    while (FTabs->count() > 0) delete FTabs->widget(0);
    // Dropped here rather than with the other members, while the host still exists. A refresh
    // asked for on the way returns at once because FDestroying is set.
    FDocs.reset();
}

// The order of the steps is the contract here: widgets have to exist before the handlers, settings
// and refresh that touch them.
void TMainForm::FormCreate() {
    FCreating = false;
    FProgramFolder = ProgramFolder();
    FTempFolder = TempFolder();
    FActivatedOnce = false;
    TPrompt::SetParent(this);

    // The host comes first because the table keeps a plain pointer to it.
    FHost = std::make_unique<TMainDocumentHost>(this);
    FDocs = MakeDocumentTable(FHost.get());

    FTabs = new QTabWidget(this);
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FTabs->setDocumentMode(true);
    FTabs->setMovable(false);
    setCentralWidget(FTabs);
    connect(FTabs, &QTabWidget::currentChanged, this, [this](int i) { TabsChanged(i); });
    // Context help numbers: anchors "context-N" of the help page.
    FTabs->setProperty("HelpContext", kHelpDocuments);

    // Menus come before bars because the panel toggles borrow the Window menu's actions. Handlers
    // come after the bars because SetCommandHandler calls UpdateCommandStates, which reads the
    // docks without testing them.
    BuildMenus();
    BuildToolPalette();
    BuildBars();
    BuildStatusBar();
    BindCommands();

    FToolOptions.TextStyle = "Line";
    FToolOptions.MagicWandTolerance = 15;
    FToolOptions.SelectionShape = "Rectangle";
    FToolOptions.GradientKind = 0;

    // The dialogs of this window, created once and kept.
    FNewPicture = new TNewPictureForm(this);
    FNewPicture->setProperty("HelpContext", kHelpNewPicture);
    FWelcome = new TWelcomeForm(this);

    // Needs the finished bars, whose arrangement it restores, and the recent menu and swatches,
    // which it fills.
    LoadSettings();

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // Application-wide, so F1 also works while a dock or another window of the program has the
    // focus.
    help->setContext(Qt::ApplicationShortcut);
    connect(help, &QShortcut::activated, this, [this] { ContextHelpRequest(); });

    // Installed after the status bar, because the first report already uses the progress bar.
    SetProgressHook([this](int percent) { ShowProgress(percent); });
    RefreshMainWindow();
}

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("Main Menu"));
    FBars[0] = bar;
    // The top menus are made first, in their own order, so each command row below finds its
    // parent.
    for (const QString& name : MainMenus()) {
        QMenu* m = bar->addMenu(name);
        m->setObjectName(name);
        FMenus.insert(name, m);
    }
    // Returns the menu for a path and creates missing levels. For "Image|Auto Adjust" the full
    // path is not found at first, "Image" is, and the submenu is added below it and stored, so the
    // next row gets it directly. The first part must be one of MainMenus, as the parent is not
    // tested.
    auto menuFor = [this](const QString& path) {
        QMenu* m = FMenus.value(path);
        if (m) return m;
        const QStringList parts = path.split(QLatin1Char('|'));
        QString sub = parts[0];
        QMenu* parent = FMenus.value(sub);
        for (int i = 1; i < parts.size(); ++i) {
            sub += QLatin1Char('|') + parts[i];
            QMenu* child = FMenus.value(sub);
            if (!child) {
                child = parent->addMenu(parts[i]);
                child->setObjectName(parts[i]);
                FMenus.insert(sub, child);
            }
            parent = child;
        }
        return parent;
    };
    for (const TCommandDef& def : CommandTable()) {
        QMenu* m = menuFor(def.Menu);
        // This submenu has no row in the table, so it is placed just ahead of the row it belongs
        // before. BuildRecentStrip relies on FRecentMenu, so that row must stay in the table.
        if (def.Menu == QStringLiteral("File") && def.Caption == QStringLiteral("Open From URL")) {
            FRecentMenu = m->addMenu(QStringLiteral("Open Recent"));
            FRecentMenu->setObjectName(QStringLiteral("Open Recent"));
            FMenus.insert(QStringLiteral("File|Open Recent"), FRecentMenu);
        }
        // A separator goes in front of these entries. The captions have to match the table
        // exactly, dots included; Exit is accepted only in the File menu.
        if (def.Caption == QStringLiteral("Close") || def.Caption == QStringLiteral("Save") ||
            def.Caption == QStringLiteral("Batch..") || def.Caption == QStringLiteral("Print Preview..") ||
            (def.Menu == QStringLiteral("File") && def.Caption == QStringLiteral("Exit")))
            m->addSeparator();
        QAction* a = m->addAction(def.Caption);
        a->setStatusTip(def.Caption);  // the hint shown in the first status panel
        if (!def.Shortcut.isEmpty()) a->setShortcut(QKeySequence(def.Shortcut));
        // Stays off until UpdateCommandStates finds a handler and the documents the command needs.
        a->setEnabled(false);
        const QString key = def.Menu + QLatin1Char('|') + def.Caption;
        a->setObjectName(key);
        // Taken before the push_back, when the size is still the position the new entry will get.
        FCommandIndex.insert(key, int(FCommands.size()));
        FCommands.push_back({def, a, {}});
        // The key is captured instead of a reference, since the list moves as it grows, and the
        // handler is looked up at the click, so one set later is used.
        connect(a, &QAction::triggered, this, [this, key] {
            const TCommand& c = FCommands[FCommandIndex.value(key)];
            if (c.Handler) RunCommand(c.Handler);
        });
    }
    // The Window menu's toggles show their panels' state.
    for (const char* c : {"Layers", "Navigator", "Info", "Pixel preview", "Histogram"})
        Command(QStringLiteral("Window|") + QString::fromUtf8(c))->setCheckable(true);
}

// Null for an unknown path. Callers in this window use the result untested for fixed names such as
// "Edit|Undo", so those rows must remain in the command table.
QAction* TMainForm::Command(const QString& path) const {
    const auto it = FCommandIndex.find(path);
    return it == FCommandIndex.end() ? nullptr : FCommands[*it].Action;
}

QMenu* TMainForm::Menu(const QString& path) const { return FMenus.value(path); }

// Null for a number outside the range, which lets ToggleBar ignore it.
QWidget* TMainForm::Bar(int index) const { return index >= 0 && index < kBarCount ? FBars[index] : nullptr; }

// Replaces a present handler; an unknown path is ignored silently. An empty handler turns the
// command off, because the state update asks whether one is set.
void TMainForm::SetCommandHandler(const QString& path, std::function<void()> handler) {
    const auto it = FCommandIndex.find(path);
    if (it == FCommandIndex.end()) return;
    FCommands[*it].Handler = std::move(handler);
    UpdateCommandStates();
}

// Keeps a present handler and runs the new one after it; if the first throws, the second is not
// reached. With no handler present it acts like SetCommandHandler.
void TMainForm::AddCommandHandler(const QString& path, std::function<void()> handler) {
    const auto it = FCommandIndex.find(path);
    if (it == FCommandIndex.end()) return;
    std::function<void()>& present = FCommands[*it].Handler;
    if (present)
        present = [first = std::move(present), then = std::move(handler)] {
            first();
            then();
        };
    else
        present = std::move(handler);
    UpdateCommandStates();
}

void TMainForm::BuildToolPalette() {
    FToolPalette = addToolBar(QStringLiteral("Tool palette"));
    FToolPalette->setObjectName(QStringLiteral("Tool palette"));
    FBars[1] = FToolPalette;
    // Adding the same bar again moves it from the top, where the first call put it, to the left
    // edge.
    addToolBar(Qt::LeftToolBarArea, FToolPalette);
    FToolPalette->setOrientation(Qt::Vertical);
    FToolPalette->setIconSize(QSize(20, 20));  // the whole palette fits an 800-pixel-high screen

    // One picture normally, a brighter one while the mouse is over it.
    QAction* news = FToolPalette->addAction(ToolIcon(QStringLiteral("Get New Version!")), QStringLiteral("Get New Version!"));
    news->setObjectName(QStringLiteral("Get New Version!"));
    connect(news, &QAction::triggered, this, [] { OpenWebPage(QUrl(QString::fromUtf8(kLumivraWebPage))); });
    FToolPalette->addSeparator();

    // The tools, in palette order; an empty entry separates the groups.
    static const char* const kTools[] = {"Rectangle Selection", "Oval Selection", "Horizontal Line Selection",
                                         "Vertical Line Selection", "", "Freehand Lasso", "Poligonal Lasso", "",
                                         "Move", "", "Magicwand", "", "Crop", "", "Text", "", "Brush", "Pencil", "",
                                         "Shape", "Line", "", "Flood fill", "Gradient", "", "Color Picker", "Zoom"};
    // The tools whose button stays down. The names are compared with the captions in kTools, so a
    // change in one list must be made in the other.
    static const char* const kLatched[] = {"Move", "Magicwand", "Crop", "Shape", "Line", "Flood fill", "Gradient",
                                           "Color Picker", "Zoom"};
    auto* latched = FLatchedTools = new QButtonGroup(this);
    // At most one latched tool is down at a time; the others are ordinary push buttons outside
    // this group.
    latched->setExclusive(true);
    for (const char* t : kTools) {
        const QString caption = QString::fromUtf8(t);
        if (caption.isEmpty()) {
            FToolPalette->addSeparator();
            continue;
        }
        auto* b = new QToolButton(FToolPalette);
        b->setObjectName(caption);
        b->setToolTip(caption);
        b->setText(caption);
        b->setIcon(ToolIcon(caption));
        b->setAutoRaise(true);
        // RefreshMainWindow enables the tools once a document is shown.
        b->setEnabled(false);
        for (const char* l : kLatched)
            if (caption == QString::fromUtf8(l)) {
                b->setCheckable(true);
                latched->addButton(b);
            }
        const int imageIndex = ToolImageIndex(caption);
        b->setProperty("ImageIndex", imageIndex);
        // The index is captured by value, as the variable ends with each turn of the loop.
        connect(b, &QToolButton::clicked, this, [this, imageIndex] { SelectTool(imageIndex); });
        FToolPalette->addWidget(b);
        // Only real tools are collected. The web page button is left out and so stays usable
        // without a document.
        FToolButtons.push_back(b);
    }
    FToolPalette->addSeparator();
    FSwatches = new TColorSwatches(FToolPalette);
    FSwatches->setObjectName(QStringLiteral("Swatches"));
    FSwatches->OnSwap = [this] { SwapColours(); };
    FToolPalette->addWidget(FSwatches);
}

void TMainForm::BuildBars() {
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    // Creates a dock around the content and files it under its number. The object name is what
    // restoreState matches in the saved arrangement, so it must stay the same between runs;
    // trimming makes "Histogram       " into "Histogram".
    auto dock = [this](int index, const QString& caption, QWidget* content, Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(caption, this);
        d->setObjectName(caption.trimmed());
        d->setWidget(content);
        addDockWidget(area, d);
        FBars[index] = d;
        return d;
    };

    // 2: navigator
    auto* nav = new QWidget;
    auto* navLayout = new QVBoxLayout(nav);
    FNavigator = new TNavigator;
    navLayout->addWidget(FNavigator, 1);
    FZoomSlider = new TLabelValue;
    FZoomSlider->setObjectName(QStringLiteral("Zoom"));
    FZoomSlider->SetMin(10);
    FZoomSlider->SetMax(1600);
    FZoomSlider->SetValue(100);
    FZoomSlider->SetCaption(QStringLiteral("Zoom"));
    // The slider may move while no document is open, so both the pointer and the shown state are
    // tested before zooming.
    FZoomSlider->OnChange = [this](TLabelValue* v) {
        if (TPicSheet* d = ActiveDocument(); d && DocumentShown()) SetDocumentZoom(*this, *d, v->Value());
    };
    navLayout->addWidget(FZoomSlider);
    dock(2, QStringLiteral("Navigator"), nav, Qt::RightDockWidgetArea);

    // 3: pixel preview
    FPixelPreview = new TPixelPreview;
    dock(3, QStringLiteral("Pixel preview"), FPixelPreview, Qt::RightDockWidgetArea);

    // 4: info
    FInfo = new QTreeWidget;
    FInfo->setObjectName(QStringLiteral("InfoList"));
    FInfo->setColumnCount(2);
    FInfo->setHeaderHidden(true);
    FInfo->setRootIsDecorated(false);
    // The order is fixed: FillInfo writes size to row 0, colours to row 1 and the EXIF values to
    // rows 2 to 6.
    for (const char* c : {"Size", "Colors", "Description", "Camera Model", "Date", "Copyright", "EXIF Version"})
        new QTreeWidgetItem(FInfo, {QString::fromUtf8(c), QString()});
    FInfo->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    dock(4, QStringLiteral("Info"), FInfo, Qt::RightDockWidgetArea);

    // 5: histogram (the caption carries its trailing blanks)
    FHistogram = new THistogramPanel;
    dock(5, QStringLiteral("Histogram       "), FHistogram, Qt::RightDockWidgetArea);

    // 6: tool options
    auto* options = addToolBar(QStringLiteral("Instrument properties"));
    options->setObjectName(QStringLiteral("Instrument properties"));
    FBars[6] = options;
    BuildToolOptionsBar(*this, options);

    // 7: panel toggles
    auto* links = new QToolBar(QStringLiteral("Instruments Links"), this);
    links->setObjectName(QStringLiteral("Instruments Links"));
    addToolBar(Qt::TopToolBarArea, links);
    FBars[7] = links;
    for (const char* c : {"Navigator", "Layers", "Histogram", "Info", "Pixel preview"}) {
        // The same action object as in the Window menu, so the tick and the enabled state are
        // shared and need setting only once.
        QAction* a = Command(QStringLiteral("Window|") + QString::fromUtf8(c));
        a->setIcon(ToolIcon(QString::fromUtf8(c)));
        links->addAction(a);
    }

    // 8: layers, animation, history
    FLayersTabs = new QTabWidget;
    FLayersTabs->setObjectName(QStringLiteral("LayersTabs"));
    // The positions matter: the panels below are put on pages 0, 1 and 2, and RefreshMainWindow
    // disables page 1 for a picture without animation.
    for (const char* c : {"Layers", "Animation", "History"}) {
        auto* page = new QWidget;
        page->setObjectName(QString::fromUtf8(c) + QStringLiteral("Page"));
        FLayersTabs->addTab(page, QString::fromUtf8(c));
    }
    FAnimationPanel = new TAnimationPanel(FLayersTabs->widget(1));
    FHistoryPanel = new THistoryPanel(FLayersTabs->widget(2));
    // Each panel was created on its page, so the page is its parent and receives the layout that
    // makes the panel fill it.
    for (QWidget* panel : {static_cast<QWidget*>(FAnimationPanel), static_cast<QWidget*>(FHistoryPanel)})
        (new QVBoxLayout(panel->parentWidget()))->addWidget(panel);

    auto* layersPage = new QVBoxLayout(FLayersTabs->widget(0));
    layersPage->setContentsMargins(0, 0, 0, 0);
    FLayersPanel = new TLayersPanel(FSettings);
    layersPage->addWidget(FLayersPanel);
    dock(8, QStringLiteral("Layers"), FLayersTabs, Qt::RightDockWidgetArea);

    // 9: the current-tool indicator
    auto* custom = new QToolBar(QStringLiteral("Custom 3"), this);
    custom->setObjectName(QStringLiteral("Custom 3"));
    addToolBar(Qt::TopToolBarArea, custom);
    FBars[9] = custom;
    FToolIndicator = new QToolButton(custom);
    FToolIndicator->setObjectName(QStringLiteral("ToolIndicator"));
    FToolIndicator->setText(QStringLiteral("No instrument is selected"));
    FToolIndicator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    custom->addWidget(FToolIndicator);

    // ContextHelpRequest climbs from the focused widget to its parents, so one number on the dock
    // serves everything inside it.
    for (int i : {2, 3, 4, 5, 8}) FBars[i]->setProperty("HelpContext", kHelpWindow);
    // Panels 2 and 3 share one place as tabs, and so do 4 and 5. The casts hold because 2, 3, 4, 5
    // and 8 are docks while the other numbers are menu or tool bars.
    tabifyDockWidget(static_cast<QDockWidget*>(FBars[2]), static_cast<QDockWidget*>(FBars[3]));
    tabifyDockWidget(static_cast<QDockWidget*>(FBars[4]), static_cast<QDockWidget*>(FBars[5]));
    resizeDocks({static_cast<QDockWidget*>(FBars[2])}, {260}, Qt::Horizontal);
    // Brings the navigator and the info list to the front of their tab pairs.
    static_cast<QDockWidget*>(FBars[2])->raise();
    static_cast<QDockWidget*>(FBars[4])->raise();
    for (int i : {2, 3, 4, 5, 8}) {
        auto* d = static_cast<QDockWidget*>(FBars[i]);
        // Connected once all five docks exist, since the update reads every one of them. It keeps
        // the menu ticks right when a dock is closed by its own button.
        connect(d, &QDockWidget::visibilityChanged, this, [this] { UpdateCommandStates(); });
    }
}

QAbstractButton* TMainForm::CurrentToolIndicator() const { return FToolIndicator; }

void TMainForm::BuildStatusBar() {
    QStatusBar* sb = statusBar();
    const int widths[4] = {200, 100, 175, 200};
    for (int i = 0; i < 4; ++i) {
        FStatusPanels[i] = new QLabel(sb);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FStatusPanels[i]->setFixedWidth(widths[i]);
        sb->addWidget(FStatusPanels[i]);
    }
    // A child of panel 0 placed by hand, not by a layout: while it shows it covers the hint, and
    // hiding it uncovers the text again.
    FProgress = new QProgressBar(FStatusPanels[0]);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setRange(0, 100);
    FProgress->setTextVisible(false);
    // Takes the panel's full 200 pixels, and at least 6 in height even if the status bar's size
    // hint is small.
    FProgress->setGeometry(0, 3, widths[0], std::max(6, sb->sizeHint().height() - 6));
    FProgress->hide();
    FPointerPanel = new QLabel(sb);
    FPointerPanel->setObjectName(QStringLiteral("PointerPanel"));
    // Wide enough for "65535, 65535   255, 255, 255, 255" in the status bar's font, so the
    // panel does not jump as the numbers change.
    FPointerPanel->setMinimumWidth(
        FPointerPanel->fontMetrics().horizontalAdvance(QStringLiteral("65535, 65535   RGBA 255, 255, 255, 255")) + 8);
    // Permanent widgets sit at the right end and are not hidden by temporary messages.
    sb->addPermanentWidget(FPointerPanel);
    // Panel 0 shows the hint of the item under the mouse.
    connect(sb, &QStatusBar::messageChanged, this, [this](const QString& m) { FStatusPanels[0]->setText(m); });
}

// Hints go to the first status panel. The status bar's own temporary message would hide
// every panel (picture size, selection, progress) while the mouse rests on an item.
bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        FStatusPanels[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        // Reporting the event as handled keeps QMainWindow from passing the tip on to the status
        // bar.
        return true;
    }
    return QMainWindow::event(e);
}

// Values below 100 show the bar, with negative ones drawn as 0; 100 or more hides it. A long
// operation therefore has to end with 100, or the bar stays over the hint.
void TMainForm::ShowProgress(int percent) {
    if (percent < 100) {
        FProgress->setValue(std::max(0, percent));
        FProgress->show();
    } else {
        FProgress->hide();
    }
}

// Runs once, after all bars are built. Where two of these calls set the same path the later one
// wins, since SetCommandHandler replaces; AddCommandHandler is the one that keeps both.
void TMainForm::BindCommands() {
    SetCommandHandler(QStringLiteral("File|Create.."), [this] { CreateFromDialog(); });
    SetCommandHandler(QStringLiteral("File|Open"), [this] { OpenCommand(); });
    SetCommandHandler(QStringLiteral("File|Close"), [this] { CloseCommand(); });
    SetCommandHandler(QStringLiteral("File|Close All"), [this] { CloseAllCommand(); });
    SetCommandHandler(QStringLiteral("File|Save"), [this] { SaveCommand(); });
    SetCommandHandler(QStringLiteral("File|Save as"), [this] { SaveAsCommand(); });
    SetCommandHandler(QStringLiteral("File|Save All"), [this] { SaveAllCommand(); });
    SetCommandHandler(QStringLiteral("File|Exit"), [this] {
        // A picture kept open (Cancel, or a save that did not happen) stops the exit.
        if (CloseAllDocumentsForExit(*this)) close();
    });
    // The two factors undo each other: from 100, in gives 200 and out returns to 100.
    SetCommandHandler(QStringLiteral("View|Zoom in"), [this] { ZoomBy(2.0); });
    SetCommandHandler(QStringLiteral("View|Zoom out"), [this] { ZoomBy(0.5); });
    SetCommandHandler(QStringLiteral("View|Actual size"), [this] { ActualSize(); });
    SetCommandHandler(QStringLiteral("Window|Histogram"), [this] { ToggleBar(5); });
    SetCommandHandler(QStringLiteral("Window|Info"), [this] { ToggleBar(4); });
    SetCommandHandler(QStringLiteral("Window|Layers"), [this] { ToggleBar(8); });
    SetCommandHandler(QStringLiteral("Window|Navigator"), [this] { ToggleBar(2); });
    SetCommandHandler(QStringLiteral("Window|Pixel preview"), [this] { ToggleBar(3); });
    SetCommandHandler(QStringLiteral("Window|Toggle all"), [this] { ToggleAll(); });
    SetCommandHandler(QStringLiteral("Help|Help Topics"), [this] { HelpTopics(); });
    SetCommandHandler(QStringLiteral("Help|Index.."), [this] { HelpTopics(); });
    BindDocumentCommands(*this);
    BindPictureOpsCommands(*this);
    BindAnimationCommands(*this);
    BindLayerCommands(*this);
    BindViewPanels(*this);
    BindLayerFxCommands(*this);
    BindAdjustCommands(*this);
    BindFilterCommands(*this);
    BindPluginCommands(*this);
    BindWindowsCommands(*this);
    BindOutputCommands(*this);
    BindPaintCommands(*this);
    BindWebSaveCommands(*this);

    // One colour selector for every dialog that asks for a colour; its conversion errors go
    // to the standard error box.
    FColorDialog = new TZenthColorDialog(this);
    FColorDialog->OnError = [](const QString& text) { TPrompt::Error(text); };
    // The hook holds the dialog's pointer, and the dialog is a child of this window. The colour
    // goes in as the starting value and comes back through the same reference.
    SetColorPickHook([dlg = FColorDialog](TColor& c, const QString& prompt) { return dlg->Execute(c, prompt); });

    // The swatches and "Colors.." ask the colour selector; Cancel keeps the colour.
    auto pick = [this](TColor current, const QString& prompt, void (TMainForm::*set)(TColor)) {
        // The lambda's parameter is a copy, so a cancelled choice changes nothing in the settings;
        // the setter then stores the new value and repaints the swatches.
        if (PickColour(current, prompt)) (this->*set)(current);
    };
    // The present colour is read at the click, so the dialog starts from the latest one.
    FSwatches->OnForeClick = [this, pick] { pick(FSettings.Forecolor, QStringLiteral("Select foreground color:"), &TMainForm::SetForecolor); };
    FSwatches->OnBackClick = [this, pick] { pick(FSettings.Backcolor, QStringLiteral("Select background color:"), &TMainForm::SetBackcolor); };
    SetCommandHandler(QStringLiteral("Tools|Managers|Colors.."),
                      [this, pick] { pick(FSettings.Forecolor, QStringLiteral("Select Foreground:"), &TMainForm::SetForecolor); });
}

void TMainForm::ToggleBar(int index) {
    // isHidden reports the bar's own state. A bar inside a window that is not on screen is not
    // visible either, though nobody has hidden it, so isVisible would give the wrong answer there.
    if (QWidget* b = Bar(index)) b->setVisible(b->isHidden());
    UpdateCommandStates();
}

// Each panel flips on its own: with two shown and three hidden, the three appear and the two go.
void TMainForm::ToggleAll() {
    for (int i : {3, 4, 5, 8, 2}) ToggleBar(i);
}

void TMainForm::UpdateCommandStates() {
    if (FDestroying) return;
    const bool shown = DocumentShown();
    const int open = FDocs ? OpenDocumentCount(*FDocs) : 0;
    for (TCommand& c : FCommands) {
        // A command needs a handler first, whatever else it asks for; one that was never bound
        // stays grey.
        bool on = bool(c.Handler);
        switch (c.Def.Needs) {
        case TCommandNeeds::Nothing: break;
        case TCommandNeeds::Document: on = on && shown; break;
        // With a single document open, such a command stays off even though that document is
        // shown.
        case TCommandNeeds::TwoDocuments: on = on && shown && open >= 2; break;
        }
        c.Action->setEnabled(on);
    }
    // Undo and Redo also need a step to take; every caller of this (a panel toggle, a new
    // handler) must leave them as the history allows.
    const TPicSheet* d = shown ? ActiveDocument() : nullptr;
    Command(QStringLiteral("Edit|Undo"))->setEnabled(d && d->History.CanUndo());
    Command(QStringLiteral("Edit|Redo"))->setEnabled(d && d->History.CanRedo());
    for (const char* m : {"Edit", "Image", "Layers", "Filters", "Selection", "View"})
        FMenus.value(QString::fromUtf8(m))->menuAction()->setEnabled(shown);
    // The two lists are read in pairs: bar 8 is Layers, 2 Navigator, 4 Info, 3 Pixel preview and 5
    // Histogram. A change in one needs the same change in the other.
    const int bars[] = {8, 2, 4, 3, 5};
    const char* names[] = {"Layers", "Navigator", "Info", "Pixel preview", "Histogram"};
    for (int i = 0; i < 5; ++i) {
        QAction* a = Command(QStringLiteral("Window|") + QString::fromUtf8(names[i]));
        // setChecked emits toggled, and the blocker keeps that from being taken for a choice by
        // the user.
        const QSignalBlocker block(a);
        a->setChecked(!FBars[bars[i]]->isHidden());
    }
}

// ---------------------------------------------------------------- colours

void TMainForm::SetForecolor(TColor c) {
    FSettings.Forecolor = c;
    FSwatches->SetColours(FSettings.Forecolor, FSettings.Backcolor);
    emit ForecolorChanged();
}

// Sends no signal, unlike SetForecolor: only changes of the foreground are announced.
void TMainForm::SetBackcolor(TColor c) {
    FSettings.Backcolor = c;
    FSwatches->SetColours(FSettings.Forecolor, FSettings.Backcolor);
}

void TMainForm::SwapColours() {
    // Both colours change, so the foreground's listeners are told here as well.
    std::swap(FSettings.Forecolor, FSettings.Backcolor);
    FSwatches->SetColours(FSettings.Forecolor, FSettings.Backcolor);
    emit ForecolorChanged();
}

// ---------------------------------------------------------------- settings

void TMainForm::LoadSettings() {
    const QString file = SettingsFilePath();
    // Replaces all settings at once, so whatever was derived from the old ones is set again below.
    FSettings = ReadSettings(file, FProgramFolder);
    FRecentStrip = ReadRecentStrip(file);
    BuildRecentStrip();
    QFile bars(BarsFilePath());
    // Bars are matched by object name. Without a saved file the arrangement made in BuildBars
    // remains.
    if (bars.open(QIODevice::ReadOnly)) restoreState(bars.readAll());
    // A width or height of zero or less is not applied, and the window keeps the size it has.
    if (FSettings.Width > 0 && FSettings.Height > 0)
        setGeometry(FSettings.Left, FSettings.Top, FSettings.Width, FSettings.Height);
    FToolOptions.CurrentTool = "Select";
    FToolOptions.SelectionWidth = FSettings.iWidth;
    FToolOptions.SelectionHeight = FSettings.iHeight;
    FSwatches->SetColours(FSettings.Forecolor, FSettings.Backcolor);
    // The colour was written straight into the settings, past SetForecolor, so its signal is sent
    // here.
    emit ForecolorChanged();
    // Restoring the bars may have hidden or shown docks, and the menu ticks have to follow.
    UpdateCommandStates();
}

void TMainForm::SaveSettings() {
    const QString file = SettingsFilePath();
    WriteRecentStrip(file, FRecentStrip);
    // A maximised window stores the size it returns to. With 1200 by 800 before enlarging, that
    // size is saved together with "Max", so the next start can enlarge it and still restore it.
    const QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    FSettings.Left = g.left();
    FSettings.Top = g.top();
    FSettings.Width = g.width();
    FSettings.Height = g.height();
    FSettings.Ws = isMaximized() ? QStringLiteral("Max") : QStringLiteral("Normal");
    FSettings.iWidth = FToolOptions.SelectionWidth;
    FSettings.iHeight = FToolOptions.SelectionHeight;
    // Written after the window and selection values have been gathered, since they travel in the
    // same structure.
    WriteSettings(file, FSettings);
    // QSaveFile writes to a temporary file and replaces the old one at commit, so a write that
    // fails leaves the previous arrangement in place.
    QSaveFile bars(BarsFilePath());
    if (bars.open(QIODevice::WriteOnly)) {
        bars.write(saveState());
        bars.commit();
    }
}

void TMainForm::BuildRecentStrip() {
    // The list and its connections are made at the first call; later calls only refill it, which
    // avoids a second list in the menu.
    if (!FRecentList) {
        FRecentList = new QListWidget;
        FRecentList->setObjectName(QStringLiteral("RecentStrip"));
        FRecentList->setViewMode(QListView::IconMode);
        FRecentList->setFlow(QListView::LeftToRight);
        FRecentList->setWrapping(false);
        FRecentList->setIconSize(QSize(96, 72));
        FRecentList->setGridSize(QSize(110, 100));
        FRecentList->setMovement(QListView::Static);
        FRecentList->setMinimumSize(440, 110);
        // A widget action lets a whole list sit inside a menu; it takes ownership of the list.
        auto* wa = new QWidgetAction(FRecentMenu);
        wa->setDefaultWidget(FRecentList);
        FRecentMenu->addAction(wa);
        connect(FRecentList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // The path is copied out and the menu closed before opening, which may show questions
            // of its own; the item is not used after that.
            const QString path = item->data(Qt::UserRole).toString();
            FRecentMenu->close();
            OpenPicture(path);
        });
        connect(FRecentMenu, &QMenu::aboutToShow, this, [this] { LoadRecentThumbnails(); });
    }
    FRecentList->clear();
    // The items now, their pictures when the menu first shows them: reading every recent
    // picture here would hold up the start of the program.
    QPixmap placeholder(96, 72);
    placeholder.fill(Qt::lightGray);
    for (const QString& path : FRecentStrip) {
        auto* item = new QListWidgetItem(QIcon(placeholder), QFileInfo(path).fileName(), FRecentList);
        item->setData(Qt::UserRole, path);
        item->setToolTip(path);
    }
    // Tells the next opening of the menu that these items still carry grey placeholders.
    FRecentThumbnailsDue = true;
    FRecentMenu->menuAction()->setEnabled(true);
}

void TMainForm::LoadRecentThumbnails() {
    if (!FRecentThumbnailsDue || !FRecentList) return;
    // Lowered before reading, so the pictures are read once per filling of the list and not at
    // every opening of the menu.
    FRecentThumbnailsDue = false;
    for (int i = 0; i < FRecentList->count(); ++i) {
        QListWidgetItem* item = FRecentList->item(i);
        QImageReader reader(item->data(Qt::UserRole).toString());
        // The size comes from the header where the format allows it, so the reader can scale while
        // decoding. A picture of 4000 by 3000 becomes 96 by 72, one of 3000 by 4000 becomes 54 by
        // 72.
        const QSize size = reader.size();
        if (size.isValid() && size.width() > 0 && size.height() > 0)
            reader.setScaledSize(size.scaled(96, 72, Qt::KeepAspectRatio));
        const QPixmap thumb = QPixmap::fromImage(reader.read());
        // A file that is gone or cannot be read gives an empty picture, and its item keeps the
        // placeholder.
        if (!thumb.isNull()) item->setIcon(QIcon(thumb));
    }
}

// ---------------------------------------------------------------- start-up

void TMainForm::ShowAtStart() {
    if (FSettings.Ws == QStringLiteral("Max")) {
        // Without a window manager nothing would enlarge the window: take the screen first.
        if (QScreen* s = screen()) setGeometry(s->availableGeometry());
        showMaximized();
    }
    else
        showNormal();
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // A show event can come more than once. The zero timer lets the window appear before
    // FormActivate opens pictures or dialogs on top of it.
    if (!FActivatedOnce) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TMainForm::FormActivate() {
    // Tested again because two show events may each have queued a call before the first one ran.
    if (!FActivatedOnce) {
        // Set before the work, since recovery, opening and the welcome dialog may process events
        // in which another call arrives.
        FActivatedOnce = true;
        // Recovery goes first. Restored pictures suppress the welcome dialog, but a file given at
        // the start is opened in either case.
        const bool restored = StartRecovery(*this);
        if (!FStartFile.isEmpty())
            OpenPicture(FStartFile);
        else if (FSettings.ShowWelcomeForm && !restored)
            RunWelcome();
    }
    RefreshMainWindow();
}

void TMainForm::RunWelcome() {
    FWelcome->Reset();
    TPrompt::Exec(*FWelcome);
    const TWelcomeForm::TAction choice = FWelcome->Choice();
    // Leaving the dialog without a choice also leaves the welcome setting as it was, even if its
    // box was ticked.
    if (choice == TWelcomeForm::TAction::None) return;
    FSettings.ShowWelcomeForm = !FWelcome->DontShowAgain();
    switch (choice) {
    case TWelcomeForm::TAction::Create: CreateFromDialog(); break;
    case TWelcomeForm::TAction::Open: OpenCommand(); break;
    case TWelcomeForm::TAction::Recent:
        // A handler that is set replaces the popup.
        if (OnShowRecentFiles)
            OnShowRecentFiles();
        else  // the recent files as the File menu shows them
            FRecentMenu->popup(mapToGlobal(rect().center()));
        break;
    case TWelcomeForm::TAction::Help: HelpTopics(); break;
    // Already returned above; listed so that the switch names every choice used here.
    case TWelcomeForm::TAction::None: break;
    }
}

// ---------------------------------------------------------------- help

void TMainForm::ContextHelp(int context) {
    if (!OpenHelp(context)) TPrompt::Notice(QStringLiteral("Help file not found!"));
}

void TMainForm::HelpTopics() { OpenHelp(0); }

void TMainForm::ContextHelpRequest() {
    int context = 0;
    // An open menu is asked first, because the focus stays with the widget beneath it and would
    // give the wrong topic.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        if (QAction* a = menu->activeAction()) context = a->property("HelpContext").toInt();
    } else {
        // Climbs until a number other than 0 is found. A missing property reads as 0, so focus in
        // the info list goes on to its dock and takes the number set there.
        for (QWidget* w = QApplication::focusWidget(); w && context == 0; w = w->parentWidget())
            context = w->property("HelpContext").toInt();
    }
    // With no number found anywhere, the key does nothing.
    if (context > 0) ContextHelp(context);
}

// ---------------------------------------------------------------- shutdown

void TMainForm::closeEvent(QCloseEvent* e) {
    // Once set, a further close event is accepted without asking or saving again. After File|Exit
    // the documents are already closed, so the call below has none left to ask about.
    if (!FShutDown) {
        // Every open document may ask to save. Cancel, or a save that was not written (its
        // error shown), keeps that picture open and the program running.
        if (!CloseAllDocumentsForExit(*this)) {
            e->ignore();
            return;
        }
        SyncTabs();
        // Set only after every document has closed, so an exit stopped by Cancel can be tried
        // again from the beginning.
        FShutDown = true;
        // Comes after the point of no return: while a picture may still be kept open, recovery has
        // to go on.
        EndRecovery(*this);
        SaveSettings();
    }
    e->accept();
}

} // namespace lumivra
