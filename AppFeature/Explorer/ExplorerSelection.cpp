/*
 * Derives the selected item from the hovered or locked path, and carries selection, zoom and
 * preview over when the shown tree is replaced. Both ways of replacing a tree, after a removal and
 * after a refresh, end in showTreeZoomedInto. Index paths hold only within one tree, so each
 * method turns its path into a URL while the old root is still in place, then looks that URL up in
 * the new tree.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

namespace ormivale {

std::optional<IndexPath> Explorer::State::selection() const {
    if (!itemPath) return std::nullopt;
    // A negative depth counts as 0 and selects the root. With itemPath {2, 0, 5}, depth 1 gives
    // {2}, while depth 3 or more gives the whole path.
    if (!selectionFocusDepth || size_t(std::max(*selectionFocusDepth, 0)) >= itemPath->size()) return itemPath;
    return IndexPath(itemPath->begin(), itemPath->begin() + std::max(*selectionFocusDepth, 0));
}

std::optional<FileNode> Explorer::State::selectedNode() const {
    const auto selected = selection();
    if (!selected || !root) return std::nullopt;
    return root->nodeAt(*selected);
}

std::optional<IndexPath> Explorer::State::largestItemsSelection() const {
    if (!isSelectionLocked) return std::nullopt;
    return selection();
}

void Explorer::State::select(const IndexPath& path) {
    isSelectionLocked = true;
    itemPath = path;
    previewSelection();
}

void Explorer::State::selectItemUnderPointer() {
    if (isSelectionLocked) return;
    const auto found = hit(pointer);
    std::optional<IndexPath> path = found ? std::optional<IndexPath>(found->path) : std::nullopt;
    // No hit clears the hovered item.
    if (path != itemPath) itemPath = std::move(path);
}

void Explorer::State::previewSelection() {
    // Follows the selection only while a preview is open, so selecting never opens one.
    if (!quickLookURL) return;
    const auto node = selectedNode();
    quickLookURL = node ? std::optional<URL>(node->url()) : std::nullopt;
}

std::optional<IndexPath> pathToNearest(const FileNode& root, const URL& url) {
    const URL rootURL = root.url().standardized();
    URL current = url.standardized();
    while (true) {
        if (auto path = root.pathTo(current)) return path;
        // Climb only inside the root; "/" alone has one component and ends the climb.
        if (!current.isInside(rootURL) || current.path() == "/") return std::nullopt;
        current = current.deletingLastPathComponent().standardized();
    }
}

void Explorer::State::showTreeZoomedInto(const std::optional<FileNode>& tree, const std::optional<URL>& zoomURL) {
    // Must be read before root is replaced, since itemPath belongs to the old tree.
    std::optional<URL> selectedURL;
    if (itemPath && root)
        if (const auto item = root->nodeAt(*itemPath)) selectedURL = item->url();

    root = tree;
    if (!tree) {
        scannedVolumeURL.reset();
        resolvedRootPath.reset();
    }

    zoomPath = {};
    if (zoomURL && tree)
        if (auto path = pathToNearest(*tree, *zoomURL)) zoomPath = std::move(*path);

    itemPath.reset();
    if (selectedURL && tree) itemPath = tree->pathTo(*selectedURL);
    // A lock and a focus depth mean nothing once their item is gone.
    if (!itemPath) {
        isSelectionLocked = false;
        selectionFocusDepth.reset();
    }

    if (quickLookURL && !(tree && tree->pathTo(*quickLookURL))) quickLookURL.reset();

    layOutMap();
}

void Explorer::State::showTreeWithoutItemAt(const std::optional<FileNode>& tree, const URL& removed) {
    if (!root) return;
    const auto removedPath = root->pathTo(removed);
    if (!removedPath) return;
    // True when removedPath is a prefix of zoomPath: zoomed at {1, 2, 3} with {1, 2} removed, the
    // map falls back to the parent {1}.
    const bool zoomIsInsideRemoved = zoomPath.size() >= removedPath->size() &&
                                     std::equal(removedPath->begin(), removedPath->end(), zoomPath.begin());
    IndexPath stayPath = zoomPath;
    if (zoomIsInsideRemoved) {
        stayPath = *removedPath;
        if (!stayPath.empty()) stayPath.pop_back();
    }
    std::optional<URL> stayURL;
    if (const auto stay = root->nodeAt(stayPath)) stayURL = stay->url();
    showTreeZoomedInto(tree, stayURL);
}

void Explorer::State::showRefreshedTree(const FileNode& tree) {
    const auto zoomed = zoomedNode();
    showTreeZoomedInto(tree, zoomed ? std::optional<URL>(zoomed->url()) : std::nullopt);
}

} // namespace ormivale
