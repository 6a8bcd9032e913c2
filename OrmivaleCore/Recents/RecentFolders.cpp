/*
 * Builds the recent-folder dependency as a bundle of closures over one settings file. Adding reads
 * the stored list, edits it in memory and writes it back whole, while loading reads the same list
 * and filters it without saving. Both go through one bounded reader, so an absent or malformed
 * value acts as an empty list. A failed save is reported as a runtime issue and not returned to
 * the caller.
 */
#include "OrmivaleCore/Recents/RecentFolders.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace ormivale {

std::string RecentFolders::liveDisplayName(const std::string& path) {
    const URL url = URL::fileURL(path);
    if (url.path() == "/") return "/";
    return decodeUTF8Replacing(url.lastPathComponent());
}

std::vector<URL> RecentFolders::storedFolders(SettingsFile& file, int maximumCount) {
    const auto stored = file.value(SettingsKeys::recentFolders.name);
    std::vector<URL> urls;
    if (!stored || !stored->is_array()) return urls;
    // Negative maximums become 0 before the conversion, since size_t(-1) would be a huge limit.
    const size_t limit = size_t(std::max(maximumCount, 0));
    for (const auto& entry : *stored) {
        // The limit counts accepted URLs, not entries: with a limit of 2, a bad entry followed by
        // three good ones yields the first two good ones.
        if (urls.size() >= limit) break;
        // Entries that are not folder URLs are skipped, as the whole list's decoding does.
        if (auto url = SettingValueCoding<std::optional<URL>>::decode(entry); url && *url) urls.push_back(std::move(**url));
    }
    return urls;
}

RecentFolders RecentFolders::keptIn(std::shared_ptr<SettingsFile> file) {
    RecentFolders folders;
    const auto& key = SettingsKeys::recentFolders;
    folders.add = [file](const URL& folder) {
        std::vector<URL> urls = storedFolders(*file);
        const std::string path = folder.standardized().path();
        // Standardised paths are compared, so another spelling of the same path is replaced by the
        // new entry instead of listed twice.
        std::erase_if(urls, [&](const URL& url) { return url.standardized().path() == path; });
        urls.insert(urls.begin(), folder);
        // Ten stored folders plus a new one make eleven, and the oldest drops off; re-adding one
        // of the ten leaves ten.
        if (urls.size() > size_t(defaultMaximumCount)) urls.resize(size_t(defaultMaximumCount));
        if (auto saved = file->setValue(key, urls); !saved)
            reportRuntimeIssue("The recent folders could not be saved: " + saved.error().description());
    };
    folders.clear = [file] {
        if (auto saved = file->setValue(key, std::vector<URL>{}); !saved)
            reportRuntimeIssue("The recent folders could not be cleared: " + saved.error().description());
    };
    folders.load = [file] {
        std::vector<URL> urls = storedFolders(*file);
        // Any stat failure hides a folder from this result only; it stays stored and shows again
        // once stat succeeds.
        std::erase_if(urls, [](const URL& url) {
            struct stat status{};
            return ::stat(url.path().c_str(), &status) != 0;
        });
        return urls;
    };
    folders.maximumCount = [] { return defaultMaximumCount; };
    folders.displayName = liveDisplayName;
    return folders;
}

RecentFolders RecentFolders::liveValue() { return keptIn(SettingsFile::standard()); }

RecentFolders RecentFolders::testValue() {
    return RecentFolders{
        [](const URL&) { reportUnimplemented("RecentFolders", "add"); },
        [] { reportUnimplemented("RecentFolders", "clear"); },
        [] {
            reportUnimplemented("RecentFolders", "load");
            return std::vector<URL>{};
        },
        [] {
            reportUnimplemented("RecentFolders", "maximumCount");
            return defaultMaximumCount;
        },
        [](const std::string&) {
            reportUnimplemented("RecentFolders", "displayName");
            return std::string();
        },
    };
}

} // namespace ormivale
