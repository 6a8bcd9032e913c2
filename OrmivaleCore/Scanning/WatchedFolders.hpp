#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ormivale {

// Which watch descriptor stands for which folder of a live watch, both ways. Folders are kept as
// a tree of names, each inside the nearest watched folder that holds it, so a folder's path costs
// its depth to spell out and nothing to keep: a chain of folders a hundred thousand deep keeps a
// hundred thousand names, not their paths.
class WatchedFolders {
public:
    // Adds a folder by its path; a watch already known moves there, with the folders inside it.
    void add(int watch, std::string_view path);
    // Adds a folder by its name inside a watched folder; the cost does not depend on the depth.
    void add(int watch, int parent, std::string_view name);

    // The folder a watch stands for, or none.
    std::optional<std::string> path(int watch) const;
    // The watch of a folder, or none.
    std::optional<int> watch(std::string_view path) const;

    // Forgets a folder and every folder inside it; gives their watches, to be removed.
    std::vector<int> forgetSubtree(std::string_view path);

    // Forgets one watch the system has already ended; the folders inside it stay.
    void erase(int watch);

    size_t count() const { return nodes_.size(); }

private:
    static constexpr int none = -1;
    using Names = std::map<std::string, int, std::less<>>;
    struct Node {
        int parent = none; // a folder with no parent is named by its whole path
        std::string name;
        Names children;
    };

    Names& namesIn(int parent) { return parent == none ? tops_ : nodes_.at(parent).children; }
    const Names& namesIn(int parent) const { return parent == none ? tops_ : nodes_.at(parent).children; }
    // The deepest folder strictly holding `path` (or none), and the path's rest inside it.
    std::pair<int, std::string_view> holder(std::string_view path) const;
    void place(int watch, int parent, std::string name);
    void detach(int watch);

    std::unordered_map<int, Node> nodes_;
    Names tops_;
};

} // namespace ormivale
