/*
 * Narrows the explorer's store to the ones its presented features use. Reading goes through the
 * explorer's state to the feature's part, and sending wraps the feature's action in the
 * explorer's, so the explorer's store stays the only holder of state. The lambdas copy the
 * callbacks they need, so the store passed in need not outlive the call.
 */
#include "AppFeature/Window/ExplorerChildStores.hpp"

#include "AppFeature/Explorer/Explorer.hpp"

#include <utility>

namespace ormivale {

HiddenSpaceViewStore hiddenSpaceViewStore(ExplorerViewStore explorer) {
    return HiddenSpaceViewStore{{
        [state = explorer.state]() -> const HiddenSpaceDetail::State* {
            const auto& destination = state().destination;
            // Null when nothing is presented, so readers must check before use.
            return destination ? destination->hiddenSpace() : nullptr;
        },
        [send = explorer.send](HiddenSpaceDetail::Action action) {
            send(Explorer::Destination{PresentationAction<ExplorerDestination::Action>::presented(
                ExplorerDestination::HiddenSpace{std::move(action)})});
        },
        explorer.observe,
    }};
}

FullDiskAccessGuideViewStore fullDiskAccessGuideViewStore(ExplorerViewStore explorer) {
    return FullDiskAccessGuideViewStore{{
        [state = explorer.state]() -> const FullDiskAccessGuide::State* {
            const auto& guide = state().fullDiskAccessGuide;
            // Points into the explorer's state, not at a copy, so it should be fetched afresh for
            // each read.
            return guide ? &*guide : nullptr;
        },
        [send = explorer.send](FullDiskAccessGuide::Action action) {
            send(Explorer::FullDiskAccessGuide{PresentationAction<FullDiskAccessGuide::Action>::presented(std::move(action))});
        },
        explorer.observe,
    }};
}

PortraitSheetViewStore portraitSheetViewStore(ExplorerViewStore explorer) {
    PortraitSheetViewStore store;
    store.state = [state = explorer.state]() -> const DiskPortraitSheet::State* {
        const auto& destination = state().destination;
        return destination ? destination->portrait() : nullptr;
    };
    store.send = [send = explorer.send](DiskPortraitSheet::Action action) {
        send(Explorer::Destination{
            PresentationAction<ExplorerDestination::Action>::presented(ExplorerDestination::Portrait{std::move(action)})});
    };
    // Passed on unfiltered: observers also hear of explorer changes that do not touch the
    // portrait.
    store.observe = explorer.observe;
    store.saveImage = [send = explorer.send](std::vector<uint8_t> png) {
        send(Explorer::PortraitSaveImageButtonTapped{std::move(png)});
    };
    store.copyImage = [send = explorer.send](std::vector<uint8_t> png) {
        send(Explorer::PortraitCopyImageButtonTapped{std::move(png)});
    };
    // Saving, copying and closing are the explorer's own actions, so they are sent without the
    // presented wrapper that the sheet's actions get.
    store.done = [send = explorer.send] { send(Explorer::PortraitPresentationChanged{false}); };
    return store;
}

} // namespace ormivale
