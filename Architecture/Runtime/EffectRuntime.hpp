#pragma once

#include "Architecture/Effects/CurrentEffect.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Runtime/EffectScheduler.hpp"
#include "Architecture/Runtime/Waiting.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <unordered_map>
#include <vector>

namespace ormivale {

// Runs effects for a store: starts bodies on worker threads, keeps the names effects run under
// and cancels them, and sequences merges and concatenations. The store decides how an action a
// worker sends reaches the main thread (`Deliver`, which blocks until the action was reduced or
// dropped) and gets back the actions of `send` effects started while it reduces.
template <typename Action>
class EffectRuntime : public std::enable_shared_from_this<EffectRuntime<Action>> {
public:
    // Hands an action from a worker to the main thread; returns once it was reduced, or dropped
    // because the token was stopped.
    using Deliver = std::function<void(Action, std::stop_token)>;

    static std::shared_ptr<EffectRuntime> make(Deliver deliver, EffectScheduler* scheduler) {
        return std::shared_ptr<EffectRuntime>(new EffectRuntime(std::move(deliver), scheduler));
    }

    ~EffectRuntime() { joinFinished(); }

    // Starts the effect on the main thread. The actions of its `send` parts that are due now are
    // appended to `immediate`, for the store to reduce before anything queued.
    void start(const Effect<Action>& effect, std::vector<Action>& immediate) {
        joinFinished();
        std::shared_ptr<Scope> root;
        {
            std::lock_guard lock(mutex_);
            root = root_;
        }
        start(effect, root, &immediate, [](std::vector<Action>*) {});
    }

    // Stops every running effect with an equal name.
    void cancel(const CancelID& id) {
        std::lock_guard lock(mutex_);
        for (const auto& scope : scopes_)
            if (scope->id && *scope->id == id) scope->source.request_stop();
    }

    // Stops every running effect; later effects start afresh.
    void cancelAll() {
        std::lock_guard lock(mutex_);
        root_->source.request_stop();
        root_ = std::make_shared<Scope>();
    }

    // Bodies that have not returned yet.
    std::size_t runningCount() const {
        std::lock_guard lock(mutex_);
        return running_;
    }

    // Blocks until every body has returned. Under a scheduler the workers run meanwhile;
    // `false` when they all wait on something that will not come.
    bool waitForAll() {
        if (scheduler_) {
            for (;;) {
                const auto before = runningCount();
                if (before == 0) break;
                scheduler_->settle();
                if (runningCount() == before && before > 0) {
                    joinFinished();
                    return false;
                }
            }
        } else {
            std::unique_lock lock(mutex_);
            ended_.wait(lock, [&] { return running_ == 0; });
        }
        joinFinished();
        return true;
    }

    // Joins the threads of bodies that have returned.
    void joinFinished() {
        std::vector<std::thread> finished;
        {
            std::lock_guard lock(mutex_);
            for (auto id : finishedIDs_) {
                auto found = threads_.find(id);
                if (found == threads_.end()) continue;
                finished.push_back(std::move(found->second));
                threads_.erase(found);
            }
            finishedIDs_.clear();
        }
        for (auto& thread : finished) {
            // The last holder of the runtime may be a worker on its way out.
            if (thread.get_id() == std::this_thread::get_id()) thread.detach();
            else thread.join();
        }
    }

private:
    struct Scope {
        std::optional<CancelID> id;
        std::stop_source source;
        // Stops this scope when the enclosing one stops.
        std::optional<std::stop_callback<std::function<void()>>> link;
    };
    using Done = std::function<void(std::vector<Action>*)>;

    EffectRuntime(Deliver deliver, EffectScheduler* scheduler)
        : deliver_(std::move(deliver)), scheduler_(scheduler), root_(std::make_shared<Scope>()) {}

    // `immediate` is set only while the store is reducing on the main thread; `done` is called
    // once, when every part has ended, with the `immediate` of the thread that ends it.
    void start(const Effect<Action>& effect, const std::shared_ptr<Scope>& scope, std::vector<Action>* immediate,
               Done done) {
        using E = Effect<Action>;
        const auto* node = effect.node();
        if (!node) return done(immediate);
        std::visit(
            [&](const auto& part) {
                using Part = std::decay_t<decltype(part)>;
                if constexpr (std::is_same_v<Part, Action>) {
                    if (!scope->source.stop_requested()) {
                        if (immediate) immediate->push_back(part);
                        else deliver_(part, scope->source.get_token());
                    }
                    done(immediate);
                } else if constexpr (std::is_same_v<Part, typename E::RunPart>) {
                    spawn(part.body, scope, std::move(done));
                } else if constexpr (std::is_same_v<Part, typename E::Cancellable>) {
                    if (part.cancelInFlight) cancel(part.id);
                    auto inner = std::make_shared<Scope>();
                    inner->id = part.id;
                    Scope* innerRaw = inner.get();
                    inner->link.emplace(scope->source.get_token(),
                                        std::function<void()>([innerRaw] { innerRaw->source.request_stop(); }));
                    {
                        std::lock_guard lock(mutex_);
                        scopes_.push_back(inner);
                    }
                    start(part.inner, inner, immediate, [this, inner, done = std::move(done)](std::vector<Action>* now) {
                        {
                            std::lock_guard lock(mutex_);
                            std::erase(scopes_, inner);
                        }
                        done(now);
                    });
                } else if constexpr (std::is_same_v<Part, typename E::CancelPart>) {
                    cancel(part.id);
                    done(immediate);
                } else if constexpr (std::is_same_v<Part, typename E::DismissPart>) {
                    reportRuntimeIssue("An effect dismissed a feature that is not presented.");
                    done(immediate);
                } else if constexpr (std::is_same_v<Part, typename E::MergePart>) {
                    auto remaining = std::make_shared<std::atomic<std::size_t>>(part.parts.size());
                    auto shared = std::make_shared<Done>(std::move(done));
                    for (const auto& p : part.parts)
                        start(p, scope, immediate, [remaining, shared](std::vector<Action>* now) {
                            if (remaining->fetch_sub(1) == 1) (*shared)(now);
                        });
                } else {
                    startSequence(std::make_shared<const std::vector<E>>(part.parts), 0, scope, immediate,
                                  std::move(done));
                }
            },
            node->value);
    }

    void startSequence(std::shared_ptr<const std::vector<Effect<Action>>> parts, std::size_t index,
                       std::shared_ptr<Scope> scope, std::vector<Action>* immediate, Done done) {
        // A cancelled concatenation starts no further part.
        if (index == parts->size() || scope->source.stop_requested()) return done(immediate);
        const auto& part = (*parts)[index];
        start(part, scope, immediate,
              [this, parts, index, scope, done = std::move(done)](std::vector<Action>* now) mutable {
                  startSequence(std::move(parts), index + 1, std::move(scope), now, std::move(done));
              });
    }

    void spawn(const typename Effect<Action>::Body& body, std::shared_ptr<Scope> scope, Done done) {
        auto self = this->shared_from_this();
        auto work = [self, body = typename Effect<Action>::Body(body), scope, done = std::move(done)]() mutable {
            {
                auto token = scope->source.get_token();
                const CurrentEffectScope current(token);
                Send<Action> send([self, token](Action&& action) { self->deliver_(std::move(action), token); }, token,
                                  [] { reportRuntimeIssue("An effect dismissed a feature that is not presented."); });
                body(std::move(send));
                body = nullptr;
            }
            done(nullptr);
            done = nullptr;
            scope.reset();
            std::lock_guard lock(self->mutex_);
            --self->running_;
            self->finishedIDs_.push_back(std::this_thread::get_id());
            self->ended_.notify_all();
        };
        // The new thread records its end under the same lock, so it is listed before it can end.
        std::lock_guard lock(mutex_);
        ++running_;
        std::thread thread = scheduler_ ? scheduler_->spawn(std::move(work)) : std::thread(std::move(work));
        const auto id = thread.get_id();
        threads_.emplace(id, std::move(thread));
    }

    Deliver deliver_;
    EffectScheduler* scheduler_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::shared_ptr<Scope> root_;
    std::vector<std::shared_ptr<Scope>> scopes_;
    std::size_t running_ = 0;
    std::unordered_map<std::thread::id, std::thread> threads_;
    std::vector<std::thread::id> finishedIDs_;
};

} // namespace ormivale
