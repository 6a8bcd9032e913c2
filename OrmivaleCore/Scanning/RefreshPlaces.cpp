/*
 * Works out which recorded folders must be read again for a list of changed URLs, and which
 * changes belong to each of them. Each change climbs to the nearest folder the tree can refresh,
 * and folders below another chosen one are dropped, so no place is read twice. Grouping then
 * climbs from each change to its place; all comparisons use standardised paths.
 */
#include "OrmivaleCore/Scanning/RefreshPlaces.hpp"

#include <set>

namespace ormivale {
namespace {

// "/" is its own parent, which the climbing loops must check for, and a path without a slash has
// none.
std::string parentPath(const std::string& path) {
    if (path == "/" || path.empty()) return path == "/" ? path : std::string();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::vector<URL> outermostFolders(const FileNode& node, const std::vector<URL>& urls) {
    FileNode::Lookup lookup(node);
    const std::string& rootPath = lookup.base;
    std::map<std::string, URL> recorded;
    for (const URL& url : urls) {
        std::string path = url.standardized().path();
        if (!isPathInside(path, rootPath)) continue;
        // A change in "/r/a/new", with only "/r/a" recorded, settles on "/r/a". The length check
        // ends the climb above the root.
        while (path.size() >= rootPath.size()) {
            const auto entry = lookup.resolve(URL::fileURL(path, true));
            if (entry) {
                const FileRecordKind kind = entry->node.recordKind();
                // The climb stops without a choice here, so changes inside such a place refresh
                // nothing.
                if (kind == FileRecordKind::mountPoint || kind == FileRecordKind::protectedFolder) break;
                if (kind == FileRecordKind::folder || kind == FileRecordKind::unreadableFolder) {
                    const URL found = entry->node.url();
                    recorded.emplace(found.standardized().path(), found);
                    break;
                }
            }
            const std::string parent = parentPath(path);
            if (parent == path || parent.empty()) break;
            path = parent;
        }
    }
    std::vector<URL> chosen;
    std::set<std::string> chosenPaths;
    // The map is sorted by path, so an ancestor comes before everything below it and has been
    // decided on by then.
    for (const auto& [path, url] : recorded) {
        bool inside = false;
        if (path != "/") {
            for (std::string ancestor = parentPath(path); !ancestor.empty(); ancestor = parentPath(ancestor)) {
                // Comparing with the previous choice would not do: "/a-b" sorts between "/a" and
                // "/a/c".
                if (chosenPaths.count(ancestor) != 0) {
                    inside = true;
                    break;
                }
                if (ancestor == "/") break;
            }
        }
        if (inside) continue;
        chosenPaths.insert(path);
        chosen.push_back(url);
    }
    return chosen;
}

std::map<std::string, std::vector<URL>> groupingFolders(const std::vector<URL>& folders, const std::vector<URL>& places) {
    std::set<std::string> placePaths;
    for (const URL& place : places) placePaths.insert(place.standardized().path());
    std::map<std::string, std::vector<URL>> groups;
    for (const URL& folder : folders) {
        std::string path = folder.standardized().path();
        while (!path.empty()) {
            // The nearest place takes the folder; one that lies under no place is left out.
            if (placePaths.count(path) != 0) {
                groups[path].push_back(folder);
                break;
            }
            if (path == "/") break;
            path = parentPath(path);
        }
    }
    return groups;
}

} // namespace ormivale
