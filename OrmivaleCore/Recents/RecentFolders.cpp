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

RecentFolders RecentFolders::keptIn(std::shared_ptr<SettingsFile> file) {
    RecentFolders folders;
    const auto& key = SettingsKeys::recentFolders;
    folders.add = [file](const URL& folder) {
        std::vector<URL> urls = file->value(key);
        const std::string path = folder.standardized().path();
        std::erase_if(urls, [&](const URL& url) { return url.standardized().path() == path; });
        urls.insert(urls.begin(), folder);
        if (urls.size() > size_t(defaultMaximumCount)) urls.resize(size_t(defaultMaximumCount));
        if (auto saved = file->setValue(key, urls); !saved)
            reportRuntimeIssue("The recent folders could not be saved: " + saved.error().description());
    };
    folders.clear = [file] {
        if (auto saved = file->setValue(key, std::vector<URL>{}); !saved)
            reportRuntimeIssue("The recent folders could not be cleared: " + saved.error().description());
    };
    folders.load = [file] {
        std::vector<URL> urls = file->value(key);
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
