#include "OrmivaleCore/Recents/RecentFolder.hpp"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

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

namespace {

// The enclosing folder names of the namesakes, nearest first, as a tree of shared beginnings:
// each node counts the folders whose names pass through it, so a folder is told apart from all
// the others at the first node that only it reaches. The names are viewed, not copied: they must
// outlive the tree.
class EnclosingNameTree {
public:
    explicit EnclosingNameTree(size_t nameCount) { children_.reserve(nameCount); }

    void insert(const std::vector<std::string>& names) {
        size_t node = 0;
        for (const std::string& name : names) {
            const auto [child, added] = children_.try_emplace(Edge{node, name}, counts_.size());
            if (added) counts_.push_back(0);
            node = child->second;
            ++counts_[node];
        }
    }

    // How many of the names, from the nearest, tell this folder (inserted before) from every
    // other: a namesake with fewer names, or another name among the first so many, differs. All
    // of them when none does.
    size_t namesNeeded(const std::vector<std::string>& names) const {
        size_t node = 0;
        for (size_t count = 1; count <= names.size(); ++count) {
            node = children_.at(Edge{node, names[count - 1]});
            if (counts_[node] == 1) return count;
        }
        return names.size();
    }

private:
    struct Edge {
        size_t parent;
        std::string_view name;
        bool operator==(const Edge&) const = default;
    };
    struct EdgeHash {
        size_t operator()(const Edge& edge) const noexcept {
            return std::hash<std::string_view>{}(edge.name) ^ (edge.parent * 0x9e3779b97f4a7c15ULL);
        }
    };
    std::unordered_map<Edge, size_t, EdgeHash> children_;
    std::vector<size_t> counts_ = std::vector<size_t>(1, 0);
};

} // namespace

std::vector<RecentFolder> RecentFolder::titled(const std::vector<URL>& urls, const DisplayName& displayName) {
    std::vector<std::string> names;
    std::vector<std::string> paths;
    names.reserve(urls.size());
    paths.reserve(urls.size());
    std::unordered_map<std::string_view, std::vector<size_t>> namesakes;
    for (const URL& url : urls) {
        names.push_back(displayName(url.path()));
        paths.push_back(url.standardized().path());
    }
    for (size_t index = 0; index < urls.size(); ++index) namesakes[names[index]].push_back(index);

    std::vector<RecentFolder> folders;
    folders.reserve(urls.size());
    for (size_t index = 0; index < urls.size(); ++index) folders.push_back({urls[index], names[index]});

    for (const auto& [name, members] : namesakes) {
        if (members.size() < 2) continue;
        // The same folder listed twice is no namesake of itself: each folder counts once.
        std::unordered_map<std::string_view, std::vector<std::string>> enclosing;
        for (const size_t index : members)
            if (!enclosing.contains(paths[index])) enclosing.emplace(paths[index], enclosingFolderNames(urls[index], displayName));
        if (enclosing.size() < 2) continue;
        size_t nameCount = 0;
        for (const auto& [path, folderNames] : enclosing) nameCount += folderNames.size();
        EnclosingNameTree tree(nameCount);
        for (const auto& [path, folderNames] : enclosing) tree.insert(folderNames);
        for (const size_t index : members) {
            const std::vector<std::string>& folderNames = enclosing.at(paths[index]);
            if (folderNames.empty()) continue;
            std::string& title = folders[index].title;
            title += " \u2014 ";
            for (size_t level = tree.namesNeeded(folderNames); level-- > 0;) {
                title += folderNames[level];
                if (level > 0) title += " \u203A ";
            }
        }
    }
    return folders;
}

} // namespace ormivale
