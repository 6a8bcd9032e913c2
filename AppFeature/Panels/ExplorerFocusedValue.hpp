#pragma once

#include "AppFeature/Explorer/ExplorerViewStore.hpp"

#include <set>

namespace ormivale {

// What the explorer window in front tells the menus: its store, to send to, and the flags the
// menus enable themselves and choose their titles by. Two values are equal when they name the
// same store (by identity) with equal commands and flags.
struct ExplorerFocusedValue {
    ExplorerViewStore store;
    const void* storeIdentity = nullptr;
    std::set<Explorer::Command> availableCommands;
    bool canScanAgain = false;
    bool canSharePortrait = false;
    bool isComparing = false;
    bool isShowingLargestItems = false;

    // The value a window publishes for its store's current state.
    static ExplorerFocusedValue of(ExplorerViewStore store, const void* identity) {
        const Explorer::State& state = store.state();
        ExplorerFocusedValue value;
        value.availableCommands = state.availableCommands();
        value.canScanAgain = state.root.has_value() && !state.isScanning();
        value.canSharePortrait = state.canSharePortrait();
        value.isComparing = state.comparison.has_value();
        value.isShowingLargestItems = state.isShowingLargestItems.get();
        value.store = std::move(store);
        value.storeIdentity = identity;
        return value;
    }

    bool operator==(const ExplorerFocusedValue& other) const {
        return storeIdentity == other.storeIdentity && availableCommands == other.availableCommands &&
               canScanAgain == other.canScanAgain && canSharePortrait == other.canSharePortrait &&
               isComparing == other.isComparing && isShowingLargestItems == other.isShowingLargestItems;
    }
};

} // namespace ormivale
