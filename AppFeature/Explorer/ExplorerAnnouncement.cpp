/*
 * Decides what a screen reader hears after an action by comparing a small snapshot from before it
 * with the state after it. The caller has to take the snapshot before the state changes, then pass
 * both to the rule, which tests the action against one kind after another and stops at the first
 * that settles it. The result is either nothing or a function that produces the words later. That
 * function captures by value, so it does not refer back to the state.
 */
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

// A command can arrive in two kinds of action. Reading both here lets the zoom and depth checks
// treat them alike; other actions give none.
std::optional<Command> commandOf(const Action& action) {
    if (const auto* invoked = std::get_if<Explorer::CommandInvoked>(&action)) return invoked->command;
    if (const auto* chosen = std::get_if<Explorer::LargestItemMenuItemChosen>(&action)) return chosen->command;
    return std::nullopt;
}

// The actions whose result is another zoomed folder. Return in the search field and on the map
// zoom too, to the match they lock: the reader hears that item as the focus.
bool zooms(const Action& action) {
    // An action that carries a command is settled here, by the command alone; the type checks
    // below are for actions without one.
    if (const auto command = commandOf(action)) return *command == Command::zoomIn || *command == Command::zoomOut;
    return std::holds_alternative<Explorer::PathBarFolderTapped>(action) ||
           std::holds_alternative<Explorer::AccessibilityItemActivated>(action);
}

// For text that is cheap to build: the string is made at once and the function only returns a
// copy. Sizes and search summaries use their own lambdas to put the work off.
Words saying(std::string words) {
    return [words = std::move(words)] { return words; };
}

// The filter actions whose result no search tells: every filter off, and no name searched for.
bool endsFiltering(const Action& action, const ExplorerAnnouncement::Before& before, const Explorer::State& after) {
    const bool isFilterAction = std::holds_alternative<Explorer::SizeFilterChosen>(action) ||
                                std::holds_alternative<Explorer::AgeFilterChosen>(action) ||
                                std::holds_alternative<Explorer::FiltersCleared>(action);
    // Speaks only on the change from some filters to none. Turning off one of two says nothing
    // here, because after.hasFilters() still holds.
    return isFilterAction && before.hasFilters && !after.hasFilters() && !after.isSearching;
}

// No depth means no limit. A depth of 1 gives “Showing 1 level”, 3 gives “Showing 3 levels”.
std::string levelsShown(const std::optional<int>& depth) {
    if (!depth) return "Showing all levels";
    return *depth == 1 ? "Showing 1 level" : "Showing " + std::to_string(*depth) + " levels";
}

} // namespace

ExplorerAnnouncement::Before ExplorerAnnouncement::before(const Explorer::State& state) {
    // The values follow the field order of Before. The last two are both bool, so swapping them
    // would still compile.
    return Before{state.isSelectionLocked, state.zoomPath, state.displayDepth, state.comparison.has_value(),
                  state.hasFilters()};
}

// The response branches return none on failure and do not fall through to later checks. The
// filter, comparison, depth and zoom tests do fall through when the state did not change as they
// require.
std::optional<Words> ExplorerAnnouncement::of(const Action& action, const Before& before, const Explorer::State& after) {
    if (const auto* scanned = std::get_if<Explorer::ScanResponse>(&action)) {
        if (!scanned->result || !after.root) return std::nullopt;
        // Copies just the name and the size, leaving the formatting to the moment the words are
        // spoken.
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
        if (!after.searchResults) return std::nullopt;
        // Return that finds no match to lock moves no focus: it is told as typing is.
        const bool findsNothingToLock = found->locksLargestMatch && (*after.searchResults)->isEmpty();
        // With tellsMatches false, a response that was to lock the largest match is told if it
        // found 0 items, but stays silent if it found 3.
        if (!found->tellsMatches && !findsNothingToLock) return std::nullopt;
        return [items = *after.searchResults] { return summary(*items); };
    }
    if (std::holds_alternative<Explorer::SearchSubmitted>(action)) {
        // Speaks only when finished results are already there and empty. While isSearching holds
        // it stays quiet, and the SearchResponse branch above handles the outcome.
        if (after.isSearching || !after.searchResults || !(*after.searchResults)->isEmpty()) return std::nullopt;
        return [items = *after.searchResults] { return summary(*items); };
    }
    if (endsFiltering(action, before, after)) return saying("Filters off. Every item shows.");
    if (std::holds_alternative<Explorer::CompareMenuItemChosen>(action) && before.isComparing && !after.comparison)
        return saying("Stopped comparing. The map shows kinds again.");
    if (std::holds_alternative<Explorer::SelectionLockToggled>(action)) {
        if (!before.isSelectionLocked || after.isSelectionLocked) return std::nullopt;
        return saying("Selection unlocked");
    }
    if (const auto* copied = std::get_if<Explorer::PathCopied>(&action))
        return saying("Copied the path of " + quotedInSentence(copied->name) + ".");
    // An action without a command gives none, which equals neither command. Comparing depths keeps
    // the reader quiet when the command changed nothing.
    if (const auto command = commandOf(action);
        (command == Command::displayFocusUp || command == Command::displayFocusDown) &&
        after.displayDepth != before.displayDepth)
        return saying(levelsShown(after.displayDepth));
    // A zoom that leaves the path as it was says nothing. The name is read from the state after
    // the action, so it is the folder arrived at.
    if (zooms(action) && after.zoomPath != before.zoomPath && after.root)
        return saying("Map of " + displayName(after.zoomedName()));
    return std::nullopt;
}

} // namespace ormivale
