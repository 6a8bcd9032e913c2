/*
 * Lays out the treemap for the zoomed folder and converts between view points, layout frames and
 * paths from the scan root. layOutMap fills geometry, which the frame and hit queries read, so it
 * has to run again after the root, the zoom path or the display depth changes. A change of map
 * size alone is bridged by geometryScale. zoomIn and zoomOut set the zoom value that goes with a
 * move between levels.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

#include <algorithm>

namespace ormivale {
namespace {

bool startsWith(const IndexPath& path, const IndexPath& prefix) {
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

} // namespace

std::optional<FileNode> Explorer::State::zoomedNode() const {
    if (!root) return std::nullopt;
    return root->nodeAt(zoomPath);
}

std::vector<FileNode> Explorer::State::zoomedFolders() const {
    if (!root) return {};
    return root->nodesAlong(zoomPath);
}

void Explorer::State::layOutMap() {
    if (const auto zoomed = zoomedNode()) {
        geometry = SharedConst<TreemapGeometry>(
            TreemapGeometry(*zoomed, Rect(0, 0, mapSize.width, mapSize.height), displayDepth, TreemapStyle::readable,
                            mapFreeSpace()));
    } else {
        geometry.reset();
    }
    // The largest items depend on the same zoomed folder, so they follow each layout, even one
    // that was cleared.
    listLargestItems();
}

std::optional<Explorer::EmptyMap> Explorer::State::emptyMap() const {
    if (isScanning()) return std::nullopt;
    const auto zoomed = zoomedNode();
    if (!zoomed || !zoomed->isDirectory() || zoomed->size() != 0) return std::nullopt;
    const auto children = zoomed->children();
    // all_of is true for an empty range, so without the first test a folder with no children would
    // be reported as protected.
    const bool allChildrenProtected =
        !children.empty() && std::all_of(children.begin(), children.end(), [](const FileNode& child) {
            return child.isProtected();
        });
    // The order matters: access reasons come before plain emptiness, since a size of zero may only
    // mean that nothing could be read.
    if (zoomed->isProtected() || allChildrenProtected) return EmptyMap::protected_();
    if (zoomed->unreadableFolderCount() >= 1) return EmptyMap::unreadable();
    if (!children.empty()) return EmptyMap::onlyEmptyItems(children.size());
    return EmptyMap::noItems();
}

Size Explorer::State::geometryScale() const {
    if (!geometry) return {1, 1};
    const Rect& bounds = (*geometry)->bounds();
    // The form !(x > 0) catches NaN as well as zero and negative sizes; a scale of 1 then avoids
    // dividing by them.
    if (!(bounds.width() > 0) || !(bounds.height() > 0)) return {1, 1};
    // A layout of 400 by 300 on a map of 800 by 600 gives {2, 2}. Frames are multiplied by it and
    // points divided, so a click at (100, 50) is tested at (50, 25).
    return {mapSize.width / bounds.width(), mapSize.height / bounds.height()};
}

std::vector<Rect> Explorer::State::frames(const IndexPath& along) const {
    if (!geometry || !startsWith(along, zoomPath)) return {};
    // The prefix test above keeps this unsigned length from wrapping. With zoomPath {2} and along
    // {2, 0, 4}, rest is {0, 4}.
    const std::span<const int> rest(along.data() + zoomPath.size(), along.size() - zoomPath.size());
    std::vector<Rect> frames = (*geometry)->frames(rest);
    const Size scale = geometryScale();
    for (Rect& frame : frames) {
        const Rect standard = frame.standardized();
        frame = Rect(standard.minX() * scale.width, standard.minY() * scale.height, standard.width() * scale.width,
                     standard.height() * scale.height);
    }
    return frames;
}

std::optional<TreemapGeometry::Hit> Explorer::State::hit(const std::optional<Point>& point) const {
    if (!point || !geometry) return std::nullopt;
    const Size scale = geometryScale();
    auto found = (*geometry)->hit(Point{point->x / scale.width, point->y / scale.height});
    if (!found) return std::nullopt;
    // The layout knows only paths below the zoomed folder, so zoomPath goes first to make the
    // hit's path start at the root.
    IndexPath path = zoomPath;
    path.insert(path.end(), found->path.begin(), found->path.end());
    return TreemapGeometry::Hit{std::move(path), found->isOnFolder};
}

bool Explorer::State::isOnFreeSpace(Point point) const {
    if (!geometry || !(*geometry)->freeSpaceFrame()) return false;
    const Size scale = geometryScale();
    return (*geometry)->freeSpaceFrame()->contains(Point{point.x / scale.width, point.y / scale.height});
}

std::optional<IndexPath> Explorer::State::largestItemPath() const {
    if (!geometry) return std::nullopt;
    IndexPath path = zoomPath;
    const auto rest = (*geometry)->largestItemPath();
    path.insert(path.end(), rest.begin(), rest.end());
    return path;
}

void Explorer::State::zoomIn(const std::optional<Rect>& from) {
    const int64_t count = zoom ? zoom->count : 0;
    // Without a usable start frame or map area there is nothing to zoom from, so an earlier zoom
    // is cleared as well.
    if (!from || from->isEmpty() || Rect(0, 0, mapSize.width, mapSize.height).isEmpty()) {
        zoom.reset();
        return;
    }
    // The raised count tells this zoom from the one before, even if both start from the same
    // frame.
    zoom = MapZoom::into(*from, mapSize, count + 1);
}

// Expects zoomPath and geometry to be those of the outer folder already: from must start with
// zoomPath, and its last frame is where the folder just left sits on the new map.
void Explorer::State::zoomOut(const IndexPath& from) {
    const int64_t count = zoom ? zoom->count : 0;
    const auto laidOut = frames(from);
    if (laidOut.empty() || laidOut.back().isEmpty()) {
        zoom.reset();
        return;
    }
    zoom = MapZoom::outOf(laidOut.back(), mapSize, count + 1);
}

} // namespace ormivale
