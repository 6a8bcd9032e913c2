#pragma once

namespace ormivale {

class TreemapView;

// Assistive technology reads the map through these: the map is one container with named
// actions, and its children are the listed items, the available space and the summary of the
// items left out. Installed once, by the first map.
void installMapAccessibility();

struct MapAccessibilityModel;

// The map's texts or children may have changed from `before`: tells assistive technology what did.
void mapAccessibilityChanged(TreemapView* view, const MapAccessibilityModel& before);
// The accessibility cursor moved to follow the selection onto another listed item.
void mapAccessibilityFocusFollowed(TreemapView* view);

} // namespace ormivale
