#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ormivale::testing {

using Date = std::chrono::system_clock::time_point;

// A hand-made item: files carry a size, folders the items inside them.
struct Item {
    std::string name;
    int64_t size = 0;
    std::vector<Item> children;
    bool isFolder = false;
    bool isProtected = false;
    bool isUnreadable = false;
    bool isMountPoint = false;
};

inline Item file(std::string name, int64_t size) { return Item{std::move(name), size, {}, false}; }
inline Item folder(std::string name, std::vector<Item> children) {
    return Item{std::move(name), 0, std::move(children), true};
}

// The tree of `item` rooted at `path` (its last component is the item's name).
FileNode makeTree(const std::string& path, const Item& item, std::optional<Date> scanDate = std::nullopt);

// Where the item at `path` sits in `root`, which holds it.
inline IndexPath pathOf(const FileNode& root, const std::string& path) { return *root.pathTo(URL::fileURL(path)); }

// 2024-03-05 15:04:00 UTC.
Date marchFifth();

} // namespace ormivale::testing
