#include "AppFeature/Explorer/ExplorerAnnouncement.hpp"

#include "AppFeature/Explorer/ExplorerState.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <variant>

namespace ormivale {

namespace {

using Action = Explorer::Action;
using Command = Explorer::Command;
using Words = ExplorerAnnouncement::Words;

std::optional<Command> commandOf(const Action& action) {
    if (const auto* invoked = std::get_if<Explorer::CommandInvoked>(&action)) return invoked->command;
    if (const auto* chosen = std::get_if<Explorer::LargestItemMenuItemChosen>(&action)) return chosen->command;
    return std::nullopt;
}

// The actions whose result is another zoomed folder. Return in the search field and on the map
// zoom too, to the match they lock: the reader hears that item as the focus.
bool zooms(const Action& action) {
    if (const auto command = commandOf(action)) return *command == Command::zoomIn || *command == Command::zoomOut;
    return std::holds_alternative<Explorer::PathBarFolderTapped>(action) ||
           std::holds_alternative<Explorer::AccessibilityItemActivated>(action);
}

Words saying(std::string words) {
    return [words = std::move(words)] { return words; };
}

} // namespace

ExplorerAnnouncement::Before ExplorerAnnouncement::before(const Explorer::State& state) {
    return Before{state.isSelectionLocked, state.zoomPath};
}

std::optional<Words> ExplorerAnnouncement::of(const Action& action, const Before& before, const Explorer::State& after) {
    if (const auto* scanned = std::get_if<Explorer::ScanResponse>(&action)) {
        if (!scanned->result || !after.root) return std::nullopt;
        return [name = displayName(after.rootName()), size = after.root->size()] {
            return "Scan finished. " + name + " uses " + FileSizeFormatStyle::file().format(size) + ".";
        };
    }
    if (const auto* moved = std::get_if<Explorer::MoveToTrashResponse>(&action)) {
        if (!moved->result) return std::nullopt;
        return saying("Moved " + quotedInSentence(moved->result.value().lastPathComponent()) + " to the Trash.");
    }
    if (const auto* saved = std::get_if<Explorer::ScanSaved>(&action))
        return saying("Scan saved as " + quotedInSentence(saved->file.lastPathComponent()) + ".");
    if (const auto* found = std::get_if<Explorer::SearchResponse>(&action)) {
        if (!found->tellsMatches || !after.searchResults) return std::nullopt;
        return [items = *after.searchResults] { return summary(*items); };
    }
    if (std::holds_alternative<Explorer::SelectionLockToggled>(action)) {
        if (!before.isSelectionLocked || after.isSelectionLocked) return std::nullopt;
        return saying("Selection unlocked");
    }
    if (commandOf(action) == Command::copyPath) {
        const auto node = after.canPerform(Command::copyPath) ? after.selectedNode() : std::nullopt;
        if (!node) return std::nullopt;
        return saying("Copied the path of " + quotedInSentence(node->name()) + ".");
    }
    if (zooms(action) && after.zoomPath != before.zoomPath && after.root)
        return saying("Map of " + displayName(after.zoomedName()));
    return std::nullopt;
}

} // namespace ormivale
