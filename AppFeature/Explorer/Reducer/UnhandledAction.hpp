#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

namespace ormivale {

// The branch of an action no road handles yet. A road's own overload for the action's type is
// not a template, so it always wins over this one.
template <typename Unhandled>
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Unhandled&) {
    reportRuntimeIssue("Explorer: no branch handles " + typeName<Unhandled>() + ".");
    return Effect<Explorer::Action>::none();
}

} // namespace ormivale
