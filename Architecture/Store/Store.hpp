#pragma once

#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Runtime/EffectRuntime.hpp"
#include "Architecture/Store/MainExecutor.hpp"
#include "Architecture/Store/PendingSend.hpp"
#include "Architecture/Store/Subscription.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

namespace ormivale {

// A feature: a value holding its dependency clients, with
//     struct State;   // a plain value with ==
//     using Action = std::variant<...>;   // small structs named for what happened
//     Effect<Action> reduce(State&, Action) const;
template <typename Feature>
concept FeatureType = requires(const Feature& feature, typename Feature::State& state, typename Feature::Action action) {
    { feature.reduce(state, action) } -> std::same_as<Effect<typename Feature::Action>>;
};

// The one place a window's state lives. Main thread only: `send` reduces at once, so a caller
// reads the new state right after it; a send made while reducing or while observers run is
// queued and reduced after the current action. Observers are told once per settled action (the
// action and the actions of its `send` effects). Actions that effects send are posted to the
// main executor and reduced there in the order they were sent; one sent by an effect that has
// since been cancelled is dropped.
template <FeatureType Feature>
class Store {
public:
    using State = typename Feature::State;
    using Action = typename Feature::Action;
    using Observer = std::function<void(const State&)>;

    Store(State initial, Feature feature, std::shared_ptr<MainExecutor> executor)
        : core_(std::make_shared<Core>(std::move(initial), std::move(feature), std::move(executor))) {
        std::weak_ptr<Core> weak = core_;
        core_->runtime = EffectRuntime<Action>::make(
            [weak, executor = core_->executor](Action action, std::stop_token token) {
                auto pending = std::make_shared<PendingSend>();
                executor->post([weak, pending, token, action = std::move(action)]() mutable {
                    if (auto core = weak.lock()) core->enqueue(Entry{std::move(action), token, pending});
                    else pending->complete();
                });
                pending->wait(token);
            },
            nullptr);
    }

    // Cancels every running effect and waits for their bodies to return.
    ~Store() {
        core_->runtime->cancelAll();
        core_->runtime->waitForAll();
    }

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    void send(Action action) {
        if (!core_->executor->isMainThread()) reportRuntimeIssue("A store was sent an action off the main thread.");
        core_->enqueue(Entry{std::move(action), std::nullopt, nullptr});
    }

    const State& state() const { return core_->state; }

    Subscription observe(Observer observer) {
        const auto id = core_->nextObserverID++;
        core_->observers.push_back({id, std::move(observer)});
        std::weak_ptr<Core> weak = core_;
        return Subscription([weak, id] {
            if (auto core = weak.lock())
                for (auto& entry : core->observers)
                    if (entry.id == id) entry.observer = nullptr;
        });
    }

    std::size_t runningEffectCount() const { return core_->runtime->runningCount(); }

private:
    struct Entry {
        Action action;
        std::optional<std::stop_token> token;  // set for actions sent by effects
        std::shared_ptr<PendingSend> pending;
    };
    struct ObserverEntry {
        std::uint64_t id;
        Observer observer;
    };

    struct Core {
        Core(State s, Feature f, std::shared_ptr<MainExecutor> e)
            : state(std::move(s)), feature(std::move(f)), executor(std::move(e)) {}

        void enqueue(Entry entry) {
            queue.push_back(std::move(entry));
            if (!processing) drain();
        }

        void drain() {
            processing = true;
            while (!queue.empty()) {
                Entry entry = std::move(queue.front());
                queue.pop_front();
                // Dropped here, not only when sent: the effect may have been cancelled while its
                // action waited in the queue.
                if (entry.token && entry.token->stop_requested()) {
                    if (entry.pending) entry.pending->complete();
                    continue;
                }
                std::deque<Action> chain;
                chain.push_back(std::move(entry.action));
                while (!chain.empty()) {
                    Action action = std::move(chain.front());
                    chain.pop_front();
                    std::vector<Action> immediate;
                    runtime->start(feature.reduce(state, std::move(action)), immediate);
                    for (auto it = immediate.rbegin(); it != immediate.rend(); ++it) chain.push_front(std::move(*it));
                }
                if (entry.pending) entry.pending->complete();
                notify();
            }
            processing = false;
        }

        void notify() {
            // Observers may subscribe or end their subscription while being told.
            const auto count = observers.size();
            for (std::size_t i = 0; i < count; ++i)
                if (observers[i].observer) {
                    auto observer = observers[i].observer;
                    observer(state);
                }
            std::erase_if(observers, [](const ObserverEntry& e) { return !e.observer; });
        }

        State state;
        Feature feature;
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<EffectRuntime<Action>> runtime;
        std::deque<Entry> queue;
        bool processing = false;
        std::vector<ObserverEntry> observers;
        std::uint64_t nextObserverID = 0;
    };

    std::shared_ptr<Core> core_;
};

} // namespace ormivale
