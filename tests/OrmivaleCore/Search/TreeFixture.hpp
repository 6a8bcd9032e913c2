#pragma once

#include "bench/OrmivaleCore/GeneratedTrees.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ormivale::fixture {

// A name made of a prefix and a number (a function of its own: GCC 12 warns falsely about
// `"literal" + std::to_string(n)`).
inline std::string numbered(std::string_view prefix, long long number) {
    std::string name(prefix);
    name.append(std::to_string(number));
    return name;
}

// A small tree written as nested values: files carry their size, folders the sum of their
// children's, and children are stored largest first like a scan stores them.
struct Item {
    std::string name;
    FileRecordKind kind = FileRecordKind::file;
    int64_t size = 0;
    FileKind fileKind = FileKind::other;
    uint32_t modified = 0;
    std::vector<Item> children;

    static Item file(std::string name, int64_t size, FileKind kind = FileKind::other, uint32_t modified = 0) {
        return {std::move(name), FileRecordKind::file, size, kind, modified, {}};
    }
    static Item folder(std::string name, std::vector<Item> children, FileRecordKind kind = FileRecordKind::folder) {
        return {std::move(name), kind, 0, FileKind::other, 0, std::move(children)};
    }
};

struct Rows {
    FileRecords records;
    std::vector<uint8_t> kindBytes;
    std::vector<int> folderDepth; // unused by the tree; handy for generated trees
};

inline int64_t settleSizes(Item& item) {
    if (item.kind == FileRecordKind::file) return item.size;
    int64_t size = 0;
    for (Item& child : item.children) size += settleSizes(child);
    item.size = size;
    std::stable_sort(item.children.begin(), item.children.end(),
                     [](const Item& a, const Item& b) { return a.size > b.size; });
    return size;
}

inline void appendRow(Rows& rows, const Item& item, uint32_t parent) {
    FileRecords& r = rows.records;
    r.nameBytes.insert(r.nameBytes.end(), item.name.begin(), item.name.end());
    r.nameEnds.push_back(static_cast<uint32_t>(r.nameBytes.size()));
    r.sizes.push_back(item.size);
    r.parents.push_back(parent);
    r.kinds.push_back(item.kind);
    r.creationTimes.push_back(0);
    r.modificationTimes.push_back(item.modified);
    if (item.kind == FileRecordKind::file) {
        r.folderRows.push_back(FileRecords::none);
        rows.kindBytes.push_back(rawValue(item.fileKind));
    } else {
        r.folderRows.push_back(static_cast<uint32_t>(r.folders.size()));
        r.folders.push_back({});
        rows.kindBytes.push_back(0x80 | rawValue(FileKind::other));
    }
}

// The tree of the rows, with the file kinds the fixture chose rather than those the names give.
inline std::shared_ptr<const FileTree> withKinds(Rows rows, std::optional<FileTree::Date> scanDate,
                                                 std::optional<uint64_t> generation) {
    FileKindColumn kinds(rows.records);
    kinds.values = std::move(rows.kindBytes);
    bench::recountKindTotals(kinds, rows.records);
    return FileTree::make(std::move(rows.records), URL::fileURL("/scan", true), scanDate, std::nullopt, std::move(kinds),
                          generation);
}

// Lays the rows out as a scan does: each folder's children one run, appended run by run.
inline std::shared_ptr<const FileTree> makeTree(Item root, std::optional<uint64_t> generation = std::nullopt,
                                                std::optional<FileTree::Date> scanDate = std::nullopt) {
    settleSizes(root);
    Rows rows;
    appendRow(rows, root, FileRecords::none);
    rows.records.order.push_back(0);
    std::vector<std::pair<const Item*, uint32_t>> pending{{&root, 0}};
    for (size_t next = 0; next < pending.size(); ++next) {
        const auto [item, id] = pending[next];
        if (item->kind == FileRecordKind::file) continue;
        FileRecords& r = rows.records;
        const uint32_t first = static_cast<uint32_t>(r.order.size());
        for (const Item& child : item->children) {
            const uint32_t childID = static_cast<uint32_t>(r.sizes.size());
            appendRow(rows, child, id);
            r.order.push_back(childID);
            pending.emplace_back(&child, childID);
        }
        FileRecords::Folder folder = r.folder(id);
        folder.firstChild = first;
        folder.childCount = static_cast<uint32_t>(item->children.size());
        r.folders[r.folderRows[id]] = folder;
    }
    // Item and unreadable-folder counts bottom-up: children always have larger ids than their
    // parents, and an unreadable folder counts itself.
    FileRecords& r = rows.records;
    for (size_t id = r.sizes.size(); id-- > 0;) {
        if (isUnreadableKind(r.kinds[id])) r.folders[r.folderRows[id]].unreadableFolderCount += 1;
        if (id == 0) break;
        const FileRecords::Folder child = r.folder(static_cast<uint32_t>(id));
        FileRecords::Folder& folder = r.folders[r.folderRows[r.parents[id]]];
        folder.itemCount += child.itemCount + 1;
        folder.unreadableFolderCount += child.unreadableFolderCount;
    }
    return withKinds(std::move(rows), scanDate, generation);
}

inline FileNode rootOf(const std::shared_ptr<const FileTree>& tree) { return FileNode(tree, 0); }

// A chain of `depth` folders, each holding the next, with one file of `fileSize` at the bottom.
inline std::shared_ptr<const FileTree> makeChain(int depth, int64_t fileSize, const std::string& fileName = "leaf") {
    Rows rows;
    FileRecords& r = rows.records;
    for (int level = 0; level <= depth; ++level) {
        const bool isFile = level == depth;
        Item item = isFile ? Item::file(fileName, fileSize) : Item::folder(numbered("d", level), {});
        item.size = fileSize;
        appendRow(rows, item, level == 0 ? FileRecords::none : static_cast<uint32_t>(level - 1));
        r.order.push_back(static_cast<uint32_t>(level));
        if (!isFile) {
            FileRecords::Folder& folder = r.folders[r.folderRows[static_cast<size_t>(level)]];
            folder.firstChild = static_cast<uint32_t>(level + 1);
            folder.childCount = 1;
            folder.itemCount = static_cast<uint32_t>(depth - level);
        }
    }
    return withKinds(std::move(rows), std::nullopt, std::nullopt);
}

} // namespace ormivale::fixture
