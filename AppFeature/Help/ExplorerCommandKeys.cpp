/*
 * Builds the table that ties each explorer command to its help name, title and keys. The rows
 * follow the order of Explorer::allCommands, and a command missing from that list gets no row.
 */
#include "AppFeature/Help/ExplorerCommandKeys.hpp"

namespace ormivale {

std::string_view helpName(Explorer::Command command) {
    using Command = Explorer::Command;
    // There is no default case, so a compiler that checks enum switches can point out a command
    // without a name.
    switch (command) {
    case Command::displayFocusDown: return "displayFocusDown";
    case Command::displayFocusUp: return "displayFocusUp";
    case Command::copyPath: return "copyPath";
    case Command::moveToTrash: return "moveToTrash";
    case Command::open: return "open";
    case Command::quickLook: return "quickLook";
    case Command::reveal: return "reveal";
    case Command::selectionFocusDown: return "selectionFocusDown";
    case Command::selectionFocusUp: return "selectionFocusUp";
    case Command::zoomIn: return "zoomIn";
    case Command::zoomOut: return "zoomOut";
    }
    return {};
}

std::vector<KeyedCommand> explorerCommandKeys() {
    std::vector<KeyedCommand> commands;
    for (const Explorer::Command command : Explorer::allCommands) {
        const std::string_view keys = keyboardShortcut(command);
        // Portable text is read the same way whatever the desktop's language. Each row gets
        // exactly one key sequence.
        commands.push_back({helpName(command), QString::fromUtf8(title(command)),
                            {QKeySequence::fromString(QString::fromUtf8(keys), QKeySequence::PortableText)}});
    }
    return commands;
}

} // namespace ormivale
