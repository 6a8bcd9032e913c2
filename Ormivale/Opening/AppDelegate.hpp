#pragma once

#include "Ormivale/Opening/ItemRefusal.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <functional>
#include <string>
#include <vector>

namespace ormivale {

class ExplorerHost;

// Where folders and saved scans from outside the main window enter the explorer: items given on
// the command line or by the desktop (at start or handed over by a second start) and the Scan
// Folder command. Each becomes an explorer action and brings the main window forward; a request
// that comes before the window can be opened waits for it, while its action is sent at once.
class AppDelegate {
public:
    using IsFolder = std::function<bool(const URL&)>;
    // Why an item that is neither a folder nor a saved scan is not taken.
    using WhyRefused = std::function<ItemRefusal(const URL&)>;

    AppDelegate(ExplorerHost& explorer, IsFolder isFolder, WhyRefused whyRefused = refusalOnDisk);

    // Items opened with the application: the first saved scan among them opens (the rest is
    // ignored); without one, the first folder is scanned. When nothing among them opens, local
    // or `elsewhere` (URLs of other places, as written), the window shows why the first can't.
    void open(const std::vector<URL>& items, const std::vector<std::string>& elsewhere = {});
    // The Scan Folder command; false, with nothing sent, when the URL is not a folder.
    bool scanFolder(const URL& folder);
    // The means to open the main window; the latest one wins.
    void setMainWindowOpener(std::function<void()> opener);

    bool isMainWindowRequested() const { return mainWindowRequested_; }

private:
    bool scanFirstFolder(const std::vector<URL>& items);
    void showMainWindow();

    ExplorerHost& explorer_;
    IsFolder isFolder_;
    WhyRefused whyRefused_;
    std::function<void()> openMainWindow_;
    bool mainWindowRequested_ = false;
};

// A saved scan by its name (any case of the extension), unless it is a folder.
bool isSavedScanFile(const URL& url, const AppDelegate::IsFolder& isFolder);

// Whether the path names a folder, following links: the one rule of every door.
bool isFolderOnDisk(const URL& url);

} // namespace ormivale
