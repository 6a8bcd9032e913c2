/*
 * Checks how an Explorer::State becomes the models of the window, its toolbar and the empty-map
 * panel, without opening a window. The tests start from a small tree or from no tree, change
 * fields of the state step by step and compute a fresh model after a change, since a model taken
 * earlier does not follow the state. Where the title of a zoomed folder is compared in full, the
 * map is laid out after the zoom path is set and before the model is read.
 */
#include "AppFeature/Window/ExplorerViewModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "AppFeature/Support/TitleLayout.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ormivale {
namespace {

using testing::english;
using testing::file;
using testing::folder;
using testing::makeTree;
using testing::projectsTree;
using testing::titleAsShown;
using testing::volumeNamed;
using testing::windowState;
using Area = ExplorerViewModel::MapArea;

// Sets the top-level items alone and leaves the other fields at their defaults, so the number of
// items is what tells one progress from another in the map area test.
ScanProgress progressWith(std::vector<ScanProgress::TopLevelItem> items) {
    ScanProgress progress;
    progress.topLevelItems = std::move(items);
    return progress;
}

// Walks through what the map area can hold, in the order a user may meet it. The states named
// first, shown and empty are reused with one field changed, so the order of the steps matters: a
// check rests on what earlier lines set.
TEST(ExplorerViewModel, WhatFillsTheMapArea) {
    Explorer::State nothing = windowState(std::nullopt);
    auto model = explorerViewModel(nothing);
    EXPECT_EQ(model.mapArea, Area::welcome);
    EXPECT_FALSE(model.showsPathBar);
    EXPECT_FALSE(model.showsStatusBar);
    EXPECT_EQ(model.legend, ExplorerViewModel::Legend::none);
    EXPECT_EQ(model.windowTitle, QStringLiteral("Ormivale"));

    Explorer::State first = windowState(std::nullopt);
    first.scanningFolder = URL::fileURL("/home/ada/Projects", true);
    EXPECT_EQ(explorerViewModel(first).mapArea, Area::scanning);
    // Progress alone does not bring the preview: with an empty item list there is nothing to draw,
    // so the scanning page stays.
    first.scanProgress = progressWith({});
    EXPECT_EQ(explorerViewModel(first).mapArea, Area::scanning);
    // One item is enough to switch to the preview. The title keeps to the application's name
    // because the state still has no scanned root to take a name and size from.
    first.scanProgress = progressWith({{0, "build.tar", 3'000'000, false, true}});
    model = explorerViewModel(first);
    EXPECT_EQ(model.mapArea, Area::scanPreview);
    EXPECT_EQ(model.windowTitle, QStringLiteral("Ormivale"));

    Explorer::State shown = windowState(projectsTree());
    model = explorerViewModel(shown);
    EXPECT_EQ(model.mapArea, Area::treemap);
    EXPECT_TRUE(model.showsPathBar);
    EXPECT_EQ(model.legend, ExplorerViewModel::Legend::kinds);
    EXPECT_FALSE(model.showsRescanOverlay);
    // Only the folder's name and the separator are fixed here; the rest of the title is checked in
    // full by the title test below.
    EXPECT_TRUE(model.windowTitle.startsWith(QStringLiteral("Projects  ·  ")));

    // Scan Again: the map stays under the overlay.
    shown.scanningFolder = shown.root->url();
    model = explorerViewModel(shown);
    EXPECT_EQ(model.mapArea, Area::treemap);
    EXPECT_TRUE(model.showsRescanOverlay);
    EXPECT_TRUE(model.showsStatusBar);

    // An empty folder: the panel, the path bar and no legend even while comparing.
    Explorer::State empty = windowState(makeTree("/home/ada/Empty", folder("Empty", {})));
    // The folder is compared with itself, so the test needs no second tree. A comparison would
    // otherwise ask for the changes legend, as the last check of this test shows; an empty map
    // takes precedence over it.
    empty.comparison = Comparison{*empty.root, URL::fileURL("/home/ada/Empty.ormivale"), std::nullopt};
    model = explorerViewModel(empty);
    EXPECT_EQ(model.mapArea, Area::emptyMap);
    EXPECT_TRUE(model.showsPathBar);
    EXPECT_EQ(model.legend, ExplorerViewModel::Legend::none);

    // The scan is ended first, so the comparison is the one difference from the state that gave
    // the kinds legend above.
    shown.scanningFolder = std::nullopt;
    shown.comparison = Comparison{*shown.root, URL::fileURL("/home/ada/Projects.ormivale"), std::nullopt};
    EXPECT_EQ(explorerViewModel(shown).legend, ExplorerViewModel::Legend::changes);
}

// Turns the logical order of a right-to-left word into the order seen on screen, from left to
// right. It swaps single UTF-16 units, which fits the Arabic word used here, as its letters take
// one unit each and carry no combining marks; a surrogate pair would come out broken.
QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

// The title is one line the window system lays out: a right-to-left name keeps its own order and
// leaves the title's sizes, counts and words where they belong.
TEST(ExplorerViewModel, ANameRightToLeftLeavesTheTitleInOrder) {
    const QString documents = QStringLiteral("مستندات");
    // The folder is the name as stored, in logical order; shown is the whole title in visual
    // order, so only the Arabic run is reversed. The file's 4,000 bytes read as 4 KB in both rows.
    const struct {
        const char* folder;
        QString shown;
    } cases[] = {
        {"مستندات", reversed(documents) + QStringLiteral("  ·  4 KB  ·  1 item  ·  in alex")},
        // Left to right first: the digits after the name must not join its Arabic run.
        {"Docs مستندات", QStringLiteral("Docs ") + reversed(documents) + QStringLiteral("  ·  4 KB  ·  1 item  ·  in alex")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.folder);
        Explorer::State state =
            windowState(makeTree("/home/alex", folder("alex", {folder(example.folder, {file("a.txt", 4'000)})})));
        // Child 0 of the root is the folder with the name under test. Zoomed into it, the title
        // starts with that name and ends with its parent, "in alex".
        state.zoomPath = {0};
        state.layOutMap();
        EXPECT_EQ(titleAsShown(explorerViewModel(state).windowTitle), example.shown);
    }
    // A title without a right-to-left letter carries no invisible characters.
    Explorer::State plain = windowState(makeTree("/home/alex", folder("alex", {folder("odd", {file("a.txt", 4'000)})})));
    plain.zoomPath = {0};
    plain.layOutMap();
    // Compared directly rather than through titleAsShown, so a direction mark anywhere in the
    // title would make the strings differ.
    EXPECT_EQ(explorerViewModel(plain).windowTitle, QStringLiteral("odd  ·  4 KB  ·  1 item  ·  in alex"));
}

// Follows the toolbar from no scan, through a shown tree and a selection, to a running rescan. The
// help texts are checked along with the enabled flags, because a disabled button's help has to say
// what would enable it.
TEST(ExplorerToolbarModel, ButtonsFollowTheState) {
    Explorer::State before = windowState(std::nullopt);
    auto model = explorerToolbarModel(before);
    EXPECT_EQ(model.scan.title, QStringLiteral("Scan Folder…"));
    EXPECT_FALSE(model.scanAgain.isEnabled);
    EXPECT_EQ(model.scanAgain.help, QStringLiteral("Scan a folder first. Scan Again then refreshes it."));
    // Without a tree there is nothing to zoom or act on, so no button of the two groups may be
    // enabled. The button's title is printed on failure, as the loop alone would not tell which
    // one it was.
    for (const auto& group : {model.zoom, model.commands})
        for (const auto& [command, button] : group) EXPECT_FALSE(button.isEnabled) << button.title.toStdString();
    EXPECT_EQ(model.largestFiles.help, QStringLiteral("Show the largest files in this folder (Ctrl+Alt+I)"));

    Explorer::State shown = windowState(projectsTree());
    model = explorerToolbarModel(shown);
    EXPECT_TRUE(model.scanAgain.isEnabled);
    EXPECT_EQ(model.scanAgain.help, QStringLiteral("Scan this folder again to show changes made outside Ormivale (Ctrl+R)"));
    // The order is part of the contract: index 0 is the upward direction, index 1 the downward
    // one. Without a selection the two buttons change how many levels the map shows.
    ASSERT_EQ(model.focus.size(), 2u);
    EXPECT_EQ(model.focus[0].first, Explorer::FocusDirection::up);
    EXPECT_EQ(model.focus[0].second.title, QStringLiteral("Show Fewer Levels"));
    EXPECT_EQ(model.focus[1].second.title, QStringLiteral("Show More Levels"));
    EXPECT_EQ(model.zoom[0].first, Explorer::Command::zoomOut);
    EXPECT_EQ(model.zoom[1].first, Explorer::Command::zoomIn);

    // With an item selected, here the root's second child, the same two buttons take the titles of
    // the selection commands instead of the level titles.
    shown.select(IndexPath{1});
    model = explorerToolbarModel(shown);
    EXPECT_EQ(model.focus[0].second.title, QString::fromUtf8(title(Explorer::Command::selectionFocusUp).data()));
    EXPECT_EQ(model.focus[1].second.title, QString::fromUtf8(title(Explorer::Command::selectionFocusDown).data()));
    EXPECT_TRUE(model.commands[0].second.isEnabled); // Open

    // Scanning the folder that is already shown counts as a running scan: the scan button turns
    // into its stop button, and Scan Again is disabled with a help text that differs from the one
    // before a first scan.
    shown.scanningFolder = shown.root->url();
    model = explorerToolbarModel(shown);
    EXPECT_EQ(model.scan.title, QStringLiteral("Stop Scan"));
    EXPECT_FALSE(model.scanAgain.isEnabled);
    EXPECT_EQ(model.scanAgain.help, QStringLiteral("Scan Again is available when this scan finishes or stops."));

    shown.isShowingLargestItems.set(true);
    EXPECT_EQ(explorerToolbarModel(shown).largestFiles.help, QStringLiteral("Hide the largest files (Ctrl+Alt+I)"));
}

TEST(EmptyMapModel, AnEmptyWholeDiskIsNamedAsScanDiskListsIt) {
    Explorer::State state = windowState(makeTree("/mnt", folder("mnt", {})));
    state.volumes = {volumeNamed("UX Label", 1000, 500, "/mnt")};
    // The state needs both the volume list and the scanned volume's URL. The title then uses the
    // volume's label, "UX Label", although the root folder of the tree is called "mnt".
    state.scannedVolumeURL = URL::fileURL("/mnt", true);
    EXPECT_EQ(emptyMapModel(state, Explorer::EmptyMap::noItems(), english).title, QStringLiteral("UX Label is empty"));
}

TEST(EmptyMapModel, TextsAndButtonsByReason) {
    using Case = Explorer::EmptyMap::Case;
    // The buttons follow two rules that the rows combine. Zoomed in there is Zoom Out, otherwise
    // Scan Again and Scan Another Folder…; a folder that could not be read while access is missing
    // gets Set Up Full Disk Access… in front. So the protected row, zoomed and without access,
    // expects the setup button and then Zoom Out.
    const struct {
        Explorer::EmptyMap reason;
        bool zoomed;
        bool hasAccess;
        std::string title;
        std::string description;
        QString icon;
        std::vector<QString> buttons;
    } cases[] = {
        {Explorer::EmptyMap::onlyEmptyItems(1), false, true, "Nothing to draw in Empty",
         "Its only item takes up no space on this disk.", "folder", {"Scan Again", "Scan Another Folder…"}},
        {Explorer::EmptyMap::onlyEmptyItems(1500), true, true, "Nothing to draw in Empty",
         "Its 1,500 items take up no space on this disk.", "folder", {"Zoom Out"}},
        {Explorer::EmptyMap::noItems(), false, true, "Empty is empty", "There’s nothing in this folder to draw.",
         "folder", {"Scan Again", "Scan Another Folder…"}},
        {Explorer::EmptyMap::protected_(), true, false, "The system keeps Empty private",
         "To see what’s in it, give Ormivale Full\u00A0Disk\u00A0Access, then scan\u00A0again.", "lock",
         {"Set Up Full Disk Access…", "Zoom Out"}},
        {Explorer::EmptyMap::unreadable(), false, false, "Ormivale couldn’t read Empty",
         "It may be private to the system, or on a disk that’s no longer connected. If it’s private, give Ormivale "
         "Full\u00A0Disk\u00A0Access, then scan\u00A0again.",
         "lock", {"Set Up Full Disk Access…", "Scan Again", "Scan Another Folder…"}},
        // Linux: no permission to offer, the account's rights are the reason.
        {Explorer::EmptyMap::unreadable(), false, true, "Ormivale couldn’t read Empty",
         "Your account may not be allowed to read it, or it is on a disk that’s no longer connected.", "lock",
         {"Scan Again", "Scan Another Folder…"}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.title + (example.zoomed ? " (zoomed)" : ""));
        // The inner folder has the same name as the root, so the texts name "Empty" whether or not
        // a row is zoomed.
        const FileNode root = makeTree("/home/ada/Empty", folder("Empty", {folder("Empty", {})}));
        Explorer::State state = windowState(root);
        state.hasFullDiskAccess = example.hasAccess;
        if (example.zoomed) state.zoomPath = IndexPath{0};
        const auto model = emptyMapModel(state, example.reason, english);
        EXPECT_EQ(model.title.toStdString(), example.title);
        EXPECT_EQ(model.description.toStdString(), example.description);
        EXPECT_EQ(model.iconName, example.icon);
        std::vector<QString> titles;
        for (const auto& button : model.buttons) titles.push_back(button.title);
        EXPECT_EQ(titles, example.buttons);
        // Two rows lack access, the protected one and the first unreadable one. Their first button
        // is the setup button, and that is the one to stand out.
        if (example.reason.kind != Case::noItems && !example.hasAccess) {
            EXPECT_TRUE(model.buttons.front().isProminent);
        }
    }
}

} // namespace
} // namespace ormivale
