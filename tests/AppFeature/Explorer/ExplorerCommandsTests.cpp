/*
 * Pins down which commands an explorer state offers in a given situation, and the titles, help
 * texts and shortcuts that belong to them. States with a tree are set up by hand in a fixed order:
 * zoom or display depth first, then the layout, then the selection. Selection commands follow the
 * item path, the lock, the focus depth and the zoom, while level commands follow what the layout
 * drew. The last tests need no tree and compare commands, cancel identities and actions as plain
 * values.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "ExplorerFixtures.hpp"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace ormivale {
namespace {

using Command = Explorer::Command;
using testing::file;
using testing::folder;
using testing::makeTree;

// Listed largest first at each level (photos 900, music 200, notes.txt 100), the order the tree
// keeps its children in, so index paths can be read off the source: {0, 1} is photos/b.jpg.
FileNode commandSampleTree() {
    return makeTree("/data", folder("data", {folder("photos", {file("a.jpg", 600), file("b.jpg", 300)}),
                                             folder("music", {file("song.mp3", 200)}), file("notes.txt", 100)}));
}

Explorer::State commandStateWith(std::optional<FileNode> root) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), std::move(root), Size{800, 600});
    return state;
}

// With no tree there is nothing to act on, yet quickLook has to be available while a preview is
// open, since the same command also closes it.
TEST(ExplorerCommands, WithoutATreeOnlyAnOpenPreviewCanClose) {
    Explorer::State state;
    EXPECT_TRUE(state.availableCommands().empty());
    state.quickLookURL = URL::fileURL("/data/notes.txt");
    EXPECT_EQ(state.availableCommands(), std::set<Command>{Command::quickLook});
}

// An unlocked item offers a single move up; locking adds the file commands and zooming in. Focus
// depth 0 cuts {0, 1} down to the empty path, the root, so moving up and zooming in vanish and
// moving back down appears. The path {7, 7} finds no node, which removes the file commands, but
// moving up and zooming in stay because they look at the path alone.
TEST(ExplorerCommands, SelectionCommandsFollowTheLockAndTheZoom) {
    const struct {
        const char* name;
        std::optional<IndexPath> itemPath;
        bool isLocked;
        std::optional<int> focusDepth;
        IndexPath zoomPath;
        std::set<Command> expected;
    } cases[] = {
        {"hovered file below the top", IndexPath{0, 1}, false, std::nullopt, {}, {Command::selectionFocusUp}},
        {"locked file below the top", IndexPath{0, 1}, true, std::nullopt, {},
         {Command::copyPath, Command::moveToTrash, Command::open, Command::quickLook, Command::reveal,
          Command::selectionFocusUp, Command::zoomIn}},
        {"locked selection equal to the zoomed folder", IndexPath{0}, true, std::nullopt, {0},
         {Command::copyPath, Command::moveToTrash, Command::open, Command::quickLook, Command::reveal, Command::zoomOut}},
        {"focus depth 0 selects the root", IndexPath{0, 1}, true, 0, {},
         {Command::copyPath, Command::moveToTrash, Command::open, Command::quickLook, Command::reveal,
          Command::selectionFocusDown}},
        {"a path that leads nowhere", IndexPath{7, 7}, true, std::nullopt, {}, {Command::selectionFocusUp,
                                                                                Command::zoomIn}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = commandStateWith(commandSampleTree());
        state.zoomPath = example.zoomPath;
        state.layOutMap();
        state.itemPath = example.itemPath;
        state.isSelectionLocked = example.isLocked;
        state.selectionFocusDepth = example.focusDepth;
        std::set<Command> available = state.availableCommands();
        // The level commands depend on the layout, not on the selection.
        available.erase(Command::displayFocusDown);
        available.erase(Command::displayFocusUp);
        EXPECT_EQ(available, example.expected);
    }
}

// The sample has two levels below the root, so depth 2 and no set depth both leave nothing more to
// show. At depth 1 a single level is left, and showing fewer is refused.
TEST(ExplorerCommands, LevelCommandsFollowTheLayoutDepthAndTheDisplayDepth) {
    const struct {
        std::optional<int> displayDepth;
        bool canShowMore;
        bool canShowFewer;
    } cases[] = {
        {std::nullopt, false, true}, // every level laid out: depth 2
        {1, true, false},            // one level drawn: the files inside are hidden
        {2, false, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.displayDepth ? *example.displayDepth : -1);
        Explorer::State state = commandStateWith(commandSampleTree());
        state.displayDepth = example.displayDepth;
        // The constructor has already laid the map out at the default depth, so the new depth
        // takes effect once the layout is made again.
        state.layOutMap();
        EXPECT_EQ(state.canPerform(Command::displayFocusDown), example.canShowMore);
        EXPECT_EQ(state.canPerform(Command::displayFocusUp), example.canShowFewer);
    }
}

// The same two buttons serve two purposes: without a lock they change how many levels are drawn,
// with a lock they move the selection along its path.
TEST(ExplorerCommands, FocusButtonsMoveTheSelectionOnlyWhileItIsLocked) {
    Explorer::State state;
    EXPECT_EQ(state.focusButtonCommand(Explorer::FocusDirection::down), Command::displayFocusDown);
    EXPECT_EQ(state.focusButtonCommand(Explorer::FocusDirection::up), Command::displayFocusUp);
    state.isSelectionLocked = true;
    EXPECT_EQ(state.focusButtonCommand(Explorer::FocusDirection::down), Command::selectionFocusDown);
    EXPECT_EQ(state.focusButtonCommand(Explorer::FocusDirection::up), Command::selectionFocusUp);
}

TEST(ExplorerCommands, TableGivesEveryCommandOneDistinctShortcut) {
    std::unordered_set<std::string_view> shortcuts;
    for (const Command command : Explorer::allCommands) {
        EXPECT_FALSE(title(command).empty());
        EXPECT_FALSE(help(command).empty());
        // insert reports false for a shortcut already in the set, which is how two commands
        // sharing one are caught.
        EXPECT_TRUE(shortcuts.insert(keyboardShortcut(command)).second) << keyboardShortcut(command);
        // The help names the shortcut it teaches (the preview's names the key the map takes).
        const std::string_view named = command == Command::quickLook ? "(Space)" : keyboardShortcut(command);
        EXPECT_NE(help(command).find(named), std::string_view::npos) << help(command);
    }
    EXPECT_EQ(title(Command::reveal), "Show in File Manager");
    EXPECT_EQ(title(Command::quickLook), "Preview");
    EXPECT_EQ(keyboardShortcut(Command::moveToTrash), "Delete");
    EXPECT_EQ(help(Command::copyPath), "Copy the selection’s path (Ctrl+Alt+C). Click an item to lock it first.");
}

// Watches are told apart by their folder, so an equal identity can be built again from the URL
// alone, without keeping the one the watch started with.
TEST(ExplorerCommands, CancelIDsOfWatchesDifferByFolder) {
    const auto a = Explorer::CancelID::watch(URL::fileURL("/a", true));
    const auto b = Explorer::CancelID::watch(URL::fileURL("/b", true));
    EXPECT_EQ(a, Explorer::CancelID::watch(URL::fileURL("/a", true)));
    EXPECT_NE(a, b);
    EXPECT_NE(Explorer::CancelID::scan, Explorer::CancelID::search);
    // Wrapped in the general CancelID, two separately built values still have to compare equal by
    // content.
    EXPECT_EQ(CancelID(a), CancelID(Explorer::CancelID::watch(URL::fileURL("/a", true))));
    const Explorer::Action action = Explorer::SpaceBackResponse{std::nullopt, SpaceBackSubject{}};
    EXPECT_EQ(action, Explorer::Action(Explorer::SpaceBackResponse{std::nullopt, SpaceBackSubject{}}));
}

} // namespace
} // namespace ormivale
