#pragma once

#include "../Explorer/ExplorerFixtures.hpp"

#include <string>
#include <utility>
#include <vector>

namespace ormivale::testing {

// The home folder in the disk-space tests' trees.
inline const URL adaHome = URL::fileURL("/home/ada", true);

// A tree rooted at "/" holding each item at its absolute path ("/var/cache", "/home/u/.cache"),
// with the folders on the way made as needed.
inline FileNode treeHolding(const std::vector<std::pair<std::string, Item>>& placed) {
    Item root = folder("/", {});
    for (const auto& [path, item] : placed) {
        Item* parent = &root;
        size_t start = 1;
        while (true) {
            const size_t slash = path.find('/', start);
            if (slash == std::string::npos) break;
            const std::string name = path.substr(start, slash - start);
            Item* next = nullptr;
            for (auto& child : parent->children)
                if (child.name == name) next = &child;
            if (!next) {
                parent->children.push_back(folder(name, {}));
                next = &parent->children.back();
            }
            parent = next;
            start = slash + 1;
        }
        Item leaf = item;
        leaf.name = path.substr(start);
        parent->children.push_back(std::move(leaf));
    }
    return makeTree("/", root);
}

// An unreadable folder that the scan measured at `size` (what it could see of it).
inline Item unreadableFolder(int64_t size) {
    Item item = folder("", size > 0 ? std::vector<Item>{file("seen", size)} : std::vector<Item>{});
    item.isUnreadable = true;
    return item;
}

} // namespace ormivale::testing
