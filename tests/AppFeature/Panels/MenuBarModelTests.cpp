/*
 * Checks the menu bar as plain data, without building real menus. menuBarModel takes two inputs:
 * the value of the explorer window in front, if there is one, and the state. Tests change the
 * state through a recorder, build the model anew and look entries up by their id. What an entry
 * shows and whether it is enabled follows from both inputs, so several tests keep a full state but
 * pass no window. The filter entries are built from the state alone by filterMenuEntries.
 */
#include "AppFeature/Panels/MenuBarModel.hpp"

#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::mapSampleTree;
using testing::mapState;

// A missing id is reported as a failure, and the test goes on with an empty entry instead of
// following a null pointer. EXPECT is needed here because ASSERT works only in functions that
// return nothing. The result points into the model, so the model must outlive it.
const MenuEntry& entry(const MenuBarModel& model, const char* id) {
    const MenuEntry* found = model.find(QString::fromLatin1(id));
    EXPECT_NE(found, nullptr) << id;
    static const MenuEntry missing;
    return found ? *found : missing;
}

// Stands in for an explorer window in front. The focused value is given the address of the
// recorder, so it must not be used after the Window is gone. The model is computed from the
// current state at each call and has to be fetched again after a change.
struct Window {
    ExplorerRecorder recorder;
    explicit Window(Explorer::State state) : recorder(std::move(state)) {}
    std::optional<ExplorerFocusedValue> focused() { return ExplorerFocusedValue::of(recorder.viewStore(), &recorder); }
    MenuBarModel model() { return menuBarModel(focused(), recorder.state()); }
};

TEST(MenuBarModel, MenusInOrder) {
    Window window(mapState(mapSampleTree()));
    const MenuBarModel model = window.model();
    std::vector<QString> titles;
    for (const MenuEntry& menu : model.menus) titles.push_back(menu.title);
    EXPECT_EQ(titles, (std::vector<QString>{"Ormivale", "File", "Edit", "View", "Selection", "Help"}));
    // Separators are skipped, so just the titles of real items are compared.
    std::vector<QString> app;
    for (const MenuEntry& item : model.menus[0].entries)
        if (item.kind == MenuEntry::Kind::item) app.push_back(item.title);
    EXPECT_EQ(app, (std::vector<QString>{"About Ormivale", "Settings\u2026", "Quit Ormivale"}));
    EXPECT_EQ(entry(model, "app.settings").shortcuts.front().toString(), "Ctrl+,");
    EXPECT_EQ(entry(model, "help.help").shortcuts.front().toString(), "F1");
}

// The flags of a case stand in the same order as the ids. Scanning a folder and opening a scan
// work without a window. Find and the largest files need a window but no tree, and the filter
// needs a tree. Scan again, save, share and compare also wait until a running scan is over.
TEST(MenuBarModel, WhatIsEnabledWithAndWithoutAWindowAndAMap) {
    const std::vector<const char*> ids = {"file.scanFolder", "file.openScan", "file.scanAgain", "file.saveScan",
                                          "file.sharePortrait", "file.compare", "edit.find", "view.largestFiles",
                                          "view.filter"};
    struct Case {
        const char* name;
        bool hasWindow;
        std::function<void(Explorer::State&)> change;
        std::vector<bool> enabled;
    };
    const Case cases[] = {
        {"no explorer window in front", false, [](auto&) {},
         {true, true, false, false, false, false, false, false, false}},
        {"before the first tree", true, [](Explorer::State& s) { s.root.reset(); },
         {true, true, false, false, false, false, true, true, false}},
        {"while a scan runs", true, [](Explorer::State& s) { s.scanningFolder = URL::fileURL("/data", true); },
         {true, true, false, false, false, false, true, true, true}},
        {"a map shown", true, [](auto&) {}, {true, true, true, true, true, true, true, true, true}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        Window window(mapState(mapSampleTree()));
        window.recorder.change(example.change);
        const MenuBarModel model =
            menuBarModel(example.hasWindow ? window.focused() : std::nullopt, window.recorder.state());
        std::vector<bool> enabled;
        for (const char* id : ids) enabled.push_back(entry(model, id).isEnabled);
        EXPECT_EQ(enabled, example.enabled);
        // Commands follow the state's rule alone, and need a window.
        for (const Explorer::Command command : Explorer::allCommands) {
            // The ids of commands are made from the number of the enum value, for instance
            // "command.0" for the value 0.
            const auto& item = entry(model, ("command." + std::to_string(int(command))).c_str());
            EXPECT_EQ(item.isEnabled, example.hasWindow && window.recorder.state().availableCommands().contains(command));
            // The action is there even while the entry is disabled.
            EXPECT_EQ(item.action, Explorer::Action(Explorer::CommandInvoked{command}));
        }
    }
}

TEST(MenuBarModel, TitlesThatFollowTheState) {
    Window window(mapState(mapSampleTree()));
    const MenuBarModel before = window.model();
    EXPECT_EQ(entry(before, "file.compare").title, "Compare with Saved Scan\u2026");
    EXPECT_EQ(entry(before, "view.largestFiles").title, "Show Largest Files");
    // The action carries the wanted value rather than a request to toggle: true while the list is
    // hidden, false while it is shown.
    EXPECT_EQ(entry(before, "view.largestFiles").action,
              Explorer::Action(Explorer::LargestItemsPresentationChanged{true}));

    window.recorder.change([](Explorer::State& s) {
        // The tree is compared with itself, because the titles depend just on there being a
        // comparison.
        s.comparison = Comparison{*s.root, URL::fileURL("/saved.ormivale", false), std::nullopt};
        s.isShowingLargestItems.set(true);
    });
    const MenuBarModel after = window.model();
    const MenuEntry& compare = entry(after, "file.compare");
    EXPECT_EQ(compare.title, "Stop Comparing");
    EXPECT_EQ(compare.shortcuts.front().toString(), "Ctrl+Alt+O");
    EXPECT_EQ(compare.action, Explorer::Action(Explorer::CompareMenuItemChosen{}));
    EXPECT_EQ(entry(after, "view.largestFiles").title, "Hide Largest Files");
    EXPECT_EQ(entry(after, "view.largestFiles").action,
              Explorer::Action(Explorer::LargestItemsPresentationChanged{false}));
    // Without a window in front the items fall back to their first titles.
    const MenuBarModel none = menuBarModel(std::nullopt, window.recorder.state());
    EXPECT_EQ(entry(none, "file.compare").title, "Compare with Saved Scan\u2026");
    EXPECT_EQ(entry(none, "view.largestFiles").title, "Show Largest Files");
}

// Two entries with the same keys would be ambiguous to Qt, and neither would fire reliably.
// Shortcuts are compared in their portable text, which does not depend on platform or language.
TEST(MenuBarModel, EveryShortcutIsUniqueAndWrittenAsQtWritesIt) {
    Window window(mapState(mapSampleTree()));
    const MenuBarModel model = window.model();
    std::set<QString> seen;
    for (const MenuEntry* item : model.allEntries()) {
        for (const QKeySequence& keys : item->shortcuts) {
            const QString written = keys.toString(QKeySequence::PortableText);
            EXPECT_FALSE(written.isEmpty()) << item->id.toStdString();
            // The second member of the result is false if the text was in the set already.
            EXPECT_TRUE(seen.insert(written).second) << written.toStdString() << " twice";
            // Reading the text back must give the same keys, which shows that nothing was lost in
            // writing.
            EXPECT_EQ(QKeySequence(written, QKeySequence::PortableText), keys) << written.toStdString();
        }
    }
    // Guards against a loop that passes because it saw no shortcuts, and samples several forms:
    // with modifiers, a function key and a named key.
    EXPECT_TRUE(seen.contains("Ctrl+R") && seen.contains("F5") && seen.contains("Del") && seen.contains("Ctrl+Alt+I"));
}

// Both submenus are disabled while they have nothing to offer. Their entries are built from the
// recent folders and the volumes in the state.
TEST(MenuBarModel, OpenRecentAndScanDisk) {
    Window window(mapState(mapSampleTree()));
    const MenuBarModel empty = window.model();
    EXPECT_FALSE(entry(empty, "file.openRecent").isEnabled);
    EXPECT_TRUE(entry(empty, "file.openRecent").entries.empty()); // no "Clear Menu" on an empty list
    EXPECT_FALSE(entry(empty, "file.scanDisk").isEnabled);

    window.recorder.change([](Explorer::State& s) {
        s.recentFolders = {{URL::fileURL("/home/ada/R&D", true), "R&D"}, {URL::fileURL("/srv", true), "srv"}};
        Volume disk;
        disk.url = URL::fileURL("/media/ada/USB", true);
        disk.name = "Tom & Jerry";
        disk.isEjectable = true;
        s.volumes = {disk};
    });
    const MenuBarModel filled = window.model();
    const MenuEntry& recent = entry(filled, "file.openRecent");
    EXPECT_TRUE(recent.isEnabled);
    // Two folders, a separator and Clear Menu.
    ASSERT_EQ(recent.entries.size(), 4u);
    // Qt takes a single ampersand in a menu title as the mark of a shortcut letter, so it is
    // doubled for display. The URL in the action keeps the plain one.
    EXPECT_EQ(recent.entries[0].title, "R&&D");
    EXPECT_EQ(recent.entries[0].action, Explorer::Action(Explorer::OfferedFolderChosen{URL::fileURL("/home/ada/R&D", true)}));
    // A recent folder can be chosen with no window open, so the entry goes to the application and
    // asks for the main window first.
    EXPECT_TRUE(recent.entries[0].opensMainWindowFirst);
    EXPECT_EQ(recent.entries[0].target, MenuEntry::Target::application);
    EXPECT_EQ(recent.entries[2].kind, MenuEntry::Kind::separator);
    EXPECT_EQ(recent.entries[3].title, "Clear Menu");
    EXPECT_EQ(recent.entries[3].action, Explorer::Action(Explorer::ClearRecentFoldersMenuItemChosen{}));

    const MenuEntry& disks = entry(filled, "file.scanDisk");
    // The list of disks has no closing command, so one volume gives one entry.
    ASSERT_EQ(disks.entries.size(), 1u);
    EXPECT_EQ(disks.entries[0].title, "Tom && Jerry");
    // This icon goes with the volume being ejectable.
    EXPECT_EQ(disks.entries[0].iconName, "drive-removable-media");
    EXPECT_EQ(disks.entries[0].action, Explorer::Action(Explorer::OfferedFolderChosen{URL::fileURL("/media/ada/USB", true)}));
}

TEST(MenuBarModel, FilterChoicesAndShowAllItems) {
    struct Case {
        const char* name;
        std::function<void(Explorer::State&)> change;
        // Counted from the first choice below the heading, with 0 for no limit. One gigabyte is 3
        // and so stands at index 1 + 3 = 4; the past week is 1 and stands at 7 + 1 = 8.
        int checkedSize;
        int checkedAge;
        bool canShowAll;
    };
    const Case cases[] = {
        {"no filter", [](auto&) {}, 0, 0, false},
        {"in the past week", [](Explorer::State& s) { s.ageFilter = AgeFilter::pastWeek; }, 0, 1, true},
        {"a size", [](Explorer::State& s) { s.sizeFilter = SizeFilter::oneGigabyte; }, 3, 0, true},
        {"only a kind from the legend", [](Explorer::State& s) { s.highlightedKind = FileKind::video; }, 0, 0, true},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = mapState(mapSampleTree());
        example.change(state);
        const auto entries = filterMenuEntries(state);
        // Has to hold before the fixed positions below are read: headings at 0 and 6, sizes at 1
        // to 5, ages at 7 to 11, and Show All Items at 13.
        ASSERT_EQ(entries.size(), 14u);
        EXPECT_EQ(entries[0].title, "Size");
        EXPECT_EQ(entries[6].title, "Modified");
        EXPECT_EQ(entries[7].title, "Any Time");
        EXPECT_EQ(entries[11].title, "Over a Year Ago");
        // Comparing all five positions also proves that exactly one choice in a group is checked.
        for (int index = 0; index < 5; ++index) {
            EXPECT_EQ(entries[size_t(1 + index)].isChecked, index == example.checkedSize);
            EXPECT_EQ(entries[size_t(7 + index)].isChecked, index == example.checkedAge);
        }
        EXPECT_EQ(entries[2].action, Explorer::Action(Explorer::SizeFilterChosen{SizeFilter::tenMegabytes}));
        EXPECT_EQ(entries[8].action, Explorer::Action(Explorer::AgeFilterChosen{AgeFilter::pastWeek}));
        EXPECT_EQ(entries[13].title, "Show All Items");
        EXPECT_EQ(entries[13].isEnabled, example.canShowAll);
        EXPECT_EQ(entries[13].action, Explorer::Action(Explorer::FiltersCleared{}));
    }
}

} // namespace
} // namespace ormivale
