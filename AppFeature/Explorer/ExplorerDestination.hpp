#pragma once

#include "AppFeature/DiskSpace/HiddenSpaceDetail.hpp"
#include "AppFeature/Portrait/DiskPortraitSheet.hpp"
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
        std::variant<HiddenSpaceDetail::State, DiskPortraitSheet::State, UnreadableFolders> value;

        static State hiddenSpace(HiddenSpaceDetail::State detail) { return State{std::move(detail)}; }
        // A portrait sheet starts afresh from its subject at every presentation.
        static State portrait(PortraitSubject subject) { return State{DiskPortraitSheet::State(std::move(subject))}; }
        static State unreadableFolders() { return State{UnreadableFolders{}}; }

        // The payload of each case; null for the other cases.
        HiddenSpaceDetail::State* hiddenSpace() { return std::get_if<HiddenSpaceDetail::State>(&value); }
        const HiddenSpaceDetail::State* hiddenSpace() const { return std::get_if<HiddenSpaceDetail::State>(&value); }
        DiskPortraitSheet::State* portrait() { return std::get_if<DiskPortraitSheet::State>(&value); }
        const DiskPortraitSheet::State* portrait() const { return std::get_if<DiskPortraitSheet::State>(&value); }
        bool isUnreadableFolders() const { return std::holds_alternative<UnreadableFolders>(value); }

        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const { p.field("value", value); }
    };

    // The hidden-space panel and the portrait sheet have logic, so only they have actions.
    struct HiddenSpace {
        HiddenSpaceDetail::Action action;
        bool operator==(const HiddenSpace&) const = default;
    };
    struct Portrait {
        DiskPortraitSheet::Action action;
        bool operator==(const Portrait&) const = default;
    };
    using Action = std::variant<HiddenSpace, Portrait>;

    // The hidden-space panel's own reducer, given by whoever makes the explorer (it holds the
    // panel's clients).
    using HiddenSpaceReduce =
        std::function<Effect<HiddenSpaceDetail::Action>(HiddenSpaceDetail::State&, const HiddenSpaceDetail::Action&)>;
    HiddenSpaceReduce hiddenSpaceDetail;

    // Runs the panel's or the sheet's reducer on its case and wraps its effects' actions back into
    // this feature's; an action of a feature that is not the one presented does nothing.
    Effect<Action> reduce(State& state, const Action& action) const;
};

} // namespace ormivale
