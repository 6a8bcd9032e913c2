#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// The eleven commands on the map and its selection. Menus, the context menu, the toolbar and
// accessibility send them as `CommandInvoked`; the focus buttons, the scroll wheel, activating
// an item and the largest-items list reach the same `perform`.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::CommandInvoked&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PathCopied&);

// Runs the command when the state allows it (`canPerform`); otherwise nothing changes. The
// file actions capture their item when the command runs, so a later selection cannot redirect
// them.
Effect<Explorer::Action> perform(const Explorer& explorer, Explorer::Command command, Explorer::State& state);

} // namespace ormivale
