#pragma once

#include "OrmivaleCore/FileTree/FileRecords.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace ormivale::testing {

// "prefix" followed by the number (written out to dodge a false string-overlap warning of g++ 12).
inline std::string numbered(std::string_view prefix, long long number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

// A folder tree as plain nodes in an arena, the reference the records are checked against.
struct TreeModel {
    struct Node {
        std::string name;
        FileRecordKind kind = FileRecordKind::file;
        int64_t size = 0; // files only; folders sum their children
        uint32_t creationTime = 0;
        uint32_t modificationTime = 0;
        std::vector<int> children;
        int parent = -1;
    };
    std::vector<Node> nodes;

    int add(int parent, std::string name, FileRecordKind kind, int64_t size = 0, uint32_t time = 0) {
        nodes.push_back(Node{std::move(name), kind, size, time, time + 1, {}, parent});
        const int index = static_cast<int>(nodes.size()) - 1;
        if (parent >= 0) nodes[static_cast<size_t>(parent)].children.push_back(index);
        return index;
    }
    Node& operator[](int index) { return nodes[static_cast<size_t>(index)]; }
    const Node& operator[](int index) const { return nodes[static_cast<size_t>(index)]; }

    struct Totals {
        int64_t size = 0;
        uint32_t items = 0;
        uint32_t unreadable = 0;
    };
    // Totals of a node from its subtree (iteratively: models can be deep).
    Totals totals(int root) const {
        Totals result;
        std::vector<int> pending = {root};
        bool first = true;
        while (!pending.empty()) {
            const int current = pending.back();
            pending.pop_back();
            const Node& node = (*this)[current];
            if (!first) result.items += 1;
            first = false;
            if (node.kind == FileRecordKind::file) result.size += node.size;
            if (isUnreadableKind(node.kind)) result.unreadable += 1;
            for (const int child : node.children) pending.push_back(child);
        }
        return result;
    }
};

// A listing of the node's children, as the folder reader would give it.
inline FolderListing listing(const TreeModel& model, int folder) {
    FolderListing result;
    for (const int child : model[folder].children) {
        const auto& node = model[child];
        result.nameBytes.insert(result.nameBytes.end(), node.name.begin(), node.name.end());
        FolderListing::Item item;
        item.allocatedSize = node.kind == FileRecordKind::file ? node.size : 0;
        item.nameEnd = result.nameBytes.size();
        item.creationTime = node.creationTime;
        item.modificationTime = node.modificationTime;
        item.kind = node.kind;
        result.items.push_back(item);
        result.byteCount += item.allocatedSize;
    }
    return result;
}

struct BuiltRecords {
    FileRecords records;
    std::map<int, uint32_t> ids; // model node → row id
};

// Fills records that hold the root row the way the scanner does: a listing per folder, then every
// folder finished bottom-up. Nodes in `preset` are not descended into: they are closed with their
// totals only, as a folder taken over from an older scan is. Returns model node → row id.
inline std::map<int, uint32_t> fillRecords(FileRecords& records, const TreeModel& model, int root,
                                           const std::set<int>& preset = {}) {
    std::map<int, uint32_t> ids;
    ids[root] = 0;
    std::deque<int> pending = {root};
    while (!pending.empty()) {
        const int folder = pending.front();
        pending.pop_front();
        if (model[folder].kind == FileRecordKind::file || preset.count(folder) != 0) continue;
        if (model[folder].children.empty()) continue;
        const auto first = records.appendChildren(listing(model, folder), ids[folder]);
        for (size_t index = 0; index < model[folder].children.size(); ++index) {
            const int child = model[folder].children[index];
            ids[child] = *first + static_cast<uint32_t>(index);
            pending.push_back(child);
        }
    }
    std::vector<std::pair<uint32_t, int>> folders;
    for (const auto& [node, id] : ids) {
        if (model[node].kind != FileRecordKind::file) folders.emplace_back(id, node);
    }
    std::sort(folders.rbegin(), folders.rend());
    for (const auto& [id, node] : folders) {
        if (preset.count(node) != 0) {
            const auto totals = model.totals(node);
            records.finish(id, FileTreeTotals{totals.size, totals.unreadable, totals.items}, {});
        } else {
            records.finish(id);
        }
    }
    return ids;
}

inline BuiltRecords buildRecords(const TreeModel& model, int root, const std::set<int>& preset = {}) {
    BuiltRecords built;
    const auto& rootNode = model[root];
    built.records = FileRecords::withRoot(rootNode.name, rootNode.kind == FileRecordKind::file ? rootNode.size : 0,
                                          rootNode.kind, rootNode.creationTime, rootNode.modificationTime);
    built.ids = fillRecords(built.records, model, root, preset);
    return built;
}

// A text of the reachable tree that does not depend on row ids: every item with its name, kind,
// size, counts and times, children ordered by size and then name.
inline std::string canonicalText(const FileRecords& records) {
    std::ostringstream text;
    std::vector<std::pair<uint32_t, int>> pending = {{0, 0}};
    while (!pending.empty()) {
        const auto [id, depth] = pending.back();
        pending.pop_back();
        const auto folder = records.folder(id);
        text << std::string(static_cast<size_t>(depth), ' ') << records.nameBytesOf(id) << ' '
             << int(records.kinds[id]) << ' ' << records.sizes[id] << ' ' << folder.itemCount << ' '
             << folder.unreadableFolderCount << ' ' << records.creationTimes[id] << ' '
             << records.modificationTimes[id] << '\n';
        std::vector<uint32_t> children(records.children(id).begin(), records.children(id).end());
        std::sort(children.begin(), children.end(), [&](uint32_t a, uint32_t b) {
            if (records.sizes[a] != records.sizes[b]) return records.sizes[a] < records.sizes[b];
            return records.nameBytesOf(a) > records.nameBytesOf(b);
        });
        for (const uint32_t child : children) pending.emplace_back(child, depth + 1);
    }
    return text.str();
}

inline std::string canonicalText(const TreeModel& model, int root) {
    return canonicalText(buildRecords(model, root).records);
}

// Checks the rules that hold for every reachable row; returns the first broken one, or "".
inline std::string brokenRule(const FileRecords& records) {
    const size_t rows = records.count();
    for (const auto* column : {&records.nameEnds, &records.parents, &records.order, &records.folderRows,
                               &records.creationTimes, &records.modificationTimes}) {
        if (column->size() != rows) return "a column has not one element per row";
    }
    if (records.kinds.size() != rows) return "kinds has not one element per row";
    if (records.parents[0] != FileRecords::none) return "the root has a parent";
    std::vector<uint32_t> pending = {0};
    size_t reachable = 0;
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        ++reachable;
        const auto children = records.children(id);
        int64_t size = 0;
        uint64_t items = 0;
        uint64_t unreadable = records.isUnreadable(id) ? 1 : 0;
        for (size_t index = 0; index < children.size(); ++index) {
            const uint32_t child = children[index];
            if (records.parents[child] != id) return "a child does not name its parent";
            if (index > 0) {
                const uint32_t previous = children[index - 1];
                const bool ordered = records.sizes[previous] > records.sizes[child] ||
                                     (records.sizes[previous] == records.sizes[child] && previous < child);
                if (!ordered) return "a run is not largest first";
            }
            size += records.sizes[child];
            items += records.folder(child).itemCount + 1ull;
            unreadable += records.folder(child).unreadableFolderCount;
            pending.push_back(child);
        }
        if (records.kinds[id] != FileRecordKind::file && records.sizes[id] != size) return "a folder size is not its sum";
        if (records.folder(id).itemCount != items) return "an item count is not its sum";
        if (records.folder(id).unreadableFolderCount != unreadable) return "an unreadable count is not its sum";
    }
    if (reachable + static_cast<size_t>(records.garbageCount) != rows) return "dead rows are miscounted";
    return "";
}

} // namespace ormivale::testing
