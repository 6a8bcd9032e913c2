#include "Ormivale/Opening/AppDelegate.hpp"

#include "Ormivale/Shell/ExplorerHost.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace ormivale {
namespace {

const Log log("OpenFolder");

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool isSavedScanFile(const URL& url, const AppDelegate::IsFolder& isFolder) {
    return lowercased(url.pathExtension()) == SavedScan::fileExtension && !isFolder(url);
}

bool isFolderOnDisk(const URL& url) {
    struct stat status {};
    return ::stat(url.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

AppDelegate::AppDelegate(ExplorerHost& explorer, IsFolder isFolder)
    : explorer_(explorer), isFolder_(std::move(isFolder)) {}

void AppDelegate::open(const std::vector<URL>& items) {
    const auto savedScan =
        std::find_if(items.begin(), items.end(), [&](const URL& url) { return isSavedScanFile(url, isFolder_); });
    if (savedScan != items.end()) {
        explorer_.send({ShellAction::SavedScanFileChosen{*savedScan}});
        showMainWindow();
        return;
    }
    scanFirstFolder(items);
}

bool AppDelegate::scanFolder(const URL& folder) { return scanFirstFolder({folder}); }

void AppDelegate::setMainWindowOpener(std::function<void()> opener) {
    openMainWindow_ = std::move(opener);
    if (mainWindowRequested_) showMainWindow();
}

bool AppDelegate::scanFirstFolder(const std::vector<URL>& urls) {
    const auto folder = std::find_if(urls.begin(), urls.end(), isFolder_);
    if (folder == urls.end()) return false;
    explorer_.send({ShellAction::URLsDropped{urls}});
    log.debug("Scanning " + folder->displayPath() + " and showing the explorer window");
    showMainWindow();
    return true;
}

void AppDelegate::showMainWindow() {
    if (!openMainWindow_) {
        mainWindowRequested_ = true;
        return;
    }
    mainWindowRequested_ = false;
    openMainWindow_();
}

} // namespace ormivale
