/*
 * Runs the guide's reducer inside a small host that presents it in a slot, and checks the state
 * changes, the actions that come back and the folder left in shared storage. The fixture owns that
 * storage, the counters and the flags; the host's settings functions read and write them, while
 * each presented state holds the same waiting folder the test reads. A test sends an action with
 * the state change it expects, receives what the effects send back, then finishes the store before
 * its last checks. Opening the settings records the folder, and the ways out of the guide differ
 * in whether they clear it.
 */
#include "AppFeature/DiskSpace/FullDiskAccessGuide.hpp"
#include "Architecture/Composition/Presentation.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Architecture/Testing/TestStore.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ormivale {
namespace {

using Guide = FullDiskAccessGuide;

// The guide as the explorer holds it: presented in a slot, so Cancel can close it.
struct GuideHost {
    // The slot is the host's whole state, so a dismissed guide shows up as an empty slot and a
    // closed guide can be told from an idle one.
    struct State {
        Presented<Guide::State> guide;
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const { p.field("guide", guide); }
    };
    struct GuideAction {
        PresentationAction<Guide::Action> action;
        bool operator==(const GuideAction&) const = default;
        void describe(FieldPrinter& p) const { p.field("action", action); }
    };
    using Action = std::variant<GuideAction>;

    Guide guide;
    Effect<Action> reduce(State& state, const Action& action) const {
        // The host adds no handling of its own: the last argument returns no effect, so a delegate
        // action from the guide can be received in a test without changing anything.
        return reducePresenting<GuideAction>(state, action, &State::guide, guide, [] { return Effect<Action>::none(); });
    }
};

// Wraps an action the way it travels through the slot. Actions the guide's own effects send arrive
// in the same wrapping, so this serves both send and receive.
GuideHost::Action guideAction(Guide::Action action) {
    return GuideHost::GuideAction{PresentationAction<Guide::Action>::presented(std::move(action))};
}

struct GuideTest : ::testing::Test {
    std::shared_ptr<SharedStorage> storage = std::make_shared<InMemorySharedStorage>();
    // Handed to each presented state, so the test sees here what the guide stores. The key matters
    // less than sharing one storage between the two.
    Shared<std::optional<URL>> waiting{storage, "folderAwaitingFullDiskAccess", std::nullopt};
    const URL projects = URL::fileURL("/home/ada/Projects", true);
    const PendingScan pending{projects, false};
    int opens = 0;
    int reopens = 0;
    bool hasAccess = false;
    bool openFails = false;

    // Starts from unimplemented settings and replaces the three functions these tests rely on.
    // They capture the fixture, so changing openFails or hasAccess later in a test also affects a
    // store already built.
    GuideHost host() {
        Guide guide{PrivacySettings::unimplemented()};
        guide.privacySettings.openFullDiskAccess = [this]() -> Expected<Done, ServiceError> {
            ++opens;
            if (openFails) return Unexpected{PrivacySettings::openFailed()};
            return Done{};
        };
        guide.privacySettings.hasFullDiskAccess = [this] { return hasAccess; };
        guide.privacySettings.reopen = [this] { ++reopens; };
        return GuideHost{guide};
    }
    // Builds a host that already shows the guide. A scan of nullopt stands for a guide with
    // nothing waiting to be scanned.
    GuideHost::State presenting(std::optional<PendingScan> scan, bool isBeforeScan = true) {
        return GuideHost::State{Guide::State(std::move(scan), isBeforeScan, waiting)};
    }
};

TEST_F(GuideTest, OpeningTheSettingsRecordsTheWaitingFolderAndTheReturnWithAccessHandsTheScanBack) {
    TestStore<GuideHost> store(presenting(pending), host());
    store.send(guideAction(Guide::WindowBecameActive{})); // before the settings opened: nothing
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    // The opening and the recording happen in effects, so these must run before the counter and
    // the folder can be checked halfway through the test.
    store.runEffects();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(waiting.get(), projects);

    // Back without access after the settings were opened: the guide now asks for a reopen instead
    // of sending a delegate action.
    store.send(guideAction(Guide::WindowBecameActive{}), [](GuideHost::State& s) { s.guide->needsReopen = true; });
    store.send(guideAction(Guide::WindowBecameActive{})); // still without access: stays asking
    hasAccess = true;
    store.send(guideAction(Guide::WindowBecameActive{}));
    store.receive(guideAction(Guide::Delegate{Guide::AccessGranted{pending}}));
    store.finish();
    EXPECT_EQ(waiting.get(), std::nullopt);
}

// The first drag sets hasOpenedSettings; the second finds it set and opens nothing, so the counter
// stays at 1.
TEST_F(GuideTest, DraggingTheIconOpensTheSettingsOnce) {
    TestStore<GuideHost> store(presenting(pending), host());
    store.send(guideAction(Guide::AppIconDragStarted{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    store.send(guideAction(Guide::AppIconDragStarted{}));
    store.finish();
    EXPECT_EQ(opens, 1);
}

// hasOpenedSettings is set before the result is known and taken back on failure. That is what lets
// the second tap open again, making two attempts in all, and clear the old message.
TEST_F(GuideTest, AFailedOpeningShowsTheErrorUntilTheNextAttempt) {
    openFails = true;
    TestStore<GuideHost> store(presenting(pending), host());
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    const std::string message(PrivacySettings::openFailedDescription);
    store.receive(guideAction(Guide::OpenSettingsFailed{message}), [&](GuideHost::State& s) {
        s.guide->hasOpenedSettings = false;
        s.guide->openSettingsError = message;
    });
    EXPECT_EQ(waiting.get(), projects); // the folder stays recorded for another try
    openFails = false;
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) {
        s.guide->hasOpenedSettings = true;
        s.guide->openSettingsError = std::nullopt;
    });
    store.finish();
    EXPECT_EQ(opens, 2);
}

// A folder left by an earlier guide must not be scanned by mistake: opening the settings with no
// pending scan overwrites it with nullopt, and access then hands back nullopt as well.
TEST_F(GuideTest, WithoutAPendingScanNothingIsRecordedAndScanningWithoutDoesNothing) {
    waiting.set(projects); // left from an earlier guide
    hasAccess = true;
    TestStore<GuideHost> store(presenting(std::nullopt, false), host());
    store.send(guideAction(Guide::ScanWithoutAccessButtonTapped{}));
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    store.runEffects();
    EXPECT_EQ(waiting.get(), std::nullopt);
    store.send(guideAction(Guide::WindowBecameActive{}));
    store.receive(guideAction(Guide::Delegate{Guide::AccessGranted{std::nullopt}}));
    store.finish();
}

// The pending scan travels in the delegate action, so the stored folder is no longer needed and is
// cleared.
TEST_F(GuideTest, ScanningWithoutAccessClearsTheWaitingFolder) {
    TestStore<GuideHost> store(presenting(pending), host());
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    store.send(guideAction(Guide::ScanWithoutAccessButtonTapped{}));
    store.receive(guideAction(Guide::Delegate{Guide::ScanWithoutAccess{pending}}));
    store.finish();
    EXPECT_EQ(waiting.get(), std::nullopt);
}

TEST_F(GuideTest, ReopenIsAskedForOnceAndKeepsTheWaitingFolder) {
    TestStore<GuideHost> store(presenting(pending), host());
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    store.send(guideAction(Guide::WindowBecameActive{}), [](GuideHost::State& s) { s.guide->needsReopen = true; });
    store.send(guideAction(Guide::ReopenButtonTapped{}), [](GuideHost::State& s) { s.guide->isReopening = true; });
    // isReopening is already set, so this second tap is ignored and reopen runs once.
    store.send(guideAction(Guide::ReopenButtonTapped{}));
    store.finish();
    EXPECT_EQ(reopens, 1);
    // The relaunch ends this process; the next launch finds the folder.
    EXPECT_EQ(waiting.get(), projects);
}

// The guide doesn't empty the slot itself: it asks for a dismissal, and the slot's handling of
// that action removes the state.
TEST_F(GuideTest, CancelClosesTheGuideAndForgetsTheWaitingFolder) {
    TestStore<GuideHost> store(presenting(pending), host());
    store.send(guideAction(Guide::OpenSettingsButtonTapped{}), [](GuideHost::State& s) { s.guide->hasOpenedSettings = true; });
    store.send(guideAction(Guide::CancelButtonTapped{}));
    store.receive(GuideHost::GuideAction{PresentationAction<Guide::Action>::dismiss()},
                  [](GuideHost::State& s) { s.guide = std::nullopt; });
    store.finish();
    EXPECT_EQ(waiting.get(), std::nullopt);
}

// The settings may answer after the guide was closed: the closed guide hears nothing.
TEST_F(GuideTest, TheOpeningEndsWithThePresentedGuide) {
    openFails = true;
    GuideHost feature = host();
    GuideHost::State state = presenting(pending);
    // Reduces directly instead of through a store, because the effect itself is examined and never
    // run.
    const auto effect = feature.reduce(state, guideAction(Guide::OpenSettingsButtonTapped{}));
    // The identity belongs to this one presentation, so ending it cancels the opening without
    // touching a guide presented later.
    EXPECT_TRUE(effect.runsUnder(PresentationCancelID{state.guide.identity()}));
}

} // namespace
} // namespace ormivale
