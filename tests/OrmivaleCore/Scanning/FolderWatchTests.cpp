#include "OrmivaleCore/Scanning/ChangeHistory.hpp"
#include "OrmivaleCore/Scanning/FolderWatch.hpp"
#include "OrmivaleCore/Scanning/FolderWatcher.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <unistd.h>

namespace ormivale {
namespace {

using namespace FolderEventFlag;

URL dir(const char* path) { return URL::fileURL(path, true); }

TEST(FolderWatch, MapsEventsToChangedPlaces) {
    const URL root = dir("/a/b");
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
        EXPECT_EQ(FolderWatch::changedFolders(c.paths, c.flags, root, "/a/b/"), c.expected) << c.name;
    }
}

TEST(FolderWatch, WatchingTheFileSystemRoot) {
    const URL root = dir("/");
    EXPECT_EQ(FolderWatch::changedFolders({"/"}, {0}, root, "/"), (ChangedFolders{{root}, {}}));
    EXPECT_EQ(FolderWatch::changedFolders({"/"}, {mustScanSubDirs}, root, "/"), ChangedFolders::everything(root));
    EXPECT_EQ(FolderWatch::changedFolders({"/usr"}, {0}, root, "/"), (ChangedFolders{{dir("/usr")}, {}}));
}

TEST(FolderWatch, FlagNames) {
    EXPECT_EQ(FolderWatch::flagNames(mustScanSubDirs | unmount), (std::vector<std::string>{"MustScanSubDirs", "Unmount"}));
    EXPECT_EQ(FolderWatch::flagNames(0x400), (std::vector<std::string>{"0x400"}));
}

TEST(ChangedFolders, IncludesAllComparesStandardisedPaths) {
    EXPECT_TRUE((ChangedFolders{{}, {dir("/a/b/../b/.")}}).includesAll(dir("/a/b")));
    EXPECT_FALSE((ChangedFolders{{dir("/a/b")}, {}}).includesAll(dir("/a/b")));
}

// Collects what a live watch reports until `done` says enough, or a few seconds pass.
std::vector<ChangedFolders> collect(AsyncStream<ChangedFolders>& stream,
                                    const std::function<bool(const std::set<std::string>&, const std::set<std::string>&)>& done) {
    std::vector<ChangedFolders> batches;
    std::set<std::string> folders, subtrees;
    std::stop_source stop;
    std::jthread timer([&](std::stop_token cancelled) {
        for (int i = 0; i < 50 && !cancelled.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.request_stop();
    });
    while (auto batch = stream.next(stop.get_token())) {
        for (const auto& url : batch->folders) folders.insert(url.path());
        for (const auto& url : batch->subtrees) subtrees.insert(url.path());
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
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the watch reach every folder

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
        const auto batches = collect(stream, [&](const auto& folders, const auto&) { return folders.count(c.folder) > 0; });
        bool seen = false;
        for (const auto& batch : batches) {
            for (const auto& url : batch.folders) seen = seen || url.path() == c.folder;
        }
        EXPECT_TRUE(seen) << c.name;
    }

    // A folder that arrives whole is read whole, and is watched from then on.
    folder.makeFolder("b");
    auto batches = collect(stream, [&](const auto&, const auto& subtrees) { return subtrees.count(folder / "b") > 0; });
    ASSERT_FALSE(batches.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    folder.writeFile("b/inside", "1");
    batches = collect(stream, [&](const auto& folders, const auto&) { return folders.count(folder / "b") > 0; });
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.back().folders.back().path(), folder / "b");
}

TEST(FolderWatcher, ARemovedRootMeansEverything) {
    testing::TemporaryFolder parent;
    parent.makeFolder("root");
    const URL root = URL::fileURL(parent / "root", true);
    auto stream = FolderWatcher::live().changesOf(root, std::chrono::milliseconds(20));
    rmdir((parent / "root").c_str());
    const auto batches = collect(stream, [&](const auto&, const auto& subtrees) { return subtrees.count(root.path()) > 0; });
    ASSERT_FALSE(batches.empty());
    EXPECT_TRUE(batches.back().includesAll(root));
}

TEST(FolderWatcher, AWatchThatCannotStartIsAFinishedStream) {
    auto stream = FolderWatcher::live().changesOf(URL::fileURL("/no/such/folder", true), std::chrono::milliseconds(10));
    EXPECT_EQ(stream.next(), std::nullopt);
}

// A record of changes with fixed answers, for the rules above the record.
struct FakeRecord {
    FakeRecord(std::optional<ChangeRecord::Position> current, std::vector<std::vector<ChangedFolders>> replays,
               std::vector<std::pair<bool, bool>> drops = {})
        : current(std::move(current)), replays(std::move(replays)), drops(std::move(drops)) {}

    std::optional<ChangeRecord::Position> current;
    std::vector<std::vector<ChangedFolders>> replays; // batches of each replay, in order
    std::vector<std::pair<bool, bool>> drops;
    int replayCount = 0;
    bool canReplay = true;

    ChangeRecord record() {
        return ChangeRecord{
            [this](const std::string&) { return current; },
            [this](const URL&, const ChangeHistoryMark&, int, ChangeHistoryDiagnosis*) -> std::optional<ChangeRecord::Replay> {
                if (!canReplay) return std::nullopt;
                const size_t index = static_cast<size_t>(replayCount++);
                auto [stream, continuation] = AsyncStream<ChangedFolders>::make();
                for (const auto& batch : replays.at(index)) continuation.yield(batch);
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
        FakeRecord fake{c.current, {}};
        ChangeHistoryDiagnosis diagnosis;
        EXPECT_EQ(changesSince(fake.record(), root, mark, &diagnosis, {}), ChangedFolders::everything(root)) << c.name;
        EXPECT_EQ(diagnosis.reason(), c.reason) << c.name;
        EXPECT_EQ(fake.replayCount, 0) << c.name;
        EXPECT_EQ(changesSince(fake.record(), root, mark, nullptr, {}), ChangedFolders::everything(root)) << c.name;
    }
}

TEST(ChangeHistory, ReplaysAndAsksAgainAfterAUserSpaceDrop) {
    const URL root = dir("/data/a");
    const ChangeHistoryMark mark{"store", 100, "data/a"};
    const ChangeRecord::Position current{1, {"store", 150, "data/a"}};

    FakeRecord quiet{current, {{}}};
    const auto nothing = changesSince(quiet.record(), root, mark, nullptr, {});
    EXPECT_TRUE(nothing.isEmpty());

    FakeRecord merging{current, {{ChangedFolders{{dir("/data/a/x")}, {}}, ChangedFolders{{dir("/data/a/x")}, {dir("/data/a/y")}}}}};
    EXPECT_EQ(changesSince(merging.record(), root, mark, nullptr, {}), (ChangedFolders{{dir("/data/a/x")}, {dir("/data/a/y")}}));

    FakeRecord dropping{current,
                        {{ChangedFolders::everything(root)}, {ChangedFolders{{dir("/data/a/z")}, {}}}},
                        {{true, false}}};
    ChangeHistoryDiagnosis diagnosis;
    EXPECT_EQ(changesSince(dropping.record(), root, mark, &diagnosis, {}), (ChangedFolders{{dir("/data/a/z")}, {}}));
    EXPECT_EQ(diagnosis.timesAskedAgain(), 1);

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
    EXPECT_EQ(FolderWatcher::live().changedSince(dir("/tmp"), {"s", 1, "tmp"}), ChangedFolders::everything(dir("/tmp")));
}

} // namespace
} // namespace ormivale
