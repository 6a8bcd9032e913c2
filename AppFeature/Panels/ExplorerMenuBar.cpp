/*
 * Builds the menus from a model of the application's state and the focused window, then keeps the
 * live actions in step by comparing each new model with the last. The store's observation calls
 * refresh(), which walks old and new entries side by side and changes what differs. A triggered
 * item goes through perform(), which refreshes, finds the entry by its id and passes it to a
 * handler, the focused store or the application's store. The methods share actions_, from id to
 * live action, and model_, which has to describe what the menus show now, because the comparison
 * goes by position.
 */
#include "AppFeature/Panels/ExplorerMenuBar.hpp"

#include "AppFeature/Help/HelpShortcut.hpp"
#include "AppFeature/Panels/MenuAltChordGuard.hpp"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalBlocker>

#include <algorithm>

namespace ormivale {
namespace {

// The first menu opens with its first item current, as F10 opens menus elsewhere on the desktop.
void openFirstMenu(QMenuBar& menuBar) {
    const QList<QAction*> menus = menuBar.actions();
    const auto first = std::find_if(menus.begin(), menus.end(), [](QAction* menu) {
        return menu->isVisible() && menu->isEnabled() && menu->menu();
    });
    // With no usable menu nothing opens, and the key press has no effect.
    if (first == menus.end()) return;
    menuBar.setActiveAction(*first);
    QMenu* menu = (*first)->menu();
    for (QAction* item : menu->actions())
        if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
            menu->setActiveAction(item);
            break;
        }
}

} // namespace

ExplorerMenuBar::ExplorerMenuBar(QMenuBar& menuBar, ExplorerViewStore application, FocusedValue focused,
                                 MenuBarHandlers handlers)
    : QObject(&menuBar), menuBar_(&menuBar), application_(std::move(application)), focused_(std::move(focused)),
      handlers_(std::move(handlers)) {
    model_ = menuBarModel(focused_ ? focused_() : std::nullopt, application_.state());
    // The texts are made for the whole list at once, since an entry's mnemonic depends on its
    // neighbours; titles[index] belongs to menus[index].
    const std::vector<QString> titles = menuActionTexts(model_.menus);
    for (size_t index = 0; index < model_.menus.size(); ++index) {
        const MenuEntry& entry = model_.menus[index];
        QMenu* menu = menuBar.addMenu(titles[index]);
        new MenuAltChordGuard(*menu);
        actions_[entry.id] = menu->menuAction();
        configure(*menu->menuAction(), entry, titles[index]);
        fill(*menu, entry.entries);
        if (entry.id == QLatin1String("help") && handlers_.fillHelpMenu) handlers_.fillHelpMenu(*menu);
    }
    // F10 reaches the menus from the keyboard wherever the focus is in the window.
    auto* openMenus = new QShortcut(&menuBar);
    openMenus->setKeys(menuItemShortcut("menuBar")->keys);
    openMenus->setContext(Qt::WindowShortcut);
    connect(openMenus, &QShortcut::activated, this, [this] {
        if (menuBar_) openFirstMenu(*menuBar_);
    });
    // Observing starts last, once model_ and actions_ are filled, because refresh() compares
    // against the one and looks items up in the other.
    observation_ = application_.observe([this] { refresh(); });
}

ExplorerMenuBar::~ExplorerMenuBar() = default;

// The map holds guarded pointers, so the id of an action that Qt has already deleted gives null,
// just like an unknown id.
QAction* ExplorerMenuBar::action(const QString& id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second.data();
}

// The top-level menus are taken to keep their number and order: model_ is read at the new model's
// index, and no menu is added or removed here. Only the entries inside a menu may change shape.
void ExplorerMenuBar::refresh() {
    if (!menuBar_) return;
    MenuBarModel model = menuBarModel(focused_ ? focused_() : std::nullopt, application_.state());
    if (model == model_) return;
    const std::vector<QString> titles = menuActionTexts(model.menus);
    for (size_t index = 0; index < model.menus.size(); ++index) {
        QAction* menuAction = action(model.menus[index].id);
        if (!menuAction || !menuAction->menu()) continue;
        configure(*menuAction, model.menus[index], titles[index]);
        update(*menuAction->menu(), model_.menus[index].entries, model.menus[index].entries);
    }
    // Replaced last, since update() reads the old entries out of model_ during the loop.
    model_ = std::move(model);
}

// Compares ids and kinds in order, and nothing else: a new title, check or enabled state keeps the
// shape, while two swapped items change it. Submenu contents are not looked into, as update()
// compares them when it descends.
bool ExplorerMenuBar::sameShape(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t index = 0; index < a.size(); ++index)
        if (a[index].id != b[index].id || a[index].kind != b[index].kind) return false;
    return true;
}

void ExplorerMenuBar::update(QMenu& menu, const std::vector<MenuEntry>& old, const std::vector<MenuEntry>& entries) {
    if (!sameShape(old, entries)) {
        // The items of the list changed (recent folders, disks): the menu is made again, after the
        // event that may be running one of its items.
        std::vector<const std::vector<MenuEntry>*> gone{&old};
        // Walks the old entries with a stack of lists, so that the ids inside submenus go too.
        // This has to come before fill(), which registers the new actions, often under the same
        // ids.
        while (!gone.empty()) {
            const auto* list = gone.back();
            gone.pop_back();
            for (const MenuEntry& entry : *list) {
                actions_.erase(entry.id);
                if (!entry.entries.empty()) gone.push_back(&entry.entries);
            }
        }
        for (QAction* stale : menu.actions()) {
            menu.removeAction(stale);
            // A submenu owns its menu action, so deleting the submenu takes the action with it. An
            // action with some other parent is only removed from the menu, not deleted.
            if (QMenu* submenu = stale->menu(); submenu && submenu->parent() == &menu) submenu->deleteLater();
            else if (stale->parent() == &menu) stale->deleteLater();
        }
        // The radio groups are children of the menu, not of its items, so they would pile up with
        // each rebuild.
        for (QActionGroup* group : menu.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) group->deleteLater();
        fill(menu, entries);
        return;
    }
    // A title that changed may move the mnemonics of the entries after it.
    const std::vector<QString> oldTexts = menuActionTexts(old);
    const std::vector<QString> texts = menuActionTexts(entries);
    for (size_t index = 0; index < entries.size(); ++index) {
        if (entries[index] == old[index] && texts[index] == oldTexts[index]) continue;
        QAction* entryAction = action(entries[index].id);
        if (!entryAction) continue;
        configure(*entryAction, entries[index], texts[index]);
        // The shapes matched above, so old[index] is the same submenu and its entries can be
        // compared in turn.
        if (entries[index].kind == MenuEntry::Kind::submenu && entryAction->menu())
            update(*entryAction->menu(), old[index].entries, entries[index].entries);
    }
}

void ExplorerMenuBar::fill(QMenu& menu, const std::vector<MenuEntry>& entries) {
    // The checkable items under a section heading are one choice: a radio group.
    QActionGroup* choice = nullptr;
    const std::vector<QString> texts = menuActionTexts(entries);
    for (size_t index = 0; index < entries.size(); ++index) {
        const MenuEntry& entry = entries[index];
        QAction* added = nullptr;
        switch (entry.kind) {
        case MenuEntry::Kind::separator:
            added = menu.addSeparator();
            // A separator ends the radio group: checkable items after it stand alone until the
            // next section begins another.
            choice = nullptr;
            break;
        case MenuEntry::Kind::section:
            added = menu.addSection(entry.title);
            choice = new QActionGroup(&menu);
            choice->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            break;
        case MenuEntry::Kind::submenu: {
            QMenu* submenu = menu.addMenu(texts[index]);
            fill(*submenu, entry.entries);
            added = submenu->menuAction();
            break;
        }
        case MenuEntry::Kind::item:
            // The connection keeps a copy of the id, not the entry, because the entry belongs to a
            // model that refresh() replaces.
            added = menu.addAction(texts[index]);
            // Only a person's choice acts: `triggered`, never `toggled`.
            connect(added, &QAction::triggered, this, [this, id = entry.id] { perform(id); });
            break;
        }
        // Items, submenus, sections and separators of all menus share this one map, so an id has
        // to be unique across the whole menu bar. A repeated id would leave the earlier action out
        // of reach of later updates.
        actions_[entry.id] = added;
        configure(*added, entry, texts[index]);
        // This asks whether isChecked has a value, not whether it is true: unchecked choices join
        // the group as well, and plain commands under the heading stay out.
        if (choice && entry.kind == MenuEntry::Kind::item && entry.isChecked) choice->addAction(added);
    }
}

void ExplorerMenuBar::configure(QAction& action, const MenuEntry& entry, const QString& text) {
    const QSignalBlocker blocker(&action);
    if (entry.kind == MenuEntry::Kind::separator) return;
    action.setText(text);
    action.setEnabled(entry.isEnabled);
    // Menus, submenus and sections take only a text and an enabled state; the rest is for items.
    if (entry.kind != MenuEntry::Kind::item) return;
    action.setShortcuts(entry.shortcuts);
    // An empty name leaves an icon set earlier in place.
    if (!entry.iconName.isEmpty()) action.setIcon(QIcon::fromTheme(entry.iconName));
    // Checkable comes first, since a check counts only on a checkable action.
    action.setCheckable(entry.isChecked.has_value());
    if (entry.isChecked) action.setChecked(*entry.isChecked);
    // An entry without a shell command matches none of these and gets NoRole. Qt's default role
    // would let macOS move an item to the application menu because of its title.
    if (entry.shell == ShellCommand::settings) action.setMenuRole(QAction::PreferencesRole);
    else if (entry.shell == ShellCommand::quit) action.setMenuRole(QAction::QuitRole);
    else if (entry.shell == ShellCommand::about) action.setMenuRole(QAction::AboutRole);
    else action.setMenuRole(QAction::NoRole);
}

void ExplorerMenuBar::perform(const QString& id) {
    // A checkable item has checked itself; the state decides its check.
    refresh();
    // Looked up after the refresh, so an item that has vanished or been disabled since the menu
    // opened does nothing.
    const MenuEntry* entry = model_.find(id);
    if (!entry || !entry->isEnabled) return;
    // refresh() returns early when the model is unchanged, which would leave the click's own check
    // standing, so the checks are set again here. If A is checked and B is clicked, Qt moves the
    // check to B; both are set from the model, which still names A until the action sent below
    // changes the state.
    if (QAction* chosen = action(id); chosen && entry->isChecked) {
        // In a radio group the click moved the check from its neighbour too: all of them follow the
        // state again.
        QActionGroup* group = chosen->actionGroup();
        for (const auto& [otherID, other] : actions_) {
            if (!other || (other != chosen && (!group || other->actionGroup() != group))) continue;
            const MenuEntry* shown = model_.find(otherID);
            if (!shown || !shown->isChecked) continue;
            const QSignalBlocker blocker(other.data());
            other->setChecked(*shown->isChecked);
        }
    }
    if (entry->shell) {
        const std::function<void()>* handler = nullptr;
        switch (*entry->shell) {
        case ShellCommand::about: handler = &handlers_.about; break;
        case ShellCommand::settings: handler = &handlers_.openSettings; break;
        case ShellCommand::quit: handler = &handlers_.quit; break;
        case ShellCommand::find: handler = &handlers_.focusSearchField; break;
        case ShellCommand::help: handler = &handlers_.openHelp; break;
        }
        // An item with a shell command ends here and reaches no store.
        if (handler && *handler) (*handler)();
        return;
    }
    if (!entry->action) return;
    // Copied, because entry points into model_, which a refresh during the calls below may
    // replace.
    const Explorer::Action action = *entry->action;
    std::optional<ExplorerFocusedValue> focused = focused_ ? focused_() : std::nullopt;
    // An action meant for the focused window is dropped when there is none; it does not fall back
    // to the application's store.
    if (entry->target == MenuEntry::Target::focused) {
        if (focused) focused->store.send(action);
        return;
    }
    // The main window is asked for only when no explorer window is in front; the action goes to
    // the application's store either way.
    if (entry->opensMainWindowFirst && !focused && handlers_.openMainWindow) handlers_.openMainWindow();
    application_.send(action);
}

} // namespace ormivale
