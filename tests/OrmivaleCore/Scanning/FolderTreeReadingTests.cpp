/*
 * Whole folder trees are read here through rescanFolder, from the real disk or from FakeFolders,
 * which serves prepared listings and counts how often each is asked for. The results are flattened
 * into facts keyed by relative path, then compared with a brute-force walk, with another read or
 * with literal values. The disk tests cover links, mounts and depth; the fakes cover ordering,
 * protected places, cancellation and reuse. Reuse takes two steps: a re-read gives a scan plus a
 * map of kept folders, and grafting both into the older tree gives the complete result.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"
#include "OrmivaleCore/Synthetic/FolderChain.hpp"
#include "Support/TemporaryFolder.hpp"
#include "ScanFixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/mount.h>

namespace ormivale {
namespace {

using testing::bruteForceFacts;
using testing::factsOf;
using testing::FakeFolders;
using testing::ListingBuilder;
using testing::TemporaryFolder;

// Without further arguments this is a full read: no protected places, no older tree to take
// folders from, and a token that never asks to stop.
Expected<RescannedFolder, ScanFailure> read(const std::string& path, const FolderSource& source,
                                            const ProtectedLocations& places = ProtectedLocations::none(),
                                            std::optional<FileNode> old = std::nullopt, std::vector<URL> changed = {},
                                            std::stop_token stop = {}) {
    // A reporter is required even when nobody listens, so this one has no callback.
    ScanProgressReporter quiet(nullptr);
    return rescanFolder(URL::fileURL(path, true), source, places, quiet, old, changed, stop);
}

// A small tree with the cases a disk walk must get right: equal sizes, hard links, links to a
// file and to a folder, an empty folder, nesting.
void makeFixture(const TemporaryFolder& folder) {
    folder.writeFile("a.txt", 10);
    folder.writeFile("big.bin", 100'000);
    folder.writeFile("same1", 8192);
    folder.writeFile("same2", 8192);
    folder.makeFolder("docs");
    folder.writeFile("docs/report.pdf", 5000);
    folder.makeFolder("docs/nested");
    folder.makeFolder("docs/nested/deep");
    folder.writeFile("docs/nested/deep/file.txt", 70'000);
    folder.makeFolder("empty");
    folder.makeFolder("links");
    // Hard links share their blocks between names, so this must be on disk before any expected
    // size is taken.
    ASSERT_EQ(link((folder / "big.bin").c_str(), (folder / "links/hard").c_str()), 0);
    // Link targets are resolved from "links", hence the "..". Both lead to real items, so a walk
    // that followed them would find something to count.
    ASSERT_EQ(symlink("../a.txt", (folder / "links/to-file").c_str()), 0);
    ASSERT_EQ(symlink("../docs", (folder / "links/to-folder").c_str()), 0);
    folder.makeFolder("locked");
    folder.writeFile("locked/secret.txt", 4096);
}

TEST(FolderTreeReading, DiskScanEqualsABruteForceWalk) {
    TemporaryFolder folder;
    makeFixture(folder);
    struct Case {
        const char* name;
        std::set<std::string> denied;
    };
    // "locked" is readable on disk in both cases. The refusal comes from the source, so the second
    // case also works for root, whom permissions would not stop.
    for (const Case& c : {Case{"everything readable", {}}, Case{"a folder that cannot be listed", {"locked"}}}) {
        SCOPED_TRACE(c.name);
        std::set<std::string> suffixes;
        // The slashes on both sides make "locked" match a whole component and not the end of a
        // name such as "unlocked".
        for (const auto& path : c.denied) suffixes.insert("/" + path + "/");
        const auto result = read(folder.path(), testing::denyingDisk(suffixes));
        ASSERT_TRUE(result.hasValue());
        EXPECT_EQ(factsOf(result.value().scan), bruteForceFacts(folder.path(), c.denied));
        // Folders can only be kept from an older tree, and none was given.
        EXPECT_TRUE(result.value().kept.empty());
    }
}

TEST(FolderTreeReading, LinksAreItemsOfTheirOwnAndNeverFollowed) {
    TemporaryFolder folder;
    makeFixture(folder);
    const auto result = read(folder.path(), FolderSource::disk());
    ASSERT_TRUE(result.hasValue());
    const auto facts = factsOf(result.value().scan);
    EXPECT_EQ(facts.at("links/to-folder").kind, FileRecordKind::file);
    // docs/report.pdf exists, so this key would appear if the link had been entered.
    EXPECT_EQ(facts.count("links/to-folder/report.pdf"), 0u);
    // Both names of the hard-linked file carry half its blocks.
    EXPECT_EQ(facts.at("links/hard").size, facts.at("big.bin").size);
}

TEST(FolderTreeReading, AScannedFolderThatIsALinkIsReadAsTheFolderItNames) {
    TemporaryFolder folder;
    makeFixture(folder);
    TemporaryFolder other;
    ASSERT_EQ(symlink((folder / "docs").c_str(), (other / "chosen").c_str()), 0);
    const auto result = read(other / "chosen", FolderSource::disk());
    ASSERT_TRUE(result.hasValue());
    // Only the reading goes through the link: the scan keeps the path that was chosen, while its
    // contents are those of "docs".
    EXPECT_EQ(result.value().scan.url().path(), other / "chosen");
    EXPECT_EQ(factsOf(result.value().scan), bruteForceFacts(folder / "docs"));
}

TEST(FolderTreeReading, OpeningRefusesALinkAnywhereAlongThePath) {
    TemporaryFolder folder;
    makeFixture(folder);
    ASSERT_EQ(symlink((folder / "docs").c_str(), (folder / "swapped").c_str()), 0);
    struct Case {
        std::string path;
        std::set<int> errors; // empty: opens
    };
    // A link in last place may fail with either code, since the open refuses both links and things
    // that are not folders. A link in the middle has to give ELOOP, though a real "nested" lies
    // behind it.
    for (const Case& c : {Case{folder / "docs/nested", {}}, Case{folder / "swapped", {ELOOP, ENOTDIR}},
                          Case{folder / "swapped/nested", {ELOOP}}, Case{folder / "a.txt", {ENOTDIR}},
                          Case{folder / "missing", {ENOENT}}}) {
        SCOPED_TRACE(c.path);
        const int opened = openFolderWithoutLinks(c.path);
        if (c.errors.empty()) {
            EXPECT_GE(opened, 0);
        } else {
            EXPECT_EQ(opened, -1);
            EXPECT_EQ(c.errors.count(errno), 1u) << errno;
        }
        // Tests the descriptor rather than the expectation, so a link that opened by mistake is
        // closed too.
        if (opened >= 0) close(opened);
    }
}

// Directly in the scanned folder and deeper down, where the folders between were listed with
// the scanned folder's mount.
TEST(FolderTreeReading, MountPointsAreMarkedAndNotEntered) {
    for (const std::string mounted : {"mounted", "a/b/mounted"}) {
        SCOPED_TRACE(mounted);
        TemporaryFolder folder;
        // Makes every parent in turn: for "a/b/mounted" first "a", then "a/b". A name without a
        // slash skips the loop.
        for (size_t slash = mounted.find('/'); slash != std::string::npos; slash = mounted.find('/', slash + 1)) {
            folder.makeFolder(mounted.substr(0, slash));
        }
        folder.makeFolder(mounted);
        folder.writeFile("file", 4096);
        // Mounting needs privileges that many machines do not give a test, so a refusal skips
        // instead of failing.
        if (mount("none", (folder / mounted).c_str(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "this machine does not let the test mount a file system: " << std::strerror(errno);
        }
        // Written after mounting, so the file lies in the mounted file system and would be found
        // by a walk that went in.
        folder.writeFile(mounted + "/inside", 8192);
        const auto result = read(folder.path(), FolderSource::disk());
        // Unmounts before any assertion can return, or the mount would outlive the test and block
        // removal of its folder. MNT_DETACH works even while something inside is still open.
        umount2((folder / mounted).c_str(), MNT_DETACH);
        ASSERT_TRUE(result.hasValue());
        const auto facts = factsOf(result.value().scan);
        EXPECT_EQ(facts.at(mounted).kind, FileRecordKind::mountPoint);
        EXPECT_EQ(facts.at(mounted).size, 0);
        EXPECT_EQ(facts.count(mounted + "/inside"), 0u);
    }
}

TEST(FolderTreeReading, ScannedFolderFailures) {
    TemporaryFolder folder;
    folder.writeFile("file", 10);
    struct Case {
        std::string path;
        FolderSource source;
        ScanError::Case expected;
    };
    FakeFolders denied;
    denied.makeUnlistable("/fake");
    // A missing folder and a file in place of one both end as unreadable; a refusal keeps its own
    // kind, so callers can tell the two apart.
    for (const Case& c : {Case{folder / "missing", FolderSource::disk(), ScanError::Case::unreadable},
                          Case{folder / "file", FolderSource::disk(), ScanError::Case::unreadable},
                          Case{"/fake", denied.source(), ScanError::Case::permissionDenied}}) {
        SCOPED_TRACE(c.path);
        int reports = 0;
        ScanProgressReporter reporter([&](const ScanProgress&) { ++reports; });
        const URL url = URL::fileURL(c.path, true);
        // Called directly, because read() would hide the reporter whose calls are counted here.
        const auto result = rescanFolder(url, c.source, ProtectedLocations::none(), reporter, std::nullopt, {}, {});
        ASSERT_FALSE(result.hasValue());
        ASSERT_TRUE(result.error().error.has_value());
        EXPECT_EQ(result.error().error->kind, c.expected);
        EXPECT_EQ(result.error().error->url.path(), url.path());
        // A scanned folder that cannot be listed fails before any progress is reported.
        EXPECT_EQ(reports, 0);
    }
}

TEST(FolderTreeReading, ListingRules) {
    // The fakes are keyed by the path the reader asks for: the scanned folder as it was given, the
    // folders below it with a trailing slash.
    FakeFolders fake;
    fake.set("/", ListingBuilder().file(".nofollow", 5).file(".resolve", 5).folder("srv"));
    fake.set("/srv/", ListingBuilder().file(".resolve", 4096).folder("empty"));
    fake.set("/srv/empty/", ListingBuilder());
    fake.set("/empty", ListingBuilder());
    fake.set("/ties", ListingBuilder().file("b", 100).file("a", 100).file("c", 300));

    const auto root = read("/", fake.source());
    ASSERT_TRUE(root.hasValue());
    const auto facts = factsOf(root.value().scan);
    // The volume's aliases go from the top of "/" only.
    EXPECT_EQ(facts.at("").children, std::vector<std::string>{"srv"});
    // The same name one level down is an ordinary file and stays. It comes first because children
    // are ordered by size, 4096 before 0.
    EXPECT_EQ(facts.at("srv").children, (std::vector<std::string>{".resolve", "empty"}));
    EXPECT_EQ(facts.at("srv").itemCount, 2);

    const auto empty = read("/empty", fake.source());
    ASSERT_TRUE(empty.hasValue());
    EXPECT_EQ(empty.value().scan.size(), 0);
    EXPECT_EQ(empty.value().scan.itemCount(), 0);

    const auto ties = read("/ties", fake.source());
    ASSERT_TRUE(ties.hasValue());
    // Equal sizes keep the order of the listing, so "b" stays before "a"; sorting ties by name
    // would swap them.
    EXPECT_EQ(factsOf(ties.value().scan).at("").children, (std::vector<std::string>{"c", "b", "a"}));
}

TEST(FolderTreeReading, ProtectedPlacesAreMarkedWithoutBeingListed) {
    FakeFolders fake;
    fake.set("/home/me", ListingBuilder().folder("Library").folder("Music").file("f", 10));
    fake.set("/home/me/Library/", ListingBuilder().folder("Mail").folder("Fonts"));
    fake.set("/home/me/Library/Mail/", ListingBuilder().file("m", 10));
    fake.set("/home/me/Library/Fonts/", ListingBuilder().folder("x.PHOTOSLIBRARY"));
    fake.set("/home/me/Music/", ListingBuilder().file("song", 50));
    fake.set("/home/me/Library/Fonts/x.PHOTOSLIBRARY/", ListingBuilder().file("p", 10));
    // One place is given by its exact path, the other by a name ending that matches whatever its
    // case. Both lie below "Library", which is itself listed.
    const ProtectedLocations places({"/home/me/Library/Mail"}, {".photoslibrary"});

    const auto result = read("/home/me", fake.source(), places);
    ASSERT_TRUE(result.hasValue());
    const auto facts = factsOf(result.value().scan);
    EXPECT_EQ(facts.at("Library/Mail").kind, FileRecordKind::protectedFolder);
    EXPECT_EQ(facts.at("Library/Fonts/x.PHOTOSLIBRARY").kind, FileRecordKind::protectedFolder);
    EXPECT_EQ(facts.at("Library/Mail").size, 0);
    // Protected folders count as unreadable, and the count adds up through the parents.
    EXPECT_EQ(facts.at("Library").unreadableFolderCount, 2);
    EXPECT_EQ(facts.at("").unreadableFolderCount, 2);
    // 10 for "f" and 50 for "song". The 10 bytes in each protected folder are not counted.
    EXPECT_EQ(facts.at("").size, 60);
    EXPECT_EQ(fake.listingsOf("/home/me/Library/Mail/"), 0);
    EXPECT_EQ(fake.listingsOf("/home/me/Library/Fonts/x.PHOTOSLIBRARY/"), 0);
    EXPECT_EQ(fake.listingsOf("/home/me/Music/"), 1);
}

TEST(FolderTreeReading, CancelledBeforeItStartsListsNothing) {
    FakeFolders fake;
    fake.set("/fake", ListingBuilder().file("f", 1));
    std::stop_source stop;
    // Requested before the read begins, so even the scanned folder must not be listed.
    stop.request_stop();
    const auto result = read("/fake", fake.source(), ProtectedLocations::none(), std::nullopt, {}, stop.get_token());
    ASSERT_FALSE(result.hasValue());
    EXPECT_TRUE(result.error().isCancellation());
    EXPECT_EQ(fake.totalListings(), 0);
}

TEST(FolderTreeReading, DeepNestingIsReadWithoutRecursion) {
    FakeFolders fake;
    constexpr int depth = 5'000;
    std::string path = "/deep";
    fake.set(path, ListingBuilder().folder("d").file("f", 1));
    path += "/";
    for (int level = 1; level < depth; ++level) {
        path += "d/";
        ListingBuilder listing;
        listing.file("f", 1);
        // The last level gets no subfolder, so every folder named in a listing has a listing of
        // its own.
        if (level + 1 < depth) listing.folder("d");
        fake.set(path, listing);
    }
    const auto result = read("/deep", fake.source());
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().scan.size(), depth);
    // 5,000 files and 4,999 folders make 9,999 items, as the scanned folder does not count itself.
    // The size is one byte per file.
    EXPECT_EQ(result.value().scan.itemCount(), 2 * depth - 1);
}

// Folders are opened below their parents and no path is kept per level: a chain far deeper than
// any path is read whole, in time that grows with its depth alone.
TEST(FolderTreeReading, AChainTwentyThousandFoldersDeepIsReadWhole) {
    constexpr int depth = 20'000;
    const FolderChain chain(depth);
    // Makes sure the chain was built to full depth, or the counts below would fail for the wrong
    // reason.
    ASSERT_EQ(chain.files(), depth);
    struct stat file {};
    // The topmost file stands for all of them: the expected total is its blocks times the depth.
    ASSERT_EQ(lstat((chain.path() + "/f").c_str(), &file), 0);
    const auto result = read(chain.path(), FolderSource::disk());
    ASSERT_TRUE(result.hasValue()) << result.error().error->errorDescription();
    const FileNode root = result.value().scan;
    EXPECT_EQ(root.itemCount(), 2 * depth - 1);
    EXPECT_EQ(root.size(), int64_t{depth} * file.st_blocks * 512);
    // A level that could not be opened would be counted here, so this separates a whole read from
    // one that stopped early.
    EXPECT_EQ(root.unreadableFolderCount(), 0);
    FileNode deepest = root;
    int levels = 0;
    // Each folder but the deepest holds a file and a folder, so two children mean there is a level
    // below. Either may come first, so the kind is checked, and a loop is used because recursion
    // would go 20,000 calls deep.
    while (deepest.children().size() == 2) {
        deepest = deepest.children()[0].isDirectory() ? deepest.children()[0] : deepest.children()[1];
        ++levels;
    }
    EXPECT_EQ(levels, depth - 1);
}

// An older tree's folders are taken over unless something says they changed.
TEST(FolderTreeReading, ReusingAnOlderTree) {
    // Both reads start from the same folders, and each fake has its own listing counts. Every
    // folder holds "g" with 10 bytes and "inner", which holds "h" with 100.
    const auto makeFake = [] {
        FakeFolders fake;
        fake.set("/r", ListingBuilder().folder("same", 5, 5).folder("touched", 5, 5).folder("onPath", 5, 5)
                           .folder("noBirth", 0, 5).folder("wasLocked", 5, 5).file("f", 1));
        for (const char* name : {"same", "touched", "onPath", "noBirth", "wasLocked"}) {
            const std::string base = std::string("/r/") + name + "/";
            fake.set(base, ListingBuilder().folder("inner", 3, 3).file("g", 10));
            fake.set(base + "inner/", ListingBuilder().file("h", 100));
        }
        return fake;
    };
    FakeFolders before = makeFake();
    // The older tree therefore knows nothing of what is inside this folder, although its times
    // never change.
    before.makeUnlistable("/r/wasLocked/");
    const auto old = read("/r", before.source());
    ASSERT_TRUE(old.hasValue());

    FakeFolders after = makeFake();
    // "touched" differs from the first listing only in its second number, 6 instead of 5. The
    // changes set below have to be found from that, or from the list of changed paths.
    after.set("/r", ListingBuilder().folder("same", 5, 5).folder("touched", 5, 6).folder("onPath", 5, 5)
                        .folder("noBirth", 0, 5).folder("wasLocked", 5, 5).file("f", 1));
    after.set("/r/touched/", ListingBuilder().folder("inner", 3, 3).file("g", 20));
    // Neither "onPath" nor its "inner" shows a change in the listings, so only the changed path
    // can reveal the new file. The path outside /r has to be ignored.
    after.set("/r/onPath/inner/", ListingBuilder().file("h", 100).file("new", 1));
    const auto changed = std::vector<URL>{URL::fileURL("/r/onPath/inner", true), URL::fileURL("/elsewhere/x", true)};
    const auto result = read("/r", after.source(), ProtectedLocations::none(), old.value().scan, changed);
    ASSERT_TRUE(result.hasValue());

    // Reads the same state without an older tree. This gives the expected result and adds one
    // listing for each folder.
    const auto fresh = read("/r", after.source());
    ASSERT_TRUE(fresh.hasValue());
    // Grafted into the older tree, the re-read gives what a fresh read gives.
    const FileNode::Graft graft = FileNode::Graft::contents(0, result.value().scan, result.value().kept);
    EXPECT_EQ(factsOf(old.value().scan.grafting(std::span(&graft, 1))), factsOf(fresh.value().scan));

    struct Case {
        const char* path;
        int listings; // by the re-read
    };
    // Re-reading "touched" does not spread down: its "inner" is unchanged and taken over.
    // "noBirth" has 0 as its first number, so it cannot be matched to the older folder, and
    // neither it nor anything below it is reused. "onPath" is listed because a changed path runs
    // through it.
    for (const Case& c : {Case{"/r/same/", 0}, Case{"/r/touched/", 1}, Case{"/r/touched/inner/", 0},
                          Case{"/r/onPath/", 1}, Case{"/r/onPath/inner/", 1}, Case{"/r/noBirth/", 1},
                          Case{"/r/noBirth/inner/", 1}, Case{"/r/wasLocked/", 1}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(after.listingsOf(c.path), c.listings + 1); // the fresh read lists everything once
    }
    // The kept folders map new ids to the older tree's ids of the same folders.
    std::set<std::string> keptNames;
    const FileRecords& newRecords = result.value().scan.tree()->records();
    const FileRecords& oldRecords = old.value().scan.tree()->records();
    for (const auto& [newID, oldID] : result.value().kept) {
        // IDs belong to their own tree, so the pairs are compared through the URLs they stand for.
        EXPECT_EQ(newRecords.url(newID, URL::fileURL("/r", true)), oldRecords.url(oldID, URL::fileURL("/r", true)));
        keptNames.insert(newRecords.url(newID, URL::fileURL("/r", true)).path());
    }
    // Only the top of each reused part is recorded: "/r/same" stands for its "inner" as well.
    EXPECT_EQ(keptNames, (std::set<std::string>{"/r/same", "/r/touched/inner"}));
    for (const auto& [newID, oldID] : result.value().kept) {
        if (newRecords.url(newID, URL::fileURL("/r", true)).path() != "/r/same") continue;
        // Taken over with the older totals and no entries of its own.
        EXPECT_TRUE(newRecords.children(newID).empty());
        // 10 for "g" and 100 for "h"; the three items are "inner", "g" and "h". The totals must be
        // right before grafting, since the parents' sums are built from them while the entries are
        // still absent.
        EXPECT_EQ(newRecords.sizes[newID], 110);
        EXPECT_EQ(newRecords.folder(newID).itemCount, 3u);
    }
}

} // namespace
} // namespace ormivale
