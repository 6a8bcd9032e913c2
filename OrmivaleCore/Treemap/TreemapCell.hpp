#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"

#include <variant>

namespace ormivale {

// One drawn cell of the map as the walks hand it out.
struct TreemapCell {
    // An item drawn as one rectangle: a file, or a folder without child entries (empty, at the
    // depth limit, or with nothing visible inside).
    struct Item {
        FileNode node;
    };
    // A folder's children from child position `from` to the last one, drawn as one cell coloured
    // with `kind`.
    struct SmallerItems {
        FileNode in;
        int from = 0;
        FileKind kind = FileKind::other;
    };

    std::variant<Item, SmallerItems> value;

    static TreemapCell item(FileNode node) { return {Item{std::move(node)}}; }
    static TreemapCell smallerItems(FileNode in, int from, FileKind kind) {
        return {SmallerItems{std::move(in), from, kind}};
    }

    // The item's node, or nothing for a smaller-items cell.
    const FileNode* itemNode() const {
        const auto* item = std::get_if<Item>(&value);
        return item ? &item->node : nullptr;
    }
    const SmallerItems* smallerItemsCell() const { return std::get_if<SmallerItems>(&value); }
};

} // namespace ormivale
