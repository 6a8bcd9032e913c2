#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// Moving the locked item to the Trash once the user confirmed it: off the main thread, and only
// while the item on disk is still the one the map shows. On success the shown tree is edited in
// memory, without a rescan; a failure becomes an alert and the map stays as it was.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const ExplorerAlert::MoveToTrashConfirmed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::MoveToTrashResponse&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TrashIdentityRead&);

// Move to Trash was asked for the item: its identity is read from the disk, then the
// confirmation is raised holding it, so that only that item can move.
Effect<Explorer::Action> askToMoveToTrash(const Explorer&, const URL& item);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ItemRemoved&);

// Computes the tree without the item at `url` off the main thread and sends `ItemRemoved`; no
// effect when there is no tree or it does not hold the item.
Effect<Explorer::Action> removeItem(const URL& url, const std::optional<FileNode>& root);

} // namespace ormivale
