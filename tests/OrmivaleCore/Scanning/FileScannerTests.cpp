/*
 * Scans real temporary folders, generated trees and hand-made listings, and checks the events,
 * trees, errors and cancellation that result. `collect` drains a scan's stream and
 * `expectEventOrder` checks the sequence, while tests that depend on timing call `next()`
 * themselves. To steer a reading, tests wrap the source's `list` function so that it counts
 * listings, requests a stop or holds a folder back. `ManualClock` and `Gate` take the place of
 * real time and disk speed, which lets a test decide exactly when a progress report falls due.
 * Counters and clock state that the reading threads touch are atomic or locked.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Synthetic/SyntheticTree.hpp"
#include "Support/TemporaryFolder.hpp"
#include "ScanFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace ormivale {
namespace {

using testing::bruteForceFacts;
using testing::factsOf;
using testing::FakeFolders;
using testing::ListingBuilder;
using testing::TemporaryFolder;

// The start of a PNG file: a file named without a kind that only its contents can tell.
void writePicture(const TemporaryFolder& folder, const std::string& name) {
    // The bytes after the signature stay zero; the name passed in has no extension, so the kind
    // has to come from the first bytes.
    std::string contents(300'000, '\0');
    const char signature[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
    // Copies by count, since the array holds zero bytes that would end a C string early. Sixteen
    // also leaves out the terminator that the literal adds.
    std::copy(signature, signature + 16, contents.begin());
    folder.writeFile(name, contents);
}

// What a stream delivered, split into values and the failure. `endedAfterFailure` starts true and
// turns false once anything follows the failure.
struct Collected {
    std::vector<ScanEvent> events;
    std::optional<ScanFailure> failure;
    bool endedAfterFailure = true;
};

Collected collect(FileScanner::EventStream stream) {
    Collected collected;
    while (auto event = stream.next()) {
        // Checked before this event is stored, so the failure itself does not count as something
        // that came after it.
        if (collected.failure) collected.endedAfterFailure = false;
        if (event->hasValue()) collected.events.push_back(event->value());
        else collected.failure = event->error();
    }
    return collected;
}

// Progress values first, then the finished tree, then at most the tree with content kinds.
void expectEventOrder(const std::vector<ScanEvent>& events, bool withContentKinds) {
    size_t index = 0;
    while (index < events.size() && events[index].isProgress()) ++index;
    EXPECT_GE(index, 1u) << "the scanned folder's listing is reported at once";
    ASSERT_LT(index, events.size());
    EXPECT_TRUE(events[index].isFinished());
    ++index;
    // When no content kinds are expected, such an event is not skipped: it stays at `index`, and
    // the last check fails because of it.
    if (withContentKinds) {
        ASSERT_LT(index, events.size());
        EXPECT_TRUE(events[index].isContentKindsRead());
        ++index;
    }
    // Nothing may follow, neither late progress nor a second tree.
    EXPECT_EQ(index, events.size());
}

TEST(FileScanner, ScanEventsOfAFolderOnDisk) {
    TemporaryFolder folder;
    folder.makeFolder("sub");
    folder.writeFile("sub/notes.txt", 5000);
    folder.writeFile("a.txt", 100);
    const FileScanner scanner = FileScanner::liveValue();

    const Collected plain = collect(scanner.scanEvents(URL::fileURL(folder.path(), true)));
    EXPECT_FALSE(plain.failure);
    expectEventOrder(plain.events, false);
    EXPECT_EQ(factsOf(*plain.events.back().root()), bruteForceFacts(folder.path()));
    const auto* first = plain.events.front().progress();
    ASSERT_NE(first, nullptr);
    // Counts `sub` and `a.txt` from the top listing alone; `sub/notes.txt` belongs to a listing
    // that has not been reported yet.
    EXPECT_EQ(first->itemCount, 2);
    EXPECT_EQ(first->currentFolder, URL::fileURL(folder.path(), true));

    // Added after the first scan, so that just the second one meets a file whose name does not
    // tell its kind and sends the extra event.
    writePicture(folder, "sub/picture");
    const Collected kinds = collect(scanner.scanEvents(URL::fileURL(folder.path(), true)));
    expectEventOrder(kinds.events, true);
    // The next to last event, as the order check above requires: the tree before file contents
    // were looked at.
    const FileNode finished = *kinds.events[kinds.events.size() - 2].root();
    const FileNode withKinds = *kinds.events.back().root();
    EXPECT_EQ(withKinds.tree()->generation(), finished.tree()->generation());
    // One path serves both trees because reading kinds moves no item. The scans below use it too,
    // which relies on the folder staying unchanged and being read in the same order.
    const auto path = withKinds.pathTo(URL::fileURL(folder / "sub/picture", false));
    ASSERT_TRUE(path);
    EXPECT_EQ(withKinds.nodeAt(*path)->kind(), FileKind::images);
    EXPECT_EQ(finished.nodeAt(*path)->kind(), FileKind::other);

    // `scan` gives the last tree delivered, `measure` the finished one.
    const auto scanned = scanner.scan(URL::fileURL(folder.path(), true));
    ASSERT_TRUE(scanned.hasValue());
    EXPECT_EQ(scanned.value().nodeAt(*path)->kind(), FileKind::images);
    const auto measured = scanner.measure(URL::fileURL(folder.path(), true));
    ASSERT_TRUE(measured.hasValue());
    EXPECT_EQ(measured.value().nodeAt(*path)->kind(), FileKind::other);
    const auto direct = FileScanner::measure(URL::fileURL(folder.path(), true), nullptr);
    ASSERT_TRUE(direct.hasValue());
    EXPECT_EQ(factsOf(direct.value()), factsOf(measured.value()));
}

TEST(FileScanner, AFolderThatCannotBeScannedEndsTheStreamWithItsError) {
    TemporaryFolder folder;
    const URL missing = URL::fileURL(folder / "missing", true);
    const FileScanner scanner = FileScanner::liveValue();
    const Collected collected = collect(scanner.scanEvents(missing));
    // The top folder's own listing fails, so not even the first progress value is sent.
    EXPECT_TRUE(collected.events.empty());
    ASSERT_TRUE(collected.failure);
    EXPECT_TRUE(collected.endedAfterFailure);
    ASSERT_TRUE(collected.failure->error);
    EXPECT_EQ(collected.failure->error->kind, ScanError::Case::unreadable);
    // The event stream, the two members and the static function must all report the same failure.
    for (const auto& result : {scanner.scan(missing), scanner.measure(missing), FileScanner::measure(missing, nullptr)}) {
        ASSERT_FALSE(result.hasValue());
        EXPECT_EQ(result.error(), *collected.failure);
    }
}

TEST(FileScanner, CancellationAtAnyPointEndsTheScan) {
    const SyntheticTree tree(7, "/synthetic");
    // Cancelled by the consumer once the source served this many listings.
    for (const int listings : {0, 1, 2, 10, 200}) {
        SCOPED_TRACE(listings);
        auto served = std::make_shared<std::atomic<int>>(0);
        auto stop = std::make_shared<std::stop_source>();
        FolderSource source = tree.folderSource();
        // Copied before `source.list` is replaced. Calling `source.list` from inside the wrapper
        // would depend on a variable that now holds the wrapper itself.
        auto list = source.list;
        source.list = [list, served, stop, listings](const std::string& path) {
            // `fetch_add` gives the count before this call. With `listings` at 2, the calls see 0,
            // 1 and 2, so the third requests the stop and its listing is still returned.
            if (served->fetch_add(1) >= listings) stop->request_stop();
            return list(path);
        };
        // Requests the stop before the scan starts, instead of during its first listing.
        if (listings == 0) stop->request_stop();
        const FileScanner scanner = FileScanner::reading(source, [] { return ProtectedLocations::none(); });
        // `scan` runs first and is stopped on its way unless `listings` is 0. The stop source is
        // not renewed, so `measure` starts with the stop already requested, and `served` adds up
        // the listings of both.
        for (const bool measuring : {false, true}) {
            const auto result = measuring ? scanner.measure(tree.rootURL(), stop->get_token())
                                          : scanner.scan(tree.rootURL(), stop->get_token());
            ASSERT_FALSE(result.hasValue());
            EXPECT_TRUE(result.error().isCancellation());
        }
        // The read stops soon: far fewer listings than the tree's 300,000 folders.
        EXPECT_LT(served->load(), 30'000);
    }
}

TEST(FileScanner, AConsumerThatStopsReadingCancelsTheScan) {
    const SyntheticTree tree(9, "/synthetic");
    auto served = std::make_shared<std::atomic<int>>(0);
    FolderSource source = tree.folderSource();
    auto list = source.list;
    source.list = [list, served](const std::string& path) {
        served->fetch_add(1);
        return list(path);
    };
    const FileScanner scanner = FileScanner::reading(source, [] { return ProtectedLocations::none(); });
    {
        // The inner block ends the stream's life after one event. Waiting for that event proves
        // that the reading had begun, so there is something to cancel.
        auto stream = scanner.scanEvents(tree.rootURL());
        ASSERT_TRUE(stream.next());
    }
    // The reading stops soon after the stream is gone: far fewer than the tree's folders.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // An equal count 100 ms later shows that no thread is still listing folders; the comparison
    // with the folder total shows that the scan did not simply finish.
    const int afterStop = served->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(served->load(), afterStop);
    EXPECT_LT(afterStop, tree.itemCounts().folders);
}

// A clock that moves only when the test moves it, remembering the deadline of every sleep.
class ManualClock {
public:
    using Instant = ScanClock::Instant;

    // Both functions hold the state through a shared pointer, so it lives as long as a scanner
    // keeps a copy of the clock, even if the `ManualClock` is gone.
    ScanClock clock() const {
        ScanClock clock;
        clock.now = [state = state_] {
            const std::lock_guard lock(state->mutex);
            return state->now;
        };
        // Notes the deadline and wakes `deadlines()` before waiting. The wait ends when `advance`
        // reaches the deadline or a stop is requested, and a stop gives false even if the deadline
        // has passed as well.
        clock.sleepUntil = [state = state_](Instant deadline, std::stop_token stop) {
            std::unique_lock lock(state->mutex);
            state->deadlines.push_back(deadline);
            state->changed.notify_all();
            state->changed.wait(lock, stop, [&] { return state->now >= deadline; });
            return !stop.stop_requested();
        };
        return clock;
    }
    Instant start() const { return Instant{}; }
    void advance(std::chrono::milliseconds by) {
        // Moving the time under the lock keeps a sleeper from missing it between its check of
        // `now` and the start of its wait.
        const std::lock_guard lock(state_->mutex);
        state_->now += by;
        state_->changed.notify_all();
    }
    // The deadlines asked for so far, once there are at least `count`.
    std::vector<Instant> deadlines(size_t count) const {
        // Waits without a time limit until enough sleeps were asked for. Deadlines are not
        // cleared, so asking again for a count already reached returns at once with everything
        // noted so far.
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->deadlines.size() >= count; });
        return state_->deadlines;
    }

private:
    struct State {
        std::mutex mutex;
        // The `_any` variant is needed because `std::condition_variable` has no wait that takes a
        // stop token.
        std::condition_variable_any changed;
        Instant now{};
        std::vector<Instant> deadlines;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A listing held back until the test lets it go; `reached` tells that it was asked for.
struct Gate {
    // Shared pointers let copies of a gate, such as those a lambda captures, act on the same
    // promises. Each future is made from the promise declared above it, so the order of these
    // members matters.
    std::shared_ptr<std::promise<void>> open = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = open->get_future().share();
    std::shared_ptr<std::promise<void>> reach = std::make_shared<std::promise<void>>();
    std::shared_future<void> reached = reach->get_future().share();
};

TEST(FileScanner, ProgressComesEveryHundredMillisecondsOfTheClock) {
    FakeFolders fake;
    fake.set("/r", ListingBuilder().folder("b"));
    fake.set("/r/b/", ListingBuilder().folder("c").file("x", 5));
    fake.set("/r/b/c/", ListingBuilder().file("y", 7));
    const Gate first, second;
    FolderSource source = fake.source();
    // The captured `list` is taken from the source before the assignment replaces it. The gates
    // are captured as copies that share their promises with the test.
    source.list = [list = source.list, first, second](const std::string& path) {
        for (const Gate* gate : {&first, &second}) {
            if (path != (gate == &first ? "/r/b/" : "/r/b/c/")) continue;
            // A promise can be set once, so this relies on each held folder being listed a single
            // time; a second `set_value` would throw.
            gate->reach->set_value();
            gate->opened.wait();
        }
        return list(path);
    };
    ManualClock clock;
    const FileScanner scanner = FileScanner::reading(source, [] { return ProtectedLocations::none(); }, clock.clock());
    auto stream = scanner.scanEvents(URL::fileURL("/r", true));

    // The scanned folder's listing is reported at once, whatever the clock says.
    const auto listed = stream.next();
    ASSERT_TRUE(listed && listed->hasValue() && listed->value().isProgress());
    EXPECT_EQ(listed->value().progress()->itemCount, 1);
    // Waits until the scanner is asleep for its next report. Moving the clock earlier could shift
    // the deadline, which has to be 0 + 100 ms.
    EXPECT_EQ(clock.deadlines(1), std::vector{clock.start() + std::chrono::milliseconds(100)});

    first.open->set_value();
    second.reached.wait(); // "/r/b/" is listed and counted
    clock.advance(std::chrono::milliseconds(99));
    // Real time for a wrong early report to appear. Another sleep would follow it and add a second
    // deadline, which the next check would see.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(clock.deadlines(1).size(), 1u) << "no report before the interval has passed";

    clock.advance(std::chrono::milliseconds(1));
    const auto sampled = stream.next();
    ASSERT_TRUE(sampled && sampled->hasValue() && sampled->value().isProgress());
    // `b` from the first listing, then `c` and `x` from `/r/b/`, give 1 + 2 = 3. `y` is missing
    // because the listing of `/r/b/c/` is still held back.
    EXPECT_EQ(sampled->value().progress()->itemCount, 3);
    EXPECT_EQ(sampled->value().progress()->currentFolder, URL::fileURL("/r/b/", true));
    // The new sleep is measured from the clock's 100 ms, so it ends at 200.
    EXPECT_EQ(clock.deadlines(2).back(), clock.start() + std::chrono::milliseconds(200));

    // The next interval never passes: the finished tree follows without another report.
    second.open->set_value();
    const auto finished = stream.next();
    ASSERT_TRUE(finished && finished->hasValue());
    EXPECT_TRUE(finished->value().isFinished());
    EXPECT_FALSE(stream.next());
}

TEST(FileScanner, SyntheticTreesScanToTheirOwnCounts) {
    {
        const SyntheticTree tree(1, "/synthetic/tree/");
        const Collected collected = collect(tree.scanner().scanEvents(tree.rootURL()));
        ASSERT_FALSE(collected.failure);
        expectEventOrder(collected.events, false); // no files to read contents of
        const FileNode root = *collected.events.back().root();
        const SyntheticTree::ItemCounts counts = tree.itemCounts();
        // The folder count includes the root and `itemCount` does not, so 1 is added before
        // comparing.
        EXPECT_EQ(root.itemCount() + 1, counts.files + counts.folders);
        EXPECT_EQ(static_cast<int64_t>(root.tree()->records().folders.size()), counts.folders);
        EXPECT_EQ(root.url().path(), "/synthetic/tree");
        EXPECT_FALSE(tree.scanner().readContentKinds(root, {}));
    }
    // The same seed gives the same folder again, another seed another one.
    const URL part = URL::fileURL("/synthetic/tree/Folder 0/Folder 1", true);
    const auto first = SyntheticTree(1, "/synthetic/tree").scanner().measure(part);
    const auto again = SyntheticTree(1, "/synthetic/tree").scanner().measure(part);
    const auto other = SyntheticTree(2, "/synthetic/tree").scanner().measure(part);
    ASSERT_TRUE(first.hasValue() && again.hasValue() && other.hasValue());
    // Makes sure the part is not nearly empty, since two empty folders would be equal whatever the
    // seed.
    EXPECT_GT(first.value().itemCount(), 100);
    EXPECT_EQ(again.value(), first.value());
    EXPECT_FALSE(other.value() == first.value());
}

TEST(FileScanner, UnimplementedMembersReportAndGiveHarmlessResults) {
    std::vector<std::string> issues;
    // The handler refers to the local `issues`, so the previous one has to be back in place before
    // this test ends.
    const auto previous = setRuntimeIssueHandler([&](const std::string& message) { issues.push_back(message); });
    const FileScanner scanner = FileScanner::unimplemented();
    const URL url = URL::fileURL("/x", true);
    const FileNode node(FileNode::Description{"x", url, true, 0, false, false, false, std::nullopt, std::nullopt, {}});

    EXPECT_FALSE(scanner.scanEvents(url).next());
    // Rescan succeeds with an empty optional, meaning no tree, rather than with an error; that is
    // why `value()` comes before the check.
    EXPECT_FALSE(scanner.rescan(node, {}, {}).value());
    EXPECT_FALSE(scanner.readContentKinds(node, {}));
    EXPECT_FALSE(scanner.changeHistoryMark("/x"));
    EXPECT_FALSE(scanner.hasFullDiskAccess());
    EXPECT_FALSE(scanner.isDirectory("/x"));
    // The messages come in the order of the calls above, so moving a call means moving its text.
    EXPECT_EQ(issues, (std::vector<std::string>{
                          "Unimplemented: 'FileScanner.scanEvents'", "Unimplemented: 'FileScanner.rescan'",
                          "Unimplemented: 'FileScanner.readContentKinds'", "Unimplemented: 'FileScanner.changeHistoryMark'",
                          "Unimplemented: 'FileScanner.hasFullDiskAccess'", "Unimplemented: 'FileScanner.isDirectory'"}));

    issues.clear();
    // This variant answers a rescan and a content read quietly and with nothing, while asking it
    // for scan events is still reported.
    const FileScanner test = FileScanner::testValue();
    EXPECT_FALSE(test.rescan(node, {}, {}).value());
    EXPECT_FALSE(test.readContentKinds(node, {}));
    EXPECT_TRUE(issues.empty());
    EXPECT_FALSE(test.scanEvents(url).next());
    EXPECT_EQ(issues, std::vector<std::string>{"Unimplemented: 'FileScanner.scanEvents'"});
    setRuntimeIssueHandler(previous);
}

TEST(FileScanner, LiveMembers) {
    TemporaryFolder folder;
    folder.makeFolder("sub");
    folder.writeFile("file", 10);
    ASSERT_EQ(symlink((folder / "sub").c_str(), (folder / "link").c_str()), 0);
    const FileScanner scanner = FileScanner::liveValue();
    struct Case {
        std::string path;
        std::optional<bool> isDirectory;
    };
    // A missing path gives nullopt, which differs from the false of a plain file. The link points
    // to a folder and still gives false, because it is judged itself and not followed.
    for (const Case& c : {Case{folder / "missing", std::nullopt}, Case{folder / "file", false}, Case{folder / "sub", true},
                          Case{folder / "link", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scanner.isDirectory(c.path), c.isDirectory);
    }
    // Linux has no privacy permission: nothing is ever skipped.
    EXPECT_TRUE(scanner.hasFullDiskAccess());
    EXPECT_EQ(FileScanner::liveProtectedLocations(), ProtectedLocations::none());
    EXPECT_FALSE(scanner.changeHistoryMark(folder.path()));
}

// Many scans and re-reads at once through one scanner value; run under ThreadSanitizer.
TEST(FileScannerStress, ConcurrentScansAgreeWithAPlainCount) {
    const SyntheticTree tree(5, "/stress");
    const FileScanner scanner = tree.scanner();
    std::vector<std::string> roots;
    for (const char* path : {"/stress/Folder 0/Folder 1/Folder 0", "/stress/Folder 1/Folder 0/Folder 2",
                             "/stress/Folder 2/Folder 3", "/stress/Folder 3/Folder 0/Folder 1/Folder 0"}) {
        roots.emplace_back(path);
    }
    // The plain count: every generated listing walked with a stack.
    const auto count = [&](const std::string& root) {
        int64_t items = 0;
        std::vector<std::string> pending{root};
        while (!pending.empty()) {
            const std::string path = pending.back();
            pending.pop_back();
            const FolderListing listing = tree.listing(path);
            // Adds what each folder holds and leaves out the starting folder, which matches how
            // `itemCount` counts.
            items += static_cast<int64_t>(listing.items.size());
            for (size_t i = 0; i < listing.items.size(); ++i) {
                if (listing.items[i].kind == FileRecordKind::folder) pending.push_back(path + "/" + listing.name(i));
            }
        }
        return items;
    };
    std::vector<std::thread> threads;
    // Four roots times three makes twelve threads, each writing to its own element. Separate ints
    // allow that without a lock; `std::vector<bool>` would pack several threads' results into one
    // byte.
    std::vector<int> failures(roots.size() * 3, 0);
    for (size_t i = 0; i < failures.size(); ++i) {
        // `i` is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, i] {
            // Threads 0, 4 and 8 share the first root, and so on, so the same folders are scanned
            // at the same time as well as different ones.
            const std::string& root = roots[i % roots.size()];
            const auto scanned = scanner.scan(URL::fileURL(root, true));
            if (!scanned.hasValue() || scanned.value().itemCount() != count(root)) {
                failures[i] = 1;
                return;
            }
            // Nothing changed in between, yet the rescan must still deliver a tree. Code 1 marks a
            // failed scan or a wrong count, 2 a failed rescan.
            const auto again = scanner.rescan(scanned.value(), {URL::fileURL(root + "/Folder 0", true)}, {});
            if (!again.hasValue() || !again.value()) failures[i] = 2;
        });
    }
    // `failures` may be read just after all threads have joined.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

} // namespace
} // namespace ormivale
