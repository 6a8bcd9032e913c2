#include "Ormivale/Shell/OrmivaleApp.hpp"

#include "AppFeature/Help/HelpMenuSearchField.hpp"
#include "AppFeature/Help/HelpScene.hpp"
#include "AppFeature/Help/HelpShortcut.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Panels/ExplorerMenuBar.hpp"
#include "AppFeature/Services/AppSettings.hpp"
#include "AppFeature/Window/AboutDialog.hpp"
#include "AppFeature/Window/CloseWindowKeys.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/WindowPlacement.hpp"
#include "Ormivale/Shell/SettingsScene.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Settings/AssistantServer.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "Updates/SoftwareUpdateCommands.hpp"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <climits>

namespace ormivale {

namespace {

// Help and Settings are windows of their own, without a menu bar: Ctrl+W and Escape close them,
// as they close a dialog. Added once per window.
void closeOnWindowKeys(QWidget* window) {
    if (window) addCloseWindowAction(*window, {QKeySequence(Qt::Key_Escape)});
}

} // namespace

OrmivaleApp::OrmivaleApp(Environment environment) {
    // The delegate is made first but needs the explorer to send to; the explorer exists before
    // any action is sent, as the store does.
    settings_ = std::move(environment.settings);
    explorer_ = environment.mainWindow ? environment.mainWindow() : applicationMainWindowFactory(settings())();
    appDelegate_ = std::make_unique<AppDelegate>(*explorer_, std::move(environment.isFolder));
    updater_ = std::make_unique<SoftwareUpdater>(environment.information, environment.updateFramework);
    // The menu bar belongs to the window from its first showing, also when something asks the
    // explorer for its window before the application does.
    explorer_->setApplicationMenus([this](QMenuBar& menuBar) { fillApplicationMenus(menuBar); });
    explorer_->setOpenHelp([this] { openHelpWindow(); });

    explorer_->send({ShellAction::AppLaunched{}});
    if (!environment.scanFolderSetting) return;
    const auto scanFolder = environment.scanFolderSetting();
    if (!scanFolder || scanFolder->empty()) return;
    explorer_->send({ShellAction::FolderChosen{URL::fileURL(*scanFolder, true)}});
}

OrmivaleApp::~OrmivaleApp() = default;

void OrmivaleApp::openMainWindow() {
    explorer_->openMainWindow();
    ExplorerHost* explorer = explorer_.get();
    appDelegate_->setMainWindowOpener([explorer] { explorer->openMainWindow(); });
}

void OrmivaleApp::openSettingsWindow() {
    if (!settingsWindow_) {
        const auto& server = AssistantServer::bundled();
        auto dependencies = settingsViewDependencies(*updater_, AppSettings::in(settings()),
                                                     server ? std::optional(server->path()) : std::nullopt);
        settingsWindow_ = new SettingsView(std::move(dependencies));
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
        settingsWindow_->setWindowTitle(QStringLiteral("Settings"));
        // Closing the main window ends the application even while Settings is open.
        settingsWindow_->setAttribute(Qt::WA_QuitOnClose, false);
        // Help opens from any window, this one without a menu bar included.
        auto* help = new QAction(settingsWindow_);
        help->setShortcuts(menuItemShortcut("help")->keys);
        QObject::connect(help, &QAction::triggered, settingsWindow_, [this] { openHelpWindow(); });
        settingsWindow_->addAction(help);
        closeOnWindowKeys(settingsWindow_);
        placeOverMainWindow(*settingsWindow_);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void OrmivaleApp::openHelpWindow() {
    helpScene().openWindow();
    if (helpScene_->window()) helpScene_->window()->setAttribute(Qt::WA_QuitOnClose, false);
    closeOnWindowKeys(helpScene_->window());
}

void OrmivaleApp::placeOverMainWindow(QWidget& window) {
    if (const QWidget* main = explorer_->mainWindow()) placeOver(window, *main);
}

const std::shared_ptr<SettingsFileStorage>& OrmivaleApp::settings() {
    if (!settings_) settings_ = SettingsFileStorage::standard();
    return settings_;
}

HelpScene& OrmivaleApp::helpScene() {
    if (!helpScene_) {
        const auto& server = AssistantServer::bundled();
        helpScene_ = std::make_unique<HelpScene>(server.has_value(), std::make_shared<InMemorySharedStorage>(),
                                                 server ? server->path() : std::string("ormivale-mcp"));
        helpScene_->menuSearch().openWindow = [this] { openHelpWindow(); };
        helpScene_->placeNewWindow = [this](QWidget& window) { placeOverMainWindow(window); };
    }
    return *helpScene_;
}

void OrmivaleApp::fillApplicationMenus(QMenuBar& menuBar) {
    // The menus read the explorer and send to it: an explorer without a store has none.
    const auto viewStore = explorer_->viewStore();
    if (!viewStore) return;
    const ExplorerViewStore store = *viewStore;
    // The menu bar belongs to the main window, the one explorer window: its menus are in front
    // exactly when that window is.
    const void* identity = explorer_.get();
    MenuBarHandlers handlers;
    handlers.openMainWindow = [this] { openMainWindow(); };
    handlers.about = [bar = &menuBar] { openAboutDialog(bar->window(), QApplication::applicationVersion()); };
    handlers.openSettings = [this] { openSettingsWindow(); };
    handlers.quit = [] { QApplication::closeAllWindows(); };
    handlers.focusSearchField = [bar = &menuBar] {
        auto* window = qobject_cast<ExplorerWindow*>(bar->window());
        if (QLineEdit* field = window ? window->searchField() : nullptr) {
            field->setFocus(Qt::ShortcutFocusReason);
            field->selectAll();
        }
    };
    handlers.openHelp = [this] { openHelpWindow(); };
    handlers.fillHelpMenu = [this](QMenu& help) {
        addHelpMenuSearchField(help, helpScene().menuSearch());
        if (const auto item = SoftwareUpdateCommands::checkForUpdatesItem(*updater_)) {
            help.addSeparator();
            QAction* check = help.addAction(item->title);
            check->setEnabled(item->isEnabled);
            SoftwareUpdater* updater = updater_.get();
            QObject::connect(updater, &SoftwareUpdater::canCheckForUpdatesChanged, check, &QAction::setEnabled);
            QObject::connect(check, &QAction::triggered, updater, [updater] { updater->checkForUpdates(); });
        }
    };
    new ExplorerMenuBar(
        menuBar, store, [store, identity] { return std::optional(ExplorerFocusedValue::of(store, identity)); },
        std::move(handlers));
}

std::optional<std::string> OrmivaleApp::storedScanFolder() {
    const auto value = SettingsFile::standard()->value("ScanFolder");
    if (!value || !value->is_string()) return std::nullopt;
    // The system opens no path this long, so a scan of it could only fail; it is not carried
    // into the window.
    if (value->get_ref<const std::string&>().size() >= PATH_MAX) {
        Log("Application").error("The ScanFolder setting is longer than any path the system opens (" +
                                 std::to_string(value->get_ref<const std::string&>().size()) +
                                 " bytes); it is left out");
        return std::nullopt;
    }
    return value->get<std::string>();
}

} // namespace ormivale
