#pragma once

#include "AppFeature/Explorer/ExplorerViewStore.hpp"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ormivale::testing {

// A store for views under test: it records every action a view sends and lets the test change
// the state by hand, telling the views as a store does after a settled action. An optional
// `react` plays the part of the reducer for the few actions a test needs answered.
class ExplorerRecorder {
public:
    explicit ExplorerRecorder(Explorer::State state) : core_(std::make_shared<Core>(std::move(state))) {}

    ExplorerViewStore viewStore() {
        std::weak_ptr<Core> weak = core_;
        return ExplorerViewStore{
            [core = core_.get()]() -> const Explorer::State& { return core->state; },
            [core = core_.get()](Explorer::Action action) {
                core->sent.push_back(action);
                if (core->react && core->react(core->state, action)) core->notify();
            },
            [weak](std::function<void()> changed) {
                auto core = weak.lock();
                const int id = core->nextID++;
                core->observers[id] = std::move(changed);
                return Subscription([weak, id] {
                    if (auto alive = weak.lock()) alive->observers.erase(id);
                });
            },
        };
    }

    const Explorer::State& state() const { return core_->state; }
    // Changes the state and tells the views.
    void change(const std::function<void(Explorer::State&)>& edit) {
        edit(core_->state);
        core_->notify();
    }
    // Answers sent actions: returns true when it changed the state.
    void setReaction(std::function<bool(Explorer::State&, const Explorer::Action&)> react) {
        core_->react = std::move(react);
    }

    const std::vector<Explorer::Action>& sent() const { return core_->sent; }
    // The sent actions of one kind.
    template <typename Action>
    std::vector<Action> sentOf() const {
        std::vector<Action> found;
        for (const auto& action : core_->sent)
            if (const auto* match = std::get_if<Action>(&action)) found.push_back(*match);
        return found;
    }
    void clear() { core_->sent.clear(); }

private:
    struct Core {
        explicit Core(Explorer::State s) : state(std::move(s)) {}
        void notify() {
            const auto current = observers;
            for (const auto& [id, changed] : current)
                if (observers.contains(id)) changed();
        }
        Explorer::State state;
        std::vector<Explorer::Action> sent;
        std::function<bool(Explorer::State&, const Explorer::Action&)> react;
        std::map<int, std::function<void()>> observers;
        int nextID = 0;
    };
    std::shared_ptr<Core> core_;
};

} // namespace ormivale::testing
