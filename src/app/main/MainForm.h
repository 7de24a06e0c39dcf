#pragma once
// The editor's main window: menus with the command table, the tool palette and colour
// swatches, the side panels, the document tabs and the status bar; start-up (settings,
// welcome screen, command-line picture) and shutdown (closing the documents, writing the
// settings and the toolbar layout).
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

#include "app/main/Commands.h"
#include "app/services/Settings.h"
#include "core/tools/ToolOptions.h"

class QAbstractButton;
class QAction;
class QActionGroup;
class QButtonGroup;
class QDockWidget;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace lumivra {

class TAnimationPanel;
class THistoryPanel;
class TColorSwatches;
class THistogramPanel;
class TNavigator;
class TPixelPreview;
class TLabelValue;
class TLayersPanel;
class TNewPictureForm;
class TWelcomeForm;
class TZenthColorDialog;
class TDocumentTable;
class TPicSheet;
class TPicSheetTab;
class TMainDocumentHost;

constexpr int kBarCount = 10;

// The image index of a tool button's caption (-1 for none).
int ToolImageIndex(const QString& caption);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- start-up and shutdown
    // The picture to open at the first activation (the first command-line parameter).
    void SetStartFile(const QString& name) { FStartFile = name; }
    // Shows the window maximized or normal as "Ws" asks.
    void ShowAtStart();
    // First activation: opens the start file or shows the welcome screen; later calls only
    // refresh.
    void FormActivate();
    bool ActivatedOnce() const { return FActivatedOnce; }
    // Reads or writes the whole settings file, the recent-files strip and the toolbar layout.
    void LoadSettings();
    void SaveSettings();

    // --- main-window state shared with the commands and tools
    TSettings& Settings() { return FSettings; }
    const QStringList& RecentStrip() const { return FRecentStrip; }
    // The tool state shared by the documents: tool name, selection shape, options of the
    // "Instrument properties" bar, the last press.
    TToolOptions& ToolOptions() { return FToolOptions; }
    QString CurrentTool() const { return QString::fromStdString(FToolOptions.CurrentTool); }
    void SetCurrentTool(const QString& name) { FToolOptions.CurrentTool = name.toStdString(); }
    // A tool button by its image index: the tool's name, selection shape and options items,
    // the document's tool and the current-tool indicator. Unknown indexes do nothing.
    void SelectTool(int imageIndex);
    // Shows the options bar items tagged for a tool and hides the others.
    void ShowToolOptions(int tag);
    // No tool chosen: nothing pressed, no options items, the indicator's first caption.
    void ClearToolChoice();
    QString SelectionShape() const { return QString::fromStdString(FToolOptions.SelectionShape); }
    QString TextStyle() const { return QString::fromStdString(FToolOptions.TextStyle); }
    int MagicWandTolerance() const { return FToolOptions.MagicWandTolerance; }
    void SetMagicWandTolerance(int v) { FToolOptions.MagicWandTolerance = v; }
    // Selection tool options: fixed size of the rectangle selection (0 = free) and the
    // flood fill's tolerance.
    int FixedWidth() const { return FToolOptions.FixedWidth; }
    int FixedHeight() const { return FToolOptions.FixedHeight; }
    void SetFixedWidth(int v) { FToolOptions.FixedWidth = v; }
    void SetFixedHeight(int v) { FToolOptions.FixedHeight = v; }
    int FillTolerance() const { return FToolOptions.FillTolerance; }
    void SetFillTolerance(int v) { FToolOptions.FillTolerance = v; }
    int GradientKind() const { return FToolOptions.GradientKind; }
    TColor Forecolor() const { return FSettings.Forecolor; }
    TColor Backcolor() const { return FSettings.Backcolor; }
    void SetForecolor(TColor c);
    void SetBackcolor(TColor c);
    void SwapColours();

    // --- commands
    // The action of a command: "File|Save", "Image|Adjust|Invert", "Layers|Delete" ...
    QAction* Command(const QString& path) const;
    // Gives a command its handler and makes it available (enabled when its needs are met).
    void SetCommandHandler(const QString& path, std::function<void()> handler);
    // Adds a handler that runs after the command's present one (a command that several
    // subsystems serve, such as "Tools|Managers|Reload").
    void AddCommandHandler(const QString& path, std::function<void()> handler);
    QMenu* Menu(const QString& path) const;
    QWidget* Bar(int index) const;
    void ToggleBar(int index);
    void ToggleAll();
    QToolBar* ToolPalette() const { return FToolPalette; }
    QList<QToolButton*> ToolButtons() const { return FToolButtons; }
    QAbstractButton* CurrentToolIndicator() const;
    TColorSwatches* Swatches() const { return FSwatches; }
    QLabel* StatusPanel(int i) const { return FStatusPanels[i]; }
    // The status bar's pointer panel: the pointer's position in picture pixels and the
    // current layer's colour and alpha under it ("x, y   R, G, B, A"), empty off the picture.
    QLabel* PointerPanel() const { return FPointerPanel; }
    void ShowPointer(TPicSheetTab* tab, std::optional<QPoint> at);
    QProgressBar* ProgressBar() const { return FProgress; }
    QTreeWidget* InfoList() const { return FInfo; }
    QTabWidget* LayersTabs() const { return FLayersTabs; }
    TAnimationPanel* AnimationPanel() const { return FAnimationPanel; }
    THistoryPanel* HistoryPanel() const { return FHistoryPanel; }
    TLayersPanel* LayersPanel() const { return FLayersPanel; }
    TNavigator* Navigator() const { return FNavigator; }
    TPixelPreview* PixelPreview() const { return FPixelPreview; }
    THistogramPanel* Histogram() const { return FHistogram; }
    QMenu* RecentMenu() const { return FRecentMenu; }
    QListWidget* RecentStripWidget() const { return FRecentList; }
    TNewPictureForm* NewPictureForm() const { return FNewPicture; }
    TWelcomeForm* WelcomeForm() const { return FWelcome; }
    // The recent-files window the welcome screen's "Open recent image" shows.
    std::function<void()> OnShowRecentFiles;
    // ReportProgress target: below 100 shows the bar at that position, 100 or more hides it.
    void ShowProgress(int percent);

    // --- documents
    QTabWidget* Tabs() const { return FTabs; }
    TDocumentTable& Documents() const { return *FDocs; }
    int ActiveIndex() const;
    TPicSheet* ActiveDocument() const;
    TPicSheetTab* TabOf(int slot) const;
    bool DocumentShown() const;
    // OpenPicture: a file or a web address (http and https). Errors go to the error box.
    bool OpenPicture(const QString& name);
    void CreateFromDialog();       // "Create.."
    void OpenCommand();            // "Open"
    void SaveCommand();
    void SaveAsCommand();
    void SaveAllCommand();
    void CloseCommand();
    void CloseAllCommand();
    void ZoomBy(double factor);    // "Zoom in" (2), "Zoom out" (0.5)
    void ActualSize();
    // Brings the panels, captions and enabled states in line with the active document.
    void RefreshMainWindow();
    // The zoom slider, the navigator's visible-area rectangle and the pixel preview.
    void UpdateNavigator();
    // The Open dialog's filter list, in order.
    static QString OpenFilter();
    static QString SaveFilter();

    // Help: context help for a number (F1), and the two help commands.
    void ContextHelp(int context);
    void HelpTopics();

signals:
    // The foreground colour changed (chosen, picked, swapped or read from the settings).
    void ForecolorChanged();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void FormCreate();
    void BuildMenus();
    void BuildToolPalette();
    void BuildBars();
    void BuildStatusBar();
    void BuildRecentStrip();
    void LoadRecentThumbnails();
    void BindCommands();
    void UpdateCommandStates();
    void RunWelcome();
    void ContextHelpRequest();
    // Documents (tabs follow the table).
    void SyncTabs();
    void TabsChanged(int index);
    bool OpenWebPicture(const QString& address);
    void FillInfo(bool colourCount = true);
    void SummariesAfterFirstPaint(TPicSheet* d);

    TSettings FSettings;
    QStringList FRecentStrip;
    QString FStartFile;
    QString FProgramFolder;
    QString FTempFolder;
    bool FActivatedOnce = false;
    bool FShutDown = false;
    bool FCreating = false;
    bool FSyncingTabs = false;
    bool FDestroying = false;  // set first thing in the destructor

    TToolOptions FToolOptions;

    struct TCommand {
        TCommandDef Def;
        QAction* Action = nullptr;
        std::function<void()> Handler;
    };
    std::vector<TCommand> FCommands;
    QMap<QString, int> FCommandIndex;
    QMap<QString, QMenu*> FMenus;
    QWidget* FBars[kBarCount] = {};
    QToolBar* FToolPalette = nullptr;
    QList<QToolButton*> FToolButtons;
    QToolButton* FToolIndicator = nullptr;
    QButtonGroup* FLatchedTools = nullptr;  // the tools shown pressed while chosen
    TColorSwatches* FSwatches = nullptr;
    QLabel* FStatusPanels[4] = {};
    QLabel* FPointerPanel = nullptr;
    QProgressBar* FProgress = nullptr;
    QTreeWidget* FInfo = nullptr;
    QTabWidget* FLayersTabs = nullptr;
    TAnimationPanel* FAnimationPanel = nullptr;
    THistoryPanel* FHistoryPanel = nullptr;
    TLayersPanel* FLayersPanel = nullptr;
    TLabelValue* FZoomSlider = nullptr;
    TNavigator* FNavigator = nullptr;
    TPixelPreview* FPixelPreview = nullptr;
    THistogramPanel* FHistogram = nullptr;
    QMenu* FRecentMenu = nullptr;
    QListWidget* FRecentList = nullptr;
    bool FRecentThumbnailsDue = false;  // the strip's pictures are read on first showing
    TPicSheet* FSummariesAfterPaint = nullptr;  // its panel summaries wait for its first paint
    bool FOpeningPicture = false;               // a picture file is being opened
    QTabWidget* FTabs = nullptr;
    TNewPictureForm* FNewPicture = nullptr;
    TWelcomeForm* FWelcome = nullptr;
    TZenthColorDialog* FColorDialog = nullptr;  // the colour selector every caller shares
    std::unique_ptr<TMainDocumentHost> FHost;
    std::unique_ptr<TDocumentTable> FDocs;
    friend class TMainDocumentHost;
};

// The swatches of the tool palette: the foreground colour in front of the background colour,
// 25 x 25 pixels each, and a small swap picture.
class TColorSwatches : public QWidget {
    Q_OBJECT
public:
    explicit TColorSwatches(QWidget* parent = nullptr);
    void SetColours(TColor fore, TColor back);
    TColor Fore() const { return FFore; }
    TColor Back() const { return FBack; }
    QRect ForeRect() const { return {2, 2, 25, 25}; }
    QRect BackRect() const { return {14, 14, 25, 25}; }
    QRect SwapRect() const { return {29, 2, 10, 10}; }
    std::function<void()> OnForeClick, OnBackClick, OnSwap;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TColor FFore = 0, FBack = 0;
};

} // namespace lumivra
