#pragma once

#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeBuilder.hpp"

#include "RecordsFixture.hpp"

namespace ormivale::testing {

// A tree of the model's nodes below `root` (a folder), built through the builder the way the
// scanner fills it. The root's name comes from the URL.
inline FileNode buildTree(const TreeModel& model, int root, const URL& rootURL, const std::set<int>& preset = {},
                          std::map<int, uint32_t>* ids = nullptr) {
    FileTreeBuilder builder(rootURL, model[root].creationTime, model[root].modificationTime, std::nullopt);
    auto filled = builder.withRecords([&](FileRecords& records) { return fillRecords(records, model, root, preset); });
    if (ids) *ids = std::move(filled);
    return builder.build();
}

inline FileNode buildTree(const TreeModel& model, int root, std::string_view path = "/scan/root") {
    return buildTree(model, root, URL::fileURL(path, true));
}

// The node's subtree as text, children in their order, with kind bytes: two trees with the same
// items and kinds give the same text.
inline std::string treeText(const FileNode& node) {
    std::string text;
    std::vector<std::pair<FileNode, int>> pending = {{node, 0}};
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        text += std::string(static_cast<size_t>(depth), ' ') + std::string(item.nameBytes()) + " " +
                std::to_string(item.size()) + " k" + std::to_string(int(item.tree()->kinds().values[item.id()])) +
                " i" + std::to_string(item.itemCount()) + " u" + std::to_string(item.unreadableFolderCount()) + "\n";
        const auto children = item.children();
        for (int position = children.size() - 1; position >= 0; --position) pending.emplace_back(children[position], depth + 1);
    }
    return text;
}

} // namespace ormivale::testing
