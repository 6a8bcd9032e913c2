/*
 * Measures one subject in the background and keeps its running count, its result or a too-large
 * notice in the state, each stored with the subject it belongs to. A changed subject clears what
 * was held and starts a new measurement in place of the old one, whose counts and outcome come
 * back as actions. Those actions can arrive after the selection has moved on, so their handlers
 * compare the subject with the state's current one before storing anything.
 */
#include "AppFeature/Explorer/Reducer/SpaceBackRoad.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Runtime/EffectScheduler.hpp"
#include "Architecture/Runtime/Waiting.hpp"
#include "Architecture/Streams/NewestValueMailbox.hpp"

#include <condition_variable>
#include <mutex>

#include <thread>

namespace ormivale {

using Action = Explorer::Action;

namespace {

// The fields go together, so that no count, notice or open presentation of the former subject
// stays beside the next one.
void clearSpaceBack(Explorer::State& state) {
    state.spaceBack.reset();
    state.spaceBackProgress.reset();
    state.spaceBackTooLarge.reset();
    state.isShowingSpaceBack = false;
}

// Compares with the subject the state yields now, not the one last reported; without a current
// subject the answer is false.
bool isCurrentSubject(const Explorer::State& state, const SpaceBackSubject& subject) {
    const auto current = state.spaceBackSubject();
    return current && *current == subject;
}

} // namespace

Effect<Action> measureSpaceBack(const SpaceBackClient& client, const SpaceBackSubject& subject) {
    auto body = [measure = client.measure, subject](Send<Action> send) {
        // The client reports from its own threads; only the newest count waits for the store.
        NewestValueMailbox<int64_t> counts;
        std::mutex mutex;
        std::condition_variable_any forwarded;
        bool isForwarded = false;
        // The measuring call keeps this thread busy until it ends, so a second thread passes the
        // counts on. It uses the locals above by reference and must be joined before they go out
        // of scope.
        std::thread forwarder = EffectScheduler::spawnThread([&] {
            while (auto count = counts.next(send.stopToken())) send(Explorer::SpaceBackProgressed{*count, subject});
            {
                // Set under the lock, so the waiting side cannot test the flag, miss the
                // notification and then sleep on.
                std::lock_guard lock(mutex);
                isForwarded = true;
            }
            forwarded.notify_all();
        });
        auto outcome = measure(subject.url, [&counts](int64_t read) { counts.put(read); }, send.stopToken());
        // Every count still held reaches the store before the outcome.
        counts.finish();
        {
            std::unique_lock lock(mutex);
            // The stop token is an empty one, so a cancelled effect still waits here until the
            // forwarder is done with the shared locals.
            waitUntil(lock, forwarded, std::stop_token{}, [&] { return isForwarded; });
        }
        forwarder.join();
        // Checked after the join, so a cancelled measurement cleans up its thread but sends no
        // outcome.
        if (send.isCancelled()) return;
        if (outcome) {
            send(Explorer::SpaceBackResponse{std::move(outcome).value(), subject});
        } else if (outcome.error().kind == SpaceBackError::Kind::tooManyItems) {
            send(Explorer::SpaceBackTooLarge{subject});
        } else if (outcome.error().kind != SpaceBackError::Kind::cancelled) {
            // An item that cannot be read is simply not measured; no alert.
            send(Explorer::SpaceBackResponse{std::nullopt, subject});
        }
    };
    return Effect<Action>::run(std::move(body));
}

Effect<Action> reduceAction(const Explorer& explorer, Explorer::State& state,
                            const Explorer::SpaceBackSubjectChanged& action) {
    // With nothing to measure, the running measurement is cancelled too, not just its traces in
    // the state.
    if (!action.subject) {
        clearSpaceBack(state);
        return Effect<Action>::cancel(Explorer::CancelID::spaceBack);
    }
    const SpaceBackSubject& subject = *action.subject;
    // The result, the measurement in flight or the notice for this very subject stands.
    if ((state.spaceBack && state.spaceBack->subject == subject) ||
        (state.spaceBackProgress && state.spaceBackProgress->subject == subject) ||
        (state.spaceBackTooLarge && *state.spaceBackTooLarge == subject))
        return Effect<Action>::none();
    clearSpaceBack(state);
    return measureSpaceBack(explorer.spaceBackClient, subject).cancellable(Explorer::CancelID::spaceBack, true);
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SpaceBackProgressed& action) {
    // Once a result is held, a count must not bring the progress back beside it.
    if (isCurrentSubject(state, action.for_) && !state.spaceBack)
        state.spaceBackProgress = SpaceBackProgress{action.for_, action.read};
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SpaceBackTooLarge& action) {
    if (!isCurrentSubject(state, action.subject)) return Effect<Action>::none();
    // Keeping the subject here also stops a repeated report of it from starting another
    // measurement that would end the same way.
    state.spaceBackTooLarge = action.subject;
    state.spaceBackProgress.reset();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SpaceBackResponse& action) {
    if (!isCurrentSubject(state, action.for_)) return Effect<Action>::none();
    // An empty response stores nothing and only ends the progress. As no field then names the
    // subject, reporting it again measures it again.
    if (action.spaceBack) state.spaceBack = MeasuredSpaceBack{action.for_, *action.spaceBack};
    else state.spaceBack.reset();
    state.spaceBackProgress.reset();
    return Effect<Action>::none();
}

Effect<Action> reduceAction(const Explorer&, Explorer::State& state, const Explorer::SpaceBackPresentationChanged& action) {
    state.isShowingSpaceBack = action.isPresented;
    return Effect<Action>::none();
}

} // namespace ormivale
