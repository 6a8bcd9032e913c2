/*
 * Scans, watches and trashes real files and checks the window state that comes of it. Each test
 * creates its files in a temporary folder, sends an action to the store, and then runs the
 * executor until a condition on the state holds or the time is up. Results arrive in their own
 * time, so a test waits for a state and never for a fixed delay. What passes by during a scan is
 * caught by an observer, since it is gone once the waiting ends.
 */
#include "AppFeature/Explorer/ExplorerState.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Architecture/Store/RunLoopExecutor.hpp"
#include "Architecture/Store/Store.hpp"
#include "OrmivaleCore/Trash/Trash.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

// The explorer with the live scanner, watcher, volumes and scan cache on real folders, run by a
// store on this thread as the application runs it; only panels, announcements and the recent
// list stay out of the way.
struct ExplorerEndToEnd : ::testing::Test {
    // Declared first because cacheFolder is initialised from it. Members are destroyed in reverse
    // order, so the folder also outlives the executor and the store.
    testing::TemporaryFolder temporary;
    std::shared_ptr<RunLoopExecutor> executor = std::make_shared<RunLoopExecutor>();
    URL cacheFolder = URL::fileURL(temporary / "cache", true);
    std::unique_ptr<Store<Explorer>> store;

    void SetUp() override {
        Explorer explorer = Explorer::liveValue();
        explorer.accessibilityAnnouncer.announce = [](const std::string&) {};
        // Keeps the tests out of the user's own cache, and lets a test work out where a kept scan
        // will be written.
        explorer.scanCache = ScanCache::inFolder(cacheFolder);
        explorer.recentFolders.add = [](const URL&) {};
        explorer.recentFolders.maximumCount = [] { return 10; };
        explorer.recentFolders.displayName = [](const std::string& path) { return URL::fileURL(path).lastPathComponent(); };
        Explorer::State state(std::make_shared<InMemorySharedStorage>());
        // No view reports a size here, so the map is given one to be laid out in.
        state.mapSize = {800, 600};
        store = std::make_unique<Store<Explorer>>(std::move(state), std::move(explorer), executor);
    }
    // The store goes first, while the folders it scans and watches still exist.
    void TearDown() override { store.reset(); }

    const Explorer::State& state() const { return store->state(); }
    // Returns false when the time runs out, so callers assert on it and a result that never comes
    // fails the test instead of hanging it.
    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
        return executor->runUntil(done, timeout);
    }
    bool shows(const URL& folder) const {
        // Both sides are standardized, because the tree may spell the temporary path differently
        // from the test. Without a tree the answer is false.
        return state().root && state().root->url().standardized().path() == folder.standardized().path();
    }
    bool scanOf(const URL& folder) {
        store->send(Explorer::FolderChosen{folder});
        // Both conditions are needed. A kept scan can show the folder while the new scan is still
        // running, and a scan that failed would end with another folder on the map.
        return waitFor([&] { return !state().isScanning() && shows(folder); });
    }
    // The tree counts `files` + 1 items, as the inner folder is one too: 20 files make 21.
    URL makeFolder(const std::string& name, int files) {
        temporary.makeFolder(name);
        temporary.makeFolder(name + "/inner");
        for (int i = 0; i < files; ++i) temporary.writeFile(name + "/inner/" + std::to_string(i) + ".bin", 4096);
        return URL::fileURL(temporary / name, true);
    }
};

TEST_F(ExplorerEndToEnd, ScanningAFolderAgainShowsItsKeptScanFirst) {
    const URL photos = makeFolder("Photos", 20);
    const URL music = makeFolder("Music", 5);
    ASSERT_TRUE(scanOf(photos));
    EXPECT_EQ(state().root->itemCount(), 21);
    EXPECT_FALSE(state().alert.hasValue());
    // The kept scan is written once the scan's effect has ended.
    const auto keptFile = ScanCache::file(photos, cacheFolder).path();
    // The next scans rely on this file, so the test waits for it before going on.
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(keptFile); }));
    // Puts another folder on the map, so that the tree of Photos seen later comes from the cache
    // and not from the window.
    ASSERT_TRUE(scanOf(music));

    bool sawKeptScan = false, sawOutdated = false;
    // The kept scan is visible only while the new one runs, so the flags collect what was seen at
    // any moment. They are declared before the subscription and therefore outlive it.
    auto subscription = store->observe([&](const Explorer::State& s) {
        if (s.isScanning() && s.root && s.root->url().standardized().path() == photos.standardized().path() &&
            s.previousScan)
            sawKeptScan = sawKeptScan || s.isResumingKeptScan || s.isKeptScanOutdated;
        sawOutdated = sawOutdated || s.isKeptScanOutdated;
    });
    temporary.writeFile("Photos/inner/late.bin", 8192);
    ASSERT_TRUE(scanOf(photos));
    EXPECT_TRUE(sawKeptScan);
    // No change record on this system: the kept scan is read again whole.
    EXPECT_TRUE(sawOutdated);
    // The 21 items of the first scan and late.bin. The kept scan below still has 21, so it was not
    // altered by the new one.
    EXPECT_EQ(state().root->itemCount(), 22);
    ASSERT_TRUE(state().previousScan.has_value());
    EXPECT_EQ(state().previousScan->itemCount(), 21);
    EXPECT_TRUE(waitFor([&] { return state().keptScanChanges.has_value(); }));
}

TEST_F(ExplorerEndToEnd, AFileCreatedIsPickedUpByTheWatch) {
    const URL photos = makeFolder("Photos", 3);
    ASSERT_TRUE(scanOf(photos));
    const URL created = URL::fileURL(temporary / "Photos/inner/created.bin");
    temporary.writeFile("Photos/inner/created.bin", 1 << 20);
    // Nothing is sent after the file is written: the watch alone must bring it in. It gets longer
    // than the usual 20 seconds.
    ASSERT_TRUE(waitFor([&] { return state().root->pathTo(created).has_value(); }, 30s));
    EXPECT_FALSE(state().isRefreshing);
    // The map was laid out for the refreshed tree.
    ASSERT_TRUE(state().geometry.has_value());
    // The new file alone has 1,048,576 bytes, and the three older ones add to that, so this is a
    // lower bound.
    EXPECT_GE(state().root->size(), 1 << 20);
    EXPECT_EQ(state().zoomedNode()->size(), state().root->size());
}

TEST_F(ExplorerEndToEnd, AFolderDeletedDuringTheScanLeavesNoAlert) {
    temporary.makeFolder("Busy");
    for (int folder = 0; folder < 200; ++folder) {
        const std::string name = "Busy/" + std::to_string(folder);
        temporary.makeFolder(name);
        for (int i = 0; i < 10; ++i) temporary.writeFile(name + "/" + std::to_string(i), 100);
    }
    const URL busy = URL::fileURL(temporary / "Busy", true);
    store->send(Explorer::FolderChosen{busy});
    // Removes the odd folders from 199 down to 1, half of the 200, while the scan is under way.
    // The thread touches only the disk; the store stays with the test's own thread.
    std::thread remover([&] {
        for (int folder = 199; folder >= 0; folder -= 2) testing::removeTree(temporary / ("Busy/" + std::to_string(folder)));
    });
    // Joined before the assertion, which returns from the test when it fails: destroying a thread
    // that is still joinable would end the whole program.
    remover.join();
    ASSERT_TRUE(waitFor([&] { return !state().isScanning() && shows(busy); }));
    EXPECT_FALSE(state().alert.hasValue());
}

TEST_F(ExplorerEndToEnd, AFolderThatCannotBeScannedShowsWhy) {
    temporary.writeFile("notes.txt", "hello");
    const std::vector<URL> folders = {URL::fileURL(temporary / "missing", true), URL::fileURL(temporary / "notes.txt", true)};
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder.path());
        store->send(Explorer::FolderChosen{folder});
        // No tree can be expected here, so the end of the scan is all there is to wait for.
        ASSERT_TRUE(waitFor([&] { return !state().isScanning(); }));
        ASSERT_TRUE(state().alert.hasValue());
        EXPECT_EQ(state().alert->title, "Couldn’t Scan Folder");
        EXPECT_TRUE(state().alert->message.has_value());
        // Clears the alert, so that the next round cannot pass on the one left by this round.
        store->send(Explorer::Alert{PresentationAction<ExplorerAlert::Action>::dismiss()});
    }
}

// The live Trash in a data folder of the test's own: the item leaves the disk and the map, and
// the Trash holds it with its info file.
TEST_F(ExplorerEndToEnd, AnItemMovedToTheTrashLeavesTheMap) {
    const std::string dataHome = temporary / "data";
    temporary.makeFolder("data");
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied at once, since the pointer from getenv may no longer be valid after setenv.
    const std::string kept = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // A destructor puts the variable back even when an assertion leaves the test early. `had`
    // tells a variable that was unset from one that was empty.
    struct Restore {
        bool had;
        std::string value;
        ~Restore() {
            if (had) ::setenv("XDG_DATA_HOME", value.c_str(), 1);
            else ::unsetenv("XDG_DATA_HOME");
        }
    } restore{previous != nullptr, kept};

    const URL photos = makeFolder("Photos", 4);
    ASSERT_TRUE(scanOf(photos));
    const URL item = URL::fileURL(temporary / "Photos/inner/2.bin", false);
    ASSERT_TRUE(state().root->pathTo(item).has_value());
    const int64_t sizeBefore = state().root->size();

    // Sends the confirming button's action directly, without going through the request that would
    // show the alert.
    store->send(Explorer::Alert{PresentationAction<ExplorerAlert::Action>::presented(ExplorerAlert::MoveToTrashConfirmed{item})});
    // An alert ends the wait too, so a failure is reported at once with its message and not after
    // the timeout.
    ASSERT_TRUE(waitFor([&] { return !state().root->pathTo(item).has_value() || state().alert.hasValue(); }));
    ASSERT_FALSE(state().alert.hasValue()) << state().alert->message.value_or("");
    EXPECT_LT(state().root->size(), sizeBefore);
    // Four files and the inner folder were five items; one has gone.
    EXPECT_EQ(state().root->itemCount(), 4);
    EXPECT_FALSE(std::filesystem::exists(item.path()));
    EXPECT_EQ(std::filesystem::file_size(dataHome + "/Trash/files/2.bin"), 4096u);
    const std::string info = testing::readFile(dataHome + "/Trash/info/2.bin.trashinfo");
    // The line break is part of what is searched for, so the entry must hold exactly this path and
    // not a longer one that begins with it.
    EXPECT_NE(info.find("Path=" + Trash::escapedPath(item.path()) + "\n"), std::string::npos) << info;
}

} // namespace
} // namespace ormivale
