/*
 * Adds the Help window's command to a menu, with its title and keys taken from the "help" entry of
 * the menu shortcuts.
 */
#include "AppFeature/Help/HelpCommands.hpp"

#include "AppFeature/Help/HelpShortcut.hpp"

#include <QAction>
#include <QMenu>

namespace ormivale {

QAction* addHelpCommands(QMenu& helpMenu, std::function<void()> openHelpWindow) {
    // That entry must exist, because the result is used without a check.
    const KeyedCommand* help = menuItemShortcut("help");
    auto* action = helpMenu.addAction(help->title);
    action->setShortcuts(help->keys);
    // With the action as context, the connection ends when the action does.
    QObject::connect(action, &QAction::triggered, action, [open = std::move(openHelpWindow)] {
        if (open) open();
    });
    return action;
}

} // namespace ormivale
