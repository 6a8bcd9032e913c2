#include "Ormivale/Shell/OrmivaleApp.hpp"

#include "AppFeature/Services/AppSettings.hpp"
#include "Ormivale/Shell/SettingsScene.hpp"
#include "OrmivaleCore/Settings/AssistantServer.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"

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

void OrmivaleApp::openMainWindow() {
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

std::optional<std::string> OrmivaleApp::storedScanFolder() {
    const auto value = SettingsFile::standard()->value("ScanFolder");
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

} // namespace ormivale
