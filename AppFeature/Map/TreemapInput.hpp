#pragma once

#include "AppFeature/Explorer/Explorer.hpp"

#include <Qt>

#include <optional>

namespace ormivale {

// What the map makes of a key or a click, decided without a widget.
struct TreemapInput {
    TreemapInput() = delete;

    // Arrows, Return (or keypad Enter) and Space held with no modifier. With Ctrl, Alt, Shift or
    // Meta held the key is not the map's: it goes on to the window and its menus. The keypad
    // flag that arrow keys may carry does not count.
    static std::optional<Explorer::Action> keyAction(int key, Qt::KeyboardModifiers modifiers);

    // A right click, or a left click with Ctrl held: the map's secondary click.
    static bool isSecondaryClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);

    // The focus ring shows while the map has focus in the active window and the user drives it
    // with keys (or always uses the keyboard to move around).
    static bool showsFocusRing(bool hasFocus, bool windowIsActive, bool isUsingKeys, bool fullKeyboardAccess) {
        return hasFocus && windowIsActive && (isUsingKeys || fullKeyboardAccess);
    }
};

} // namespace ormivale
