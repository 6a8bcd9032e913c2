/*
 * These tests drive folder watching from its pure rules up to the live system. Tables of made-up
 * events, mount lines and watch numbers go through functions that touch no disk. The live watcher
 * and the folder walk then run against temporary folders, and replays of past changes run against
 * a fake record. Live tests must open the stream before making a change, then drain it through a
 * helper with a time limit of about five seconds. Walk tests open the top folder themselves, pass
 * its descriptor in and close it afterwards, which lets them count the descriptors the walk holds.
 */
#include "OrmivaleCore/Scanning/ChangeHistory.hpp"
#include "OrmivaleCore/Scanning/FolderWatch.hpp"
#include "OrmivaleCore/Scanning/FolderWalk.hpp"
#include "OrmivaleCore/Scanning/FolderWatcher.hpp"
#include "OrmivaleCore/Synthetic/FolderChain.hpp"
#include "OrmivaleCore/Scanning/WatchedFolders.hpp"

#include "Support/PrivateMounts.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <cstdio>
#include <functional>
#include <linux/btrfs.h>
#include <optional>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

URL dir(const char* path) { return URL::fileURL(path, true); }

TEST(FolderWatch, MapsEventsToChangedPlaces) {
    using namespace FolderEventFlag;
    const URL root = dir("/a/b");
    // Paths and flags are parallel arrays, one pair per event. In `expected`, the first list holds
    // folders that changed themselves and the second holds subtrees to be read whole. A mount or
    // unmount is charged to the folder holding the mount point: an unmount at /a/b/c/volume
    // reports /a/b/c. A drop means events were lost, so even one at /x, outside the root, yields
    // everything.
    const struct {
        const char* name;
        std::vector<std::string> paths;
        std::vector<uint32_t> flags;
        ChangedFolders expected;
    } cases[] = {
        {"a folder inside", {"/a/b/c"}, {0}, {{dir("/a/b/c")}, {}}},
        {"the root with a trailing slash", {"/a/b/"}, {0}, {{root}, {}}},
        {"a sibling sharing the name's start", {"/a/bc"}, {0}, {}},
        {"a subtree inside", {"/a/b/c"}, {mustScanSubDirs}, {{}, {dir("/a/b/c")}}},
        {"a subtree above the root", {"/a"}, {mustScanSubDirs}, ChangedFolders::everything(root)},
        {"the root as a subtree", {"/a/b"}, {mustScanSubDirs}, ChangedFolders::everything(root)},
        {"a mount inside", {"/a/b/volume"}, {mount}, {{root}, {}}},
        {"an unmount deeper", {"/a/b/c/volume"}, {unmount}, {{dir("/a/b/c")}, {}}},
        {"a kernel drop beside an ordinary event", {"/a/b/c", "/a/b/d"}, {0, kernelDropped}, ChangedFolders::everything(root)},
        {"a user drop", {"/x"}, {userDropped}, ChangedFolders::everything(root)},
        {"the root changed", {"/a/b"}, {rootChanged}, ChangedFolders::everything(root)},
        {"history done is skipped", {"/a/b/c", "/a/b"}, {0, historyDone}, {{dir("/a/b/c")}, {}}},
        {"arrays of different lengths", {"/a/b/c", "/a/b/d"}, {0}, {{dir("/a/b/c")}, {}}},
        {"order and duplicates kept", {"/a/b/d", "/a/b/c", "/a/b/d"}, {0, 0, 0}, {{dir("/a/b/d"), dir("/a/b/c"), dir("/a/b/d")}, {}}},
    };
    for (const auto& c : cases) {
        // The last argument is the root with a trailing slash, while most event paths come without
        // one. Both spellings have to count as the root, yet /a/bc must not pass for something
        // inside /a/b just because the letters match.
        EXPECT_EQ(FolderWatch::changedFolders(c.paths, c.flags, root, "/a/b/"), c.expected) << c.name;
    }
}

TEST(FolderWatch, WatchingTheFileSystemRoot) {
    using namespace FolderEventFlag;
    // This root already ends in a slash. A prefix test that added another would look for "//" and
    // miss /usr.
    const URL root = dir("/");
    EXPECT_EQ(FolderWatch::changedFolders({"/"}, {0}, root, "/"), (ChangedFolders{{root}, {}}));
    EXPECT_EQ(FolderWatch::changedFolders({"/"}, {mustScanSubDirs}, root, "/"), ChangedFolders::everything(root));
    EXPECT_EQ(FolderWatch::changedFolders({"/usr"}, {0}, root, "/"), (ChangedFolders{{dir("/usr")}, {}}));
}

TEST(FolderWatch, FlagNames) {
    using namespace FolderEventFlag;
    EXPECT_EQ(FolderWatch::flagNames(mustScanSubDirs | unmount), (std::vector<std::string>{"MustScanSubDirs", "Unmount"}));
    // A bit without a name is still shown, in hexadecimal, so that no flag vanishes from the
    // output.
    EXPECT_EQ(FolderWatch::flagNames(0x400), (std::vector<std::string>{"0x400"}));
}

TEST(FolderWatch, FindsTheMountPointsInsideTheRootInTheMountTable) {
    // Fields: id, parent, device, root in its file system, mount point, options, ...
    const std::string table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                              "30 22 0:5 / /a/b rw - ext4 /dev/sdb1 rw\n"
                              "31 22 0:6 / /a/b/usb rw - vfat /dev/sdc1 rw\n"
                              "32 31 0:7 / /a/b/usb/inner rw - tmpfs tmpfs rw\n"
                              "33 22 0:8 /sub /a/b/my\\040disk rw - ext4 /dev/sdd1 rw\n"
                              "34 22 0:9 / /a/bc rw - tmpfs tmpfs rw\n"
                              "35 22 0:10 / /a/b/usb rw - tmpfs tmpfs rw\n"
                              "36 22 0:11 / /a/b/back\\134slash rw - tmpfs tmpfs rw\n"
                              "truncated line\n";
    // A multiset, because two file systems are stacked on /a/b/usb (ids 31 and 35) and both must
    // be counted. The root's own mount, the sibling /a/bc, the mount nested inside usb and the
    // truncated line are all left out. The table writes a space as octal 040 and a backslash as
    // octal 134, and the results have them decoded.
    const std::multiset<std::string> expected = {"/a/b/usb", "/a/b/usb", "/a/b/my disk", "/a/b/back\\slash"};
    EXPECT_EQ(FolderWatch::mountPointsInside(table, "/a/b"), expected);
    EXPECT_EQ(FolderWatch::mountPointsInside(table, "/a/b/"), expected);
    // Seen from "/", /a/b is an outermost mount and hides /a/b/usb. Both lines name 22 as their
    // parent, so it is the path, not the parent field, that puts usb inside /a/b.
    EXPECT_EQ(FolderWatch::mountPointsInside(table, "/").count("/a/b"), 1u);
    EXPECT_EQ(FolderWatch::mountPointsInside(table, "/").count("/a/b/usb"), 0u) << "inside another mount";
}

TEST(WatchedFolders, ForgetsASubtreeAndNothingBeside) {
    // The neighbours are chosen for their sorting. "-" and "." come before "/" in ASCII, so in
    // plain string order /r/a-b and /r/a.b fall between /r/a and /r/a/x/y. A range scan from /r/a
    // that stopped at the first path outside the subtree would leave watches 3 and 4 behind.
    const struct {
        const char* name;
        std::string forgotten;
        std::vector<int> expected; // watches forgotten, in path order
    } cases[] = {
        {"a folder and all inside", "/r/a", {2, 3, 4}},
        {"a leaf", "/r/a/x/y", {4}},
        {"a folder not watched, with watched folders inside", "/r/a/x", {3, 4}},
        {"a name that only starts the same", "/r/a-", {}},
        {"the root", "/r", {1, 2, 3, 4, 5, 6, 7}},
        {"the file system root", "/", {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        WatchedFolders folders;
        folders.add(1, "/r");
        folders.add(2, "/r/a");
        folders.add(3, "/r/a/x/z");
        folders.add(4, "/r/a/x/y");
        folders.add(5, "/r/a-b");
        folders.add(6, "/r/a.b");
        folders.add(7, "/r/ab");
        std::vector<int> forgotten = folders.forgetSubtree(c.forgotten);
        // Sorting by number keeps the test independent of the order in which forgetSubtree returns
        // the watches.
        std::sort(forgotten.begin(), forgotten.end());
        EXPECT_EQ(forgotten, c.expected) << c.name;
        // The watches that remain matter as much as those forgotten: forgetting /r/a takes 2, 3
        // and 4 and must leave exactly four. The forgotten numbers must also stop resolving to a
        // path, or a late event could be placed in a folder that is gone.
        EXPECT_EQ(folders.count(), 7 - c.expected.size()) << c.name;
        for (const int watch : c.expected) EXPECT_EQ(folders.path(watch), std::nullopt) << c.name;
    }
}

TEST(WatchedFolders, AFolderWatchedAgainKeepsOneEntry) {
    WatchedFolders folders;
    folders.add(1, "/r/old");
    folders.add(1, "/r/new"); // the system answers a second watch of one folder with its first one
    EXPECT_EQ(*folders.path(1), "/r/new");
    // The old path must lose its entry when number 1 moves to /r/new. Otherwise forgetting /r/old
    // would give up the watch that now serves /r/new.
    EXPECT_TRUE(folders.forgetSubtree("/r/old").empty());
    EXPECT_EQ(folders.forgetSubtree("/r/new"), std::vector<int>{1});
    folders.add(2, "/r/c");
    // Erasing by number has to clear the lookup by path too, or the subtree search would still
    // hand back watch 2.
    folders.erase(2);
    EXPECT_TRUE(folders.forgetSubtree("/r/c").empty());
}

// Folders met below a watched one are kept by name under it; their paths are spelled out from
// there, and a path finds them as it finds folders added by path.
TEST(WatchedFolders, FoldersAddedUnderTheirParentsAreFoundByPath) {
    WatchedFolders folders;
    folders.add(1, "/r");
    folders.add(2, 1, "a");
    folders.add(3, 2, "x");
    folders.add(4, 3, "y");
    // This path is added whole, yet it runs through folders 2 and 3, which were added by name.
    // Both ways of adding must end in one tree, or forgetting /r/a/x later would find only one of
    // its two children.
    folders.add(5, "/r/a/x/z");
    // Number 99 was never added, so there is no path to build on. The entry isn't kept, and
    // `path(6)` has no answer.
    folders.add(6, 99, "no parent");
    EXPECT_EQ(folders.path(4), "/r/a/x/y");
    EXPECT_EQ(folders.path(5), "/r/a/x/z");
    EXPECT_EQ(folders.path(6), std::nullopt);
    EXPECT_EQ(folders.watch("/r/a/x"), 3);
    EXPECT_EQ(folders.watch("/r/a/x/q"), std::nullopt);

    // A watch the system ended leaves the folders inside it where they are.
    folders.erase(3);
    // The name x has to stay as an unwatched step between a and y. If erasing 3 removed the step
    // as well, the path of 4 could no longer be spelled out, and a search from /r/a/x would miss 4
    // and 5.
    EXPECT_EQ(folders.path(4), "/r/a/x/y");
    EXPECT_EQ(folders.watch("/r/a/x"), std::nullopt);
    std::vector<int> forgotten = folders.forgetSubtree("/r/a/x");
    std::sort(forgotten.begin(), forgotten.end());
    EXPECT_EQ(forgotten, (std::vector<int>{4, 5}));

    // A folder added after one inside it takes it in.
    folders.add(7, "/r/b/c");
    folders.add(8, "/r/b");
    // When 7 was added, /r/b was only a step on the way to c. Giving that step watch 8 must not
    // replace it, or c would be cut off.
    EXPECT_EQ(folders.path(7), "/r/b/c");
    forgotten = folders.forgetSubtree("/r/b");
    std::sort(forgotten.begin(), forgotten.end());
    EXPECT_EQ(forgotten, (std::vector<int>{7, 8}));
    // Watches 1 and 2 are left: 3 was erased, 4 and 5 went with /r/a/x, 7 and 8 went with /r/b,
    // and 6 was never kept.
    EXPECT_EQ(folders.count(), 2u);

    // Watching the file system's root.
    WatchedFolders whole;
    whole.add(1, "/");
    whole.add(2, 1, "usr");
    // The root's path already ends in a slash, so joining a name to it must give /usr and not
    // //usr.
    EXPECT_EQ(whole.path(2), "/usr");
    EXPECT_EQ(whole.watch("/usr"), 2);
    EXPECT_EQ(whole.forgetSubtree("/usr"), std::vector<int>{2});
}

TEST(ChangedFolders, IncludesAllComparesStandardisedPaths) {
    EXPECT_TRUE((ChangedFolders{{}, {dir("/a/b/../b/.")}}).includesAll(dir("/a/b")));
    // The same path among the folders isn't enough: only an entry among the subtrees covers what
    // lies inside.
    EXPECT_FALSE((ChangedFolders{{dir("/a/b")}, {}}).includesAll(dir("/a/b")));
}

// Collects what a live watch reports until `done` says enough, or a few seconds pass.
std::vector<ChangedFolders> collectBatches(AsyncStream<ChangedFolders>& stream,
                                           const std::function<bool(const std::set<std::string>&, const std::set<std::string>&)>& done) {
    std::vector<ChangedFolders> batches;
    // Both sets grow over all batches of one call, so `done` may be met by places that arrived in
    // different batches.
    std::set<std::string> folders, subtrees;
    std::stop_source stop;
    // Fifty waits of 100 ms give the limit of about five seconds. The timer looks at its own token
    // between waits, so an early success costs at most about one more wait. It is declared after
    // `stop`, so it is joined before the `stop` it refers to is destroyed.
    std::jthread timer([&](std::stop_token cancelled) {
        for (int i = 0; i < 50 && !cancelled.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    while (auto batch = stream.next(stop.get_token())) {
        for (const auto& url : batch->folders) folders.insert(url.path());
        for (const auto& url : batch->subtrees) subtrees.insert(url.path());
        // The paths are copied out above before the batch is moved from. `done` is asked only
        // after the batch is stored, so when it says enough, the last batch returned is the one
        // that settled it.
        batches.push_back(std::move(*batch));
        if (done(folders, subtrees)) break;
    }
    timer.request_stop();
    return batches;
}

TEST(FolderWatcher, ReportsCreatedModifiedRenamedAndDeletedItems) {
    testing::TemporaryFolder folder;
    folder.makeFolder("a");
    folder.makeFolder("a/deep");
    folder.writeFile("a/deep/file", "x");
    const URL root = URL::fileURL(folder.path(), true);
    auto stream = FolderWatcher::live().changesOf(root, std::chrono::milliseconds(50));

    // The cases run in order on one stream and build on each other: the rename turns a/deep/file
    // into a/deep/moved, which the last case deletes. Each expects the folder holding the item,
    // not the item itself.
    const struct {
        const char* name;
        std::function<void()> change;
        std::string folder;
    } cases[] = {
        {"created", [&] { folder.writeFile("new", "1"); }, folder.path()},
        {"modified deep down", [&] { folder.writeFile("a/deep/file", "longer contents"); }, folder / "a/deep"},
        {"renamed", [&] { std::rename((folder / "a/deep/file").c_str(), (folder / "a/deep/moved").c_str()); }, folder / "a/deep"},
        {"deleted", [&] { unlink((folder / "a/deep/moved").c_str()); }, folder / "a/deep"},
    };
    for (const auto& c : cases) {
        c.change();
        const auto batches = collectBatches(stream, [&](const auto& folders, const auto&) { return folders.count(c.folder) > 0; });
        // Batches may also come back because time ran out, so the expected folder is looked for in
        // them again.
        bool seen = false;
        for (const auto& batch : batches) {
            for (const auto& url : batch.folders) seen = seen || url.path() == c.folder;
        }
        EXPECT_TRUE(seen) << c.name;
    }

    // A folder that arrives whole is read whole, and is watched from then on.
    folder.makeFolder("b");
    auto batches = collectBatches(stream, [&](const auto&, const auto& subtrees) { return subtrees.count(folder / "b") > 0; });
    ASSERT_FALSE(batches.empty());
    // The file is written only after b was reported as a subtree, so this report, of b as a
    // folder, has to come from a watch on b itself.
    folder.writeFile("b/inside", "1");
    batches = collectBatches(stream, [&](const auto& folders, const auto&) { return folders.count(folder / "b") > 0; });
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.back().folders.back().path(), folder / "b");
}

TEST(FolderWatcher, EveryFolderIsWatchedOnceTheWatchStarts) {
    testing::TemporaryFolder folder;
    std::string deepest;
    // Twenty branches of 51 folders each make 1,020 folders to watch. `deepest` ends up at the
    // bottom of the last branch made, b19.
    for (int branch = 0; branch < 20; ++branch) {
        std::string path = "b" + std::to_string(branch);
        folder.makeFolder(path);
        for (int level = 0; level < 50; ++level) {
            path += "/" + std::to_string(level);
            folder.makeFolder(path);
        }
        deepest = path;
    }
    const URL root = URL::fileURL(folder.path(), true);
    auto stream = FolderWatcher::live().changesOf(root, std::chrono::milliseconds(20));
    // Nothing waits between starting the stream and this write. If changesOf returned before its
    // watches were all in place, a change this deep could be missed.
    folder.writeFile(deepest + "/new", "1");
    const auto batches = collectBatches(stream, [&](const auto& folders, const auto&) { return folders.count(folder / deepest) > 0; });
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.back().folders.back().path(), folder / deepest);
}

// Whether the stream reports everything for the root and then ends, within a few seconds.
bool endsWithEverything(AsyncStream<ChangedFolders>& stream, const URL& root) {
    std::stop_source stop;
    std::jthread timer([&](std::stop_token cancelled) {
        for (int i = 0; i < 50 && !cancelled.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    bool everything = false;
    while (auto batch = stream.next(stop.get_token())) everything = everything || batch->includesAll(root);
    // The loop ends either because the stream finished or because the timer cancelled it, and only
    // the first counts. A stream that reported everything but stayed open therefore fails. The
    // answer is worked out before the timer's destructor runs, since winding down the timer also
    // requests a stop.
    return everything && !stop.stop_requested();
}

TEST(FolderWatcher, AWatchWhoseRootPathNoLongerNamesItEndsWithEverything) {
    const struct {
        const char* change;
        std::function<void(const testing::TemporaryFolder&)> apply;
    } cases[] = {
        {"the root removed",
         [](const auto& f) {
             // The inner folder goes first, because rmdir removes only empty folders.
             rmdir((f / "parent/root/inside").c_str());
             rmdir((f / "parent/root").c_str());
         }},
        {"the root moved", [](const auto& f) { std::rename((f / "parent/root").c_str(), (f / "moved").c_str()); }},
        {"the root's parent renamed",
         [](const auto& f) { std::rename((f / "parent").c_str(), (f / "renamed").c_str()); }},
        {"the root replaced by another folder",
         [](const auto& f) {
             // Renaming a folder onto an existing one works only if the target is empty, hence the
             // rmdir in between. Afterwards the root's path exists again but names a different
             // folder, so checking that the path exists would not reveal the change.
             f.makeFolder("other");
             rmdir((f / "parent/root/inside").c_str());
             std::rename((f / "other").c_str(), (f / "parent/root").c_str());
         }},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh tree and a fresh stream, because the change ends the stream for
        // good.
        testing::TemporaryFolder folder;
        folder.makeFolder("parent");
        folder.makeFolder("parent/root");
        folder.makeFolder("parent/root/inside");
        const URL root = URL::fileURL(folder / "parent/root", true);
        auto stream = FolderWatcher::live().changesOf(root, std::chrono::milliseconds(20));
        c.apply(folder);
        EXPECT_TRUE(endsWithEverything(stream, root)) << c.change;
    }
}

TEST(FolderWatcher, ReportsAMountAndAnUnmountInsideTheRoot) {
    testing::TemporaryFolder folder;
    folder.makeFolder("a");
    folder.makeFolder("a/point");
    folder.writeFile("a/point/covered", "1");
    const std::string point = folder / "a/point";
    if (::mount("ormivale-test", point.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting needs privileges this run lacks";
    }
    const URL root = URL::fileURL(folder.path(), true);
    auto stream = FolderWatcher::live().changesOf(root, std::chrono::milliseconds(20));
    // A mount or unmount must show up twice: as a change in a, which holds the mount point, and as
    // a subtree to be read again at the point itself, whose whole contents were swapped.
    const auto reported = [&] {
        return collectBatches(stream, [&](const auto& folders, const auto& subtrees) {
            return folders.count(folder / "a") > 0 && subtrees.count(point) > 0;
        });
    };
    ASSERT_EQ(umount(point.c_str()), 0);
    auto batches = reported();
    ASSERT_FALSE(batches.empty()) << "unmount";
    // The change stays local: it must not be widened to the whole root.
    EXPECT_FALSE(batches.back().includesAll(root));

    // Uncovered, the folder is watched again.
    folder.writeFile("a/point/new", "1");
    batches = collectBatches(stream, [&](const auto& folders, const auto&) { return folders.count(point) > 0; });
    ASSERT_FALSE(batches.empty()) << "a change in the uncovered folder";

    ASSERT_EQ(::mount("ormivale-test", point.c_str(), "tmpfs", 0, "size=1m"), 0);
    batches = reported();
    // Unmounting comes before the assertion, which leaves the test on failure and would otherwise
    // leave the volume mounted inside the temporary folder.
    umount(point.c_str());
    ASSERT_FALSE(batches.empty()) << "mount";
}

TEST(FolderWatcher, AWatchThatCannotStartIsAFinishedStream) {
    auto stream = FolderWatcher::live().changesOf(URL::fileURL("/no/such/folder", true), std::chrono::milliseconds(10));
    // No timer guards this wait: the stream has to be finished already when it is handed out.
    EXPECT_EQ(stream.next(), std::nullopt);
}

// A record of changes with fixed answers, for the rules above the record.
struct FakeRecord {
    FakeRecord(std::optional<ChangeRecord::Position> current, std::vector<std::vector<ChangedFolders>> replays,
               std::vector<std::pair<bool, bool>> drops = {})
        : current(std::move(current)), replays(std::move(replays)), drops(std::move(drops)) {}

    std::optional<ChangeRecord::Position> current;
    std::vector<std::vector<ChangedFolders>> replays; // batches of each replay, in order
    // One pair per replay, in order; a replay beyond the end of the list gets {false, false}. In
    // the tests below, {true, false} leads to a second replay and {true, true} does not.
    std::vector<std::pair<bool, bool>> drops;
    int replayCount = 0;
    bool canReplay = true;

    // The functions in the returned record refer to this object, so it must outlive the record and
    // must not be moved while the record is in use.
    ChangeRecord record() {
        return ChangeRecord{
            [this](const std::string&) { return current; },
            [this](const URL&, const ChangeHistoryMark&, int, ChangeHistoryDiagnosis*) -> std::optional<ChangeRecord::Replay> {
                if (!canReplay) return std::nullopt;
                // Only replays that start are counted, since the refusal above returns first.
                // Asking for more replays than were supplied makes `at` throw, so an unexpected
                // extra request fails the test.
                const size_t index = static_cast<size_t>(replayCount++);
                auto [stream, continuation] = AsyncStream<ChangedFolders>::make();
                for (const auto& batch : replays.at(index)) continuation.yield(batch);
                // All batches are queued and the stream is finished before it is handed over, so
                // the reader needs no second thread to feed it.
                continuation.finish();
                const auto dropped = index < drops.size() ? drops[index] : std::pair{false, false};
                return ChangeRecord::Replay{std::move(stream), [dropped] { return dropped; }};
            },
        };
    }
};

TEST(ChangeHistory, ChecksTheRecordBeforeReplaying) {
    const URL root = dir("/data/a");
    const ChangeHistoryMark mark{"store", 100, "data/a"};
    // Each recorded position departs from the mark in one respect only: the store, the place on
    // the volume, or the number. The first two use 200, which is past the mark's 100, so age can't
    // be the cause; the last uses 99.
    const struct {
        const char* name;
        std::optional<ChangeRecord::Position> current;
        const char* reason;
    } cases[] = {
        {"no record", std::nullopt, "The volume keeps no record of changes that Ormivale can read."},
        {"another store", ChangeRecord::Position{1, {"other", 200, "data/a"}},
         "The record of changes isn’t the one the scan was marked in: it was replaced, or the folder is on another volume now."},
        {"moved", ChangeRecord::Position{1, {"store", 200, "data/b"}}, "The folder is at another place on its volume now."},
        {"older record", ChangeRecord::Position{1, {"store", 99, "data/a"}},
         "The newest change in the record is older than the mark of the scan."},
    };
    for (const auto& c : cases) {
        // The list of replays is empty, so the answer has to come from the checks alone.
        FakeRecord fake{c.current, {}};
        ChangeHistoryDiagnosis diagnosis;
        EXPECT_EQ(changesSince(fake.record(), root, mark, &diagnosis, {}), ChangedFolders::everything(root)) << c.name;
        EXPECT_EQ(diagnosis.reason(), c.reason) << c.name;
        EXPECT_EQ(fake.replayCount, 0) << c.name;
        // The diagnosis is optional: passing null must not change the answer.
        EXPECT_EQ(changesSince(fake.record(), root, mark, nullptr, {}), ChangedFolders::everything(root)) << c.name;
    }
}

TEST(ChangeHistory, ReplaysAndAsksAgainAfterAUserSpaceDrop) {
    const URL root = dir("/data/a");
    const ChangeHistoryMark mark{"store", 100, "data/a"};
    const ChangeRecord::Position current{1, {"store", 150, "data/a"}};

    // One replay with no batches: the record was read and holds nothing new. That gives an empty
    // result, the opposite of the cases where the record can't be used and everything must be
    // read.
    FakeRecord quiet{current, {{}}};
    const auto nothing = changesSince(quiet.record(), root, mark, nullptr, {});
    EXPECT_TRUE(nothing.isEmpty());

    // One replay in two batches. They are merged, and x, reported in both, is listed once.
    FakeRecord merging{current, {{ChangedFolders{{dir("/data/a/x")}, {}}, ChangedFolders{{dir("/data/a/x")}, {dir("/data/a/y")}}}}};
    EXPECT_EQ(changesSince(merging.record(), root, mark, nullptr, {}), (ChangedFolders{{dir("/data/a/x")}, {dir("/data/a/y")}}));

    // The first replay lost events and can only say "everything", so the record is asked again.
    // The second answer replaces the first: were the two merged, the result would still cover the
    // whole root instead of just z.
    FakeRecord dropping{current,
                        {{ChangedFolders::everything(root)}, {ChangedFolders{{dir("/data/a/z")}, {}}}},
                        {{true, false}}};
    ChangeHistoryDiagnosis diagnosis;
    EXPECT_EQ(changesSince(dropping.record(), root, mark, &diagnosis, {}), (ChangedFolders{{dir("/data/a/z")}, {}}));
    EXPECT_EQ(diagnosis.timesAskedAgain(), 1);

    // With {true, true} asking again is not tried: the one replay stands, and everything is to be
    // read.
    FakeRecord kernelDrop{current, {{ChangedFolders::everything(root)}}, {{true, true}}};
    EXPECT_EQ(changesSince(kernelDrop.record(), root, mark, nullptr, {}), ChangedFolders::everything(root));
    EXPECT_EQ(kernelDrop.replayCount, 1);

    FakeRecord unstartable{current, {}};
    unstartable.canReplay = false;
    ChangeHistoryDiagnosis failed;
    EXPECT_EQ(changesSince(unstartable.record(), root, mark, &failed, {}), ChangedFolders::everything(root));
    EXPECT_EQ(failed.reason(), "The system couldn’t replay the record of changes.");
}

TEST(ChangeHistory, TheLiveRecordHasNoMark) {
    EXPECT_EQ(changeHistoryMark(ChangeRecord::live(), "/"), std::nullopt);
    // With no usable record, whatever mark is passed in leads to reading everything.
    EXPECT_EQ(FolderWatcher::live().changedSince(dir("/tmp"), {"s", 1, "tmp"}), ChangedFolders::everything(dir("/tmp")));
}

int openDescriptorCount() {
    int count = 0;
    // Names starting with a dot are the "." and ".." entries. Opening the listing takes a
    // descriptor that shows up in the listing itself, so one is taken off at the end.
    if (DIR* entries = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(entries)) count += entry->d_name[0] != '.';
        closedir(entries);
    }
    return count - 1; // the listing's own
}

// Each folder's path relative to the top, spelled out from the parents the walk named.
struct WalkRecord {
    // A folder's id is its index here. Entry 0 is the top, with an empty path, which is why walks
    // in these tests start with id 0 and why comparisons skip the first entry.
    std::vector<std::string> paths{""};
    std::vector<int> parents{-1};
    int mostDescriptors = 0;

    int visit(const WalkedFolder& folder, bool countDescriptors) {
        const std::string& parent = paths.at(static_cast<size_t>(folder.parent));
        // `parent` refers into `paths`, and push_back may move that storage. The new string is
        // complete before that happens, but `parent` must not be used afterwards. A folder
        // directly in the top gets its bare name, without a leading slash.
        paths.push_back(parent.empty() ? std::string(folder.name) : parent + "/" + std::string(folder.name));
        parents.push_back(folder.parent);
        if (countDescriptors) mostDescriptors = std::max(mostDescriptors, openDescriptorCount());
        // The walk hands this id back as `parent` when it meets the folder's own subfolders.
        return static_cast<int>(paths.size()) - 1;
    }
};

int openTop(const std::string& path) { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A chain far deeper than any path, and than the descriptors a process may hold: each folder is
// entered from its parent, holding a few descriptors at a time.
TEST(FolderWalk, AChainTwentyThousandFoldersDeepIsWalkedWithAFewDescriptors) {
    constexpr int depth = 20'000;
    const FolderChain chain(depth);
    const int top = openTop(chain.path());
    ASSERT_GE(top, 0);
    const int before = openDescriptorCount();
    WalkRecord record;
    int visits = 0;
    const auto end = walkFolders(top, 0, [&](const WalkedFolder& folder) {
        const int id = ++visits;
        EXPECT_EQ(folder.parent, id - 1);
        EXPECT_EQ(folder.name, "d");
        // Counting lists a whole folder in /proc, so it is done on every thousandth visit only.
        if (id % 1000 == 0) record.mostDescriptors = std::max(record.mostDescriptors, openDescriptorCount());
        return id;
    }, {}, 8);
    close(top);
    EXPECT_EQ(end, WalkEnd::finished);
    // The top of the chain is one of its 20,000 folders and is not visited, which leaves 19,999
    // visits.
    EXPECT_EQ(visits, depth - 1);
    EXPECT_LE(record.mostDescriptors, before + 8 + 1);
    // `before` was taken with the top open. One fewer after closing it shows that the walk left
    // none of its own descriptors open and did not close the caller's.
    EXPECT_EQ(openDescriptorCount(), before - 1);
}

// A tree whose every folder has subfolders beside the one leading on: parents whose descriptors
// were let go are found again, and every folder is met once, under its own parent.
TEST(FolderWalk, EveryFolderOfABranchingTreeIsMetOnceUnderItsParent) {
    testing::TemporaryFolder folder;
    std::set<std::string> expected;
    std::string path;
    for (int level = 0; level < 40; ++level) {
        for (const char* name : {"a", "m", "z"}) {
            const std::string inner = path.empty() ? name : path + "/" + name;
            folder.makeFolder(inner);
            expected.insert(inner);
        }
        folder.writeFile((path.empty() ? "" : path + "/") + "file", 1);
        path += path.empty() ? "m" : "/m";
    }
    // Neither a link to a folder nor what lies behind it is entered.
    ASSERT_EQ(symlink(folder.path().c_str(), (folder / "a/link").c_str()), 0);

    // The tree is 40 levels deep. Room for 64 descriptors covers it whole, while 1 and 3 force the
    // walk to let parents go and find them again.
    for (const size_t held : {size_t{1}, size_t{3}, size_t{64}}) {
        const int top = openTop(folder.path());
        ASSERT_GE(top, 0);
        const int before = openDescriptorCount();
        WalkRecord record;
        const auto end = walkFolders(top, 0, [&](const WalkedFolder& met) { return record.visit(met, true); }, {}, held);
        close(top);
        EXPECT_EQ(end, WalkEnd::finished) << held;
        const std::set<std::string> met(record.paths.begin() + 1, record.paths.end());
        EXPECT_EQ(met, expected) << held;
        // The set above hides repeats, so the count is what catches a folder met twice: 40 levels
        // of three folders make 120.
        EXPECT_EQ(record.paths.size() - 1, expected.size()) << held;
        // The held ones, the folder being visited, and one more while a parent is found again.
        EXPECT_LE(record.mostDescriptors, before + static_cast<int>(held) + 2) << held;
    }
}

// The walk ends at the visit that says so, or before the next folder once it is cancelled, having
// done no more than it had by then.
TEST(FolderWalk, StopsWhereAVisitEndsItOrACancellationComes) {
    const FolderChain chain(5'000);
    const struct {
        const char* how;
        bool cancel;
        WalkEnd end;
        int visits;
    } cases[] = {
        {"a visit answers stop", false, WalkEnd::stopped, 100},
        {"cancelled during a visit", true, WalkEnd::cancelled, 100},
    };
    for (const auto& c : cases) {
        const int top = openTop(chain.path());
        ASSERT_GE(top, 0);
        std::stop_source stop;
        int visits = 0;
        const auto end = walkFolders(top, 0, [&](const WalkedFolder&) {
            if (++visits < 100) return visits;
            if (!c.cancel) return walkStop;
            // The hundredth visit still answers with an ordinary id, so only the token can end the
            // walk, and it must do so before visit 101.
            stop.request_stop();
            return visits;
        }, stop.get_token());
        close(top);
        EXPECT_EQ(end, c.end) << c.how;
        EXPECT_EQ(visits, c.visits) << c.how;
    }
    // A token cancelled beforehand must stop the walk before its first visit.
    std::stop_source cancelled;
    cancelled.request_stop();
    const int top = openTop(chain.path());
    int visits = 0;
    EXPECT_EQ(walkFolders(top, 0, [&](const WalkedFolder&) { return ++visits; }, cancelled.get_token()), WalkEnd::cancelled);
    close(top);
    EXPECT_EQ(visits, 0);
}

// The folders a walk of `path` meets, relative to it; `onVisit` runs before each is recorded.
std::optional<std::set<std::string>> walkedPaths(const std::string& path,
                                                 const std::function<void(const WalkedFolder&)>& onVisit = {}) {
    const int top = openTop(path);
    if (top < 0) return std::nullopt;
    WalkRecord record;
    const auto end = walkFolders(top, 0, [&](const WalkedFolder& met) {
        if (onVisit) onVisit(met);
        return record.visit(met, false);
    }, {});
    close(top);
    // A walk that ended early gives no set at all, so a partial result can't be mistaken for a
    // complete one.
    if (end != WalkEnd::finished) return std::nullopt;
    return std::set<std::string>(record.paths.begin() + 1, record.paths.end());
}

// A file system mounted on a folder after its parent was listed is seen when the folder is
// opened, and passed over as one mounted before would be.
TEST(FolderWalk, AFileSystemMountedOnAListedFolderIsNotEntered) {
    testing::TemporaryFolder folder;
    for (const char* name : {"first", "first/inside", "second", "second/inside"}) folder.makeFolder(name);
    testing::PrivateMounts::expectPassed(testing::PrivateMounts::run([&]() -> int {
        std::string covered;
        bool mounted = false;
        // The first folder met covers its sibling, listed with it already.
        const auto met = walkedPaths(folder.path(), [&](const WalkedFolder& visited) {
            if (!covered.empty()) return;
            // The order of a listing is up to the file system, so the folder to cover is chosen at
            // run time: if "first" is met first, "second" is covered.
            covered = visited.name == "first" ? "second" : "first";
            // The folder made inside the new volume is a marker: it would turn up in the result if
            // the walk went in.
            mounted = testing::PrivateMounts::mountMemoryVolume(folder / covered, 64) &&
                      mkdir((folder / covered + "/mounted").c_str(), 0755) == 0;
        });
        if (!mounted) return testing::PrivateMounts::unavailable;
        const std::string kept = covered == "first" ? "second" : "first";
        // The covered folder is absent altogether, not just its contents, so only its sibling and
        // what lies inside that remain.
        REQUIRE_IN_CHILD(met == (std::set<std::string>{kept, kept + "/inside"}));
        return 0;
    }));
}

// A btrfs subvolume has a device number of its own but lies on its parent's mount: it is entered.
TEST(FolderWalk, ABtrfsSubvolumeIsEntered) {
    testing::TemporaryFolder folder;
    folder.makeFolder("volume");
    const std::string volume = folder / "volume";
    testing::PrivateMounts::expectPassed(testing::PrivateMounts::run([&]() -> int {
        // The image file lies beside the mount point rather than in it, so the walk of the volume
        // doesn't meet it.
        if (!testing::PrivateMounts::mountDiskImage(folder / "btrfs.img", 128, "btrfs", {"-q"}, volume))
            return testing::PrivateMounts::noDiskImages;
        const int top = openTop(volume);
        REQUIRE_IN_CHILD(top >= 0);
        btrfs_ioctl_vol_args subvolume{};
        std::snprintf(subvolume.name, sizeof subvolume.name, "subvolume");
        // The subvolume is created in the folder the descriptor stands for, here the root of the
        // mounted volume.
        REQUIRE_IN_CHILD(ioctl(top, BTRFS_IOC_SUBVOL_CREATE, &subvolume) == 0);
        close(top);
        REQUIRE_IN_CHILD(mkdir((volume + "/subvolume/inside").c_str(), 0755) == 0);
        REQUIRE_IN_CHILD(mkdir((volume + "/plain").c_str(), 0755) == 0);
        struct stat outer {}, inner {};
        REQUIRE_IN_CHILD(stat(volume.c_str(), &outer) == 0 && stat((volume + "/subvolume").c_str(), &inner) == 0);
        // This checks the premise: if both had the same device number, the walk would prove
        // nothing about subvolumes. With different numbers, a walk that took a change of device
        // for a mount would wrongly skip the subvolume and its inner folder.
        REQUIRE_IN_CHILD(outer.st_dev != inner.st_dev);
        const auto met = walkedPaths(volume);
        REQUIRE_IN_CHILD(met == (std::set<std::string>{"plain", "subvolume", "subvolume/inside"}));
        return 0;
    }));
}


} // namespace
} // namespace ormivale
