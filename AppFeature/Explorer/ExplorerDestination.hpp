#pragma once

#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"

#include <functional>
#include <variant>

namespace ormivale {

// The one feature the explorer window presents over the map: the hidden-space panel, a disk
// portrait, or the list of folders the scan could not read.
struct ExplorerDestination {
    struct UnreadableFolders {
        bool operator==(const UnreadableFolders&) const = default;
    };

    // The presented feature and its data.
    struct State {
        std::variant<HiddenSpaceDetail::State, PortraitSubject, UnreadableFolders> value;

        static State hiddenSpace(HiddenSpaceDetail::State detail) { return State{std::move(detail)}; }
        static State portrait(PortraitSubject subject) { return State{std::move(subject)}; }
        static State unreadableFolders() { return State{UnreadableFolders{}}; }

        // The payload of each case; null for the other cases.
        HiddenSpaceDetail::State* hiddenSpace() { return std::get_if<HiddenSpaceDetail::State>(&value); }
        const HiddenSpaceDetail::State* hiddenSpace() const { return std::get_if<HiddenSpaceDetail::State>(&value); }
        const PortraitSubject* portrait() const { return std::get_if<PortraitSubject>(&value); }
        bool isUnreadableFolders() const { return std::holds_alternative<UnreadableFolders>(value); }

        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const { p.field("value", value); }
    };

    // Only the hidden-space panel has logic, so only it has actions.
    struct HiddenSpace {
        HiddenSpaceDetail::Action action;
        bool operator==(const HiddenSpace&) const = default;
    };
    using Action = std::variant<HiddenSpace>;

    // The hidden-space panel's own reducer, given by whoever makes the explorer (it holds the
    // panel's clients).
    using HiddenSpaceReduce =
        std::function<Effect<HiddenSpaceDetail::Action>(HiddenSpaceDetail::State&, const HiddenSpaceDetail::Action&)>;
    HiddenSpaceReduce hiddenSpaceDetail;

    // Runs the panel's reducer on its case and wraps its effects' actions back into this
    // feature's; an action of the panel that arrives while another feature is presented, and
    // everything for the portrait and the unreadable folders, does nothing.
    Effect<Action> reduce(State& state, const Action& action) const;
};

} // namespace ormivale
