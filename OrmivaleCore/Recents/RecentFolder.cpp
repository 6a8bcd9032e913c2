#include "OrmivaleCore/Recents/RecentFolder.hpp"

#include <algorithm>

namespace ormivale {

std::vector<std::string> RecentFolder::enclosingFolderNames(const URL& url, const DisplayName& displayName) {
    std::vector<std::string> names;
    URL folder = url.standardized();
    while (folder.path() != "/" && !folder.isEmpty()) {
        folder = folder.deletingLastPathComponent();
        names.push_back(displayName(folder.path()));
    }
    return names;
}

std::string RecentFolder::recentFolderTitle(const URL& url, const std::vector<URL>& among, const DisplayName& displayName) {
    const std::string name = displayName(url.path());
    const std::string path = url.standardized().path();
    std::vector<std::vector<std::string>> namesakes;
    for (const URL& other : among) {
        if (other.standardized().path() == path || displayName(other.path()) != name) continue;
        namesakes.push_back(enclosingFolderNames(other, displayName));
    }
    if (namesakes.empty()) return name;

    const std::vector<std::string> enclosing = enclosingFolderNames(url, displayName);
    if (enclosing.empty()) return name;
    const auto differsFromEvery = [&](size_t count) {
        return std::all_of(namesakes.begin(), namesakes.end(), [&](const std::vector<std::string>& names) {
            const size_t theirs = std::min(count, names.size());
            return theirs != count || !std::equal(enclosing.begin(), enclosing.begin() + long(count), names.begin());
        });
    };
    size_t count = 1;
    while (count < enclosing.size() && !differsFromEvery(count)) ++count;

    std::string title = name + " \u2014 ";
    for (size_t index = count; index-- > 0;) {
        title += enclosing[index];
        if (index > 0) title += " \u203A ";
    }
    return title;
}

std::vector<RecentFolder> RecentFolder::titled(const std::vector<URL>& urls, const DisplayName& displayName) {
    std::vector<RecentFolder> folders;
    folders.reserve(urls.size());
    for (const URL& url : urls) folders.push_back({url, recentFolderTitle(url, urls, displayName)});
    return folders;
}

} // namespace ormivale
