#pragma once

#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace ormivale::testing {

// A feature whose reducer records every action it sees and returns whatever effect the test
// chooses for it: the framework's rules are shown on it without a real feature around them.
struct Recorder {
    struct Note {
        int value;
        bool operator==(const Note&) const = default;
        void describe(FieldPrinter& p) const { p.field("value", value); }
    };
    struct Begin {
        int value;
        bool operator==(const Begin&) const = default;
        void describe(FieldPrinter& p) const { p.field("value", value); }
    };
    using Action = std::variant<Note, Begin>;
    struct State {
        std::vector<int> seen;
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const { p.field("seen", seen); }
    };

    // The effect for an action; no effect when unset.
    std::function<Effect<Action>(State&, const Action&)> effectFor;

    Effect<Action> reduce(State& state, const Action& action) const {
        state.seen.push_back(std::visit([](const auto& a) { return a.value; }, action));
        return effectFor ? effectFor(state, action) : Effect<Action>::none();
    }
};

inline int valueOf(const Recorder::Action& action) {
    return std::visit([](const auto& a) { return a.value; }, action);
}

} // namespace ormivale::testing
