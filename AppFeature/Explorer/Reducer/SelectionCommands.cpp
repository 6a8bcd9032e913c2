/*
 * Runs the commands on the map: `perform` asks the state whether a command may run, then either
 * edits the state in place or returns an effect that does the file work. The helpers for levels,
 * focus and zoom dereference the selection, the item path or the geometry without testing them, so
 * they rely on that check and must not be called around it. A change of the display depth or the
 * zoom path is followed by a new layout, while a change of focus only previews the selection.
 */
#include "AppFeature/Explorer/Reducer/SelectionCommands.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/TrashRoad.hpp"

#include <algorithm>

namespace ormivale {

using Action = Explorer::Action;
using Command = Explorer::Command;

namespace {

void showMoreLevels(Explorer::State& state) {
    // Without a limit there is no level left to add.
    if (!state.displayDepth) return;
    state.displayDepth = *state.displayDepth + 1;
    // The layout must run before the truncation test, which reads the new geometry. A limit of 3
    // becomes 4 here, and is dropped if the map is then no longer cut off.
    state.layOutMap();
    // Every level fits now: the limit is dropped without laying out again.
    if (state.geometry && !(*state.geometry)->isTruncated()) state.displayDepth.reset();
}

void showFewerLevels(Explorer::State& state) {
    const int depth = (*state.geometry)->depth();
    // The limit can exceed the levels really drawn, so the smaller number counts: with a limit of
    // 6 and a depth of 4 the new limit is 3, where 5 would hide nothing.
    state.displayDepth = (state.displayDepth ? std::min(depth, *state.displayDepth) : depth) - 1;
    state.layOutMap();
}

void selectOneLevelDown(Explorer::State& state) {
    const int next = int(state.selection()->size()) + 1;
    // For an item path of 4 steps, a selection of 2 stores depth 3. From 3 the next would be 4,
    // the item itself, so the depth is cleared instead of stored.
    if (next < int(state.itemPath->size()))
        state.selectionFocusDepth = next;
    else
        state.selectionFocusDepth.reset();
    state.previewSelection();
}

void selectEnclosingFolder(Explorer::State& state) {
    // The item path stays as it is, so the focus can later walk back down to the same item.
    state.selectionFocusDepth = int(state.selection()->size()) - 1;
    state.previewSelection();
}

// One level toward the selection; the frame is the entered folder's in the layout it leaves.
void zoomIntoSelection(Explorer::State& state) {
    const auto selected = *state.selection();
    // With a zoom path of 1 step and a selection of 4, the target is the selection's first 2
    // steps. The selection must be longer than the zoom path, or this range would run past its
    // end.
    const IndexPath target(selected.begin(), selected.begin() + std::ptrdiff_t(state.zoomPath.size() + 1));
    // Read before the zoom path changes, because the new layout replaces the frames. If the folder
    // has none, the zoom gets no starting frame.
    const auto frames = state.frames(target);
    const std::optional<Rect> from = frames.empty() ? std::nullopt : std::optional<Rect>(frames.back());
    state.zoomPath = target;
    state.layOutMap();
    state.zoomIn(from);
}

// The frame is the one the folder just left takes in its parent's layout.
void zoomOutOneLevel(Explorer::State& state) {
    // Copied before the last step is removed, since the zoom out needs the path of the folder left
    // behind after the parent is laid out.
    const IndexPath old = state.zoomPath;
    state.zoomPath.pop_back();
    state.layOutMap();
    state.zoomOut(old);
}

} // namespace

Effect<Action> perform(const Explorer& explorer, Command command, Explorer::State& state) {
    if (!state.canPerform(command)) return Effect<Action>::none();
    switch (command) {
    case Command::displayFocusDown:
        showMoreLevels(state);
        return Effect<Action>::none();
    case Command::displayFocusUp:
        showFewerLevels(state);
        return Effect<Action>::none();
    case Command::copyPath:
        // Told once it is on the clipboard.
        return Effect<Action>::run([actions = explorer.fileActions, node = *state.selectedNode()](Send<Action> send) {
            actions.copyPath(node.url());
            send(Explorer::PathCopied{node.url(), std::string(node.name())});
        });
    case Command::moveToTrash: {
        // Only asks; the confirmation's button moves the item.
        return askToMoveToTrash(explorer, state.selectedNode()->url());
    }
    case Command::open:
        return Effect<Action>::run([actions = explorer.fileActions, url = state.selectedNode()->url()](Send<Action> send) {
            auto opened = actions.open(url);
            // An open that was stopped is dropped silently; other failures are reported.
            if (!opened && opened.error().reason != OpenError::Reason::stopped) send(Explorer::OpenFailed{opened.error()});
        });
    case Command::quickLook:
        if (state.quickLookURL)
            state.quickLookURL.reset();
        else
            state.quickLookURL = state.selectedNode()->url();
        return Effect<Action>::none();
    case Command::reveal:
        return Effect<Action>::run([actions = explorer.fileActions, url = state.selectedNode()->url()](Send<Action> send) {
            auto revealed = actions.reveal(url);
            if (!revealed && revealed.error().reason != OpenError::Reason::stopped)
                send(Explorer::OpenFailed{revealed.error()});
        });
    case Command::selectionFocusDown:
        selectOneLevelDown(state);
        return Effect<Action>::none();
    case Command::selectionFocusUp:
        selectEnclosingFolder(state);
        return Effect<Action>::none();
    case Command::zoomIn:
        zoomIntoSelection(state);
        return Effect<Action>::none();
    case Command::zoomOut:
        zoomOutOneLevel(state);
        return Effect<Action>::none();
    }
    // Each case returns, so only a value outside the listed ones gets here. Leaving out a default
    // lets the compiler warn about an unhandled command.
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::CommandInvoked& action) {
    return perform(explorer, action.command, state);
}

// Only told (see ExplorerAnnouncement): the clipboard is no state of the explorer's.
Effect<Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PathCopied&) { return Effect<Action>::none(); }

} // namespace ormivale
