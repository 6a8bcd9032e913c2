/*
 * Checks how a kept scan is brought up to date from a record of changed folders instead of being
 * scanned afresh. The fixture scans a fake tree of 60 bytes (A 10, B 20, P 30) under mark 1, then
 * resumes it with a scanner whose marks, disk access and changes come from the test. Resuming
 * takes a new mark and asks what changed since the old one, then asks again from the new mark, so
 * that changes made during the first reading are found too. The outcome is an updated node, an
 * empty value where only a fresh scan would do, or an error.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "ScanFixture.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace ormivale {
namespace {

using testing::factsOf;
using testing::FakeFolders;
using testing::ListingBuilder;

// The marks differ by event ID alone, so the IDs in askedSince tell which mark a question started
// from.
ChangeHistoryMark mark(uint64_t eventID) { return ChangeHistoryMark{"store", eventID, "r"}; }

// A record of changes written by the test: the marks it hands out in turn and the changes it
// answers in turn, with every question it was asked.
struct CatchUpRecord {
    // An empty entry, like a queue that has run out, means that no mark can be had.
    std::deque<std::optional<ChangeHistoryMark>> marks;
    std::deque<ChangedFolders> answers;
    std::vector<uint64_t> askedSince;
    // Runs once, just before the first rescan reads anything, so that a change falls within the
    // first stage.
    std::function<void()> duringFirstRead;
};

// Set protectedPlaces and hasFullDiskAccess before calling kept() or scanner(), which copy what
// they use of them; the record is shared and can still be filled afterwards.
struct CatchUp {
    FakeFolders fake;
    std::shared_ptr<CatchUpRecord> record = std::make_shared<CatchUpRecord>();
    bool hasFullDiskAccess = false;
    ProtectedLocations protectedPlaces;

    CatchUp() {
        fake.set("/r", ListingBuilder().folder("A", 2, 2).folder("B", 2, 2).folder("P", 2, 2));
        fake.set("/r/A/", ListingBuilder().file("a", 10));
        fake.set("/r/B/", ListingBuilder().file("b", 20));
        fake.set("/r/P/", ListingBuilder().file("p", 30));
    }

    FileScanner scanner() {
        FileScanner scanner = FileScanner::reading(fake.source(), [places = protectedPlaces] { return places; });
        scanner.changeHistoryMark = [record = record](const std::string&) {
            auto next = record->marks.empty() ? std::nullopt : record->marks.front();
            if (!record->marks.empty()) record->marks.pop_front();
            return next;
        };
        scanner.hasFullDiskAccess = [granted = hasFullDiskAccess] { return granted; };
        // The original is held before the member is replaced, since the wrapper would otherwise
        // call itself without end.
        auto rescan = scanner.rescan;
        scanner.rescan = [rescan, record = record](const FileNode& old, const std::vector<URL>& changed, std::stop_token stop) {
            // The exchange empties the hook before it runs, so a second rescan goes straight on to
            // the original.
            if (auto during = std::exchange(record->duringFirstRead, nullptr)) during();
            return rescan(old, changed, stop);
        };
        return scanner;
    }

    FileScanner::ChangesSince changesSince() {
        return [record = record](const URL&, const ChangeHistoryMark& since, std::stop_token) {
            record->askedSince.push_back(since.eventID);
            // Without a queued answer the reply names no folders, which stands for nothing
            // changed.
            ChangedFolders answer = record->answers.empty() ? ChangedFolders{} : record->answers.front();
            if (!record->answers.empty()) record->answers.pop_front();
            return answer;
        };
    }

    // The kept scan, taken with mark 1.
    FileNode kept(std::optional<ChangeHistoryMark> taken = mark(1)) {
        // The source reports this mark for the first scan alone; the marks seen while resuming
        // come from the record.
        fake.state->mark = taken;
        auto scanned = FileScanner::reading(fake.source(), [places = protectedPlaces] { return places; }).scan(URL::fileURL("/r", true));
        fake.state->mark.reset();
        return scanned.value();
    }
};

// A fixed time, so that the scan date of the result can be compared exactly.
const FileScanner::Date caughtUp = FileScanner::Date(std::chrono::seconds(1'800'000'000));
FileScanner::Date now() { return caughtUp; }

TEST(KeptScanCatchUp, NothingIsReturnedWhenOnlyAFreshScanWouldDo) {
    const URL root = URL::fileURL("/r", true);
    struct Case {
        const char* name;
        bool hasMark;
        bool protectedPlace;
        bool granted;
        std::vector<ChangedFolders> answers;
        // Empty when resuming gives up before asking, {1} when it ends in the first stage, {1, 2}
        // when it reaches the second.
        std::vector<uint64_t> asked;
    };
    for (const Case& c : std::vector<Case>{
             {"a scan without a mark asks no record", false, false, false, {}, {}},
             {"access granted since protected places were skipped", true, true, true, {}, {}},
             {"everything changed in the first stage", true, false, false, {ChangedFolders::everything(root)}, {1}},
             {"everything changed in the second stage", true, false, false,
              {ChangedFolders{{URL::fileURL("/r/A", true)}, {}}, ChangedFolders::everything(root)}, {1, 2}},
         }) {
        SCOPED_TRACE(c.name);
        CatchUp catchUp;
        // Set before kept() so that the kept scan skips P. With access granted since, resuming
        // asks nothing and returns nothing, although marks are at hand.
        if (c.protectedPlace) catchUp.protectedPlaces = ProtectedLocations({"/r/P"}, {});
        catchUp.hasFullDiskAccess = c.granted;
        const FileNode kept = catchUp.kept(c.hasMark ? std::optional(mark(1)) : std::nullopt);
        catchUp.record->marks = {mark(2), mark(3)};
        catchUp.record->answers = {c.answers.begin(), c.answers.end()};
        const auto result = catchUp.scanner().resume(kept, catchUp.changesSince(), now);
        ASSERT_TRUE(result.hasValue());
        // Success with an empty value, which is a different outcome from a failed read.
        EXPECT_FALSE(result.value());
        EXPECT_EQ(catchUp.record->askedSince, c.asked);
    }
}

TEST(KeptScanCatchUp, TwoStagesBringTheKeptScanUpToDate) {
    struct Case {
        const char* name;
        std::deque<std::optional<ChangeHistoryMark>> marks;
        bool changeDuringFirstStage;
        std::vector<uint64_t> asked;
        std::optional<ChangeHistoryMark> resultMark;
        int64_t size;
    };
    // The changed case gives 60 + 5 for a2 + 40 for b2 = 105; without the second stage B would
    // stay at 20 and the total at 65. With no mark at the start there is nothing to begin a second
    // stage from. A result without a mark is still up to date, but cannot itself be caught up
    // later.
    for (const Case& c : std::vector<Case>{
             {"nothing changed", {mark(2), mark(3)}, false, {1, 2}, mark(3), 60},
             {"a change during the first stage shows through the second", {mark(2), mark(3)}, true, {1, 2}, mark(3), 105},
             {"no current mark: one stage and no mark", {std::nullopt}, false, {1}, std::nullopt, 60},
             {"no mark after the first stage", {mark(2), std::nullopt}, false, {1, 2}, std::nullopt, 60},
         }) {
        SCOPED_TRACE(c.name);
        CatchUp catchUp;
        const FileNode kept = catchUp.kept();
        catchUp.record->marks = c.marks;
        if (c.changeDuringFirstStage) {
            catchUp.record->answers = {ChangedFolders{{URL::fileURL("/r/A", true)}, {}},
                                       ChangedFolders{{URL::fileURL("/r/B", true)}, {}}};
            catchUp.fake.set("/r/A/", ListingBuilder().file("a", 10).file("a2", 5));
            // The copied fake shares its listings with the one the scanner reads, so setting B
            // here changes what later readings find.
            catchUp.record->duringFirstRead = [fake = catchUp.fake]() mutable {
                fake.set("/r/B/", ListingBuilder().file("b", 20).file("b2", 40));
            };
        }
        const auto result = catchUp.scanner().resume(kept, catchUp.changesSince(), now);
        ASSERT_TRUE(result.hasValue());
        ASSERT_TRUE(result.value());
        const FileNode& node = *result.value();
        EXPECT_EQ(catchUp.record->askedSince, c.asked);
        EXPECT_EQ(node.changesSince(), c.resultMark);
        EXPECT_EQ(node.scanDate(), caughtUp);
        EXPECT_EQ(node.size(), c.size);
        // With nothing changed the tree keeps its generation, although the scan date has moved on.
        if (!c.changeDuringFirstStage) {
            EXPECT_EQ(node.tree()->generation(), kept.tree()->generation());
        }
    }
}

TEST(KeptScanCatchUp, ProtectedPlacesStayWhileAccessIsMissing) {
    CatchUp catchUp;
    catchUp.protectedPlaces = ProtectedLocations({"/r/P"}, {});
    const FileNode kept = catchUp.kept();
    catchUp.record->marks = {mark(2), mark(3)};
    // P is named as changed too, yet must stay a protectedFolder record. A is read again and comes
    // to 10 + 5 = 15. The second stage finds the queue empty and so sees no changes.
    catchUp.record->answers = {ChangedFolders{{URL::fileURL("/r/P", true), URL::fileURL("/r/A", true)}, {}}};
    catchUp.fake.set("/r/A/", ListingBuilder().file("a", 10).file("a2", 5));
    const auto result = catchUp.scanner().resume(kept, catchUp.changesSince(), now);
    ASSERT_TRUE(result.hasValue() && result.value());
    const auto facts = factsOf(*result.value());
    EXPECT_EQ(facts.at("P").kind, FileRecordKind::protectedFolder);
    EXPECT_EQ(facts.at("A").size, 15);
}

TEST(KeptScanCatchUp, AFailedRefreshEndsTheCatchUp) {
    CatchUp catchUp;
    const FileNode kept = catchUp.kept();
    catchUp.record->marks = {mark(2), mark(3)};
    // Naming the root makes the refresh list /r itself, which fails. That failure must come back
    // as an error, not as the empty value that asks for a fresh scan.
    catchUp.record->answers = {ChangedFolders{{URL::fileURL("/r", true)}, {}}};
    catchUp.fake.makeUnlistable("/r");
    const auto result = catchUp.scanner().resume(kept, catchUp.changesSince(), now);
    ASSERT_FALSE(result.hasValue());
    ASSERT_TRUE(result.error().error);
    EXPECT_EQ(result.error().error->kind, ScanError::Case::permissionDenied);
}

} // namespace
} // namespace ormivale
