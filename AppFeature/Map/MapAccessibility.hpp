#pragma once

#include <functional>

class QAccessibleEvent;

namespace ormivale {

class TreemapView;

// Assistive technology reads the map through these: the map is one container with named
// actions, and its children are the listed items, the available space and the summary of the
// items left out. Installed once, by the first map.
void installMapAccessibility();

struct MapAccessibilityModel;

// The map's texts or children may have changed from `before`: tells assistive technology what did.
void mapAccessibilityChanged(TreemapView* view, const MapAccessibilityModel& before);
// The accessibility cursor moved to follow the selection: onto another listed item, or onto the
// map itself (the lock on the zoomed folder, or no lock).
void mapAccessibilityFocusFollowed(TreemapView* view);

// Every event the maps tell assistive technology goes to `listener` too while one is set (none:
// empty): Qt passes events on only while a screen reader's bridge is active, which a test has not.
void setMapAccessibilityListener(std::function<void(QAccessibleEvent&)> listener);

} // namespace ormivale
