#include "Ormivale/Opening/AppDelegate.hpp"

#include "AppFeature/Services/FolderPicker.hpp"
#include "Ormivale/Shell/ExplorerHost.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace ormivale {
namespace {

const Log openLog("OpenFolder");

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool isSavedScanFile(const URL& url, const AppDelegate::IsFolder& isFolder) {
    return lowercased(url.pathExtension()) == SavedScan::fileExtension && !isFolder(url);
}

bool isFolderOnDisk(const URL& url) { return FolderPicker::liveIsFolder(url); }

AppDelegate::AppDelegate(ExplorerHost& explorer, IsFolder isFolder, WhyRefused whyRefused)
    : explorer_(explorer), isFolder_(std::move(isFolder)), whyRefused_(std::move(whyRefused)) {}

void AppDelegate::open(const std::vector<URL>& items, const std::vector<std::string>& elsewhere) {
    const auto savedScan =
        std::find_if(items.begin(), items.end(), [&](const URL& url) { return isSavedScanFile(url, isFolder_); });
    if (savedScan != items.end()) {
        explorer_.send({ShellAction::SavedScanFileChosen{*savedScan}});
        showMainWindow();
        return;
    }
    if (scanFirstFolder(items)) return;
    // Open With on a file manager's item, or a name mistyped: silence would look like nothing
    // was asked.
    if (items.empty() && elsewhere.empty()) return;
    const ItemRefusal refusal = items.empty() ? ItemRefusal::ofElsewhere(elsewhere.front()) : whyRefused_(items.front());
    openLog.debug("Nothing to open: " + refusal.description());
    // The window comes forward first, so that raising it does not put it over its own alert.
    showMainWindow();
    explorer_.send({ShellAction::ItemRefused{refusal}});
}

bool AppDelegate::scanFolder(const URL& folder) { return scanFirstFolder({folder}); }

void AppDelegate::setMainWindowOpener(std::function<void()> opener) {
    openMainWindow_ = std::move(opener);
    if (mainWindowRequested_) showMainWindow();
}

bool AppDelegate::scanFirstFolder(const std::vector<URL>& items) {
    // A folder named without its trailing slash is still a folder: it enters as one, so that it
    // is the same place as the folder scanned and kept before.
    std::vector<URL> urls;
    std::optional<URL> folder;
    urls.reserve(items.size());
    for (const URL& url : items) {
        const bool isFolder = isFolder_(url);
        urls.push_back(isFolder ? url.withDirectoryFlag(true) : url);
        if (isFolder && !folder) folder = urls.back();
    }
    if (!folder) return false;
    explorer_.send({ShellAction::URLsDropped{urls}});
    openLog.debug("Scanning " + folder->displayPath() + " and showing the explorer window");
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
