#pragma once

#include "AppFeature/Panels/MenuBarModel.hpp"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

class QAction;
class QMenu;
class QMenuBar;

namespace ormivale {

// What the menu bar's items that are not explorer actions do. Unset members leave their items
// doing nothing.
struct MenuBarHandlers {
    std::function<void()> openMainWindow;
    std::function<void()> about;
    std::function<void()> openSettings;
    std::function<void()> quit;
    std::function<void()> focusSearchField;
    std::function<void()> openHelp;
    // Adds the application's own items to the Help menu (its search field, the update item),
    // once, after "Ormivale Help".
    std::function<void(QMenu&)> fillHelpMenu;
};

// The menu bar of the main window, kept in step with the explorer: titles, checks and enabled
// states follow the state after every settled action (a disabled item's key does nothing), and
// choosing an item sends its action to the store it names. Items are re-synchronised under
// signal blockers, and act only when triggered. The keyboard reaches every menu and item: each
// has a mnemonic of its own (Alt+F opens File), and F10 opens the first menu.
class ExplorerMenuBar : public QObject {
public:
    using FocusedValue = std::function<std::optional<ExplorerFocusedValue>()>;

    // `application`: the application's store; `focused`: the explorer window in front, asked
    // each time the menus are brought up to date and each time an item is chosen.
    ExplorerMenuBar(QMenuBar& menuBar, ExplorerViewStore application, FocusedValue focused, MenuBarHandlers handlers);
    ~ExplorerMenuBar() override;

    const MenuBarModel& model() const { return model_; }
    // The action of a model entry (items and submenus), or null.
    QAction* action(const QString& id) const;
    // Brings the menus up to date with the state now.
    void refresh();

private:
    void fill(QMenu& menu, const std::vector<MenuEntry>& entries);
    void update(QMenu& menu, const std::vector<MenuEntry>& old, const std::vector<MenuEntry>& entries);
    // `text`: the entry's title with its mnemonic.
    void configure(QAction& action, const MenuEntry& entry, const QString& text);
    void perform(const QString& id);
    static bool sameShape(const std::vector<MenuEntry>& a, const std::vector<MenuEntry>& b);

    QPointer<QMenuBar> menuBar_;
    ExplorerViewStore application_;
    FocusedValue focused_;
    MenuBarHandlers handlers_;
    MenuBarModel model_;
    std::map<QString, QPointer<QAction>> actions_;
    Subscription observation_;
};

} // namespace ormivale
