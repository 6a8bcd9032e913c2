#pragma once

#include "AppFeature/DiskSpace/DiskSpaceViewStores.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace ormivale::testing {

// A presented child for views under test: the test sets its state by hand (or takes it away),
// and every action the view sends is recorded.
template <typename State, typename Action, typename NamedStore>
class ChildRecorder {
public:
    explicit ChildRecorder(std::optional<State> state) : core_(std::make_shared<Core>()) { core_->state = std::move(state); }

    NamedStore viewStore() {
        std::weak_ptr<Core> weak = core_;
        return NamedStore{ChildViewStore<State, Action>{
            [core = core_.get()]() -> const State* { return core->state ? &*core->state : nullptr; },
            [core = core_.get()](Action action) { core->sent.push_back(std::move(action)); },
            [weak](std::function<void()> changed) {
                auto core = weak.lock();
                const int id = core->nextID++;
                core->observers[id] = std::move(changed);
                return Subscription([weak, id] {
                    if (auto alive = weak.lock()) alive->observers.erase(id);
                });
            },
        }};
    }

    // Changes the state (none: the child is no longer presented) and tells the views.
    void change(std::optional<State> state) {
        core_->state = std::move(state);
        const auto observers = core_->observers;
        for (const auto& [id, changed] : observers) changed();
    }
    void edit(const std::function<void(State&)>& edit) {
        auto state = core_->state;
        edit(*state);
        change(std::move(state));
    }

    const std::vector<Action>& sent() const { return core_->sent; }
    void clear() { core_->sent.clear(); }

private:
    struct Core {
        std::optional<State> state;
        std::vector<Action> sent;
        std::map<int, std::function<void()>> observers;
        int nextID = 0;
    };
    std::shared_ptr<Core> core_;
};

} // namespace ormivale::testing
