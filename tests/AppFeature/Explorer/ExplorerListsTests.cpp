/*
 * Checks the lists and texts an explorer state produces: search filters, the items read out by
 * assistive technology, the largest items, recent folders, and counts and summaries in several
 * languages. One sample tree serves many of the tests, with the size of notes.txt as the part that
 * varies. Some results are computed on each call, while the list of largest items is stored and
 * renewed by the layout, so those tests depend on the order of calls. Locales and time zones are
 * passed in explicitly, which keeps the expected texts independent of the machine.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "ExplorerFixtures.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::Item;
using testing::makeTree;

using testing::english;
using testing::german;
// What a process started under LANG=C gets.
const TextLocale posix{"en_US_POSIX", "UTC"};

// With the default size the order is photos (900), music (400), notes.txt (100), as written. A
// larger notesSize can move notes.txt to the front, because the tree sorts children by size and
// not by their order here.
Item listSampleItem(int64_t notesSize = 100) {
    return folder("data", {folder("photos", {file("a.jpg", 600), file("b.jpg", 300), folder("empty", {})}),
                           folder("music", {file("song.mp3", 400)}), file("notes.txt", notesSize)});
}

// The constructor lays the map out for this size, so tests that change nothing can read the
// geometry at once.
Explorer::State listStateWith(std::optional<FileNode> root, Size mapSize = {800, 600}) {
    return Explorer::State(std::make_shared<InMemorySharedStorage>(), std::move(root), mapSize);
}

// Blanks are cut from both ends and kept between words. Text made up of blanks alone gives no name
// filter at all, instead of a filter with an empty name.
TEST(ExplorerLists, SearchTextLosesBlanksAtItsEndsOnly) {
    const struct {
        const char* text;
        std::optional<std::string> query;
    } cases[] = {
        {"photo", "photo"},
        {"  photo\t", "photo"},
        {"\u00A0photo album\u2003", "photo album"}, // no-break and em spaces are blanks too
        {" \t \u3000", std::nullopt},
        {"", std::nullopt},
        {"photo\n", "photo\n"}, // line breaks stay part of the query
        {"\nphoto ", "\nphoto"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.text);
        Explorer::State state;
        state.searchText = example.text;
        const ItemFilter filter = state.itemFilter();
        if (example.query) {
            ASSERT_TRUE(filter.name);
            EXPECT_EQ(filter.name->text(), *example.query);
        } else {
            EXPECT_FALSE(filter.name);
        }
        EXPECT_FALSE(state.hasFilters()); // the search text is no filter
    }
}

// Kind, size and age each count as a filter, but the item filter takes over just the kind and the
// size. An age is relative to the current time, so it has no fixed dates to put there.
TEST(ExplorerLists, FiltersAndTheItemFilterTheyMake) {
    const struct {
        const char* name;
        std::function<void(Explorer::State&)> change;
        bool hasFilters;
        std::optional<int64_t> minimumSize;
        std::optional<FileKind> kind;
    } cases[] = {
        {"none", [](auto&) {}, false, std::nullopt, std::nullopt},
        {"a kind", [](auto& s) { s.highlightedKind = FileKind::images; }, true, std::nullopt, FileKind::images},
        {"a size", [](auto& s) { s.sizeFilter = SizeFilter::oneGigabyte; }, true, 1'000'000'000, std::nullopt},
        {"ten gigabytes", [](auto& s) { s.sizeFilter = SizeFilter::tenGigabytes; }, true, 10'000'000'000,
         std::nullopt},
        {"an age", [](auto& s) { s.ageFilter = AgeFilter::pastYear; }, true, std::nullopt, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state;
        example.change(state);
        EXPECT_EQ(state.hasFilters(), example.hasFilters);
        const ItemFilter filter = state.itemFilter();
        EXPECT_EQ(filter.minimumSize, example.minimumSize);
        EXPECT_EQ(filter.kind, example.kind);
        EXPECT_FALSE(filter.modified); // the search adds the age's dates itself
    }
}

// The size is written by the given locale, the words around it stay English.
TEST(ExplorerLists, SizeFilterTitles) {
    const struct {
        SizeFilter filter;
        const TextLocale& locale;
        const char* title;
    } cases[] = {
        {SizeFilter::any, english, "Any Size"},
        {SizeFilter::tenMegabytes, english, "10 MB or Larger"},
        {SizeFilter::hundredMegabytes, english, "100 MB or Larger"},
        {SizeFilter::oneGigabyte, english, "1 GB or Larger"},
        {SizeFilter::tenGigabytes, german, "10 GB or Larger"},
    };
    for (const auto& example : cases) EXPECT_EQ(title(example.filter, example.locale), example.title);
    // Any size means no lower limit, which is told apart from a limit of zero.
    EXPECT_EQ(minimumSize(SizeFilter::any), std::nullopt);
}

// Ranges go back by calendar units in the given zone and not by a fixed number of hours. The past
// year is 366 days here because February 29, 2024 lies within it, and the past month is 29 days,
// from February 12 to March 12.
TEST(ExplorerLists, AgeFilterDatesCountCalendarUnitsBack) {
    using namespace std::chrono;
    using Date = system_clock::time_point;
    // Tuesday 2024-03-12 16:00 UTC, noon in New York two days after clocks went forward.
    const Date now = Date(seconds(1710259200));
    const struct {
        AgeFilter filter;
        const char* zone;
        std::optional<Date> from;
        std::optional<Date> to;
    } cases[] = {
        {AgeFilter::any, "UTC", std::nullopt, std::nullopt},
        {AgeFilter::pastWeek, "UTC", now - days(7), now},
        // Noon a week earlier, in standard time: one hour more than seven days of 24 hours.
        {AgeFilter::pastWeek, "America/New_York", now - days(7) + hours(1), now},
        {AgeFilter::pastMonth, "UTC", now - days(29), now}, // February 2024 has 29 days
        {AgeFilter::pastYear, "UTC", now - days(366), now},
        {AgeFilter::overAYear, "UTC", Date::min(), now - days(366)},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(std::string(example.zone) + " " + std::to_string(static_cast<int>(example.filter)));
        // A row without a start date expects no range at all, so there are no bounds to compare.
        const auto range = dates(example.filter, now, example.zone);
        if (!example.from) {
            EXPECT_FALSE(range);
            continue;
        }
        ASSERT_TRUE(range);
        EXPECT_EQ(range->lowerBound, *example.from);
        EXPECT_EQ(range->upperBound, *example.to);
    }
    // A year ago ends one range and starts the other.
    EXPECT_EQ(dates(AgeFilter::overAYear, now, "UTC")->upperBound, dates(AgeFilter::pastYear, now, "UTC")->lowerBound);
}

// The 250 files have different sizes, from 1,250 down to 1,001, so their order is certain. The
// first 100 cells are listed one by one and the other 150 are summed up in a single entry.
TEST(ExplorerLists, AccessibleItemsListAtMostAHundredCells) {
    std::vector<Item> children;
    for (int i = 0; i < 250; ++i) children.push_back(file("file" + std::to_string(i) + ".txt", 1'000 + 250 - i));
    const FileNode root = makeTree("/data", folder("data", children));
    Explorer::State state = listStateWith(root, Size{4'000, 3'000});
    const size_t laidOut = (*state.geometry)->children({}).size();
    // The limit is tested only if the map drew more than 100 cells to begin with.
    ASSERT_GT(laidOut, 100U);
    state.mapSize = Size{2'000, 1'500}; // not laid out again: frames are scaled to the view
    const AccessibleMapItems items = state.accessibleItems(english);
    ASSERT_EQ(items.items.size(), 100U);
    int64_t listed = 0;
    for (const auto& item : items.items) listed += root.nodeAt(item.path)->size();
    ASSERT_TRUE(items.others);
    EXPECT_EQ(items.others->count, 150);
    // The rest is what the folder's size leaves after the listed items, so it also takes in files
    // too small to get a cell.
    EXPECT_EQ(items.others->size, root.size() - listed);
    const auto firstCell = (*state.geometry)->children({})[0];
    // The layout was made for 4,000 by 3,000 and the view is now 2,000 by 1,500, so positions and
    // sizes are halved.
    EXPECT_EQ(items.items[0].frame, Rect(firstCell.frame.minX() / 2, firstCell.frame.minY() / 2,
                                         firstCell.frame.width() / 2, firstCell.frame.height() / 2));
    EXPECT_EQ(items.items[0].path, IndexPath{firstCell.index});
}

// An item without a cell is not dropped in silence: the empty folder is missing from the list but
// is counted among the others, with a size of 0.
TEST(ExplorerLists, AccessibleItemsOfASmallFolder) {
    const FileNode root = makeTree("/data", listSampleItem());
    Explorer::State state = listStateWith(root);
    state.zoomPath = {0}; // photos: a.jpg, b.jpg, and an empty folder
    state.layOutMap();
    const AccessibleMapItems items = state.accessibleItems(english);
    std::vector<std::string> names;
    for (const auto& item : items.items) names.push_back(item.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.jpg"})); // the empty folder draws nothing
    ASSERT_TRUE(items.others);
    EXPECT_EQ(items.others->count, 1);
    EXPECT_EQ(items.others->size, 0);
    // The value joins the size and the kind of the item; the kind comes from the same function the
    // rest of the program uses for it.
    EXPECT_EQ(items.items[0].value, "600 bytes, " + kindDescription(*root.nodeAt(IndexPath{0, 0})));
    EXPECT_FALSE(items.items[0].zoomsIn);

    state.zoomPath = {};
    state.layOutMap();
    const AccessibleMapItems top = state.accessibleItems(english);
    // At the top all three items have a cell, so no entry for others is made.
    EXPECT_FALSE(top.others);
    ASSERT_EQ(top.items.size(), 3U);
    EXPECT_TRUE(top.items[0].zoomsIn); // photos holds items
}

// notes.txt grows from 100 to 2,000,000 bytes, which also makes it the largest item and thus the
// first one listed. The difference of 1,999,900 is rounded to 2 MB, and the date is that of the
// older scan.
TEST(ExplorerLists, AccessibleItemValuesEndWithTheirChange) {
    const FileNode older = makeTree("/data", listSampleItem(100), testing::marchFifth());
    const FileNode newer = makeTree("/data", listSampleItem(2'000'000));
    Explorer::State state = listStateWith(newer);
    state.comparison = Comparison{older, URL::fileURL("/s.ormivale"), SharedConst<ScanChanges>(ScanChanges(older, newer))};
    const AccessibleMapItems items = state.accessibleItems(english);
    ASSERT_FALSE(items.items.empty());
    // Confirms the new order before index 0 is used for the value below.
    EXPECT_EQ(items.items[0].name, "notes.txt");
    EXPECT_EQ(items.items[0].value,
              "2 MB, " + kindDescription(*newer.nodeAt(IndexPath{0})) + ", +2 MB since Mar 5, 2024, 3:04\u202FPM");
}

// The list is rebuilt when the folder or the changes it was made from are no longer the same
// objects. For that the state remembers both, in largestItemsFolder and largestItemsChanges.
TEST(ExplorerLists, LargestItemsAreListedOncePerFolderAndChanges) {
    const FileNode root = makeTree("/data", listSampleItem());
    Explorer::State state = listStateWith(root);
    EXPECT_TRUE(state.largestItemPaths.empty());
    state.isShowingLargestItems.set(true);
    // Switching the list on does not fill it; the layout does.
    state.layOutMap();
    // Files from the whole tree, largest first: a.jpg 600, song.mp3 400, b.jpg 300, notes.txt 100.
    // Folders are left out.
    EXPECT_EQ(state.largestItemPaths, (std::vector<IndexPath>{{0, 0}, {1, 0}, {0, 1}, {2}}));
    ASSERT_TRUE(state.largestItemsFolder);
    EXPECT_TRUE(state.largestItemsFolder->isIdentical(root));

    // Laying out the same folder again keeps the list as it is.
    state.largestItemPaths = {{9}};
    // The path {9} leads to no item, so it can survive only if the layout did not build the list
    // again.
    state.layOutMap();
    EXPECT_EQ(state.largestItemPaths, (std::vector<IndexPath>{{9}}));

    // A refreshed tree of the same folder makes a new list, from the zoomed folder down.
    state.zoomPath = {0};
    state.showRefreshedTree(makeTree("/data", listSampleItem()));
    // The list is limited to photos, but its paths still start at the root of the tree.
    EXPECT_EQ(state.largestItemPaths, (std::vector<IndexPath>{{0, 0}, {0, 1}}));

    // While the map shows changes the list holds the largest changes.
    const FileNode older = makeTree("/data", listSampleItem(5));
    state.comparison = Comparison{older, URL::fileURL("/s.ormivale"),
                                  SharedConst<ScanChanges>(ScanChanges(older, *state.root))};
    state.zoomPath = {};
    state.layOutMap();
    // Between the two scans just notes.txt changed, from 5 to 100 bytes, so it is the single
    // entry.
    EXPECT_EQ(state.largestItemPaths, (std::vector<IndexPath>{{2}}));
    EXPECT_TRUE(state.largestItemsChanges);

    // Hidden: nothing, and nothing remembered.
    state.isShowingLargestItems.set(false);
    // Called directly, this clears the list without a new layout.
    state.listLargestItems();
    EXPECT_TRUE(state.largestItemPaths.empty());
    EXPECT_FALSE(state.largestItemsFolder);
    EXPECT_FALSE(state.largestItemsChanges);
}

// The newest folder comes first and a folder appears once. The second argument is the length
// limit, and the names come from a function passed in, so no real folders are needed.
TEST(ExplorerLists, RecentFolders) {
    const auto displayName = [](const std::string& path) { return URL::fileURL(path).lastPathComponent(); };
    const auto urls = [](const Explorer::State& state) {
        std::vector<std::string> paths;
        for (const auto& recent : state.recentFolders) paths.push_back(recent.url.path());
        return paths;
    };
    Explorer::State state;
    state.addRecentFolder(URL::fileURL("/a", true), 3, displayName);
    state.addRecentFolder(URL::fileURL("/b", true), 3, displayName);
    state.addRecentFolder(URL::fileURL("/c", true), 3, displayName);
    EXPECT_EQ(urls(state), (std::vector<std::string>{"/c", "/b", "/a"}));
    state.addRecentFolder(URL::fileURL("/a", true), 3, displayName); // moves to the front
    EXPECT_EQ(urls(state), (std::vector<std::string>{"/a", "/c", "/b"}));
    state.addRecentFolder(URL::fileURL("/d", true), 3, displayName); // the last one drops out
    EXPECT_EQ(urls(state), (std::vector<std::string>{"/d", "/a", "/c"}));

    // A made-up title serves as a marker: had the entry been built again, it would be gone.
    state.recentFolders[0].title = "kept";
    state.addRecentFolder(URL::fileURL("/d", true), 3, displayName); // already first: nothing changes
    EXPECT_EQ(state.recentFolders[0].title, "kept");

    // The limit is raised to 4 here, since with 3 the older folder /c would drop out and there
    // would be no namesake left.
    state.addRecentFolder(URL::fileURL("/x/c", true), 4, displayName); // a namesake of /c
    EXPECT_EQ(urls(state), (std::vector<std::string>{"/x/c", "/d", "/a", "/c"}));
    // Two folders called c cannot be told apart by name, so both titles gain the name of their
    // parent, including the entry that was already in the list.
    EXPECT_EQ(state.recentFolders[0].title, "c \u2014 x");
    EXPECT_EQ(state.recentFolders[3].title, "c \u2014 /");
}

// Comparing, saving, scanning again and sharing need a tree and no running scan, whichever folder
// is being scanned. A folder opened from a saved scan is not watched. The old item count serves as
// an estimate just when the folder being scanned is the one shown, which holds for /data/ with its
// trailing slash too.
TEST(ExplorerLists, WhatTheScanAllows) {
    const FileNode root = makeTree("/data", listSampleItem());
    const struct {
        const char* name;
        std::optional<FileNode> root;
        std::optional<std::string> scanning;
        std::optional<std::string> savedScan;
        bool canAct;
        std::optional<std::string> watched;
        std::optional<int64_t> expectedItems;
    } cases[] = {
        {"no tree", std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, std::nullopt},
        {"a scanned folder", root, std::nullopt, std::nullopt, true, "/data", std::nullopt},
        {"scanning it again", root, "/data/", std::nullopt, false, "/data", root.itemCount()},
        {"scanning another folder", root, "/other", std::nullopt, false, "/data", std::nullopt},
        {"a saved scan", root, std::nullopt, "/s.ormivale", true, std::nullopt, std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = listStateWith(example.root);
        if (example.scanning) state.scanningFolder = URL::fileURL(*example.scanning);
        if (example.savedScan) state.savedScanURL = URL::fileURL(*example.savedScan);
        EXPECT_EQ(state.canCompare(), example.canAct);
        EXPECT_EQ(state.canSaveScan(), example.canAct);
        EXPECT_EQ(state.canScanAgain(), example.canAct);
        EXPECT_EQ(state.canSharePortrait(), example.canAct);
        const auto watched = state.watchedFolder();
        EXPECT_EQ(watched ? std::optional<std::string>(watched->path()) : std::nullopt, example.watched);
        EXPECT_EQ(state.expectedItemCount(), example.expectedItems);
    }
}

// The same test is applied to both sets, changed folders and changed subtrees, once per URL: two
// of each make four calls.
TEST(ExplorerLists, KeepingSomePendingChanges) {
    Explorer::State state;
    state.changedFolders = {URL::fileURL("/data/a", true), URL::fileURL("/other", true)};
    state.changedSubtrees = {URL::fileURL("/data/b", true), URL::fileURL("/else", true)};
    int calls = 0;
    state.keepChanges([&](const URL& url) {
        ++calls;
        return url.isInside(URL::fileURL("/data", true));
    });
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(state.changedFolders, (std::set<URL>{URL::fileURL("/data/a", true)}));
    EXPECT_EQ(state.changedSubtrees, (std::set<URL>{URL::fileURL("/data/b", true)}));
}

// Each file has 1,000 bytes, so 12,345 matches add up to 12,345,000 bytes, shown as 12.3 MB. The
// locale sets the separators, and the POSIX locale is expected to group digits as English does.
TEST(ExplorerLists, SearchStatusAndSummaries) {
    std::vector<Item> many;
    for (int i = 0; i < 12'345; ++i) many.push_back(file("f" + std::to_string(i), 1'000));
    const FileNode root = makeTree("/data", folder("data", many));
    const auto matching = [&](int count) {
        return *ItemSet::matching(root, [&](const FileNode& node) {
            // The order of the conditions matters: the root, with id 0, is named data, and
            // std::stoi would throw on "ata". Of the files, f0 up to the count match.
            return node.id() != 0 && node.name().size() > 1 && std::stoi(node.name().substr(1)) < count;
        });
    };
    const struct {
        int count;
        const TextLocale& locale;
        const char* expected;
    } cases[] = {
        {0, english, "No items match"},
        {1, english, "1 item matches, 1 KB"},
        {12'345, english, "12,345 items match, 12.3 MB"},
        {12'345, german, "12.345 items match, 12,3 MB"},
        {12'345, posix, "12,345 items match, 12.3 MB"},
    };
    for (const auto& example : cases) EXPECT_EQ(summary(matching(example.count), example.locale), example.expected);

    Explorer::State state;
    EXPECT_EQ(state.searchStatus(english), std::nullopt);
    state.searchResults = SharedConst<ItemSet>(matching(1));
    EXPECT_EQ(state.searchStatus(english), "1 item matches, 1 KB");
    // A running search takes precedence over the results still held from before.
    state.isSearching = true;
    EXPECT_EQ(state.searchStatus(english), "Searching\u2026");
}

// A count is given for folders whose contents were read, 0 for an empty one. Files have none, and
// neither do mounts, unreadable and protected folders, where a number could be mistaken for the
// real contents. The mount here has a child in the tree and still gets no count.
TEST(ExplorerLists, ItemCountsOfFolders) {
    Item mount = folder("disk", {file("x", 1)});
    mount.isMountPoint = true;
    Item unreadable = folder("locked", {});
    unreadable.isUnreadable = true;
    Item protectedFolder = folder("Mail", {});
    protectedFolder.isProtected = true;
    const FileNode root = makeTree("/data", folder("data", {folder("one", {file("x", 5)}), folder("empty", {}),
                                                            file("f", 3), mount, unreadable, protectedFolder}));
    // Looks items up by path, because sorting by size puts them in another order than written
    // above.
    const auto count = [&](const std::string& name, const TextLocale& locale = english) {
        return formattedItemCount(*root.nodeAt(*root.pathTo(URL::fileURL("/data/" + name))), locale);
    };
    EXPECT_EQ(count("one"), "1 item");
    EXPECT_EQ(count("empty"), "0 items");
    EXPECT_EQ(count("f"), std::nullopt);
    EXPECT_EQ(count("disk"), std::nullopt);
    EXPECT_EQ(count("locked"), std::nullopt);
    EXPECT_EQ(count("Mail"), std::nullopt);

    std::vector<Item> many(12'345, file("f", 1));
    const FileNode big = makeTree("/big", folder("big", many));
    EXPECT_EQ(formattedItemCount(big, english), "12,345 items");
    EXPECT_EQ(formattedItemCount(big, german), "12.345 items");
    EXPECT_EQ(formattedItemCount(big, posix), "12,345 items");
}

// A file shows its own kind, and a folder the kind that takes up the largest share: in pictures,
// 50 of 60 bytes are images. A mount point gets its hint in any case, even though the photo inside
// would otherwise make it mostly images.
TEST(ExplorerLists, KindDescriptions) {
    Item mount = folder("disk", {file("photo.jpg", 100)});
    mount.isMountPoint = true;
    const FileNode root = makeTree(
        "/data", folder("data", {mount, file("photo.jpg", 10), folder("stuff", {file("a.unknownext", 50)}),
                                 folder("pictures", {file("a.png", 50), file("b.txt", 10)})}));
    const auto describe = [&](const std::string& name) {
        return kindDescription(*root.nodeAt(*root.pathTo(URL::fileURL("/data/" + name))));
    };
    EXPECT_EQ(describe("disk"), "Another disk. Scan it on its own to see what\u2019s on it.");
    EXPECT_EQ(describe("photo.jpg"), "Images");
    EXPECT_EQ(describe("stuff"), "Mostly other files");
    EXPECT_EQ(describe("pictures"), "Mostly images");
}

} // namespace
} // namespace ormivale
