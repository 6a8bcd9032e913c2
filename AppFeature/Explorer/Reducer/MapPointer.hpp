#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

namespace ormivale {

// The user working on the map itself: the pointer, clicks, the arrow keys, the scroll wheel, the
// focus buttons, the path bar, the legend, the preview window and the accessibility elements.
// All of it changes the selection, its focus, the zoomed folder or the highlighted kind at once.

Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TreemapHovered&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TreemapClicked&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TreemapSecondaryClicked&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::SelectionLockToggled&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::ArrowKeyPressed&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::TreemapScrolled&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::FocusButtonTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::PathBarFolderTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::AccessibilityItemFocused&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::AccessibilityItemActivated&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::LegendKindTapped&);
Effect<Explorer::Action> reduceAction(const Explorer&, Explorer::State&, const Explorer::QuickLookURLChanged&);

// Moves the locked selection to the neighbouring item on the key's side; nothing when the
// selection is not locked, not laid out, or already at that edge of the map.
void moveSelection(Explorer::ArrowKey key, Explorer::State& state);

} // namespace ormivale
