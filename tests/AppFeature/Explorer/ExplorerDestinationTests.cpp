/*
 * Checks that reduce hands a hidden-space action to the hiddenSpaceDetail reducer while that panel
 * is the state, and ignores it for the other destinations. The reducer is replaced by a counting
 * lambda, so the test sees whether it ran, what it changed and how its effect came back. The
 * equality of states that these checks rest on has a test of its own.
 */
#include "AppFeature/Explorer/ExplorerDestination.hpp"
#include "ExplorerFixtures.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

TEST(ExplorerDestination, OnlyTheHiddenSpacePanelRunsItsLogic) {
    const FileNode root = makeTree("/data", folder("data", {file("a", 1)}));
    int calls = 0;
    ExplorerDestination destination;
    destination.hiddenSpaceDetail = [&](HiddenSpaceDetail::State& state, const HiddenSpaceDetail::Action&) {
        ++calls;
        state.unmapped = 42;
        return Effect<HiddenSpaceDetail::Action>::send(HiddenSpaceDetail::Opened{});
    };
    const ExplorerDestination::Action opened = ExplorerDestination::HiddenSpace{HiddenSpaceDetail::Opened{}};

    auto hiddenSpace = ExplorerDestination::State::hiddenSpace(HiddenSpaceDetail::State(root, 5, Volume{}));
    const auto effect = destination.reduce(hiddenSpace, opened);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(hiddenSpace.hiddenSpace()->unmapped, 42);
    // The lambda sends a HiddenSpaceDetail action; it has to come out wrapped as an
    // ExplorerDestination action, equal to the one passed in.
    EXPECT_EQ(effect.sentActions(), std::vector<ExplorerDestination::Action>{opened});

    // An action for the panel may meet a different destination; the state then stays as it was and
    // no effect starts.
    for (auto other : {ExplorerDestination::State::portrait(PortraitSubject{root, "t", "c", std::nullopt, {}}),
                       ExplorerDestination::State::unreadableFolders()}) {
        const auto before = other;
        EXPECT_TRUE(destination.reduce(other, opened).isNone());
        EXPECT_EQ(other, before);
    }
    EXPECT_EQ(calls, 1);
}

// States are equal when both the case and its content agree: an unmapped size of 5 differs from 6,
// and two different cases differ whatever they hold.
TEST(ExplorerDestination, HiddenSpaceStatesDifferByStatus) {
    const FileNode root = makeTree("/data", folder("data", {file("a", 1)}));
    const HiddenSpaceDetail::State reading(root, 5, Volume{});
    HiddenSpaceDetail::State otherSize = reading;
    otherSize.unmapped = 6;
    EXPECT_EQ(ExplorerDestination::State::hiddenSpace(reading), ExplorerDestination::State::hiddenSpace(reading));
    EXPECT_NE(ExplorerDestination::State::hiddenSpace(reading), ExplorerDestination::State::hiddenSpace(otherSize));
    EXPECT_NE(ExplorerDestination::State::hiddenSpace(reading), ExplorerDestination::State::unreadableFolders());
    EXPECT_EQ(ExplorerDestination::State::unreadableFolders(), ExplorerDestination::State::unreadableFolders());
}

} // namespace
} // namespace ormivale
