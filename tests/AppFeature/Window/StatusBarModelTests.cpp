/*
 * Checks what the status bar says, which pieces it shows and how wide they are, from explorer
 * states set up by hand. Most tests start from windowState, change a few fields and either build
 * the whole StatusBarModel through modelOf or call one of the functions for a single part. Several
 * tests keep changing the same state from step to step, so the order of their statements matters.
 * Text widths come from measurers with a fixed advance per character, which lets the tests compute
 * the expected layout by counting characters.
 */
#include "AppFeature/Window/StatusBarModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ormivale {
namespace {

using testing::english;
using testing::file;
using testing::FixedAdvanceStatusMeasurer;
using testing::folder;
using testing::home;
using testing::Item;
using testing::makeTree;
using testing::marchFifth;
using testing::projectsTree;
using testing::volumeNamed;
using testing::windowState;

// Gives text a width that depends on its length and not on installed fonts, so the narrowing tests
// give the same result on any machine.
const FixedAdvanceStatusMeasurer statusMeasurer;

// The default width leaves room for all the parts, so a test about content is not disturbed by
// parts dropped for lack of space.
StatusBarModel modelOf(const Explorer::State& state, double width = 2000) {
    return statusBarModel(state, width, statusMeasurer, english, home);
}

// The count stays plain, "1234", in this sentence, whereas the details of a selected folder write
// "1,234". One folder takes the singular.
TEST(StatusBarModel, UnreadableFoldersSummaryNeverGroupsItsCount) {
    EXPECT_EQ(unreadableFoldersSummary(1), "Ormivale couldn’t read 1 folder");
    EXPECT_EQ(unreadableFoldersSummary(2), "Ormivale couldn’t read 2 folders");
    EXPECT_EQ(unreadableFoldersSummary(1234), "Ormivale couldn’t read 1234 folders");
}

TEST(StatusBarModel, ScanProgressAgainstTheEarlierTreeOfTheSameFolder) {
    Explorer::State state = windowState(projectsTree());
    // Scanning the folder that is already shown makes its present tree the estimate for the new
    // scan.
    state.scanningFolder = state.root->url();
    const int64_t expected = *state.expectedItemCount();
    // Makes sure that 1 item is really below the expected count, so that the fraction and the "of
    // about" wording can be tested.
    ASSERT_GT(expected, 2);
    ScanProgress progress;
    progress.byteCount = 2'500'000;

    progress.itemCount = 1;
    ASSERT_TRUE(estimatedFraction(state, progress));
    EXPECT_DOUBLE_EQ(*estimatedFraction(state, progress), 1.0 / double(expected));
    EXPECT_EQ(progressSummary(state, progress, english),
              "Scanning…  ·  1 of about " + std::to_string(expected) + " items  ·  2.5 MB");

    progress.itemCount = expected; // reached: a spinner and the count alone
    EXPECT_EQ(estimatedFraction(state, progress), std::nullopt);
    EXPECT_EQ(progressSummary(state, progress, english), "Scanning…  ·  " + std::to_string(expected) + " items  ·  2.5 MB");

    // With no tree from before there is nothing to estimate from: no fraction and no "of about",
    // just the running count, which is grouped here as "1,234".
    Explorer::State first = windowState(std::nullopt);
    first.scanningFolder = URL::fileURL("/home/ada/Projects", true);
    progress.itemCount = 1234;
    EXPECT_EQ(estimatedFraction(first, progress), std::nullopt);
    EXPECT_EQ(progressSummary(first, progress, english), "Scanning…  ·  1,234 items  ·  2.5 MB");
}

TEST(StatusBarModel, ScanningTextByWhatTheScanDoes) {
    const FileNode kept = makeTree("/home/ada/Projects", folder("Projects", {file("a", 10)}), marchFifth());
    const FileNode keptUndated = makeTree("/home/ada/Projects", folder("Projects", {file("a", 10)}));
    const struct {
        const char* name;
        std::optional<FileNode> previousScan;
        bool outdated;
        std::optional<std::string> currentFolder;
        std::string expected;
    } cases[] = {
        {"first scan before progress", std::nullopt, false, std::nullopt, "Scanning “~/Projects”…"},
        {"a folder being read", std::nullopt, false, "/home/ada/Projects/site", "~/Projects/site"},
        {"catching up, dated", kept, false, std::nullopt, "Catching up on what changed since Mar 5, 2024, 3:04\u202FPM…"},
        {"catching up, undated", keptUndated, false, std::nullopt, "Catching up on what changed since your last scan…"},
        {"rescan of a kept scan, dated", kept, true, std::nullopt,
         "Scanning everything again to update your scan from Mar 5, 2024, 3:04\u202FPM…"},
        {"rescan of a kept scan, undated", keptUndated, true, "/home/ada/Projects/site",
         "Scanning everything again to update your last scan…"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = windowState(std::nullopt);
        state.scanningFolder = URL::fileURL("/home/ada/Projects", true);
        state.previousScan = example.previousScan;
        state.isKeptScanOutdated = example.outdated;
        // Progress stays unset in the other cases, which is the state before the first report of a
        // scan arrives.
        if (example.currentFolder) {
            state.scanProgress = ScanProgress{};
            state.scanProgress->currentFolder = URL::fileURL(*example.currentFolder, true);
        }
        EXPECT_EQ(scanningText(state, english, home), example.expected);
    }
    // When no scan runs the text is one space and not an empty string, the same blank that the
    // middle slot shows for a locked, empty selection.
    EXPECT_EQ(scanningText(windowState(std::nullopt), english, home), " ");
}

TEST(StatusBarModel, TheMiddleSlotByTheState) {
    const std::string hint = "Move the pointer over a rectangle to see its size. Click to lock the selection.";
    // Each step below adds to the same state, so a later expectation also shows which content wins
    // over what was set earlier: the hint, then a blank, the kept changes, the selection, and
    // finally the scan.
    Explorer::State state = windowState(projectsTree());
    StatusBarModel model = modelOf(state);
    EXPECT_EQ(model.middle, StatusBarModel::Middle::hint);
    EXPECT_EQ(model.middleText.toStdString(), hint);

    // Locking with nothing selected takes the hint away, since it explains how to lock.
    state.hasLockedSelection.set(true);
    model = modelOf(state);
    EXPECT_EQ(model.middle, StatusBarModel::Middle::text);
    EXPECT_EQ(model.middleText, QStringLiteral(" "));

    state.keptScanChanges = KeptScanChanges::comparing(
        makeTree("/home/ada/Projects", folder("Projects", {file("build.tar", 1'000'000)}), marchFifth()), *state.root,
        false);
    state.isSinceLastTimeDismissed = true;
    model = modelOf(state);
    ASSERT_EQ(model.middle, StatusBarModel::Middle::keptChanges);
    EXPECT_EQ(model.keptChanges->description.toStdString(), state.keptScanChanges->description(english));

    // The kept changes are still set; the selected item takes the slot from them.
    state.itemPath = IndexPath{0};
    model = modelOf(state);
    ASSERT_EQ(model.middle, StatusBarModel::Middle::selection);
    EXPECT_EQ(model.selection->name, QStringLiteral("build.tar"));

    // A scan hides everything but the progress and the scanning text.
    state.scanningFolder = state.root->url();
    state.scanProgress = ScanProgress{};
    state.searchResults = std::nullopt;
    // A volume with known free space is set on purpose: the missing available space below is then
    // due to the running scan and not to a lack of data.
    state.volumes = {volumeNamed("Data", 500'000'000'000, 120'000'000'000)};
    state.scannedVolumeURL = state.volumes[0].url;
    model = modelOf(state);
    EXPECT_EQ(model.middle, StatusBarModel::Middle::text);
    EXPECT_TRUE(model.progress);
    EXPECT_FALSE(model.availableSpace);
    EXPECT_FALSE(model.searchStatus);
    EXPECT_FALSE(model.unreadable);
}

// The rule after the search status parts it from the middle: with nothing in the middle it
// would dangle after the count.
TEST(StatusBarModel, TheSearchRuleShowsOnlyBeforeAMiddleThatShowsSomething) {
    // The middle always has some kind of content, so the rule depends on whether it is visible:
    // locked with nothing selected gives a blank, and the rule goes.
    const struct {
        const char* name;
        bool locked;
        std::optional<IndexPath> selected;
        bool rule;
    } cases[] = {
        {"the hint", false, std::nullopt, true},
        {"nothing selected, locked", true, std::nullopt, false},
        {"a selected item", true, IndexPath{0}, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        Explorer::State state = windowState(projectsTree());
        // An empty set of results is still a search, one that found nothing, so the search status
        // shows. No search at all is nullopt, as in the last check.
        state.searchResults = SharedConst<ItemSet>(ItemSet());
        state.hasLockedSelection.set(example.locked);
        if (example.selected) state.select(*example.selected);
        const StatusBarModel model = modelOf(state);
        ASSERT_TRUE(model.searchStatus);
        EXPECT_EQ(model.showsSearchRule, example.rule) << model.middleText.toStdString();
    }
    EXPECT_FALSE(modelOf(windowState(projectsTree())).showsSearchRule) << "no search, no rule";
}

TEST(StatusBarModel, WhetherTheBarShowsAtAll) {
    // An empty folder alone gives the bar nothing to say. A running scan, a tree with items, a
    // folder that couldn't be read or a known scanned volume is each enough to bring it up.
    const FileNode empty = makeTree("/home/ada/Empty", folder("Empty", {}));
    Item unreadable = folder("Locked", {});
    unreadable.isUnreadable = true;
    const FileNode withUnreadable = makeTree("/home/ada/Empty", folder("Empty", {unreadable}));

    EXPECT_FALSE(statusBarHasContent(windowState(std::nullopt)));
    Explorer::State scanning = windowState(std::nullopt);
    scanning.scanningFolder = URL::fileURL("/home/ada", true);
    EXPECT_TRUE(statusBarHasContent(scanning));
    EXPECT_TRUE(statusBarHasContent(windowState(projectsTree())));
    EXPECT_FALSE(statusBarHasContent(windowState(empty)));
    EXPECT_TRUE(statusBarHasContent(windowState(withUnreadable)));
    Explorer::State withVolume = windowState(empty);
    withVolume.volumes = {volumeNamed("Data", 500'000'000'000, 120'000'000'000)};
    // The volume is tied to the scan by its URL; being in the list of volumes does not by itself
    // say that it is the one scanned.
    withVolume.scannedVolumeURL = withVolume.volumes[0].url;
    EXPECT_TRUE(statusBarHasContent(withVolume));
}

TEST(StatusBarModel, SelectionDetailsByFlags) {
    Item locked = folder("Locked", {});
    locked.isUnreadable = true;
    // More than a thousand unreadable folders, so that the count in the details needs a grouping
    // separator.
    std::vector<Item> many;
    for (int index = 0; index < 1234; ++index) {
        Item one = folder("L" + std::to_string(index), {});
        one.isUnreadable = true;
        many.push_back(one);
    }
    const FileNode root = makeTree("/home/ada/Projects",
                                   folder("Projects", {file("build.tar", 3'000'000), folder("one", {file("x.txt", 100'000), locked}),
                                                       folder("many", many)}));
    const Explorer::State state = windowState(root);
    // The items are given in descending size, 3 MB, 100 KB and nothing, so these indices hold for
    // list order and size order alike.
    const FileNode tarball = *root.nodeAt(std::vector<int>{0});
    // The two flags ask for the kind and for the counts. A file has no counts, so the second adds
    // nothing here.
    EXPECT_EQ(selectionDetails(state, tarball, true, true, english), "3 MB  ·  " + kindDescription(tarball));
    EXPECT_EQ(selectionDetails(state, tarball, false, false, english), "3 MB");
    const FileNode one = *root.nodeAt(std::vector<int>{1});
    // The folder holds x.txt and Locked, which makes 2 items. The unreadable one contributes no
    // bytes, so the size is that of x.txt, and it is reported in a part of its own.
    EXPECT_EQ(selectionDetails(state, one, false, true, english),
              "100 KB  ·  2 items  ·  includes 1 folder Ormivale couldn’t read");
    EXPECT_EQ(selectionDetails(state, one, false, false, english), "100 KB");
    const FileNode crowd = *root.nodeAt(std::vector<int>{2});
    EXPECT_TRUE(selectionDetails(state, crowd, false, true, english)
                    .ends_with("includes 1,234 folders Ormivale couldn’t read"));
}

TEST(StatusBarModel, DeletingFreesShowsOnlyAMarkedShortfall) {
    // Two limits must both be met: the shortfall is at least 1,000,000 bytes and exceeds 1 % of
    // the size. Of 100,000,000 bytes, 1,000,000 is exactly 1 % and stays silent, while 1,000,001
    // shows. Of 50,000,000 bytes, 999,999 is almost 2 % but too few bytes, and one more byte is
    // enough.
    const struct {
        int64_t size;
        int64_t freed;
        bool showsButton;
    } cases[] = {
        {100'000'000, 99'000'000, false}, // 1,000,000 short: not above 1 %
        {100'000'000, 98'999'999, true},
        {50'000'000, 49'000'001, false}, // 999,999 short
        {50'000'000, 49'000'000, true},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(std::to_string(example.size) + " frees " + std::to_string(example.freed));
        const FileNode root = makeTree("/home/ada/Projects", folder("Projects", {file("big.bin", example.size)}));
        Explorer::State state = windowState(root);
        state.select(IndexPath{0});
        const FileNode item = *state.selectedNode();
        SpaceBack measured;
        measured.freedSize = example.freed;
        // The subject repeats the item's URL, size and item count, which ties the measurement to
        // this very item.
        state.spaceBack = MeasuredSpaceBack{SpaceBackSubject{item.url(), item.size(), item.itemCount()}, measured};
        const auto part = spaceBackPart(state, item, english);
        EXPECT_EQ(part.has_value(), example.showsButton);
        if (part) {
            EXPECT_EQ(part->kind, StatusBarModel::SpaceBackPart::Kind::button);
            EXPECT_TRUE(part->text.startsWith(QStringLiteral("Deleting frees ")));
        }
    }
}

TEST(StatusBarModel, MeasuringFollowsOnlyTheCurrentSubject) {
    Explorer::State state = windowState(projectsTree());
    state.select(IndexPath{1});
    const FileNode site = *state.selectedNode();
    const SpaceBackSubject subject = *state.spaceBackSubject();
    // Reports 5 items read for a folder of 2, to show that the progress is capped at the total and
    // the bar cannot overrun.
    state.spaceBackProgress = SpaceBackProgress{subject, 5};
    auto part = spaceBackPart(state, site, english);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->kind, StatusBarModel::SpaceBackPart::Kind::measuring);
    EXPECT_EQ(part->text, QStringLiteral("Measuring what deleting frees"));
    EXPECT_DOUBLE_EQ(part->read, 2); // never beyond the item count
    EXPECT_DOUBLE_EQ(part->total, 2);

    SpaceBackSubject older = subject;
    // A size one byte off makes it another subject, so progress measured for the folder as it was
    // before is not shown for the folder as it is now.
    older.size += 1;
    state.spaceBackProgress = SpaceBackProgress{older, 1};
    EXPECT_FALSE(spaceBackPart(state, site, english));

    // Progress is cleared first, so that the part found next can come only from the too-large
    // notice.
    state.spaceBackProgress = std::nullopt;
    state.spaceBackTooLarge = subject;
    part = spaceBackPart(state, site, english);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->kind, StatusBarModel::SpaceBackPart::Kind::tooLarge);
    EXPECT_EQ(part->help.toStdString(), "It holds more than 4,000,000 files and folders. Lock a folder inside it to see "
                                        "what deleting that folder frees.");
}

TEST(StatusBarModel, TheSelectedLineDropsPartsAsTheBarNarrows) {
    Explorer::State state = windowState(projectsTree());
    state.hasLockedSelection.set(true);
    state.select(IndexPath{1});
    state.spaceBackTooLarge = *state.spaceBackSubject(); // a space-back part to drop last
    const FileNode site = *state.selectedNode();
    const QString name = QStringLiteral("site");
    // Rebuilds the width of the line from its characters: 7 for each of the 4 letters of the name,
    // 6 for each character elsewhere, and 8 before each further part. The path "in ~/Projects" has
    // 13 characters and adds 8 + 78 = 86; the shorter "in Projects" has 11 and adds 74. The
    // too-large notice has 45 characters and, with its dot, adds 292.
    const auto lineWidth = [&](bool kind, bool counts, std::optional<QString> place, bool spaceBack) {
        double width = 4 * 7 + 8 + 6 * double(QString::fromStdString(selectionDetails(state, site, kind, counts, english)).size());
        if (place) width += 8 + 6 * double(place->size());
        if (spaceBack) width += 8 + 6 + 8 + 6 * 45; // "·" and the too-large notice
        return width;
    };
    const QString path = QStringLiteral("in ~/Projects");
    const QString folderName = QStringLiteral("in Projects");
    // The order in which parts give way: first the kind, then the counts, then the path shrinks to
    // the folder's name, then the place goes, and last the space-back part. Entry 0 belongs to
    // arrangement 1.
    const double widths[] = {lineWidth(true, true, path, true),      lineWidth(false, true, path, true),
                             lineWidth(false, false, path, true),    lineWidth(false, false, folderName, true),
                             lineWidth(false, false, std::nullopt, true), lineWidth(false, false, std::nullopt, false)};
    for (int arrangement = 1; arrangement <= 6; ++arrangement) {
        SCOPED_TRACE(arrangement);
        // The bar's padding is all the other slots take here.
        const double bar = widths[arrangement - 1] + 2 * StatusBarModel::horizontalPadding;
        const auto model = modelOf(state, bar);
        ASSERT_TRUE(model.selection);
        EXPECT_EQ(model.selection->arrangement, arrangement);
        // The exact width must still fit and one pixel less must not, which pins the limit from
        // both sides. The sixth arrangement has no successor.
        if (arrangement < 6) {
            EXPECT_EQ(modelOf(state, bar - 1).selection->arrangement, arrangement + 1);
        }
    }
    // Too narrow even for the shortest arrangement, the line stays at the sixth and keeps the
    // selection instead of vanishing.
    const auto narrowModel = modelOf(state, 10);
    ASSERT_TRUE(narrowModel.selection);
    const auto& narrow = narrowModel.selection;
    EXPECT_EQ(narrow->arrangement, 6);
    EXPECT_FALSE(narrow->spaceBack);
    EXPECT_FALSE(narrow->location);
    EXPECT_EQ(modelOf(state, 2000).selection->location, path);
}

// The widths the bar lays its pieces out at: the buttons with their style's margins, the middle
// with what the others leave, and only the available space shortened when they leave nothing.
TEST(StatusBarModel, WidthsOfThePiecesAddUpToTheBar) {
    // One setup for all the pieces: the unreadable folder brings its button, and 300 MB mapped of
    // 380 GB in use leaves a large part that is not in the map.
    Item locked = folder("Locked", {});
    locked.isUnreadable = true;
    Explorer::State state = windowState(makeTree("/", folder("", {file("a.bin", 300'000'000), locked})));
    const Volume system = volumeNamed("System", 500'000'000'000, 120'000'000'000, "/");
    state.volumes = {system};
    state.scannedVolumeURL = system.url;
    // An advance of 6.5 gives fractional widths for texts of odd length, so missing rounding would
    // show; FixedAdvanceStatusMeasurer is not used here.
    const class : public StatusTextMeasurer {
    public:
        double width(const QString& text, StatusFont) const override { return 6.5 * double(text.size()); }
        double buttonPadding() const override { return 7; }
    } measurer;
    const auto at = [&](double width) { return statusBarModel(state, width, measurer, english, home); };
    const StatusBarModel wide = at(2000);
    ASSERT_TRUE(wide.availableSpace && wide.notInMap && wide.unreadable);
    // Whole pixels: "120 GB available on System" is 26 characters, 169 px.
    EXPECT_EQ(wide.widths.availableSpace, 169);
    // The text, the measurer's button padding of 7 and the fixed extras are added before rounding
    // up. Rounding the parts separately could give a pixel more.
    EXPECT_EQ(wide.widths.notInMap, std::ceil(6.5 * double(wide.notInMap->size()) + 3 + 7 + 12));
    EXPECT_EQ(wide.widths.unreadable, std::ceil(6.5 * double(wide.unreadable->size()) + 3 + 7 + 16));
    const double sides = wide.widths.availableSpace + wide.widths.notInMap + wide.widths.unreadable;
    // What the bar needs before the middle gets anything: padding at both ends, three gaps between
    // four pieces, and the three side pieces. At a bar of exactly this width the middle is 0.
    const double fixed = 2 * StatusBarModel::horizontalPadding + 3 * StatusBarModel::spacing + sides;

    const struct {
        double bar;
        double middle;
        double available;
    } cases[] = {
        {2000, 2000 - fixed, 169},
        {fixed + 0.5, 0, 169},            // the middle gets whole pixels too
        {fixed, 0, 169},                  // nothing left for the middle: the others stay whole
        {fixed - 40, 0, 169 - 40},        // the available space gives up what is missing
        {100, 0, std::ceil(3 * 6.5)},     // down to three ellipses, never less
    };
    for (const auto& c : cases) {
        const StatusBarModel model = at(c.bar);
        EXPECT_EQ(model.widths.middle, c.middle) << c.bar;
        EXPECT_EQ(model.widths.availableSpace, c.available) << c.bar;
        // The flag must agree with the width, so it turns on just when the piece is given less
        // than its full 169.
        EXPECT_EQ(model.isAvailableSpaceShortened, c.available < 169) << c.bar;
        EXPECT_EQ(model.widths.notInMap, wide.widths.notInMap) << c.bar;
        EXPECT_EQ(model.widths.unreadable, wide.widths.unreadable) << c.bar;
    }
}

TEST(StatusBarModel, AvailableSpaceAndItsTooltip) {
    // 500 GB of capacity less 120 GB available. The cases move one byte to either side of it.
    const int64_t used = 380'000'000'000;
    const std::string start = "380 GB of 500 GB in use on Data.";
    const std::string unseen = start + " The map shows 380 GB of it. The rest is space this scan can’t see, such as ";
    // What a scan cannot see is what Linux keeps from it: reserved blocks, other users' files, and
    // snapshots on the file systems that take them.
    const struct {
        const char* fileSystem;
        std::optional<int64_t> mapped;
        std::string help;
    } cases[] = {
        {"ext4", std::nullopt, start},
        {"ext4", used, start + " The map shows all of it."},
        {"ext4", used - 1, unseen + "space the file system reserves and other users’ files."},
        {"XFS", used - 1, unseen + "space the file system reserves and other users’ files."},
        {"Btrfs", used - 1, unseen + "space the file system reserves, other users’ files, and Btrfs snapshots."},
        {"ZFS", used - 1, unseen + "space the file system reserves, other users’ files, and ZFS snapshots."},
        {"ext4", used + 1, start + " The map shows 380 GB, more than is in use, because it counts copies that share "
                                   "space at their full size."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.fileSystem);
        Volume data = volumeNamed("Data", 500'000'000'000, 120'000'000'000);
        data.fileSystemName = example.fileSystem;
        const auto text = availableSpaceText(data, 120'000'000'000, example.mapped, english);
        EXPECT_EQ(text.text, QStringLiteral("120 GB available on Data"));
        EXPECT_EQ(text.help.toStdString(), example.help);
    }
    // With an unknown capacity the space in use cannot be worked out, so the tooltip just repeats
    // what is available.
    EXPECT_EQ(availableSpaceText(volumeNamed("USB", std::nullopt, 5'000'000), 5'000'000, std::nullopt, english).help,
              QStringLiteral("5 MB available on USB."));
    // More available than the capacity, 200 of 100, would make the use negative; it is held at
    // zero instead.
    EXPECT_EQ(availableSpaceText(volumeNamed("Odd", 100, 200), 200, std::nullopt, english).help,
              QStringLiteral("Zero KB of 100 bytes in use on Odd."));
}

TEST(StatusBarModel, TheKeptChangesSentenceFollowsTheShownTree) {
    // Summarized when the rescan ended; the file it counted is deleted afterwards.
    const FileNode older = makeTree("/home/ada/Projects", folder("Projects", {file("a", 1'000'000)}), marchFifth());
    const FileNode rescanned =
        makeTree("/home/ada/Projects", folder("Projects", {file("a", 1'000'000), file("extra", 40'000'000)}));
    Explorer::State state = windowState(makeTree("/home/ada/Projects", folder("Projects", {file("a", 3'000'000)})));
    // The rescan was 40 MB larger than the older tree, but the shown tree holds 3 MB against 1 MB.
    // The sentence must say 2 MB, so it has to be worked out from the shown tree and not taken
    // from the stored comparison.
    state.keptScanChanges = KeptScanChanges::comparing(older, rescanned, true);
    state.isSinceLastTimeDismissed = true;
    const StatusBarModel model = modelOf(state);
    ASSERT_EQ(model.middle, StatusBarModel::Middle::keptChanges);
    EXPECT_EQ(model.keptChanges->description, QStringLiteral("2 MB more than on Mar 5, 2024, 3:04\u202FPM."));
}

TEST(StatusBarModel, TheChangesButtonOfTheKeptScan) {
    Explorer::State state = windowState(projectsTree());
    // Has no date, so the button's help has to fall back on "your last scan".
    KeptScanChanges undated;
    EXPECT_EQ(keptChangesText(state, undated, english).buttonTitle, std::nullopt); // no kept tree
    // The button needs the kept tree itself to compare with; the summary of changes is not enough.
    state.previousScan = makeTree("/home/ada/Projects", folder("Projects", {file("build.tar", 1'000'000)}));
    auto text = keptChangesText(state, undated, english);
    EXPECT_EQ(text.buttonTitle, QStringLiteral("Show Changes"));
    EXPECT_EQ(text.buttonHelp, QStringLiteral("Color what grew, shrank or is new since your last scan."));
    KeptScanChanges dated;
    dated.date = marchFifth();
    EXPECT_EQ(keptChangesText(state, dated, english).buttonHelp,
              QStringLiteral("Color what grew, shrank or is new since Mar 5, 2024, 3:04\u202FPM."));
    // Compared with another saved scan: the sentence stays, the button goes.
    state.comparison = Comparison{makeTree("/home/ada/Projects", folder("Projects", {})),
                                  URL::fileURL("/home/ada/Projects.ormivale"), std::nullopt};
    EXPECT_EQ(keptChangesText(state, dated, english).buttonTitle, std::nullopt);
    // The URL is the same as in the comparison above and just the tree differs. Comparing with the
    // kept tree is what turns the button into "Hide Changes".
    state.comparison = Comparison{*state.previousScan, URL::fileURL("/home/ada/Projects.ormivale"), std::nullopt};
    EXPECT_EQ(keptChangesText(state, dated, english).buttonTitle, QStringLiteral("Hide Changes"));
}

TEST(StatusBarModel, UnreadableFoldersList) {
    Explorer::State state = windowState(projectsTree());
    // The list grows with its folders up to 9 rows. From the tenth on it stays at 9 and scrolls,
    // however long it gets.
    const struct {
        size_t count;
        int visibleRows;
        bool scrolls;
    } cases[] = {{1, 1, false}, {9, 9, false}, {10, 9, true}, {1500, 9, true}};
    for (const auto& example : cases) {
        std::vector<URL> folders;
        // The first folder lies outside the home folder and keeps its full path; the others lie
        // inside it and are shortened, as "/home/ada/L1" to "~/L1".
        for (size_t index = 0; index < example.count; ++index)
            folders.push_back(URL::fileURL(index == 0 ? "/srv/private" : "/home/ada/L" + std::to_string(index), true));
        const auto model = unreadableFoldersModel(state, folders, home);
        // The list and the status bar share one sentence, so 1500 is written without a separator
        // here too.
        EXPECT_EQ(model.headline.toStdString(), unreadableFoldersSummary(int64_t(example.count)));
        EXPECT_EQ(model.visibleRows, example.visibleRows);
        EXPECT_EQ(model.showsScrollBar, example.scrolls);
        EXPECT_EQ(model.rows.front(), QStringLiteral("/srv/private"));
        if (example.count > 1) {
            EXPECT_EQ(model.rows[1], QStringLiteral("~/L1"));
        }
    }
    const std::vector<URL> one{URL::fileURL("/srv/private", true)};
    // Scanning again needs a shown tree and no scan under way; the two checks that follow take
    // away one of these each.
    EXPECT_TRUE(unreadableFoldersModel(state, one, home).canScanAgain);
    state.scanningFolder = state.root->url();
    EXPECT_FALSE(unreadableFoldersModel(state, one, home).canScanAgain);
    EXPECT_FALSE(unreadableFoldersModel(windowState(std::nullopt), one, home).canScanAgain);
    // Linux has no privacy permission: the offer shows only where the state lacks the access.
    state.hasFullDiskAccess = true;
    EXPECT_FALSE(unreadableFoldersModel(state, one, home).offersFullDiskAccess);
}

} // namespace
} // namespace ormivale
