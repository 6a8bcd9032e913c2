#pragma once

#include "Architecture/Store/Subscription.hpp"

#include <functional>

namespace ormivale {

// What the view of a presented child feature holds of its parent's store: the child's state
// (null once the child is no longer presented), the way to send it an action, and a way to be
// told after each settled action. The parent makes one from its own store, so the child's view
// never reads the parent's types.
template <typename State, typename Action>
struct ChildViewStore {
    std::function<const State*()> state;
    std::function<void(Action)> send;
    std::function<Subscription(std::function<void()> changed)> observe;
};

} // namespace ormivale
