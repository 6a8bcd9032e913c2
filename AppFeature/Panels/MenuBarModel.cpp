/*
 * Computes the menu bar as a tree of plain values from the front window's focused value and the
 * application's state. The helpers at the top fill single entries, and menuBarModel() puts them
 * together with the submenus that openRecentMenu(), scanDiskMenu() and filterMenu() build. Each
 * explorer item carries the action to send and which store receives it, while shell items carry a
 * command instead. Nothing is kept between calls: a changed state means building a new model,
 * which can be compared with the old one by value. The finished tree is read through allEntries()
 * and find(), and menuActionTexts() derives the visible texts of one menu level.
 */
#include "AppFeature/Panels/MenuBarModel.hpp"

#include "AppFeature/Help/HelpShortcut.hpp"
#include "AppFeature/Map/PathBarModel.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Text/MenuMnemonics.hpp"

namespace ormivale {
namespace {

using Kind = MenuEntry::Kind;
using Target = MenuEntry::Target;

// The length is passed on because a string_view need not end in a null character.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

MenuEntry separator(QString id) {
    MenuEntry entry;
    entry.kind = Kind::separator;
    entry.id = std::move(id);
    return entry;
}

MenuEntry section(QString id, QString title) {
    MenuEntry entry;
    entry.kind = Kind::section;
    entry.id = std::move(id);
    entry.title = std::move(title);
    return entry;
}

MenuEntry submenu(QString id, QString title, std::vector<MenuEntry> entries, bool isEnabled = true) {
    MenuEntry entry;
    entry.kind = Kind::submenu;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.isEnabled = isEnabled;
    entry.entries = std::move(entries);
    return entry;
}

// A name that the shortcut table lacks gives an item without shortcuts, not a failure.
QList<QKeySequence> keysOf(std::string_view menuItem) {
    const KeyedCommand* item = menuItemShortcut(menuItem);
    return item ? item->keys : QList<QKeySequence>{};
}

// Gives a null string for a name that the shortcut table lacks, so the entry would show no text.
QString titleOf(std::string_view menuItem) {
    const KeyedCommand* item = menuItemShortcut(menuItem);
    return item ? item->title : QString();
}

// Leaves isChecked and shell unset: the entry has no check mark, and its effect is the given
// action. Callers add what differs, such as the check marks in filterMenuEntries().
MenuEntry item(QString id, QString title, QList<QKeySequence> shortcuts, bool isEnabled,
               std::optional<Explorer::Action> action, Target target) {
    MenuEntry entry;
    entry.id = std::move(id);
    entry.title = std::move(title);
    entry.shortcuts = std::move(shortcuts);
    entry.isEnabled = isEnabled;
    entry.action = std::move(action);
    entry.target = target;
    return entry;
}

// Passes no explorer action, so the shell command alone says what the item does.
MenuEntry shellItem(QString id, QString title, QList<QKeySequence> shortcuts, ShellCommand command, bool isEnabled = true) {
    MenuEntry entry = item(std::move(id), std::move(title), std::move(shortcuts), isEnabled, std::nullopt, Target::application);
    entry.shell = command;
    return entry;
}

// An item that can start work without a map: it reaches the application's store, opening the
// main window first when none is in front.
MenuEntry startingItem(QString id, QString title, QList<QKeySequence> shortcuts, Explorer::Action action) {
    // Enabled in every state, since a missing window is made up for by opening one.
    MenuEntry entry = item(std::move(id), std::move(title), std::move(shortcuts), true, std::move(action), Target::application);
    entry.opensMainWindowFirst = true;
    return entry;
}

// The id is made from the enum's number, so the command with value 3 becomes "command.3", and
// reordering Explorer::Command changes the ids. Without a focused window the entry stays in its
// menu but is disabled; with one, it is enabled only while the window lists the command as
// available.
MenuEntry commandItem(const std::optional<ExplorerFocusedValue>& focused, Explorer::Command command) {
    return item(QStringLiteral("command.") + QString::number(int(command)), fromView(title(command)),
                {QKeySequence(fromView(keyboardShortcut(command)))},
                focused && focused->availableCommands.contains(command), Explorer::CommandInvoked{command}, Target::focused);
}

// The ids count positions, not disks: the third volume is "disk.2", and when an earlier volume
// goes away the same id stands for another disk. The action holds the volume's own url, so it does
// not depend on the position.
MenuEntry scanDiskMenu(const Explorer::State& application) {
    std::vector<MenuEntry> disks;
    for (size_t index = 0; index < application.volumes.size(); ++index) {
        const Volume& volume = application.volumes[index];
        MenuEntry disk = startingItem(QStringLiteral("disk.") + QString::number(index), actionText(volume.name), {},
                                      Explorer::OfferedFolderChosen{volume.url});
        disk.iconName = volumeIconName(volume);
        disks.push_back(std::move(disk));
    }
    // Read before the list is moved: inside the call below, the order in which the arguments are
    // evaluated is not fixed, so the test could see an emptied list.
    const bool hasDisks = !disks.empty();
    return submenu(QStringLiteral("file.scanDisk"), QStringLiteral("Scan Disk"), std::move(disks), hasDisks);
}

} // namespace

// Walks the tree depth first with a stack of its own instead of recursion. Children are pushed in
// reverse so that the first one is popped first: for File holding A and B, File is popped, B and A
// are pushed, and A comes next, followed by A's own entries before B. The pointers lead into this
// model's vectors, so they hold only while the model lives and its entries are not changed.
std::vector<const MenuEntry*> MenuBarModel::allEntries() const {
    std::vector<const MenuEntry*> entries;
    std::vector<const MenuEntry*> pending;
    for (auto it = menus.rbegin(); it != menus.rend(); ++it) pending.push_back(&*it);
    while (!pending.empty()) {
        const MenuEntry* entry = pending.back();
        pending.pop_back();
        entries.push_back(entry);
        for (auto it = entry->entries.rbegin(); it != entry->entries.rend(); ++it) pending.push_back(&*it);
    }
    return entries;
}

// Collects the whole tree on each call and returns the first match in menu order, or null when no
// entry has the id. The pointer leads into this model, so do not call this on a temporary and keep
// the result.
const MenuEntry* MenuBarModel::find(const QString& id) const {
    for (const MenuEntry* entry : allEntries())
        if (entry->id == id) return entry;
    return nullptr;
}

// The result runs parallel to the entries: text i belongs to entry i. Separators and sections
// therefore keep a slot with an empty title while mnemonics are given out, instead of being left
// out.
std::vector<QString> menuActionTexts(const std::vector<MenuEntry>& entries) {
    std::vector<QString> titles;
    titles.reserve(entries.size());
    for (const MenuEntry& entry : entries)
        titles.push_back(entry.kind == MenuEntry::Kind::item || entry.kind == MenuEntry::Kind::submenu ? entry.title
                                                                                                       : QString());
    std::vector<QString> texts = withMnemonics(titles);
    // Section headings are put back as they are, after the mnemonics, so they get none.
    for (size_t index = 0; index < entries.size(); ++index)
        if (entries[index].kind == MenuEntry::Kind::section) texts[index] = entries[index].title;
    return texts;
}

// The switch has no default, so compilers can warn when a new filter lacks a title; a value
// outside the enum gives a null string.
QString ageFilterTitle(AgeFilter filter) {
    switch (filter) {
    case AgeFilter::any: return QStringLiteral("Any Time");
    case AgeFilter::pastWeek: return QStringLiteral("In the Past Week");
    case AgeFilter::pastMonth: return QStringLiteral("In the Past Month");
    case AgeFilter::pastYear: return QStringLiteral("In the Past Year");
    case AgeFilter::overAYear: return QStringLiteral("Over a Year Ago");
    }
    return {};
}

// Two recent folders give "recent.0", "recent.1", the separator and "Clear Menu". With no folders
// the submenu is empty and disabled, so there is never a lone "Clear Menu". As with disks, the
// number in an id is a position in the current list.
MenuEntry openRecentMenu(const Explorer::State& application) {
    std::vector<MenuEntry> entries;
    for (size_t index = 0; index < application.recentFolders.size(); ++index) {
        const RecentFolder& folder = application.recentFolders[index];
        entries.push_back(startingItem(QStringLiteral("recent.") + QString::number(index), actionText(folder.title), {},
                                       Explorer::OfferedFolderChosen{folder.url}));
    }
    // Taken before the separator and "Clear Menu" are added and before the list is moved away, so
    // it speaks of folders only.
    const bool hasFolders = !entries.empty();
    if (hasFolders) {
        entries.push_back(separator(QStringLiteral("recent.separator")));
        entries.push_back(item(QStringLiteral("recent.clear"), QStringLiteral("Clear Menu"), {}, true,
                               Explorer::ClearRecentFoldersMenuItemChosen{}, Target::application));
    }
    return submenu(QStringLiteral("file.openRecent"), QStringLiteral("Open Recent"), std::move(entries), hasFolders);
}

// Every size and age choice sends its own filter to the focused window's store. The ids use the
// position in allSizeFilters and allAgeFilters, so "filter.size.1" is the second size, and
// reordering those lists changes what an id means.
std::vector<MenuEntry> filterMenuEntries(const Explorer::State& state) {
    std::vector<MenuEntry> entries;
    entries.push_back(section(QStringLiteral("filter.size"), QStringLiteral("Size")));
    for (size_t index = 0; index < allSizeFilters.size(); ++index) {
        const SizeFilter filter = allSizeFilters[index];
        MenuEntry choice = item(QStringLiteral("filter.size.") + QString::number(index), QString::fromStdString(title(filter)),
                                {}, true, Explorer::SizeFilterChosen{filter}, Target::focused);
        // False is stored too: an unset value means an item without a check mark, false means one
        // that is unchecked now.
        choice.isChecked = state.sizeFilter == filter;
        entries.push_back(std::move(choice));
    }
    entries.push_back(section(QStringLiteral("filter.age"), QStringLiteral("Modified")));
    for (size_t index = 0; index < allAgeFilters.size(); ++index) {
        const AgeFilter filter = allAgeFilters[index];
        MenuEntry choice = item(QStringLiteral("filter.age.") + QString::number(index), ageFilterTitle(filter), {}, true,
                                Explorer::AgeFilterChosen{filter}, Target::focused);
        choice.isChecked = state.ageFilter == filter;
        entries.push_back(std::move(choice));
    }
    entries.push_back(separator(QStringLiteral("filter.separator")));
    // Enabled only while a filter is set, since otherwise there is nothing to clear.
    entries.push_back(item(QStringLiteral("filter.showAll"), QStringLiteral("Show All Items"), {}, state.hasFilters(),
                           Explorer::FiltersCleared{}, Target::focused));
    return entries;
}

// A null state gives an empty, disabled submenu. A state whose root has no value gives the full
// list of choices, but the submenu is still disabled.
MenuEntry filterMenu(const Explorer::State* state) {
    return submenu(QStringLiteral("view.filter"), QStringLiteral("Filter"), state ? filterMenuEntries(*state) : std::vector<MenuEntry>{},
                   state && state->root.has_value());
}

// Items that do not apply are disabled, not left out, so the fixed menus keep their shape whatever
// is in front. Each read through `focused` comes after a test of hasWindow, because the optional
// is empty when another window is in front.
MenuBarModel menuBarModel(const std::optional<ExplorerFocusedValue>& focused, const Explorer::State& application) {
    using Command = Explorer::Command;
    const bool hasWindow = focused.has_value();
    const bool canScanAgain = hasWindow && focused->canScanAgain;
    MenuBarModel model;

    model.menus.push_back(submenu(
        QStringLiteral("app"), QStringLiteral("Ormivale"),
        {shellItem(QStringLiteral("app.about"), QStringLiteral("About Ormivale"), {}, ShellCommand::about),
         separator(QStringLiteral("app.separator1")),
         shellItem(QStringLiteral("app.settings"), titleOf("settings"), keysOf("settings"), ShellCommand::settings),
         separator(QStringLiteral("app.separator2")),
         shellItem(QStringLiteral("app.quit"), titleOf("quit"), keysOf("quit"), ShellCommand::quit)}));

    // This menu serves two stores. Scanning a folder, opening a scan and the recent and disk lists
    // go to the application and work without a window; the other items go to the focused window.
    // canScanAgain gates saving and comparing as well as scanning again. The compare item keeps
    // its id and action while its title changes, so the receiver decides from its own state
    // whether to start or stop.
    model.menus.push_back(submenu(
        QStringLiteral("file"), QStringLiteral("File"),
        {startingItem(QStringLiteral("file.scanFolder"), QStringLiteral("Scan Folder\u2026"), keysOf("scanFolder"),
                      Explorer::ScanButtonTapped{}),
         openRecentMenu(application), scanDiskMenu(application),
         item(QStringLiteral("file.scanAgain"), QStringLiteral("Scan Again"), keysOf("scanAgain"), canScanAgain,
              Explorer::ScanAgainButtonTapped{}, Target::focused),
         separator(QStringLiteral("file.separator")),
         startingItem(QStringLiteral("file.openScan"), QStringLiteral("Open Scan\u2026"), keysOf("openScan"),
                      Explorer::OpenScanMenuItemChosen{}),
         item(QStringLiteral("file.saveScan"), QStringLiteral("Save Scan\u2026"), keysOf("saveScan"), canScanAgain,
              Explorer::SaveScanMenuItemChosen{}, Target::focused),
         item(QStringLiteral("file.sharePortrait"), QStringLiteral("Share Disk Portrait\u2026"), {},
              hasWindow && focused->canSharePortrait, Explorer::PortraitMenuItemChosen{}, Target::focused),
         item(QStringLiteral("file.compare"),
              hasWindow && focused->isComparing ? QStringLiteral("Stop Comparing") : QStringLiteral("Compare with Saved Scan\u2026"),
              keysOf("compareWithSavedScan"), canScanAgain, Explorer::CompareMenuItemChosen{}, Target::focused)}));

    model.menus.push_back(submenu(
        QStringLiteral("edit"), QStringLiteral("Edit"),
        {submenu(QStringLiteral("edit.findMenu"), QStringLiteral("Find"),
                 {shellItem(QStringLiteral("edit.find"), QStringLiteral("Find\u2026"), keysOf("find"), ShellCommand::find,
                            hasWindow)})}));

    const bool isShowingLargest = hasWindow && focused->isShowingLargestItems;
    // The largest-files item carries the state it leads to: while the list shows, the title says
    // "Hide" and the action holds false. The model must be built again after each change, or the
    // item would ask for the state already reached. The pointer given to filterMenu() is used only
    // during that call, and the entries hold copies.
    model.menus.push_back(submenu(
        QStringLiteral("view"), QStringLiteral("View"),
        {item(QStringLiteral("view.largestFiles"),
              isShowingLargest ? QStringLiteral("Hide Largest Files") : QStringLiteral("Show Largest Files"),
              keysOf("largestFiles"), hasWindow, Explorer::LargestItemsPresentationChanged{!isShowingLargest},
              Target::focused),
         submenu(QStringLiteral("view.selectionFocus"), QStringLiteral("Selection Focus"),
                 {commandItem(focused, Command::selectionFocusUp), commandItem(focused, Command::selectionFocusDown)}),
         submenu(QStringLiteral("view.levels"), QStringLiteral("Levels"),
                 {commandItem(focused, Command::displayFocusDown), commandItem(focused, Command::displayFocusUp)}),
         submenu(QStringLiteral("view.zoom"), QStringLiteral("Zoom"),
                 {commandItem(focused, Command::zoomIn), commandItem(focused, Command::zoomOut)}),
         filterMenu(hasWindow ? &focused->store.state() : nullptr)}));

    // Each command here is enabled on its own from the window's available commands, so the submenu
    // itself stays enabled even when all of them are not.
    model.menus.push_back(submenu(QStringLiteral("selection"), QStringLiteral("Selection"),
                                  {commandItem(focused, Command::open), commandItem(focused, Command::quickLook),
                                   commandItem(focused, Command::reveal), commandItem(focused, Command::copyPath),
                                   separator(QStringLiteral("selection.separator")),
                                   commandItem(focused, Command::moveToTrash)}));

    const KeyedCommand* help = menuItemShortcut("help");
    model.menus.push_back(submenu(QStringLiteral("help"), QStringLiteral("Help"),
                                  {shellItem(QStringLiteral("help.help"), help->title, help->keys, ShellCommand::help)}));
    return model;
}

} // namespace ormivale
