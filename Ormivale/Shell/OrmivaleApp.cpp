#include "Ormivale/Shell/OrmivaleApp.hpp"

#include "AppFeature/Help/HelpCommands.hpp"
#include "AppFeature/Help/HelpScene.hpp"
#include "AppFeature/Help/HelpView.hpp"
#include "AppFeature/Services/AppSettings.hpp"
#include "Ormivale/Shell/SettingsScene.hpp"
#include "OrmivaleCore/Settings/AssistantServer.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "Updates/SoftwareUpdateCommands.hpp"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace ormivale {

OrmivaleApp::OrmivaleApp(Environment environment) {
    // The delegate is made first but needs the explorer to send to; the explorer exists before
    // any action is sent, as the store does.
    explorer_ = environment.mainWindow();
    appDelegate_ = std::make_unique<AppDelegate>(*explorer_, std::move(environment.isFolder));
    updater_ = std::make_unique<SoftwareUpdater>(environment.information, environment.updateFramework);

    explorer_->send({ShellAction::AppLaunched{}});
    if (!environment.scanFolderSetting) return;
    const auto scanFolder = environment.scanFolderSetting();
    if (!scanFolder || scanFolder->empty()) return;
    explorer_->send({ShellAction::FolderChosen{URL::fileURL(*scanFolder, true)}});
}

OrmivaleApp::~OrmivaleApp() = default;

void OrmivaleApp::openMainWindow() {
    explorer_->setApplicationMenus([this](QMenuBar& menuBar) { fillApplicationMenus(menuBar); });
    explorer_->setOpenHelp([this] { openHelpWindow(); });
    explorer_->openMainWindow();
    ExplorerHost* explorer = explorer_.get();
    appDelegate_->setMainWindowOpener([explorer] { explorer->openMainWindow(); });
}

void OrmivaleApp::openSettingsWindow() {
    if (!settingsWindow_) {
        const auto& server = AssistantServer::bundled();
        auto dependencies = settingsViewDependencies(*updater_, AppSettings::live(),
                                                     server ? std::optional(server->path()) : std::nullopt);
        settingsWindow_ = new SettingsView(std::move(dependencies));
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
        settingsWindow_->setWindowTitle(QStringLiteral("Settings"));
        // Closing the main window ends the application even while Settings is open.
        settingsWindow_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void OrmivaleApp::openHelpWindow() {
    if (!helpScene_) {
        helpScene_ = std::make_unique<HelpScene>(AssistantServer::bundled().has_value(),
                                                 std::make_shared<InMemorySharedStorage>());
    }
    helpScene_->openWindow();
    if (helpScene_->window()) helpScene_->window()->setAttribute(Qt::WA_QuitOnClose, false);
}

void OrmivaleApp::fillApplicationMenus(QMenuBar& menuBar) {
    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    QAction* settings = file->addAction(QStringLiteral("Settings\u2026"));
    settings->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    settings->setMenuRole(QAction::PreferencesRole);
    QObject::connect(settings, &QAction::triggered, settings, [this] { openSettingsWindow(); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Quit"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, quit, [] { QApplication::closeAllWindows(); });

    QMenu* help = menuBar.addMenu(QStringLiteral("&Help"));
    addHelpCommands(*help, [this] { openHelpWindow(); });
    if (const auto item = SoftwareUpdateCommands::checkForUpdatesItem(*updater_)) {
        help->addSeparator();
        QAction* check = help->addAction(item->title);
        check->setEnabled(item->isEnabled);
        SoftwareUpdater* updater = updater_.get();
        QObject::connect(updater, &SoftwareUpdater::canCheckForUpdatesChanged, check, &QAction::setEnabled);
        QObject::connect(check, &QAction::triggered, updater, [updater] { updater->checkForUpdates(); });
    }
}

std::optional<std::string> OrmivaleApp::storedScanFolder() {
    const auto value = SettingsFile::standard()->value("ScanFolder");
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

} // namespace ormivale
