/*
 * Turns the menu model into a live QMenu in two passes over the groups: the first collects the
 * titles, so that mnemonics are worked out for the whole menu together, and the second creates the
 * actions.
 */
#include "AppFeature/Map/MapContextMenu.hpp"

#include "AppFeature/Text/MenuMnemonics.hpp"

#include <QIcon>
#include <QKeySequence>
#include <QMenu>

namespace ormivale {

QMenu* makeMapContextMenu(const MapContextMenuModel& model, std::function<void(Explorer::Command)> invoke,
                          QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (model.header) {
        QAction* header = menu->addAction(*model.header);
        header->setEnabled(false);
        menu->addSeparator();
    }
    std::vector<QString> titles;
    for (const auto& items : model.groups)
        for (const MapContextMenuModel::Item& item : items) titles.push_back(item.title);
    const std::vector<QString> texts = withMnemonics(titles);
    // Advances once per item below, so both loops must visit the items in the same order.
    auto text = texts.begin();
    for (size_t group = 0; group < model.groups.size(); ++group) {
        if (group > 0) menu->addSeparator();
        for (const MapContextMenuModel::Item& item : model.groups[group]) {
            QAction* action = menu->addAction(QIcon::fromTheme(item.iconName), *text++);
            action->setEnabled(item.isEnabled);
            // Shown for learning only: the window's menu bar owns the shortcut itself.
            action->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
            // Limits the shortcut to the menu, so it does not compete with the menu bar's across
            // the window.
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
            // The callback and command are captured by value, so the menu does not need the model
            // after this returns.
            QObject::connect(action, &QAction::triggered, menu,
                             [invoke, command = item.command] { invoke(command); });
        }
    }
    return menu;
}

} // namespace ormivale
