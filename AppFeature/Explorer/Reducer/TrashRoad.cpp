/*
 * Takes an item to the Trash through a chain of actions: its identity is read, a confirmation is
 * raised with it, the confirmed move runs, and the tree is rebuilt without the item. The disk work
 * and the rebuilding happen in effects, so the state may have changed by the time an answer
 * arrives, and the handlers look at the current selection or tree before they act. If a tree
 * remains, the search, the free space and the comparison run again; if the shown folder itself
 * went, work tied to it is cancelled.
 */
#include "AppFeature/Explorer/Reducer/TrashRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "AppFeature/Explorer/Reducer/SameFolder.hpp"
#include "AppFeature/Explorer/Reducer/ChangesSinceLastScan.hpp"
#include "AppFeature/Explorer/Reducer/SearchRoad.hpp"
#include "AppFeature/Explorer/Reducer/VolumesRoad.hpp"

namespace ormivale {

using Action = Explorer::Action;

namespace {

AnyError noLongerOnTheMap(const URL& url) {
    return AnyError::described("“" + url.lastPathComponent() +
                               "” is no longer on the map, so Ormivale left it where it is. Scan the folder again, "
                               "then try again.");
}

} // namespace

Effect<Action> removeItem(const URL& url, const std::optional<FileNode>& root) {
    if (!root) return Effect<Action>::none();
    // Found here, on the tree object the task then edits, so the path always fits that tree.
    const auto path = root->pathTo(url);
    if (!path) return Effect<Action>::none();
    return Effect<Action>::run([url, root = *root, path = *path](Send<Action> send) {
        // The tree the edit started from is sent along, so that the handler can tell whether it is
        // still the one shown.
        send(Explorer::ItemRemoved{url, root, root.removing(path)});
    });
}

Effect<Action> askToMoveToTrash(const Explorer& explorer, const URL& item) {
    return Effect<Action>::run([actions = explorer.fileActions, item](Send<Action> send) {
        auto identity = actions.trashIdentity(item);
        // A failed read travels in the same action, so its alert is also dropped when another item
        // has been selected meanwhile.
        if (identity) send(Explorer::TrashIdentityRead{item, identity.value()});
        else send(Explorer::TrashIdentityRead{item, Unexpected(AnyError(identity.error()))});
    });
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::TrashIdentityRead& action) {
    // The selection moved on meanwhile: the person no longer looks at that item.
    const auto node = state.selectedNode();
    if (!node || node->url() != action.url) return Effect<Action>::none();
    // A failed read raises the failure alert instead of the confirmation, so no confirmation
    // appears without an identity to hold.
    if (!action.identity) state.alert = ExplorerAlert::moveToTrashFailed(action.identity.error());
    else state.alert = ExplorerAlert::confirmMoveToTrash(*node, state.spaceBackOf(*node), action.identity.value());
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const ExplorerAlert::MoveToTrashConfirmed& action) {
    // What the map shows of the item is what the item on disk must still be.
    std::optional<FileNode> shown;
    // Looked up in the tree shown now, which may have been replaced while the confirmation was
    // open.
    if (state.root)
        if (auto path = state.root->pathTo(action.url)) shown = state.root->nodeAt(*path);
    if (!shown) {
        state.alert = ExplorerAlert::moveToTrashFailed(noLongerOnTheMap(action.url));
        return Effect<Action>::none();
    }
    // What the scan saw, and the very item the person confirmed.
    const TrashExpectation expected{.isDirectory = shown->isDirectory(),
                                    .countedSize = shown->isDirectory() ? std::nullopt : std::optional(shown->size()),
                                    .creationDate = shown->creationDate(),
                                    .identity = action.identity};
    // The kind, size and creation date come from the tree, the identity from the confirmation. A
    // file of 4096 bytes is expected to have that size, while a folder is given no expected size.
    return Effect<Action>::run([actions = explorer.fileActions, url = action.url, expected](Send<Action> send) {
        auto moved = actions.moveToTrash(url, expected);
        // The response starts as a success holding the URL and is overwritten only when the move
        // failed.
        Explorer::MoveToTrashResponse response{url};
        if (!moved) response.result = Unexpected(AnyError(moved.error()));
        send(std::move(response));
    });
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::MoveToTrashResponse& action) {
    if (!action.result) {
        state.alert = ExplorerAlert::moveToTrashFailed(action.result.error());
        return Effect<Action>::none();
    }
    // Uses the tree of this moment, not the one shown when the move began.
    return removeItem(action.result.value(), state.root);
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state, const Explorer::ItemRemoved& action) {
    // A scan, a refresh or another removal replaced the tree meanwhile: remove from that one.
    if (!state.root || !action.from.isIdentical(*state.root)) return removeItem(action.url, state.root);
    // Must come before the follow-up work, which reads the state's new tree. When the shown folder
    // itself was removed, `leaving` is empty.
    state.showTreeWithoutItemAt(action.leaving, action.url);
    if (action.leaving) {
        // Passed as a new tree because positions shift: without child 2, the former child 3
        // becomes child 2, so old results would point at the wrong items.
        auto searching = search(explorer, state, std::nullopt, true);
        auto freeSpace = readAvailableSpace(explorer, state);
        auto comparing = compare(state);
        return Effect<Action>::merge({std::move(searching), std::move(freeSpace), std::move(comparing)});
    }
    // The shown folder itself went to the Trash.
    if (state.scanningFolder) {
        // Another scan is still running, so the changes inside its folder are kept for it and the
        // rest are dropped.
        const URL scanning = state.scanningFolder->standardized();
        state.keepChanges([&](const URL& url) { return url.standardized().isInside(scanning); });
    } else {
        state.keepChanges([](const URL&) { return false; });
    }
    state.comparison.reset();
    // Cleared here because the refresh is cancelled below and its answer can no longer be counted
    // on to do it.
    state.isRefreshing = false;
    const URL removedRoot = action.from.url();
    // Watches are identified by folder. If the removed folder is being scanned again, cancelling
    // by its URL would end the watch for that scan too, so it is left running.
    auto stopWatch = state.scanningFolder && isSameFolder(*state.scanningFolder, removedRoot)
                         ? Effect<Action>::none()
                         : Effect<Action>::cancel(Explorer::CancelID::watch(removedRoot));
    return Effect<Action>::merge({std::move(stopWatch), Effect<Action>::cancel(Explorer::CancelID::refresh),
                                  Effect<Action>::cancel(Explorer::CancelID::compare)});
}

} // namespace ormivale
