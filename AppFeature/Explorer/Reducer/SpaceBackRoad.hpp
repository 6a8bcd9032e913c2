#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// What deleting the locked item would really give back, measured in the background whenever the
// window reports a new item: a running count of items read, then a result, no result, or the
// notice that the item holds too many items to measure.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SpaceBackSubjectChanged&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SpaceBackProgressed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SpaceBackTooLarge&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SpaceBackResponse&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SpaceBackPresentationChanged&);

// The measuring effect for one subject (made cancellable by its caller). Progress reaches the
// store newest-first: counts the store has not taken when a newer one comes are dropped, and
// the last one is delivered before the outcome.
Effect<Explorer::Action> measureSpaceBack(const SpaceBackClient& client, const SpaceBackSubject& subject);

} // namespace ormivale
