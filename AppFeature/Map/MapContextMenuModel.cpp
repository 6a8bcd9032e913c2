/*
 * Builds the context menu as plain values, without any widget. The header comes from the selected
 * node, while the three groups are fixed lists of commands; for each command the title, shortcut
 * and icon are looked up, and the state's available commands decide whether it is enabled.
 */
#include "AppFeature/Map/MapContextMenuModel.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

namespace ormivale {

QString commandIconName(Explorer::Command command) {
    using Command = Explorer::Command;
    // There is no default case, so a compiler can warn when a new command lacks an icon; a value
    // that matches no case gets an empty name.
    switch (command) {
    case Command::open: return QStringLiteral("document-open");
    case Command::quickLook: return QStringLiteral("document-preview");
    case Command::reveal: return QStringLiteral("system-file-manager");
    case Command::copyPath: return QStringLiteral("edit-copy");
    case Command::zoomIn: return QStringLiteral("zoom-in");
    case Command::zoomOut: return QStringLiteral("zoom-out");
    case Command::selectionFocusUp:
    case Command::displayFocusUp: return QStringLiteral("go-up");
    case Command::selectionFocusDown:
    case Command::displayFocusDown: return QStringLiteral("go-down");
    case Command::moveToTrash: return QStringLiteral("user-trash");
    }
    return {};
}

MapContextMenuModel mapContextMenuModel(const Explorer::State& state, const TextLocale& locale) {
    using Command = Explorer::Command;
    MapContextMenuModel model;
    // The header needs a selection, a tree and a node at that path; if one is missing it stays
    // unset and the menu starts with its commands.
    if (const auto selection = state.selection(); selection && state.root) {
        if (const auto node = state.root->nodeAt(*selection)) {
            const std::string size = FileSizeFormatStyle{false, locale.locale}.format(node->size());
            // Name and kind go through actionText() because a menu reads a single "&" as a
            // mnemonic: "R&D" becomes "R&&D" and shows as "R&D".
            model.header = actionText(node->nameBytes()) + QStringLiteral("  ·  ") + QString::fromStdString(size) +
                           QStringLiteral("  ·  ") + actionText(QString::fromStdString(kindDescription(*node)));
        }
    }
    // Asked once, so every item is judged against the same set.
    const auto available = state.availableCommands();
    // A string_view need not end in a null, so its length is passed along.
    const auto text = [](std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); };
    const auto item = [&](Command command) {
        return MapContextMenuModel::Item{command, actionText(text(title(command))), commandIconName(command),
                                         text(keyboardShortcut(command)), available.contains(command)};
    };
    model.groups = {
        {item(Command::open), item(Command::quickLook), item(Command::reveal), item(Command::copyPath)},
        {item(Command::zoomIn), item(Command::zoomOut), item(Command::selectionFocusUp)},
        {item(Command::moveToTrash)},
    };
    return model;
}

} // namespace ormivale
