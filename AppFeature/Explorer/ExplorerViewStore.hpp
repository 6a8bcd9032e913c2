#pragma once

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Store/Subscription.hpp"

#include <functional>
#include <utility>

namespace ormivale {

// What a view of the explorer window holds of the window's store: the state to read, the one
// way to change it (send an action), and a way to be told after each settled action. A view
// made from a real store and one made from a test's recorder behave alike.
struct ExplorerViewStore {
    std::function<const Explorer::State&()> state;
    std::function<void(Explorer::Action)> send;
    // Calls `changed` after every settled action until the subscription ends.
    std::function<Subscription(std::function<void()> changed)> observe;

    // The view store of a store (`Store<Explorer>` in the application); the store outlives
    // every view made from it.
    template <typename StoreType>
    static ExplorerViewStore of(StoreType& store) {
        return ExplorerViewStore{
            [&store]() -> const Explorer::State& { return store.state(); },
            [&store](Explorer::Action action) { store.send(std::move(action)); },
            [&store](std::function<void()> changed) {
                return store.observe([changed = std::move(changed)](const Explorer::State&) { changed(); });
            },
        };
    }
};

} // namespace ormivale
