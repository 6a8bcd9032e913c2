/*
 * Decides which explorer commands can run in the current state and supplies their titles,
 * shortcuts and help texts. canPerform holds the rules, reading the selection, the zoom path, the
 * laid-out map and the display depth; availableCommands applies it to each entry of allCommands.
 * The texts depend on the command alone, and the help texts spell out keys as literals instead of
 * reading keyboardShortcut, so a changed key has to be edited in both places.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"

#include <algorithm>

namespace ormivale {

bool Explorer::State::canPerform(Command command) const {
    // A lock alone isn't enough: the selection must also yield a node, or there is no file to act
    // on.
    const bool canActOnSelection = isSelectionLocked && selectedNode().has_value();
    switch (command) {
    case Command::displayFocusDown:
        return geometry && (*geometry)->isTruncated();
    case Command::displayFocusUp: {
        if (!geometry) return false;
        const int depth = (*geometry)->depth();
        // The levels drawn are the smaller of the layout's depth and the chosen limit. With depth
        // 5 and displayDepth 3 that is 3, so one can go; with displayDepth 1 the answer is false,
        // which keeps at least one level on the map.
        return (displayDepth ? std::min(depth, *displayDepth) : depth) >= 2;
    }
    case Command::copyPath:
    case Command::moveToTrash:
    case Command::open:
    case Command::reveal:
        return canActOnSelection;
    case Command::quickLook:
        // A set quickLookURL keeps the command available even without a locked selection.
        return quickLookURL.has_value() || canActOnSelection;
    case Command::selectionFocusDown:
        return selectionFocusDepth.has_value() && itemPath.has_value();
    case Command::selectionFocusUp: {
        const auto selected = selection();
        // Compares lengths only, so it relies on the selection lying within the zoomed folder.
        // With zoomPath {2}, selection {2, 0} passes (1 < 2), while {2}, the zoomed folder itself,
        // doesn't.
        return selected && zoomPath.size() < selected->size();
    }
    case Command::zoomIn: {
        // Zooming in heads for the selection, so it asks for a lock on top of the length test.
        if (!isSelectionLocked) return false;
        const auto selected = selection();
        return selected && zoomPath.size() < selected->size();
    }
    case Command::zoomOut:
        return !zoomPath.empty();
    }
    // Covers a value that no case handles. The switch has no default label, so compilers can warn
    // when a new command is left out.
    return false;
}

std::set<Explorer::Command> Explorer::State::availableCommands() const {
    std::set<Command> commands;
    for (const Command command : allCommands)
        if (canPerform(command)) commands.insert(command);
    return commands;
}

// The same pair of buttons steps the locked selection or, without a lock, the number of levels
// drawn.
Explorer::Command Explorer::State::focusButtonCommand(FocusDirection direction) const {
    if (direction == FocusDirection::down)
        return isSelectionLocked ? Command::selectionFocusDown : Command::displayFocusDown;
    return isSelectionLocked ? Command::selectionFocusUp : Command::displayFocusUp;
}

std::string_view title(Explorer::Command command) {
    using Command = Explorer::Command;
    switch (command) {
    case Command::displayFocusDown: return "Show More Levels";
    case Command::displayFocusUp: return "Show Fewer Levels";
    case Command::copyPath: return "Copy Path";
    case Command::moveToTrash: return "Move to Trash";
    case Command::open: return "Open";
    case Command::quickLook: return "Preview";
    case Command::reveal: return "Show in File Manager";
    case Command::selectionFocusDown: return "Select One Level Down";
    case Command::selectionFocusUp: return "Select Enclosing Folder";
    case Command::zoomIn: return "Zoom In";
    case Command::zoomOut: return "Zoom Out";
    }
    return {};
}

std::string_view keyboardShortcut(Explorer::Command command) {
    using Command = Explorer::Command;
    switch (command) {
    case Command::displayFocusDown: return "Ctrl+Alt+]";
    case Command::displayFocusUp: return "Ctrl+Alt+[";
    case Command::copyPath: return "Ctrl+Alt+C";
    case Command::moveToTrash: return "Delete";
    case Command::open: return "Ctrl+Down";
    case Command::quickLook: return "Ctrl+Y";
    case Command::reveal: return "Ctrl+Shift+R";
    case Command::selectionFocusDown: return "Ctrl+]";
    case Command::selectionFocusUp: return "Ctrl+[";
    case Command::zoomIn: return "Ctrl++";
    case Command::zoomOut: return "Ctrl+-";
    }
    return {};
}

std::string_view help(Explorer::Command command) {
    using Command = Explorer::Command;
    switch (command) {
    case Command::displayFocusDown: return "Draw one more level of folders (Ctrl+Alt+])";
    case Command::displayFocusUp: return "Draw one level fewer, for an overview (Ctrl+Alt+[)";
    case Command::copyPath: return "Copy the selection’s path (Ctrl+Alt+C). Click an item to lock it first.";
    case Command::moveToTrash: return "Move the locked selection to the Trash (Delete)";
    case Command::open: return "Open the selection in its default app (Ctrl+Down). Click an item to lock it first.";
    case Command::quickLook: return "Preview the selection (Space). Click an item to lock it first.";
    case Command::reveal:
        return "Show the selection in the file manager (Ctrl+Shift+R). Click an item to lock it first.";
    case Command::selectionFocusDown: return "Select one level down, toward the files (Ctrl+])";
    case Command::selectionFocusUp: return "Select the enclosing folder (Ctrl+[)";
    case Command::zoomIn: return "Zoom in one folder toward the selection (Ctrl++)";
    case Command::zoomOut: return "Zoom out to the enclosing folder (Ctrl+-)";
    }
    return {};
}

} // namespace ormivale
