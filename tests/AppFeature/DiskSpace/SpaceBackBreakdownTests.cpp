/*
 * Checks how a SpaceBack measurement becomes text: the short description of what deleting frees,
 * the rows that say where the rest stays, the footnote on what wasn't counted, and the view model
 * that joins them. Each test starts from measured(), which makes a result where everything comes
 * back, and changes only the fields it is about. Rows, footnote and description read different
 * fields of the same measurement, so one change may show in several of them. Texts are compared
 * word for word in a fixed English locale.
 */
#include "AppFeature/DiskSpace/SpaceBackBreakdown.hpp"
#include "AppFeature/DiskSpace/SpaceBackSubject.hpp"
#include "AppFeature/DiskSpace/SpaceBackTexts.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::english;

// Allocated and freed size start out equal, so nothing is held back. `change` runs last and may
// overwrite either.
SpaceBack measured(int64_t freed, const std::function<void(SpaceBack&)>& change = {}) {
    SpaceBack spaceBack;
    spaceBack.allocatedSize = freed;
    spaceBack.freedSize = freed;
    // Without a change the function is empty, and calling an empty std::function throws.
    if (change) change(spaceBack);
    return spaceBack;
}

// A row becomes its id and value, as in "freed 2 MB", so one comparison covers which rows exist,
// their order and their amounts.
std::vector<std::string> idsAndValues(const SpaceBackBreakdown& breakdown) {
    std::vector<std::string> result;
    for (const auto& row : breakdown.rows) result.push_back(row.id + " " + row.value);
    return result;
}

TEST(SpaceBackTexts, FreedDescriptionSaysAtLeastWhenPartWasNotMeasured) {
    EXPECT_EQ(freedDescription(measured(5'000'000), english), "5 MB");
    // A folder that couldn't be read may hold more that would come back, so the figure is only a
    // lower bound. One unmeasured file has the same effect.
    EXPECT_EQ(freedDescription(measured(5'000'000, [](auto& s) { s.unreadableFolderCount = 1; }), english),
              "at least 5 MB");
    EXPECT_EQ(freedDescription(measured(5'000'000, [](auto& s) { s.unmeasuredFileCount = 1; }), english),
              "at least 5 MB");
    // Unmeasured bytes without an unmeasured file do not make the figure partial.
    EXPECT_EQ(freedDescription(measured(5'000'000, [](auto& s) { s.unmeasuredSize = 7; }), english), "5 MB");
}

// The item count has to take part in equality. Otherwise progress or a result for an item with 10
// files would pass for the same item with 11.
TEST(SpaceBackTexts, SubjectsDifferingOnlyInTheirItemCountAreDifferentItems) {
    const SpaceBackSubject a{URL::fileURL("/data/Photos", true), 1'000, 10};
    SpaceBackSubject b = a;
    b.itemCount = 11;
    EXPECT_NE(a, b);
    // The extra parentheses are needed because the macro would split its arguments at the commas
    // inside the braces.
    EXPECT_NE((SpaceBackProgress{a, 3}), (SpaceBackProgress{b, 3}));
    EXPECT_NE((MeasuredSpaceBack{a, measured(1)}), (MeasuredSpaceBack{b, measured(1)}));
}

TEST(SpaceBackBreakdown, RowsKeepTheirOrderAndShowOnlyAmountsAboveZero) {
    struct Case {
        std::string name;
        SpaceBack spaceBack;
        std::vector<std::string> expected;
    };
    // The freed row appears even at zero, so the list is never empty. The other rows need an
    // amount above zero.
    const std::vector<Case> cases = {
        {"everything comes back", measured(2'000'000), {"freed 2 MB"}},
        {"nothing at all still shows what comes back", measured(0), {"freed Zero KB"}},
        {"every reason, in the fixed order whatever the sizes",
         measured(1'000,
                  [](auto& s) {
                      // The fields are set in the reverse of the row order, each with its own
                      // amount, so a value shows which field fed its row: 6 MB under "again" is
                      // countedAgainSize, 7 MB under "elsewhere" is sharedWithClonesSize.
                      s.keptByHardLinksSize = 9'000'000;
                      s.keptBySnapshotsSize = 8'000'000;
                      s.sharedWithClonesSize = 7'000'000;
                      s.countedAgainSize = 6'000'000;
                      s.sharedInsideSize = 5'000;
                  }),
         {"freed 1 KB", "inside 5 KB", "again 6 MB", "elsewhere 7 MB", "snapshots 8 MB", "links 9 MB"}},
        {"negative amounts are no reasons",
         measured(1'000,
                  [](auto& s) {
                      // The test for a row is above zero, not unequal to zero: -5 and -1 must add
                      // no row.
                      s.countedAgainSize = -5;
                      s.keptByHardLinksSize = -1;
                  }),
         {"freed 1 KB"}},
    };
    for (const auto& c : cases) {
        const SpaceBackBreakdown breakdown(c.spaceBack, english);
        EXPECT_EQ(idsAndValues(breakdown), c.expected) << c.name;
    }
    // Taken by its position in the table, so a case added before it must change this index. It is
    // the case where all six rows appear, in the order of the titles below.
    const SpaceBackBreakdown all(cases[2].spaceBack, english);
    const std::vector<std::string> titles = {"Comes back", "Shared by copies inside it", "Copies counted again",
                                             "Shared with other files or snapshots", "Kept by snapshots",
                                             "Hard links elsewhere"};
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(all.rows[i].title, titles[i]);
}

TEST(SpaceBackBreakdown, SnapshotDetailNamesABackupAppWhenASnapshotStays) {
    const std::string generic = "Data a snapshot still holds. It comes back once the snapshot is deleted.";
    const std::string backupApp =
        "Data a snapshot made by a backup app still holds. It comes back once that app deletes the snapshot.";
    using Snapshots = std::optional<std::vector<HiddenSpace::Snapshot>>;
    const auto snapshot = [](const char* name, bool isPurgeable) { return HiddenSpace::Snapshot{name, isPurgeable}; };
    struct Case {
        std::string name;
        Snapshots snapshots;
        std::string expected;
    };
    // Snapshots that weren't read and an empty list both give the general text. One snapshot that
    // isn't purgeable is enough to change it. The flag decides, not the name: "daily" is purgeable
    // in one case and stays in another.
    const std::vector<Case> cases = {
        {"not read", std::nullopt, generic},
        {"none", Snapshots{std::vector<HiddenSpace::Snapshot>{}}, generic},
        {"all purgeable", Snapshots{{snapshot("hourly", true), snapshot("daily", true)}}, generic},
        {"one by a backup app", Snapshots{{snapshot("tank/home@daily-2024-03-05", false)}}, backupApp},
        {"one that stays among purgeable ones", Snapshots{{snapshot("hourly", true), snapshot("daily", false)}}, backupApp},
    };
    for (const auto& c : cases) {
        const SpaceBackBreakdown breakdown(measured(1, [&](auto& s) {
                                               // Any amount above zero brings the snapshot row.
                                               // With the freed row that makes two, so rows[1] is
                                               // the one whose detail is checked.
                                               s.keptBySnapshotsSize = 10;
                                               s.snapshots = c.snapshots;
                                           }),
                                           english);
        ASSERT_EQ(breakdown.rows.size(), 2u) << c.name;
        EXPECT_EQ(breakdown.rows[1].detail, c.expected) << c.name;
    }
}

TEST(SpaceBackBreakdown, FootnoteSaysWhatWasNotCounted) {
    struct Case {
        std::string name;
        int64_t unreadable;
        int64_t unmeasured;
        int64_t unmeasuredSize;
        std::optional<std::string> expected;
    };
    // With everything counted there is no footnote at all, rather than an empty one. Otherwise the
    // folders come first and the files second, joined by a space. The wording follows each count:
    // 1 gives "its files", 1,234 gives "their files", and a size shared by several files gets "in
    // all".
    const std::vector<Case> cases = {
        {"everything counted", 0, 0, 0, std::nullopt},
        {"one folder", 1, 0, 0, "1 folder in it couldn’t be read, so its files aren’t counted."},
        {"many folders, grouped", 1'234, 0, 0, "1,234 folders in it couldn’t be read, so their files aren’t counted."},
        {"one file", 0, 1, 4'000,
         "The file system didn’t say how much of 1 file, 4 KB, is this item’s alone, so it isn’t counted."},
        {"folders then a file", 2, 1, 4'000,
         "2 folders in it couldn’t be read, so their files aren’t counted. The file system didn’t say how much of 1 "
         "file, 4 KB, is this item’s alone, so it isn’t counted."},
        {"many files", 0, 2'500, 9'000'000,
         "The file system didn’t say how much of 2,500 files, 9 MB in all, is this item’s alone, so they aren’t "
         "counted."},
    };
    for (const auto& c : cases) {
        const SpaceBackBreakdown breakdown(measured(1, [&](auto& s) {
                                               s.unreadableFolderCount = c.unreadable;
                                               s.unmeasuredFileCount = c.unmeasured;
                                               s.unmeasuredSize = c.unmeasuredSize;
                                           }),
                                           english);
        EXPECT_EQ(breakdown.footnote, c.expected) << c.name;
    }
}

TEST(SpaceBackViewModel, HeadlineAndExplanationNameTheItemAndItsSizes) {
    // The 50 MB come from the separate size argument and the 10 MB from the measurement. The
    // unreadable folder must turn the headline into "at least".
    const auto model = SpaceBackViewModel::make("Photos", 50'000'000,
                                                measured(10'000'000, [](auto& s) { s.unreadableFolderCount = 1; }), english);
    EXPECT_EQ(model.headline, "Deleting frees at least 10 MB");
    EXPECT_EQ(model.explanation, "The map shows 50 MB for “Photos”, the space its files take on the disk. Ormivale "
                                 "asked the file system how much of it is this item’s alone.");
    // The view model must pass on the same breakdown that the measurement gives directly, footnote
    // included.
    EXPECT_EQ(model.breakdown, SpaceBackBreakdown(measured(10'000'000, [](auto& s) { s.unreadableFolderCount = 1; }), english));
}

} // namespace
} // namespace ormivale
