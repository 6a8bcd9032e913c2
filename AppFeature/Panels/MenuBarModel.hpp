#pragma once

#include "AppFeature/Explorer/Explorer.hpp"
#include "AppFeature/Panels/ExplorerFocusedValue.hpp"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// What an item does that is not an explorer action: the application's own windows and keys.
enum class ShellCommand { about, settings, quit, find, help };

// One entry of a menu: an item, a separator, a section heading or a submenu. Titles are ready
// for QAction: names from outside have their "&" doubled.
struct MenuEntry {
    enum class Kind { item, separator, section, submenu };
    enum class Target { application, focused };

    Kind kind = Kind::item;
    QString id; // stable across states: "file.scanAgain", "recent.2", "filter.size.1"
    QString title;
    QList<QKeySequence> shortcuts; // the first is the one the menu shows
    QString iconName;
    bool isEnabled = true;
    std::optional<bool> isChecked; // set: the item carries a check mark when true
    // What choosing the item sends, and to which store.
    std::optional<Explorer::Action> action;
    Target target = Target::focused;
    // Items that need no map open the main window first when no explorer window is in front.
    bool opensMainWindowFirst = false;
    std::optional<ShellCommand> shell;
    std::vector<MenuEntry> entries; // of a submenu

    bool operator==(const MenuEntry&) const = default;
};

struct MenuBarModel {
    std::vector<MenuEntry> menus; // each a submenu entry
    bool operator==(const MenuBarModel&) const = default;

    // The entry with that id, at any depth.
    const MenuEntry* find(const QString& id) const;
    // Every entry in menu order, each submenu before its entries.
    std::vector<const MenuEntry*> allEntries() const;
};

// The menu bar: "Ormivale", File, Edit, View, Selection and Help (whose contents beyond its
// search field and Help item the application adds). `focused` is the explorer window in front,
// none when another window is; `application` is the state of the application's store, whose
// recent folders and disks the File menu offers.
MenuBarModel menuBarModel(const std::optional<ExplorerFocusedValue>& focused, const Explorer::State& application);

// The File menu's "Open Recent" and the View menu's "Filter" on their own, as the menu bar and
// the toolbar's filter button show them.
MenuEntry openRecentMenu(const Explorer::State& application);
// `state`: the focused window's state; none without one.
MenuEntry filterMenu(const Explorer::State* state);
// The choices of the filter menu: size and age pickers, then "Show All Items".
std::vector<MenuEntry> filterMenuEntries(const Explorer::State& state);

// The texts the entries' actions show: items and submenus with a mnemonic of its own in their
// menu, sections with their heading, separators none.
std::vector<QString> menuActionTexts(const std::vector<MenuEntry>& entries);

// "Any Time", "In the Past Week", …
QString ageFilterTitle(AgeFilter filter);

// The toolbar's filter button: its tooltip, and what it tells assistive technology.
inline constexpr const char* filterButtonToolTip = "Highlight files by size or by when they were last modified";

} // namespace ormivale
