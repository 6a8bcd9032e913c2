#pragma once

#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"
#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "AppFeature/Explorer/ExplorerViewStore.hpp"
#include "Architecture/Store/Subscription.hpp"

#include <functional>
#include <utility>

namespace ormivale {

// What the view of a presented child feature holds of the window's store: the child's state
// (null once the child is no longer presented), the way to send it an action, and a way to be
// told after each settled action.
template <typename State, typename Action>
struct ChildViewStore {
    std::function<const State*()> state;
    std::function<void(Action)> send;
    std::function<Subscription(std::function<void()> changed)> observe;
};

// Named types, so a view's header can declare them without the features' headers.
struct HiddenSpaceViewStore : ChildViewStore<HiddenSpaceDetail::State, HiddenSpaceDetail::Action> {};
struct FullDiskAccessGuideViewStore : ChildViewStore<FullDiskAccessGuide::State, FullDiskAccessGuide::Action> {};

// The "Not in this map" panel's part of the explorer's store.
inline HiddenSpaceViewStore hiddenSpaceViewStore(ExplorerViewStore explorer) {
    return HiddenSpaceViewStore{{
        [state = explorer.state]() -> const HiddenSpaceDetail::State* {
            const auto& destination = state().destination;
            return destination ? destination->hiddenSpace() : nullptr;
        },
        [send = explorer.send](HiddenSpaceDetail::Action action) {
            send(Explorer::Destination{PresentationAction<ExplorerDestination::Action>::presented(
                ExplorerDestination::HiddenSpace{std::move(action)})});
        },
        explorer.observe,
    }};
}

// The Full Disk Access guide's part of the explorer's store.
inline FullDiskAccessGuideViewStore fullDiskAccessGuideViewStore(ExplorerViewStore explorer) {
    return FullDiskAccessGuideViewStore{{
        [state = explorer.state]() -> const FullDiskAccessGuide::State* {
            const auto& guide = state().fullDiskAccessGuide;
            return guide ? &*guide : nullptr;
        },
        [send = explorer.send](FullDiskAccessGuide::Action action) {
            send(Explorer::FullDiskAccessGuide{PresentationAction<FullDiskAccessGuide::Action>::presented(std::move(action))});
        },
        explorer.observe,
    }};
}

} // namespace ormivale
