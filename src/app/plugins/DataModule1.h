#pragma once
// TDataModule1 joins plug-in discovery and the filter host to the editor: it fills the
// Filters menu with one submenu per plug-in category and one command per plug-in, runs a
// plug-in over the current layer of the active picture (through the Wine bridge), and
// answers the plug-ins' colour requests with the program's colour selector.
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

#include "core/plugins/BridgeClient.h"
#include "core/plugins/PluginList.h"

class QAction;
class QMenu;

namespace lumivra {

class TMainForm;
class TPluginProgressForm;

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    // DataModuleCreate: the plug-in list, the filter host with its colour-services handler.
    explicit TDataModule1(TMainForm& form, TBridgeSettings settings = DefaultBridgeSettings());
    ~TDataModule1() override;

    // Discovery of one folder (recursive when asked) and the menu entries of the plug-ins it
    // adds. Calling it for a second folder continues the same menu: a category seen before
    // gets the new plug-ins in its submenu. A missing or empty folder adds nothing; records
    // added to Plugins() directly get their entries too (an empty folder builds only those).
    void BuildPluginMenu(const QString& folder, bool recursive);
    // The shipped plug-ins folder (presets/plugins) and the user's (UserPluginFolder()).
    QStringList PluginFolders() const;
    // Start-up and "Reload": forgets every plug-in and its menu entries, then builds the menu
    // from PluginFolders() again.
    void Reload();

    // The handler of every plug-in command.
    void PluginItemClick(QAction* item);
    // One run of plug-in index on the active picture's current layer.
    void ApplyPlugin(int index);
    // The host's colour-services handler: a request to choose a colour (selector 0) opens the
    // colour selector on the foreground colour with the prompt "Select color:"; OK puts the
    // chosen red, green and blue into components 0, 1 and 2. Other requests return at once.
    void FilterHostColorServices(bridge::TColorExchange& info);

    TBridgeFilterHost& FilterHost() { return *FFilterHost; }
    // Replaces the host (tests point it at a bridge of their own); running bridges end.
    void SetBridgeSettings(TBridgeSettings settings);
    TPSPluginList& Plugins() { return FPlugins; }
    const std::vector<QMenu*>& CategoryItems() const { return FCategoryItems; }
    const std::vector<QAction*>& PluginItems() const { return FPluginItems; }
    TPluginProgressForm* ProgressForm() const { return FProgress; }

private:
    void ClearPluginMenu();
    void WireHost();

    TMainForm& FForm;
    std::unique_ptr<TBridgeFilterHost> FFilterHost;
    TPSPluginList FPlugins;
    std::vector<QMenu*> FCategoryItems;   // per plug-in: the visible submenu of its category
    std::vector<QAction*> FPluginItems;   // per plug-in: its command
    QAction* FSeparator = nullptr;        // between the built-in entries and the plug-ins
    TPluginProgressForm* FProgress = nullptr;
    bool FRunning = false;
};

// Creates the data module, builds the Filters menu and binds "Tools|Managers|Reload".
TDataModule1* BindPluginCommands(TMainForm& form);

} // namespace lumivra
