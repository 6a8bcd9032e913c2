/*
 * Reduces three actions over a small state: a view is counted and starts a five-second wait in an
 * effect, the end of that wait comes back as PreviewLoaded and sets the flag, and closing returns
 * a dismissal for whoever presents the feature. The clock is a member, so a test can move the wait
 * along by hand.
 */
#pragma once

#include "Architecture/Effects/Effect.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "Architecture/Timing/Clock.hpp"

#include <chrono>
#include <string>
#include <variant>

namespace ormivale::example {

// A child feature presented over the search: it counts views and, a while after being viewed,
// loads a preview; it can close itself.
struct ItemDetails {
    struct State {
        std::string item;
        int views = 0;
        bool isPreviewLoaded = false;
        bool operator==(const State&) const = default;
        void describe(FieldPrinter& p) const {
            p.field("item", item).field("views", views).field("isPreviewLoaded", isPreviewLoaded);
        }
    };
    struct Viewed {
        bool operator==(const Viewed&) const = default;
    };
    struct PreviewLoaded {
        bool operator==(const PreviewLoaded&) const = default;
    };
    struct CloseTapped {
        bool operator==(const CloseTapped&) const = default;
    };
    using Action = std::variant<Viewed, PreviewLoaded, CloseTapped>;

    Clock clock;

    Effect<Action> reduce(State& state, const Action& action) const {
        using E = Effect<Action>;
        if (std::holds_alternative<Viewed>(action)) {
            ++state.views;
            // The clock is copied into the body, which may run on after reduce has returned and
            // after this feature value is gone.
            return E::run([clock = clock](Send<Action> send) {
                // A wait ended by the stop token gives false, so a cancelled effect sends nothing.
                if (clock.sleep(std::chrono::seconds(5), send.stopToken())) send(PreviewLoaded{});
            });
        }
        if (std::holds_alternative<PreviewLoaded>(action)) {
            state.isPreviewLoaded = true;
            return E::none();
        }
        // CloseTapped is the one action left here. The state stays untouched, as removing it is up
        // to the presenter.
        return E::dismiss();
    }
};

} // namespace ormivale::example
