#include "app/plugins/DataModule1.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "app/document/ColorPick.h"
#include "app/main/MainForm.h"
#include "app/plugins/PluginProgressForm.h"
#include "app/services/Paths.h"
#include "app/services/Prompt.h"
#include "core/picture/PicSheet.h"
#include "core/pixels/Progress.h"
#include "core/plugins/FilterRecord.h"

namespace lumivra {

namespace {

// Menu captions show "&" as it is (a plug-in named "Blur & Sharpen"), not as a mnemonic.
QString MenuText(const std::string& s) {
    return QString::fromStdString(s).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

TDataModule1::TDataModule1(TMainForm& form, TBridgeSettings settings) : QObject(&form), FForm(form) {
    setObjectName(QStringLiteral("DataModule1"));
    FFilterHost = std::make_unique<TBridgeFilterHost>(std::move(settings));
    FProgress = new TPluginProgressForm(&form);
    WireHost();
}

TDataModule1::~TDataModule1() = default;

void TDataModule1::SetBridgeSettings(TBridgeSettings settings) {
    FFilterHost = std::make_unique<TBridgeFilterHost>(std::move(settings));
    WireHost();
}

void TDataModule1::WireHost() {
    TBridgeEvents& e = FFilterHost->Events;
    e.OnColorServices = [this](bridge::TColorExchange& info) { FilterHostColorServices(info); };
    e.OnProgress = [this](std::int32_t done, std::int32_t total) {
        FProgress->Progress(done, total);
        if (total > 0) ReportProgress(int(std::int64_t(std::clamp(done, 0, total)) * 100 / total));
    };
    e.OnNotice = [this](const std::string& text) { FProgress->Notice(QString::fromStdString(text)); };
    e.OnWait = [this](EBridgeWait what, double seconds) {
        FProgress->Waiting(what, seconds);
        // The editor keeps painting; until the progress window (application-modal) is up,
        // the user's clicks and keys wait, so the picture cannot change under the run.
        QCoreApplication::processEvents(FProgress->isVisible() ? QEventLoop::AllEvents
                                                               : QEventLoop::ExcludeUserInputEvents);
        if (FProgress->CancelRequested()) throw EPluginCancelled("The filter plug-in was stopped.");
    };
}

QStringList TDataModule1::PluginFolders() const {
    return {DataFolder() + QStringLiteral("presets/plugins/"), QString::fromStdString(UserPluginFolder())};
}

void TDataModule1::ClearPluginMenu() {
    QMenu* filters = FForm.Menu(QStringLiteral("Filters"));
    // Each visible submenu once (CategoryItems repeats a menu for every plug-in in it).
    std::vector<QMenu*> menus;
    for (QMenu* m : FCategoryItems)
        if (m && std::find(menus.begin(), menus.end(), m) == menus.end()) menus.push_back(m);
    for (QMenu* m : menus) {
        if (filters) filters->removeAction(m->menuAction());
        delete m;
    }
    if (FSeparator && filters) filters->removeAction(FSeparator);
    delete FSeparator;
    FSeparator = nullptr;
    FCategoryItems.clear();
    FPluginItems.clear();
    FPlugins.Clear();
}

void TDataModule1::Reload() {
    if (FRunning) return;
    ClearPluginMenu();
    for (const QString& folder : PluginFolders()) BuildPluginMenu(folder, true);
}

void TDataModule1::BuildPluginMenu(const QString& folder, bool recursive) {
    QMenu* filters = FForm.Menu(QStringLiteral("Filters"));
    // Entries for every record that has none yet: those this scan finds, and any added
    // to the list directly since the last build.
    const std::size_t first = FPluginItems.size();
    if (!folder.isEmpty()) FPlugins.Scan(folder.toStdString(), recursive);
    const std::size_t count = FPlugins.Count();
    FCategoryItems.resize(count, nullptr);
    FPluginItems.resize(count, nullptr);
    // First pass: a submenu per category, in the order categories first occur; captions
    // compare exactly (letter case counts); an empty category is a submenu too.
    for (std::size_t i = first; i < count; ++i) {
        const std::string& category = FPlugins[i].Category;
        QMenu* same = nullptr;
        for (std::size_t j = 0; j < i && !same; ++j)
            if (FPlugins[j].Category == category) same = FCategoryItems[j];
        if (!same) {
            if (!FSeparator) FSeparator = filters->addSeparator();
            same = new QMenu(MenuText(category), filters);
            same->setObjectName(QStringLiteral("PluginCategory|") + QString::fromStdString(category));
            filters->addMenu(same);
        }
        FCategoryItems[i] = same;
    }
    // Second pass: each plug-in's command at the end of its category's submenu, in
    // discovery order; the command's tag is the plug-in's index.
    for (std::size_t i = first; i < count; ++i) {
        QAction* a = FCategoryItems[i]->addAction(MenuText(FPlugins[i].Name));
        a->setData(int(i));
        a->setObjectName(QStringLiteral("Plugin|") + QString::fromStdString(FPlugins[i].Name));
        a->setStatusTip(QString::fromStdString(FPlugins[i].Name));
        connect(a, &QAction::triggered, this, [this, a] { RunCommand([this, a] { PluginItemClick(a); }); });
        FPluginItems[i] = a;
    }
}

void TDataModule1::PluginItemClick(QAction* item) {
    if (FRunning || !item) return;
    TPicSheet* doc = FForm.ActiveDocument();
    const int index = item->data().toInt();
    if (!doc || index < 0 || std::size_t(index) >= FPlugins.Count()) return;
    doc->RecordAction(FPlugins[std::size_t(index)].Name, false);
    try {
        ApplyPlugin(index);
    } catch (...) {
        FForm.RefreshMainWindow();
        throw;
    }
    FForm.RefreshMainWindow();
}

void TDataModule1::ApplyPlugin(int index) {
    TPicSheet* doc = FForm.ActiveDocument();
    if (!doc || index < 0 || std::size_t(index) >= FPlugins.Count()) return;
    const TPSPluginInfo plugin = FPlugins[std::size_t(index)];
    TLayer& layer = doc->Pic.CurrentLayer();
    TSelection& selection = doc->Pic.Selection();
    const TByteMap* mask = selection.HasSelection() ? &selection.Mask() : nullptr;

    struct TRunGuard {
        TDataModule1& M;
        ~TRunGuard() {
            M.FRunning = false;
            M.FProgress->Finish();
            ReportProgress(100);
        }
    } guard{*this};
    FRunning = true;
    FProgress->Begin(QString::fromStdString(plugin.Name));
    bool changed = false;
    try {
        changed = ApplyPluginToLayer(*FFilterHost, plugin, layer.Bitmap, mask, true);
    } catch (const EPluginCancelled&) {
        return;  // the user stopped it: the picture is as it was, the entry stays
    }
    if (changed) doc->Changed(layer.Bounds());
}

void TDataModule1::FilterHostColorServices(bridge::TColorExchange& info) {
    if (info.Selector != kColorServicesChooseColor) return;
    TColor colour = FForm.Forecolor();
    if (!PickColour(colour, QStringLiteral("Select color:"))) return;
    info.Components[0] = std::int16_t(GetRValue(colour));
    info.Components[1] = std::int16_t(GetGValue(colour));
    info.Components[2] = std::int16_t(GetBValue(colour));
}

TDataModule1* BindPluginCommands(TMainForm& form) {
    auto* module = new TDataModule1(form);
    module->Reload();
    // "Reload" also re-reads the plug-in folders: a filter dropped in needs no restart.
    form.AddCommandHandler(QStringLiteral("Tools|Managers|Reload"), [module] { module->Reload(); });
    return module;
}

} // namespace lumivra
