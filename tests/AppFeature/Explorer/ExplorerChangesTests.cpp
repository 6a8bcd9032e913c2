/*
 * Checks what the explorer says about two scans of one folder: the change of a single item, the
 * summary since the last scan, and the window's title and subtitle. A fixture builds an older and
 * a newer tree and the changes between them; the tests put these into an Explorer::State and read
 * the derived texts back. Much depends on which tree is meant rather than on equal contents:
 * changes belong to the tree they were computed for, and a tree built again from the same items
 * counts as another one. Locales are passed where sizes or dates are formatted.
 */
#include "AppFeature/Explorer/Explorer.hpp"
#include "ExplorerFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::Item;
using testing::makeTree;
using testing::pathOf;

using testing::english;
using testing::german;

// The abbreviated date and shortened time of 2024-03-05 15:04 UTC, as ICU writes them.
const std::string englishDate = "Mar 5, 2024, 3:04\u202FPM";
// One hour later than the UTC time above, so the german locale brings a time zone of its own as
// well as its formats.
const std::string germanDate = "05.03.2024, 16:04";

// Stands in both scans with the unreadable mark, so its contents cannot be compared.
Item lockedFolder() {
    Item locked = folder("locked", {});
    locked.isUnreadable = true;
    return locked;
}

// Adds up to 8 MB: 5 + 1 in photos and 2 for old.txt. Below the root are 5 items, counting both
// folders. The subtitles expected further down use these numbers.
Item olderItem() {
    return folder("data", {folder("photos", {file("a.jpg", 5'000'000), file("same.jpg", 1'000'000)}),
                           file("old.txt", 2'000'000), lockedFolder()});
}

// Adds up to 20.5 MB: 3.5 + 1 + 12 in photos and 4 for old.txt. Against the older scan one file
// shrank, one grew, one is new and one stayed the same.
Item newerItem() {
    return folder("data", {folder("photos", {file("a.jpg", 3'500'000), file("same.jpg", 1'000'000),
                                             file("new.jpg", 12'000'000)}),
                           file("old.txt", 4'000'000), lockedFolder()});
}

// Members are initialised in the order of their declaration, so changes has to stay below the two
// trees it is computed from. Just the older tree has a date.
struct Compared {
    FileNode older = makeTree("/data", olderItem(), testing::marchFifth());
    FileNode newer = makeTree("/data", newerItem());
    SharedConst<ScanChanges> changes{ScanChanges(older, newer)};
};

// Puts the newer tree on the map and compares it with the older one. The URL tells where the older
// scan came from: a scan file, or the folder itself for the scan kept from last time.
Explorer::State stateComparing(const Compared& compared, const URL& url) {
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), compared.newer, Size{800, 600});
    state.comparison = Comparison{compared.older, url, compared.changes};
    return state;
}

// The amounts follow from the two trees: a.jpg goes from 5 to 3.5 MB and old.txt from 2 to 4 MB. A
// decrease is written with the minus sign U+2212, not a hyphen, and a new file is given no amount.
// In German the number and date change their format while the words stay English.
TEST(ExplorerChanges, ChangeTextsOfItems) {
    const Compared compared;
    const Explorer::State state = stateComparing(compared, URL::fileURL("/scans/Home.ormivale"));
    const struct {
        const char* path;
        const TextLocale& locale;
        std::string expected;
    } cases[] = {
        {"/data/photos/new.jpg", english, "new since " + englishDate},
        {"/data/photos/same.jpg", english, "unchanged since " + englishDate},
        {"/data/photos/a.jpg", english, "\u22121.5 MB since " + englishDate},
        {"/data/old.txt", english, "+2 MB since " + englishDate},
        {"/data/photos/a.jpg", german, "\u22121,5 MB since " + germanDate},
        {"/data/locked", english, "not compared, because a scan couldn\u2019t read its folder"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.path);
        const auto node = compared.newer.nodeAt(pathOf(compared.newer, example.path));
        EXPECT_EQ(state.changeDescription(*node, example.locale), example.expected);
    }
}

TEST(ExplorerChanges, ChangesOfAnotherTreeAreNotShown) {
    const Compared compared;
    Explorer::State state = stateComparing(compared, URL::fileURL("/scans/Home.ormivale"));
    ASSERT_TRUE(state.mapChanges());
    // A live refresh replaced the tree: the changes describe the one before it.
    const FileNode refreshed = makeTree("/data", newerItem());
    // The new tree has the same contents as the one before, yet the changes are no longer shown,
    // because they were computed for the other tree.
    state.showRefreshedTree(refreshed);
    EXPECT_FALSE(state.mapChanges());
    EXPECT_EQ(state.changeDescription(*refreshed.nodeAt(pathOf(refreshed, "/data/old.txt"))), std::nullopt);

    Explorer::State withoutChanges = stateComparing(compared, URL::fileURL("/scans/Home.ormivale"));
    // A comparison can exist without its changes, and then there are none to show on the map.
    withoutChanges.comparison->changes.reset();
    EXPECT_FALSE(withoutChanges.mapChanges());
}

TEST(ExplorerChanges, KeptScanChangesAreTheComparisonWithThePreviousScan) {
    const Compared compared;
    Explorer::State state = stateComparing(compared, URL::fileURL("/data", true));
    EXPECT_FALSE(state.isShowingKeptScanChanges());
    // The same tree that the comparison holds as its older one. Without a previous scan, the check
    // above gives false even though the URL is the folder's.
    state.previousScan = compared.older;
    EXPECT_TRUE(state.isShowingKeptScanChanges());
    state.previousScan = makeTree("/data", olderItem(), testing::marchFifth()); // equal, not the same
    EXPECT_FALSE(state.isShowingKeptScanChanges());
}

TEST(ExplorerChanges, OlderScanTitle) {
    const FileNode dated = makeTree("/data", olderItem(), testing::marchFifth());
    const FileNode undated = makeTree("/data", olderItem());
    // Hides the helper testing::file for the rest of the test. The trees come from olderItem,
    // which still reaches it.
    const URL file = URL::fileURL("/scans/Home.ormivale");
    // The extra parentheses are needed: the preprocessor does not group by braces, so the commas
    // inside them would split the macro's arguments.
    EXPECT_EQ((Comparison{dated, file, std::nullopt}.olderScanTitle(english)), englishDate);
    EXPECT_EQ((Comparison{dated, file, std::nullopt}.olderScanTitle(german)), germanDate);
    EXPECT_EQ((Comparison{undated, file, std::nullopt}.olderScanTitle(english)), "Home");
    // Just the last extension is dropped. In the name of the case after this, the line feed
    // becomes its visible symbol U+240A, while the direction override U+202E and the stray byte FF
    // each become U+FFFD.
    EXPECT_EQ((Comparison{undated, URL::fileURL("/scans/archive.2024.ormivale"), std::nullopt}.olderScanTitle()),
              "archive.2024");
    // A dateless title is a file name, shown under the display rule like any other.
    EXPECT_EQ((Comparison{undated, URL::fileURL("/scans/a\nb\u202Ec\xFF.ormivale"), std::nullopt}.olderScanTitle()),
              "a\u240Ab\uFFFDc\uFFFD");
}

// Equality follows the identity of the older tree: a restamped copy still counts as the same, a
// tree built again from equal items does not. The URL counts too, and so does whether changes are
// there.
TEST(ExplorerChanges, ComparisonEquality) {
    const Compared compared;
    const URL file = URL::fileURL("/scans/Home.ormivale");
    const Comparison base{compared.older, file, std::nullopt};
    const struct {
        const char* name;
        Comparison other;
        bool isEqual;
    } cases[] = {
        {"the same", base, true},
        {"the older tree restamped", {compared.older.restamped(std::nullopt, std::nullopt), file, std::nullopt}, true},
        {"an older tree read again", {makeTree("/data", olderItem()), file, std::nullopt}, false},
        {"another file", {compared.older, URL::fileURL("/scans/Other.ormivale"), std::nullopt}, false},
        {"changes on one side only", {compared.older, file, compared.changes}, false},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        EXPECT_EQ(base == example.other, example.isEqual);
    }
}

TEST(ExplorerChanges, SummaryOfChangesSinceTheLastScanShowsOnlyWhenItFits) {
    const Compared compared;
    const KeptScanChanges summary(compared.changes, compared.newer, true);
    // A summary without places is hidden, as the last entry below shows, so an empty list here
    // would make the checks before each change fail.
    ASSERT_FALSE(summary.places.empty());
    // Each function breaks one condition for showing the summary: not dismissed, no scan running,
    // no saved scan open, the map still on the tree the summary was made for, a summary present,
    // and places in it.
    const std::function<void(Explorer::State&)> hiding[] = {
        [](auto& s) { s.isSinceLastTimeDismissed = true; },
        [](auto& s) { s.scanningFolder = URL::fileURL("/data", true); },
        [](auto& s) { s.savedScanURL = URL::fileURL("/scans/Home.ormivale"); },
        [](auto& s) { s.root = makeTree("/data", folder("data", {})); },
        [](auto& s) { s.keptScanChanges.reset(); },
        [](auto& s) { s.keptScanChanges->places.clear(); },
    };
    for (size_t index = 0; index < std::size(hiding); ++index) {
        SCOPED_TRACE(index);
        // A fresh state for each round, so that one hidden summary cannot be the result of an
        // earlier change.
        Explorer::State state(std::make_shared<InMemorySharedStorage>(), compared.newer, Size{800, 600});
        state.keptScanChanges = summary;
        EXPECT_EQ(state.sinceLastTime(), summary);
        hiding[index](state);
        EXPECT_EQ(state.sinceLastTime(), std::nullopt);
    }
}

TEST(ExplorerChanges, WindowTitleAndSubtitle) {
    Explorer::State empty;
    EXPECT_EQ(empty.windowTitle(), "Ormivale");
    EXPECT_EQ(empty.windowSubtitle(english), "");

    Item unreadableRoot = folder("data", {});
    unreadableRoot.isUnreadable = true;
    Explorer::State unreadable(std::make_shared<InMemorySharedStorage>(), makeTree("/data", unreadableRoot));
    EXPECT_EQ(unreadable.windowTitle(), "data");
    // An unreadable root has its size alone in the subtitle, with no count of items.
    EXPECT_EQ(unreadable.windowSubtitle(english), "Zero KB");

    const FileNode saved = makeTree("/data", olderItem(), testing::marchFifth());
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), saved, Size{800, 600});
    // Zoomed into photos, the title and the amounts are those of that folder, 5 + 1 = 6 MB, and
    // the subtitle adds the name of the root.
    state.zoomPath = pathOf(saved, "/data/photos");
    EXPECT_EQ(state.windowTitle(), "photos");
    EXPECT_EQ(state.windowSubtitle(english), "6 MB  \u00B7  2 items  \u00B7  in data");
    // The tree had its date all along. The subtitle mentions it once the scan is known to come
    // from a file.
    state.savedScanURL = URL::fileURL("/scans/Home.ormivale");
    EXPECT_EQ(state.windowSubtitle(english), "6 MB  \u00B7  2 items  \u00B7  in data  \u00B7  scanned " + englishDate);
    // An empty path is the root, so the part beginning with "in" disappears and the amounts are
    // those of the whole tree.
    state.zoomPath = {};
    EXPECT_EQ(state.windowSubtitle(german), "8 MB  \u00B7  5 items  \u00B7  scanned " + germanDate);
}

// A disk chosen in Scan Disk is titled as that list names it, not by the folder it is mounted
// on; a folder on the disk keeps its own name.
TEST(ExplorerChanges, AWholeDiskIsTitledByItsVolumesName) {
    Volume disk;
    disk.url = URL::fileURL("/mnt", true);
    disk.name = "UX Label";
    const auto onDisk = [&](const std::string& path, const Item& content) {
        Explorer::State state(std::make_shared<InMemorySharedStorage>(), makeTree(path, content), Size{800, 600});
        state.volumes = {disk};
        // Set for each tree built here, even the one whose root is a folder on the disk. The
        // volume's name is used when the root itself is the volume's URL.
        state.scannedVolumeURL = disk.url;
        return state;
    };
    const Item photos = folder("photos", {file("a.jpg", 5'000'000), file("b.jpg", 1'000'000)});
    Explorer::State whole = onDisk("/mnt", folder("mnt", {photos}));
    EXPECT_EQ(whole.windowTitle(), "UX Label");
    whole.zoomPath = pathOf(*whole.root, "/mnt/photos");
    EXPECT_EQ(whole.windowTitle(), "photos");
    EXPECT_EQ(whole.windowSubtitle(english), "6 MB  \u00B7  2 items  \u00B7  in UX Label");

    EXPECT_EQ(onDisk("/mnt/photos", photos).windowTitle(), "photos");
    Explorer::State unknownDisk = onDisk("/mnt", folder("mnt", {photos}));
    // With no volume in the list to take a name from, the title falls back to the folder's name.
    unknownDisk.volumes.clear();
    EXPECT_EQ(unknownDisk.windowTitle(), "mnt");
}

TEST(ExplorerChanges, KeptScanChangesSummary) {
    const Compared compared;
    const KeptScanChanges summary(compared.changes, compared.newer, false);
    // The root was resized: its own change, not the summary's total.
    EXPECT_EQ(summary.bytes, compared.newer.size() - compared.older.size());
    EXPECT_EQ(summary.date, testing::marchFifth());
    EXPECT_FALSE(summary.isFromFullScan);
    ASSERT_FALSE(summary.places.empty());
    // The largest change comes first, and it is the file: its 12 MB outweigh the 10.5 MB by which
    // its folder photos grew.
    EXPECT_EQ(summary.places[0].name, "new.jpg");
    EXPECT_TRUE(summary.places[0].isNew);
    EXPECT_EQ(summary.places[0].bytes, 12'000'000);
    EXPECT_LE(summary.places.size(), 3U);
    // Computing the changes on the way has to give the same summary as handing them in.
    EXPECT_EQ(summary, KeptScanChanges::comparing(compared.older, compared.newer, false));

    // Nothing reaches a megabyte: no place.
    const FileNode same = makeTree("/data", olderItem());
    EXPECT_TRUE(KeptScanChanges::comparing(compared.older, same, true).places.empty());
}

TEST(ExplorerChanges, KeptScanChangesTexts) {
    const struct {
        int64_t bytes;
        bool hasDate;
        const TextLocale& locale;
        std::string description;
        std::string since;
        std::string total;
    } cases[] = {
        {12'300'000, true, english, "12.3 MB more than on " + englishDate + ".", "Since " + englishDate, "12.3 MB more"},
        {-1'500'000, false, english, "1.5 MB less than at your last scan.", "Since your last scan", "1.5 MB less"},
        {0, true, german, "The same size as on " + germanDate + ".", "Since " + germanDate, "the same size"},
        {0, false, english, "The same size as at your last scan.", "Since your last scan", "the same size"},
    };
    // The sign of the amount becomes the word "more" or "less", and zero gets a wording of its
    // own. Without a date, the texts speak of the last scan.
    for (const auto& example : cases) {
        SCOPED_TRACE(example.bytes);
        KeptScanChanges summary;
        summary.bytes = example.bytes;
        if (example.hasDate) summary.date = testing::marchFifth();
        EXPECT_EQ(summary.description(example.locale), example.description);
        EXPECT_EQ(summary.since(example.locale), example.since);
        EXPECT_EQ(summary.total(example.locale), example.total);
    }
    const URL url = URL::fileURL("/data/x");
    EXPECT_EQ((KeptScanChanges::Place{url, "x", 12'000'000, true}.change(english)), "new, 12 MB");
    EXPECT_EQ((KeptScanChanges::Place{url, "x", -3'000'000, false}.change(english)), "\u22123 MB");
    // A place that is not new shows its sign, plus as well as minus, and the decimal comma in
    // German.
    EXPECT_EQ((KeptScanChanges::Place{url, "x", 2'500'000, false}.change(german)), "+2,5 MB");
}

TEST(ExplorerChanges, SummariesDifferingOnlyInComparisonDataAreEqual) {
    const Compared compared;
    KeptScanChanges a(compared.changes, compared.newer, true);
    KeptScanChanges b = a;
    // Computed afresh from the same two trees, so it is a separate object with equal contents, and
    // the summaries stay equal. Taking it away altogether makes them differ.
    b.changes = SharedConst<ScanChanges>(ScanChanges(compared.older, compared.newer));
    EXPECT_EQ(a, b);
    b.changes.reset();
    EXPECT_NE(a, b);
}

} // namespace
} // namespace ormivale
