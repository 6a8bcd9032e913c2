/*
 * Turns the hand-written items of a test into a real file tree. makeTree walks the items with its
 * own stack and hands each finished node to the parent waiting below it, until the root is left.
 */
#include "ExplorerFixtures.hpp"

#include <utility>

namespace ormivale::testing {
namespace {

// A protected, unreadable or mounted item counts as a directory even when it was not made as a
// folder.
FileNode::Description describe(const Item& item, const URL& url) {
    FileNode::Description description;
    description.name = item.name;
    description.url = url;
    description.isDirectory = item.isFolder || item.isProtected || item.isUnreadable || item.isMountPoint;
    description.size = item.size;
    description.isProtected = item.isProtected;
    description.isUnreadable = item.isUnreadable;
    description.isMountPoint = item.isMountPoint;
    return description;
}

} // namespace

FileNode makeTree(const std::string& path, const Item& item, std::optional<Date> scanDate) {
    // Built leaves first without recursion: every folder's children are made before it.
    struct Pending {
        const Item* item;
        URL url;
        size_t parent;
        std::vector<FileNode> children;
        size_t nextChild = 0;
    };
    std::vector<Pending> stack;
    // SIZE_MAX marks the root, which has no parent to be handed to.
    stack.push_back({&item, URL::fileURL(path, item.isFolder), SIZE_MAX, {}, 0});
    std::optional<FileNode> result;
    while (!stack.empty()) {
        Pending& top = stack.back();
        if (top.nextChild < top.item->children.size()) {
            const Item& child = top.item->children[top.nextChild++];
            // The parent is kept as an index because growing the vector can move its elements. For
            // the same reason `top` must not be used after this push, so the loop starts again.
            stack.push_back({&child, top.url.appendingPathComponent(child.name, child.isFolder), stack.size() - 1, {}, 0});
            continue;
        }
        FileNode::Description description = describe(*top.item, top.url);
        description.children = std::move(top.children);
        FileNode node(description);
        // Read before pop_back destroys the entry that `top` refers to.
        const size_t parent = top.parent;
        stack.pop_back();
        if (parent == SIZE_MAX) result = std::move(node);
        else stack[parent].children.push_back(std::move(node));
    }
    // The date is added at the end, to the finished tree, since a node's description here carries
    // none.
    if (scanDate) return result->restamped(scanDate, std::nullopt);
    return *result;
}

Date marchFifth() { return Date(std::chrono::seconds(1709651040)); }

} // namespace ormivale::testing
