#pragma once

#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "Ormivale/Shell/ShellAction.hpp"

#include <functional>
#include <memory>
#include <optional>

class QMenuBar;
class QWidget;

namespace ormivale {

class SettingsFileStorage;

// The one explorer of the process and its main window, as the application drives them: it
// sends actions and opens the window (or brings it forward). Lives as long as the process.
class ExplorerHost {
public:
    virtual ~ExplorerHost() = default;
    virtual void send(const ShellAction& action) = 0;
    virtual void openMainWindow() = 0;
    // The application's own menus (Settings, Help, updates), added to the main window's menu
    // bar whenever the window is made, and at once to a window already shown.
    virtual void setApplicationMenus(std::function<void(QMenuBar&)> fill) = 0;
    // How the window opens the Help window ("How Ormivale works" on the welcome view).
    virtual void setOpenHelp(std::function<void()> openHelp) { (void)openHelp; }
    // The explorer's store, which the menu bar reads and sends to; none for an explorer that
    // has no store of its own (a test's recorder).
    virtual std::optional<ExplorerViewStore> viewStore() { return std::nullopt; }
    // The main window while it exists, which a demo drives as a person at it would.
    virtual QWidget* mainWindow() { return nullptr; }
};

// Makes the explorer with no tree shown; no window exists until `openMainWindow`.
using MainWindowFactory = std::function<std::unique_ptr<ExplorerHost>()>;

// The explorer and main window the application runs, its kept settings in `settings`.
MainWindowFactory applicationMainWindowFactory(std::shared_ptr<SettingsFileStorage> settings);

} // namespace ormivale
