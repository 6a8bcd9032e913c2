#pragma once

#include "Architecture/Effects/CancelID.hpp"
#include "Architecture/Effects/Send.hpp"
#include "Architecture/Timing/Clock.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ormivale {

// What a reducer asks the store to do after an action: a value that tests can inspect ("no
// effect", "cancels resize", "sends scanStopped") instead of an opaque closure. The store runs it
// (see EffectRuntime); a body runs on a worker thread and reaches the state only through `Send`.
template <typename Action>
class Effect {
public:
    using Body = std::function<void(Send<Action>)>;

    enum class Kind {
        none,         // nothing to do
        send,         // reduce one action right after the current one, before anything queued
        run,          // a body on a worker thread
        cancellable,  // the inner effect, named for cancellation
        cancel,       // stops every running effect with an equal name
        merge,        // parts started together, in order
        concatenate,  // each part started when the previous one has ended
        dismiss,      // closes the presented feature whose effect this is
    };

    struct Cancellable {
        CancelID id;
        bool cancelInFlight;
        Effect inner;
    };

    Effect() = default;

    static Effect none() { return Effect(); }
    static Effect send(Action action) { return Effect(Node{std::move(action)}); }
    static Effect run(Body body) { return Effect(Node{RunNode{std::move(body)}}); }
    static Effect cancel(CancelID id) { return Effect(Node{CancelNode{std::move(id)}}); }
    static Effect dismiss() { return Effect(Node{DismissNode{}}); }

    // Parts that do nothing are left out, so merging no work still reads as "no effect".
    static Effect merge(std::vector<Effect> parts) { return combine<MergeNode>(std::move(parts)); }
    static Effect concatenate(std::vector<Effect> parts) { return combine<ConcatenateNode>(std::move(parts)); }

    // Named for cancellation. With `cancelInFlight`, starting it first cancels the running
    // effects of an equal name; without, it runs beside them.
    Effect cancellable(CancelID id, bool cancelInFlight = false) const {
        if (isNone()) return *this;
        return Effect(Node{Cancellable{std::move(id), cancelInFlight, *this}});
    }

    // Waits for `delay` on the clock first; a newer effect of the same name cancels the wait,
    // and a cancelled wait starts nothing (the search's and the resize's delays).
    Effect debounce(CancelID id, Clock::Duration delay, Clock clock) const {
        auto wait = run([clock = std::move(clock), delay](Send<Action> send) { clock.sleep(delay, send.stopToken()); });
        return concatenate({std::move(wait), *this}).cancellable(std::move(id), true);
    }

    // The same effect for a parent whose action wraps this one. `dismissal`, when given, is the
    // parent action that a `dismiss` of this effect becomes (presentations give it).
    template <typename Parent, typename Embed>
    Effect<Parent> map(Embed embed, std::optional<Parent> dismissal = std::nullopt) const;

    // Inspection.
    Kind kind() const {
        if (!node_) return Kind::none;
        return static_cast<Kind>(node_->value.index() + 1);
    }
    bool isNone() const { return kind() == Kind::none; }
    const Action* sentAction() const { return node_ ? std::get_if<Action>(&node_->value) : nullptr; }
    const Cancellable* cancellation() const { return node_ ? std::get_if<Cancellable>(&node_->value) : nullptr; }
    const CancelID* cancelledID() const {
        auto* cancel = node_ ? std::get_if<CancelNode>(&node_->value) : nullptr;
        return cancel ? &cancel->id : nullptr;
    }
    const Body* body() const {
        auto* run = node_ ? std::get_if<RunNode>(&node_->value) : nullptr;
        return run ? &run->body : nullptr;
    }
    // The parts of a merge or a concatenation; empty for other kinds.
    const std::vector<Effect>& parts() const {
        static const std::vector<Effect> noParts;
        if (!node_) return noParts;
        if (auto* merge = std::get_if<MergeNode>(&node_->value)) return merge->parts;
        if (auto* sequence = std::get_if<ConcatenateNode>(&node_->value)) return sequence->parts;
        return noParts;
    }

    // Whether anywhere in this effect an effect cancels the name (a cancel, or a cancellable
    // that cancels in flight).
    bool cancels(const CancelID& id) const {
        return any([&](const Effect& e) {
            if (auto* cancelled = e.cancelledID()) return *cancelled == id;
            if (auto* c = e.cancellation()) return c->cancelInFlight && c->id == id;
            return false;
        });
    }
    // Whether anywhere in this effect work runs under the name.
    bool runsUnder(const CancelID& id) const {
        return any([&](const Effect& e) {
            auto* c = e.cancellation();
            return c && c->id == id;
        });
    }
    // The actions of `send` effects, in order.
    std::vector<Action> sentActions() const {
        std::vector<Action> actions;
        visit([&](const Effect& e) {
            if (auto* action = e.sentAction()) actions.push_back(*action);
            return false;
        });
        return actions;
    }
    bool runsWork() const {
        return any([](const Effect& e) { return e.kind() == Kind::run; });
    }

private:
    template <typename>
    friend class Effect;

    struct RunNode {
        Body body;
    };
    struct CancelNode {
        CancelID id;
    };
    struct DismissNode {};
    struct MergeNode {
        std::vector<Effect> parts;
    };
    struct ConcatenateNode {
        std::vector<Effect> parts;
    };
    // Order matches `Kind` after `none`.
    struct Node {
        std::variant<Action, RunNode, Cancellable, CancelNode, MergeNode, ConcatenateNode, DismissNode> value;
    };

    explicit Effect(Node node) : node_(std::make_shared<const Node>(std::move(node))) {}

    template <typename Combination>
    static Effect combine(std::vector<Effect> parts) {
        std::erase_if(parts, [](const Effect& e) { return e.isNone(); });
        if (parts.empty()) return none();
        if (parts.size() == 1) return std::move(parts.front());
        return Effect(Node{Combination{std::move(parts)}});
    }

    // Effects nest a few levels at most (a reducer composes them by hand), so walking them
    // recursively is fine.
    template <typename Visitor>
    bool visit(Visitor&& visitor) const {
        if (visitor(*this)) return true;
        if (auto* c = cancellation()) return c->inner.visit(visitor);
        for (const auto& part : parts())
            if (part.visit(visitor)) return true;
        return false;
    }
    template <typename Predicate>
    bool any(Predicate predicate) const {
        return visit([&](const Effect& e) { return predicate(e); });
    }

public:
    // The node the store runs; the runtime switches over it.
    const auto* node() const { return node_.get(); }
    using RunPart = RunNode;
    using CancelPart = CancelNode;
    using DismissPart = DismissNode;
    using MergePart = MergeNode;
    using ConcatenatePart = ConcatenateNode;

private:
    std::shared_ptr<const Node> node_;
};

template <typename Action>
template <typename Parent, typename Embed>
Effect<Parent> Effect<Action>::map(Embed embed, std::optional<Parent> dismissal) const {
    using Mapped = Effect<Parent>;
    if (!node_) return Mapped::none();
    return std::visit(
        [&](const auto& part) -> Mapped {
            using Part = std::decay_t<decltype(part)>;
            if constexpr (std::is_same_v<Part, Action>) {
                return Mapped::send(Parent(embed(part)));
            } else if constexpr (std::is_same_v<Part, RunNode>) {
                return Mapped::run([body = part.body, embed, dismissal](Send<Parent> send) {
                    std::function<void()> dismiss;
                    if (dismissal) dismiss = [send, d = *dismissal] { send(d); };
                    else dismiss = [send] { send.dismiss(); };
                    body(Send<Action>([send, embed](Action&& action) { send(Parent(embed(std::move(action)))); },
                                      send.stopToken(), std::move(dismiss)));
                });
            } else if constexpr (std::is_same_v<Part, Cancellable>) {
                return part.inner.template map<Parent>(embed, dismissal).cancellable(part.id, part.cancelInFlight);
            } else if constexpr (std::is_same_v<Part, CancelNode>) {
                return Mapped::cancel(part.id);
            } else if constexpr (std::is_same_v<Part, DismissNode>) {
                return dismissal ? Mapped::send(*dismissal) : Mapped::dismiss();
            } else {
                std::vector<Mapped> mapped;
                mapped.reserve(part.parts.size());
                for (const auto& p : part.parts) mapped.push_back(p.template map<Parent>(embed, dismissal));
                if constexpr (std::is_same_v<Part, MergeNode>) return Mapped::merge(std::move(mapped));
                else return Mapped::concatenate(std::move(mapped));
            }
        },
        node_->value);
}

} // namespace ormivale
