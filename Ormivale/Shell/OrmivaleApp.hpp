#pragma once

#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "Ormivale/Opening/AppDelegate.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"
#include "Updates/SoftwareUpdater.hpp"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QMenuBar;

namespace ormivale {

class HelpScene;

// The application: the one explorer with its main window, the app delegate and the update
// wrapper, all living as long as the process, on the main thread.
class OrmivaleApp {
public:
    struct Environment {
        // The settings kept across launches: the explorer's state and the Settings window hold
        // them here, so each sees the other's changes at once. None: the settings file both
        // programs read, at its standard place.
        std::shared_ptr<SettingsFileStorage> settings;
        // The explorer; none for the application's own, made over `settings`.
        MainWindowFactory mainWindow;
        // The stored "ScanFolder" path, read once at start-up; nothing in the application writes it.
        std::function<std::optional<std::string>()> scanFolderSetting;
        AppDelegate::IsFolder isFolder = isFolderOnDisk;
        QVariantMap information;
        UpdateFrameworkFactory updateFramework;
    };

    // Starts up: the launch action, then the stored folder's scan. No window exists yet; the
    // window, whenever and however it is first shown, has the application's menus.
    explicit OrmivaleApp(Environment environment);
    ~OrmivaleApp();

    // Shows the main window and hands its opener to the delegate, so requests that waited for
    // it are served.
    void openMainWindow();
    // The settings scene: one window at most, brought forward when it is open already.
    void openSettingsWindow();
    // The Help scene: one window at most, at the topic and search it was left with.
    void openHelpWindow();
    // The main window's menu bar: "Ormivale" (About, Settings, Quit), the explorer's File, Edit,
    // View and Selection menus, and Help with its search and, when updates are configured, the
    // update command.
    void fillApplicationMenus(QMenuBar& menuBar);

    AppDelegate& appDelegate() { return *appDelegate_; }
    SoftwareUpdater& updater() { return *updater_; }
    ExplorerHost& explorer() { return *explorer_; }

    // The "ScanFolder" value of the settings file, when it holds a text short enough to be a
    // path the system opens.
    static std::optional<std::string> storedScanFolder();

private:
    HelpScene& helpScene();
    // Help and Settings open over the main window, on its screen.
    void placeOverMainWindow(QWidget& window);
    // The kept settings, at the standard place unless the environment gave others.
    const std::shared_ptr<SettingsFileStorage>& settings();

    std::shared_ptr<SettingsFileStorage> settings_;
    std::unique_ptr<ExplorerHost> explorer_;
    std::unique_ptr<AppDelegate> appDelegate_;
    std::unique_ptr<SoftwareUpdater> updater_;
    QPointer<QWidget> settingsWindow_;
    std::unique_ptr<HelpScene> helpScene_;
};

} // namespace ormivale
