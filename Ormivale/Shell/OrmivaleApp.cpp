#include "Ormivale/Shell/OrmivaleApp.hpp"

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

std::optional<std::string> OrmivaleApp::storedScanFolder() {
    const auto value = SettingsFile::standard()->value("ScanFolder");
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

} // namespace ormivale
