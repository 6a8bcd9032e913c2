#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <functional>
#include <string>
#include <vector>

namespace ormivale {

// One Open Recent entry: the folder (its identity) and the menu title that tells it apart from
// folders of the same name.
struct RecentFolder {
    using DisplayName = std::function<std::string(const std::string& path)>;

    URL url;
    std::string title;

    const URL& id() const { return url; }

    // One entry per URL, in order, each titled against the whole list: its display name, and
    // when another folder of the list shares it, " — " and the fewest enclosing folder names,
    // outermost first and joined by " › ", that tell them apart. The work grows with the length
    // of the list's paths, not with the square of its count.
    static std::vector<RecentFolder> titled(const std::vector<URL>& urls, const DisplayName& displayName);

    // The display names of the folders enclosing the standardised URL, nearest first, ending with
    // the root folder's; the folder itself is not included.
    static std::vector<std::string> enclosingFolderNames(const URL& url, const DisplayName& displayName);

    bool operator==(const RecentFolder&) const = default;
};

} // namespace ormivale

template <>
struct std::hash<ormivale::RecentFolder> {
    size_t operator()(const ormivale::RecentFolder& folder) const noexcept {
        const size_t path = std::hash<std::string>{}(folder.url.path());
        return path ^ (std::hash<std::string>{}(folder.title) + 0x9e3779b97f4a7c15ULL + (path << 6) + (path >> 2));
    }
};
