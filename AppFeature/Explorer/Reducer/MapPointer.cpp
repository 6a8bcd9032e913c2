#include "AppFeature/Explorer/Reducer/MapPointer.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "AppFeature/Explorer/Reducer/SelectionCommands.hpp"

#include <algorithm>

namespace ormivale {

using Action = Explorer::Action;

namespace {

bool encloses(const IndexPath& outer, const IndexPath& inner) {
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

// The point `distance` layout points beyond the middle of `frame`'s edge on the key's side.
Point probe(const Rect& frame, Explorer::ArrowKey key, double distance, Size scale) {
    switch (key) {
    case Explorer::ArrowKey::down: return {frame.midX(), frame.maxY() + distance * scale.height};
    case Explorer::ArrowKey::up: return {frame.midX(), frame.minY() - distance * scale.height};
    case Explorer::ArrowKey::left: return {frame.minX() - distance * scale.width, frame.midY()};
    case Explorer::ArrowKey::right: return {frame.maxX() + distance * scale.width, frame.midY()};
    }
    return {frame.midX(), frame.midY()};
}

} // namespace

void moveSelection(Explorer::ArrowKey key, Explorer::State& state) {
    const auto selected = state.selection();
    if (!state.isSelectionLocked || !selected || !state.geometry) return;
    // An item drawn only inside a smaller-items cell, or below the drawn depth, has no frame to
    // step from.
    const auto frames = state.frames(*selected);
    if (frames.empty() || frames.size() != selected->size() - state.zoomPath.size() + 1) return;
    const Size scale = state.geometryScale();
    // A view with no extent (its layout still to be redone) would probe one point forever.
    if (!(scale.width > 0) || !(scale.height > 0)) return;
    const Rect from = frames.back();
    const TreemapGeometry& layout = **state.geometry;
    // Each step moves half a layout point further out, so the walk ends once the probe leaves
    // the layout.
    for (int step = 1;; ++step) {
        const Point p = probe(from, key, 0.5 * step, scale);
        const auto found = layout.hit(Point{p.x / scale.width, p.y / scale.height});
        if (!found) return;
        IndexPath path = state.zoomPath;
        path.insert(path.end(), found->path.begin(), found->path.end());
        // Folder borders and headers, and the selected item's own folders, are stepped over.
        if (found->isOnFolder || encloses(path, *selected)) continue;
        state.itemPath = std::move(path);
        state.previewSelection();
        return;
    }
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::TreemapHovered& action) {
    state.pointer = action.point;
    state.selectItemUnderPointer();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::TreemapClicked& action) {
    const auto found = state.hit(action.point);
    if (state.isSelectionLocked) {
        // The selection follows the pointer again, from the clicked item.
        state.isSelectionLocked = false;
        state.itemPath = found ? std::optional<IndexPath>(found->path) : std::nullopt;
    } else if (found) {
        state.isSelectionLocked = true;
        state.itemPath = found->path;
    }
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::TreemapSecondaryClicked& action) {
    if (const auto found = state.hit(action.point)) {
        state.select(found->path);
    } else if (state.isOnFreeSpace(action.point)) {
        state.isSelectionLocked = false;
        state.itemPath.reset();
    }
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SelectionLockToggled&) {
    if (state.isSelectionLocked) {
        // The same item stays selected until the pointer moves.
        state.isSelectionLocked = false;
        return Effect<Action>::none();
    }
    // During a search Return goes to what was searched for: the item under the pointer when it
    // matches, else the largest match.
    const bool isOnMatch = state.itemPath && state.searchResults && (*state.searchResults)->contains(*state.itemPath);
    if (!isOnMatch && lockLargestMatch(state)) return Effect<Action>::none();
    auto path = state.itemPath ? state.itemPath : state.largestItemPath();
    if (path) {
        state.isSelectionLocked = true;
        state.itemPath = std::move(path);
    }
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::ArrowKeyPressed& action) {
    moveSelection(action.key, state);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::TreemapScrolled& action) {
    const auto command = action.direction == Explorer::FocusDirection::up ? Explorer::Command::selectionFocusUp
                                                                          : Explorer::Command::selectionFocusDown;
    return perform(explorer, command, state);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::FocusButtonTapped& action) {
    return perform(explorer, state.focusButtonCommand(action.direction), state);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::PathBarFolderTapped& action) {
    // The zoomed folder itself, or a depth beyond it, is no folder to zoom out to.
    if (action.depth < 0 || size_t(action.depth) >= state.zoomPath.size()) return Effect<Action>::none();
    const IndexPath old = state.zoomPath;
    state.zoomPath.resize(size_t(action.depth));
    state.layOutMap();
    state.zoomOut(old);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::AccessibilityItemFocused& action) {
    state.select(action.path);
    state.selectionFocusDepth.reset();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::AccessibilityItemActivated& action) {
    state.select(action.path);
    state.selectionFocusDepth.reset();
    const auto node = state.selectedNode();
    if (node && !node->children().empty()) return perform(explorer, Explorer::Command::zoomIn, state);
    // An open preview already follows the selection.
    if (!state.quickLookURL) return perform(explorer, Explorer::Command::quickLook, state);
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::LegendKindTapped& action) {
    if (state.highlightedKind == action.kind)
        state.highlightedKind.reset();
    else
        state.highlightedKind = action.kind;
    return search(explorer, state, std::nullopt, false, SearchAnswer::told);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::QuickLookURLChanged& action) {
    state.quickLookURL = action.url;
    return Effect<Action>::none();
}

} // namespace ormivale
