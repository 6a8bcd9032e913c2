/*
 * Checks that refreshing part of a scanned tree gives what a full scan would, while listing again
 * just the places that changed. The tests scan a real or a fake folder, alter it, and hand
 * refresh() two lists: folders to list again and subtrees to read whole. The result is held
 * against a fresh scan or known sizes, and the older node must keep its content. The last test
 * covers the helpers that reduce changed paths to the outermost folders and sort paths under given
 * places.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Scanning/RefreshPlaces.hpp"
#include "OrmivaleCore/Scanning/RefreshTimes.hpp"
#include "Support/TemporaryFolder.hpp"
#include "ScanFixture.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ormivale {
namespace {

using testing::factsOf;
using testing::FakeFolders;
using testing::ListingBuilder;
using testing::TemporaryFolder;

// The parts serve the cases below: a/b/c for a deep change, gone for a deletion, becomesFile for a
// change of kind, locked for a refused reading.
void makeRefreshFixture(const TemporaryFolder& folder) {
    folder.writeFile("top.txt", 4096);
    folder.makeFolder("a");
    folder.writeFile("a/a1.txt", 8192);
    folder.makeFolder("a/b");
    folder.makeFolder("a/b/c");
    folder.writeFile("a/b/c/deep.txt", 12'288);
    folder.makeFolder("a/other");
    folder.writeFile("a/other/o.txt", 4096);
    folder.makeFolder("gone");
    folder.writeFile("gone/g.txt", 20'000);
    folder.makeFolder("becomesFile");
    folder.writeFile("becomesFile/x.txt", 4096);
    folder.makeFolder("locked");
    folder.writeFile("locked/l.txt", 4096);
}

// Denied names are refused by the source, whatever the disk allows. They are written with a slash
// on both sides, as in "/locked/".
FileScanner diskScanner(std::set<std::string> denied = {}) {
    return FileScanner::reading(testing::denyingDisk(std::move(denied)), [] { return ProtectedLocations::none(); });
}

// A refresh of the places a change touched gives the tree a full scan gives.
TEST(PartialRefresh, ARefreshOfChangedPlacesEqualsAFullRescan) {
    struct Case {
        const char* name;
        std::function<void(const TemporaryFolder&)> change;
        // Relative to the fixture's root, like the subtrees; a path may name a file or something
        // that is gone by the time of the refresh.
        std::vector<std::string> folders;
        std::vector<std::string> subtrees;
        // Applied after the first scan, so the older tree still holds what can no longer be read.
        std::set<std::string> denied;
    };
    // A path that is not a folder of the old tree leads to the nearest folder that is. For
    // a/new/inner/n.txt that is a: listing it finds a/new, which the old tree lacks and which is
    // therefore read whole.
    const std::vector<Case> cases = {
        {"a file added deep", [](const TemporaryFolder& f) { f.writeFile("a/b/c/new.txt", 40'000); }, {"a/b/c"}, {}, {}},
        {"a changed file lists its folder", [](const TemporaryFolder& f) { f.writeFile("a/a1.txt", 90'000); }, {"a/a1.txt"}, {}, {}},
        {"a new folder is read whole by its parent's listing",
         [](const TemporaryFolder& f) {
             f.makeFolder("a/new");
             f.makeFolder("a/new/inner");
             f.writeFile("a/new/inner/n.txt", 30'000);
         },
         {"a/new/inner/n.txt"}, {}, {}},
        {"a deleted folder leaves the tree", [](const TemporaryFolder& f) { testing::removeTree(f / "gone"); }, {"gone"}, {}, {}},
        {"a folder that became a file",
         [](const TemporaryFolder& f) {
             testing::removeTree(f / "becomesFile");
             f.writeFile("becomesFile", 50'000);
         },
         {"becomesFile"}, {}, {}},
        {"a folder that can no longer be read", [](const TemporaryFolder&) {}, {"locked"}, {}, {"/locked/"}},
        {"a subtree read whole",
         [](const TemporaryFolder& f) {
             f.writeFile("a/b/c/deep.txt", 70'000);
             f.writeFile("a/other/more.txt", 8192);
         },
         {"a/b/c"}, {"a"}, {}},
        {"a folder and a folder inside it",
         [](const TemporaryFolder& f) {
             f.writeFile("a/b/c/new.txt", 40'000);
             f.writeFile("a/fresh.txt", 4096);
         },
         {"a/b/c", "a"}, {}, {}},
        {"a subtree naming a file is listed as its folder", [](const TemporaryFolder& f) { f.writeFile("top.txt", 9000); }, {},
         {"top.txt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since the changes delete and replace parts of it.
        TemporaryFolder folder;
        makeRefreshFixture(folder);
        const URL root = URL::fileURL(folder.path(), true);
        const auto old = diskScanner().scan(root);
        ASSERT_TRUE(old.hasValue());
        const auto oldFacts = factsOf(old.value());
        c.change(folder);
        // The refresh and the fresh scan share this scanner, so a denied folder must look the same
        // in both.
        const FileScanner scanner = diskScanner(c.denied);
        std::vector<URL> folders;
        std::vector<URL> subtrees;
        for (const auto& path : c.folders) folders.push_back(URL::fileURL(folder / path, true));
        for (const auto& path : c.subtrees) subtrees.push_back(URL::fileURL(folder / path, true));
        const auto refreshed = scanner.refresh(old.value(), folders, subtrees);
        ASSERT_TRUE(refreshed.hasValue());
        const auto fresh = scanner.scan(root);
        ASSERT_TRUE(fresh.hasValue());
        EXPECT_EQ(factsOf(refreshed.value()), factsOf(fresh.value()));
        // The refreshed tree has a generation of its own, while the date stays that of the old
        // scan, from which the untouched parts come.
        EXPECT_NE(refreshed.value().tree()->generation(), old.value().tree()->generation());
        EXPECT_EQ(refreshed.value().scanDate(), old.value().scanDate());
        // The older tree is left as it was.
        EXPECT_EQ(factsOf(old.value()), oldFacts);
    }
}

TEST(PartialRefresh, NothingToReadGivesTheSameNode) {
    TemporaryFolder folder;
    makeRefreshFixture(folder);
    folder.makeFolder("mnt");
    const auto old = diskScanner().scan(URL::fileURL(folder.path(), true));
    ASSERT_TRUE(old.hasValue());
    const FileScanner scanner = diskScanner();
    struct Case {
        const char* name;
        std::vector<URL> folders;
    };
    // The same places go in as folders and as subtrees. For a root /t/x the third case passes
    // /t/x-other, which a bare comparison of leading characters would take for a path inside the
    // root.
    for (const Case& c : {Case{"no places", {}}, Case{"outside the tree", {URL::fileURL("/elsewhere/x", true)}},
                          Case{"a sibling with the same prefix", {URL::fileURL(folder.path() + "-other", true)}}}) {
        SCOPED_TRACE(c.name);
        const auto refreshed = scanner.refresh(old.value(), c.folders, c.folders);
        ASSERT_TRUE(refreshed.hasValue());
        // Stricter than equal facts: the refresh hands back the same node and builds nothing.
        EXPECT_TRUE(refreshed.value().isIdentical(old.value()));
    }
}

TEST(PartialRefresh, TheRootAmongTheSubtreesIsAFreshScan) {
    TemporaryFolder folder;
    makeRefreshFixture(folder);
    const URL root = URL::fileURL(folder.path(), true);
    const auto old = diskScanner().scan(root);
    ASSERT_TRUE(old.hasValue());
    folder.writeFile("a/b/c/new.txt", 40'000);
    // Folder a is named as well, but the root among the subtrees already covers it.
    const auto refreshed = diskScanner().refresh(old.value(), {URL::fileURL(folder / "a", true)}, {root});
    ASSERT_TRUE(refreshed.hasValue());
    EXPECT_EQ(factsOf(refreshed.value()), factsOf(diskScanner().scan(root).value()));
    // Unlike a partial refresh, which keeps the old date, a whole reading gets a new one.
    EXPECT_NE(refreshed.value().scanDate(), old.value().scanDate());
}

TEST(PartialRefresh, ARootThatCannotBeReadFailsAndLeavesTheTree) {
    TemporaryFolder folder;
    makeRefreshFixture(folder);
    const URL root = URL::fileURL(folder.path(), true);
    const auto old = diskScanner().scan(root);
    ASSERT_TRUE(old.hasValue());
    const auto facts = factsOf(old.value());
    // The temporary folder's name is known only at run time, so the denied name is built from the
    // root itself.
    const std::string rootName = "/" + root.lastPathComponent() + "/";
    // The root goes in once as a folder and once as a subtree; both must end in the same error and
    // not in an emptied tree.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        const std::vector<URL> places{root};
        const auto refreshed = diskScanner({rootName}).refresh(old.value(), whole ? std::vector<URL>{} : places,
                                                               whole ? places : std::vector<URL>{});
        ASSERT_FALSE(refreshed.hasValue());
        ASSERT_TRUE(refreshed.error().error);
        EXPECT_EQ(refreshed.error().error->kind, ScanError::Case::permissionDenied);
        EXPECT_EQ(factsOf(old.value()), facts);
    }
    std::stop_source stop;
    // The stop is requested before the refresh begins, and the outcome must be a cancellation and
    // not a read error.
    stop.request_stop();
    const auto cancelled = diskScanner().refresh(old.value(), {URL::fileURL(folder / "a", true)}, {}, stop.get_token());
    ASSERT_FALSE(cancelled.hasValue());
    EXPECT_TRUE(cancelled.error().isCancellation());
}

TEST(PartialRefresh, OnlyChangedPlacesAreListedAgain) {
    FakeFolders fake;
    // The root is entered without a trailing slash and the folders below it with one; listingsOf()
    // is asked with the same spelling.
    fake.set("/r", ListingBuilder().folder("A", 2, 2).folder("Z", 2, 2));
    fake.set("/r/A/", ListingBuilder().folder("B", 2, 2).folder("D", 2, 2));
    fake.set("/r/A/B/", ListingBuilder().folder("C", 2, 2));
    fake.set("/r/A/B/C/", ListingBuilder().file("c", 10));
    fake.set("/r/A/D/", ListingBuilder().file("d", 10));
    fake.set("/r/Z/", ListingBuilder().file("z", 10));
    const FileScanner scanner = FileScanner::reading(fake.source(), [] { return ProtectedLocations::none(); });
    const auto old = scanner.scan(URL::fileURL("/r", true));
    ASSERT_TRUE(old.hasValue());
    fake.set("/r/A/B/C/", ListingBuilder().file("c", 10).file("new", 5));
    RefreshTimes times;
    // Has to be alive during the refresh, whose reading time is then gathered in times.
    const RefreshTimes::Binding binding(times);
    // C lies inside A, and both are named. B is not, but it is on the way from A to C and so is
    // listed again too.
    const auto refreshed =
        scanner.refresh(old.value(), {URL::fileURL("/r/A", true), URL::fileURL("/r/A/B/C", true)}, {});
    ASSERT_TRUE(refreshed.hasValue());
    // Three files of 10 and the new one of 5.
    EXPECT_EQ(refreshed.value().size(), 35);
    // A and the way down to C are listed again; D and Z are taken over.
    for (const auto& [path, listings] : std::vector<std::pair<std::string, int>>{
             {"/r/A", 2}, {"/r/A/B/", 2}, {"/r/A/B/C/", 2}, {"/r/A/D/", 1}, {"/r/Z/", 1}}) {
        SCOPED_TRACE(path);
        // The counts include the first scan, so 1 means taken over and 2 means listed once more. A
        // must not reach 3 for being both named and on the way to C.
        EXPECT_EQ(fake.listingsOf(path), listings);
    }
    EXPECT_GT(times.reading().count(), 0);
}

TEST(PartialRefresh, PlacesAndGroups) {
    FakeFolders fake;
    // The mount point has no listing of its own and P is protected in this scan, so neither offers
    // a folder to refresh.
    fake.set("/r", ListingBuilder().folder("A").add("mnt", FileRecordKind::mountPoint, 0).folder("P").file("f", 1));
    fake.set("/r/A/", ListingBuilder().folder("B").file("x", 1));
    fake.set("/r/A/B/", ListingBuilder());
    fake.set("/r/P/", ListingBuilder().file("p", 1));
    const auto read = FileScanner::reading(fake.source(), [] { return ProtectedLocations({"/r/P"}, {}); })
                          .scan(URL::fileURL("/r", true));
    ASSERT_TRUE(read.hasValue());
    const FileNode root = read.value();
    const auto url = [](const char* path) { return URL::fileURL(path, true); };
    const auto paths = [](const std::vector<URL>& urls) {
        std::vector<std::string> result;
        for (const auto& u : urls) result.push_back(u.path());
        return result;
    };
    struct Case {
        const char* name;
        std::vector<URL> urls;
        std::vector<std::string> places;
    };
    // Climbing from /r/A/B/new/deeper ends at /r/A/B, the nearest folder in the tree. /r2 shares
    // its first characters with /r and is still outside. In the last case the file f stands for
    // /r, which takes in A as well.
    for (const Case& c : std::vector<Case>{
             {"a folder", {url("/r/A/B")}, {"/r/A/B"}},
             {"a file stands for its folder", {url("/r/A/x")}, {"/r/A"}},
             {"a missing path stands for its nearest folder", {url("/r/A/B/new/deeper")}, {"/r/A/B"}},
             {"only the outermost", {url("/r/A/B"), url("/r/A")}, {"/r/A"}},
             {"mount points and protected places are skipped", {url("/r/mnt/x"), url("/r/P/y")}, {}},
             {"outside the tree", {url("/elsewhere"), url("/r2")}, {}},
             {"the root holds everything", {url("/r/A"), url("/r"), url("/r/f")}, {"/r"}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(paths(outermostFolders(root, c.urls)), c.places);
    }
    // Grouping goes by path alone: no tree is passed, and /r/Z is not in the fake one. /r/A falls
    // into its own group, /elsewhere into none, and a group keeps the order in which its paths
    // were given.
    const auto groups = groupingFolders({url("/r/A/B/C"), url("/r/A"), url("/r/Z/q"), url("/elsewhere")},
                                        {url("/r/A"), url("/r/Z")});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(paths(groups.at("/r/A")), (std::vector<std::string>{"/r/A/B/C", "/r/A"}));
    EXPECT_EQ(paths(groups.at("/r/Z")), (std::vector<std::string>{"/r/Z/q"}));
}

} // namespace
} // namespace ormivale
