#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ormivale {

class SettingsFile;

// The Open Recent list of scanned folders, as a dependency. Linux has no desktop-wide list the
// application may rewrite, so the live list is the application's own, kept in the settings file
// (most recent first, each folder once, at most `maximumCount()` of them).
struct RecentFolders {
    static constexpr int defaultMaximumCount = 10;

    std::function<void(const URL& folder)> add;
    std::function<void()> clear;
    // The recorded folders, most recent first: of the `maximumCount()` most recent, those that
    // still exist.
    std::function<std::vector<URL>()> load;
    std::function<int()> maximumCount;
    // How the file manager names the item at the path.
    std::function<std::string(const std::string& path)> displayName;

    // The list kept under the settings key "recentFolders" of `file`.
    static RecentFolders keptIn(std::shared_ptr<SettingsFile> file);
    // The folders of that list as stored, most recent first and at most `maximumCount` of them:
    // a list grown past its maximum elsewhere is cut when read, before any work on its entries.
    static std::vector<URL> storedFolders(SettingsFile& file, int maximumCount = defaultMaximumCount);
    static RecentFolders liveValue();
    static RecentFolders previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; `load` then gives the empty list,
    // `maximumCount` 10 and `displayName` the empty text.
    static RecentFolders testValue();

    // The last component of the path as people see it (invalid bytes replaced), "/" for the
    // root.
    static std::string liveDisplayName(const std::string& path);
};

} // namespace ormivale
