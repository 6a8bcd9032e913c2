#pragma once

#include "AppFeature/Demo/DemoScript.hpp"
#include "OrmivaleCore/Geometry/Point.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// What a demo run drives besides the explorer's store: the application's windows, menus and
// keyboard, as a person would use them. Every member runs on the main thread and returns at
// once; a failure is the sentence the run reports for its line. `QtDemoDriver` is the live one.
class DemoDriver {
public:
    virtual ~DemoDriver() = default;

    // --- Key window ---
    // Picks the window to make key: the main window, else the first visible window that is not a
    // dialog, tool window or popup. False when there is none.
    virtual bool chooseWindowToMakeKey() = 0;
    // Whether the chosen window is the active window now.
    virtual bool isChosenWindowKey() = 0;
    // Asks the window system to activate the application and raise the chosen window.
    virtual void activateChosenWindow() = 0;
    // Queues a press and release of the key to the active window (else the main or first visible
    // window), to be delivered after the events already waiting.
    virtual std::optional<std::string> sendKey(const DemoScript::KeyPress& key) = 0;

    // --- Menus ---
    // Finds the menu of the menu bar by its titles and keeps it for `popUpFoundMenu`.
    virtual bool findMenuBarMenu(const std::vector<std::string>& titles) = 0;
    // Has the found menu pop up near the top-left corner of the active window, on a later turn of
    // the event loop.
    virtual std::optional<std::string> popUpFoundMenu() = 0;
    // Whether a menu is open (the first that opened while none was, until it closes).
    virtual bool isMenuOpen() = 0;
    // Chooses the item with the title in the open menu and closes the menu.
    virtual std::optional<std::string> chooseMenuItem(const std::string& title) = 0;
    // Has the map's shortcut menu pop up at a point of the map, on a later turn of the event loop.
    virtual std::optional<std::string> popUpShortcutMenu(Point point) = 0;
};

} // namespace ormivale
