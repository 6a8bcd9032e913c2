/*
 * Plays the reducer for four map actions by editing the state in place. The result tells the
 * caller whether the action was handled, which is what ExplorerRecorder needs from a reaction to
 * decide whether to notify its views.
 */
#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"

namespace ormivale::testing {

// Answers the map's actions the way the explorer does, so that what a person would see after
// each input shows on the screen.
inline bool answerMapActions(Explorer::State& state, const Explorer::Action& action) {
    if (const auto* resized = std::get_if<Explorer::TreemapResized>(&action)) {
        state.mapSize = resized->size;
        state.layOutMap();
    } else if (const auto* hovered = std::get_if<Explorer::TreemapHovered>(&action)) {
        state.pointer = hovered->point;
        if (!state.isSelectionLocked) state.itemPath = state.pathAt(hovered->point);
    } else if (const auto* clicked = std::get_if<Explorer::TreemapClicked>(&action)) {
        const auto path = state.pathAt(clicked->point);
        // A click on a locked selection only releases it and moves to the item under the pointer,
        // possibly none.
        if (state.isSelectionLocked) {
            state.isSelectionLocked = false;
            state.itemPath = path;
        } else if (path) {
            state.select(*path);
        }
    } else if (const auto* tapped = std::get_if<Explorer::PathBarFolderTapped>(&action)) {
        // With three folders in zoomPath, depths 0 to 2 are accepted, while 3 would zoom nowhere.
        // The sign is tested before the cast, which would turn -1 into a huge number.
        if (tapped->depth < 0 || size_t(tapped->depth) >= state.zoomPath.size()) return false;
        // Copied before the resize, because zoomOut needs the path being left.
        const IndexPath from = state.zoomPath;
        state.zoomPath.resize(size_t(tapped->depth));
        state.layOutMap();
        state.zoomOut(from);
    } else {
        return false;
    }
    return true;
}

} // namespace ormivale::testing
