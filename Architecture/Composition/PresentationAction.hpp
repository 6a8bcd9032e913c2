#pragma once

#include "Architecture/Testing/FieldPrinter.hpp"

#include <optional>
#include <string>
#include <utility>

namespace ormivale {

// What a parent's case for a presented child carries: an action of the child, or the
// dismissal of the presentation.
template <typename ChildAction>
class PresentationAction {
public:
    using Child = ChildAction;

    static PresentationAction dismiss() { return PresentationAction(); }
    static PresentationAction presented(ChildAction action) { return PresentationAction(std::move(action)); }

    bool isDismiss() const { return !action_; }
    const ChildAction* presentedAction() const { return action_ ? &*action_ : nullptr; }

    bool operator==(const PresentationAction&) const = default;

    friend std::string describeValue(const PresentationAction& action) {
        return action.action_ ? "presented(" + describeValue(*action.action_) + ")" : std::string("dismiss");
    }

private:
    PresentationAction() = default;
    explicit PresentationAction(ChildAction action) : action_(std::move(action)) {}
    std::optional<ChildAction> action_;
};

} // namespace ormivale
