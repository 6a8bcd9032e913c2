#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"
#include "OrmivaleCore/SavedScans/FileRecordsValidation.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Saved scans of trees the live scanner read, written and read back: what a user saves must
// open again as the same tree, item by item.
namespace ormivale {
namespace {

using testing::TemporaryFolder;

struct SavedItem {
    int64_t size;
    FileRecordKind recordKind;
    FileKind kind;
    ptrdiff_t itemCount;
    ptrdiff_t unreadableFolderCount;
    std::optional<FileNode::Date> creationDate;
    std::optional<FileNode::Date> modificationDate;
    std::vector<std::string> children; // in the tree's order
    bool operator==(const SavedItem&) const = default;
};

// Every item by its path below the root, walked without recursion.
std::map<std::string, SavedItem> itemsOf(const FileNode& root) {
    std::map<std::string, SavedItem> items;
    std::vector<std::pair<FileNode, std::string>> pending{{root, ""}};
    while (!pending.empty()) {
        auto [node, path] = std::move(pending.back());
        pending.pop_back();
        SavedItem item{node.size(),      node.recordKind(),           node.kind(),
                       node.itemCount(), node.unreadableFolderCount(), node.creationDate(),
                       node.contentModificationDate(), {}};
        for (const FileNode child : node.children()) {
            const std::string name(child.nameBytes());
            item.children.push_back(name);
            pending.emplace_back(child, path + "/" + name);
        }
        items.emplace(std::move(path), std::move(item));
    }
    return items;
}

// The first item that differs, for a readable failure instead of two maps of 30,000 entries.
std::string firstDifference(const std::map<std::string, SavedItem>& expected,
                            const std::map<std::string, SavedItem>& actual) {
    for (const auto& [path, item] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) return "missing: " + path;
        if (!(found->second == item)) return "differs: " + path;
    }
    for (const auto& [path, item] : actual) {
        if (!expected.count(path)) return "added: " + path;
    }
    return "";
}

// Saves the scan, reads it back and compares the two trees item by item.
void expectRoundTrip(const FileNode& root, const std::string& file) {
    ASSERT_FALSE(brokenTreeRule(root.tree()->records(), root.tree()->kinds()));
    const SavedScan scan(root, root.scanDate().value_or(FileNode::Date{}));
    const auto written = scan.write(URL::fileURL(file, false));
    ASSERT_TRUE(written.hasValue());
    // The file itself keeps every parent before its children.
    const auto contents = SavedScanFile::read(URL::fileURL(file, false));
    ASSERT_TRUE(contents.hasValue()) << "the saved scan does not read back";
    EXPECT_TRUE(parentsComeFirst(contents->records));
    const auto read = SavedScan::read(URL::fileURL(file, false));
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(read->root().url(), root.url());
    EXPECT_EQ(firstDifference(itemsOf(root), itemsOf(read->root())), "");
}

// A tree shaped so that the parallel read spreads folders over many blocks: a few wide folders,
// a deep chain, many small folders, each with a few files of distinct sizes.
void makeGeneratedTree(const TemporaryFolder& folder) {
    for (int wide = 0; wide < 3; ++wide) {
        const std::string name = "wide" + std::to_string(wide);
        folder.makeFolder(name);
        for (int i = 0; i < 4000; ++i) folder.writeFile(name + "/f" + std::to_string(i) + ".txt", size_t(i % 3) * 700);
    }
    std::string chain = "chain";
    folder.makeFolder(chain);
    for (int depth = 0; depth < 200; ++depth) {
        chain += "/d" + std::to_string(depth);
        folder.makeFolder(chain);
        folder.writeFile(chain + "/leaf.bin", size_t(depth % 5) * 4096);
    }
    folder.makeFolder("small");
    for (int group = 0; group < 40; ++group) {
        const std::string groupName = "small/g" + std::to_string(group);
        folder.makeFolder(groupName);
        for (int each = 0; each < 60; ++each) {
            const std::string name = groupName + "/s" + std::to_string(each);
            folder.makeFolder(name);
            for (int file = 0; file < 4; ++file) {
                folder.writeFile(name + "/x" + std::to_string(file) + ".jpg", size_t(file) * 5000);
            }
        }
    }
}

FileNode scanned(const std::string& path) {
    const auto root = FileScanner::measure(URL::fileURL(path, true), nullptr);
    EXPECT_TRUE(root.hasValue());
    return root.value();
}

// One generated tree for the suite: making it is the slow part.
class SavedScanRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new TemporaryFolder;
        makeGeneratedTree(*tree);
    }
    static void TearDownTestSuite() {
        delete tree;
        tree = nullptr;
    }
    static TemporaryFolder* tree;
};
TemporaryFolder* SavedScanRoundTrip::tree = nullptr;

TEST_F(SavedScanRoundTrip, AScannedTreeReadsBackItemByItem) {
    TemporaryFolder out;
    expectRoundTrip(scanned(tree->path()), out / "tree.ormivale");
}

// Refreshes, grafts and removals make trees with dead rows and moved subtrees: what they save
// must read back as well. Each case changes a place of its own, after a fresh scan.
TEST_F(SavedScanRoundTrip, EditedTreesReadBackItemByItem) {
    struct Case {
        const char* name;
        std::function<FileNode(const TemporaryFolder&, const FileNode&)> edit;
    };
    const FileScanner scanner = FileScanner::liveValue();
    const Case cases[] = {
        {"a refresh of a changed folder",
         [&](const TemporaryFolder& tree, const FileNode& old) {
             tree.writeFile("small/g3/s7/x9.jpg", 90'000);
             tree.makeFolder("small/g3/new");
             tree.writeFile("small/g3/new/n.txt", 12'000);
             const auto refreshed = scanner.refresh(old, {URL::fileURL(tree / "small/g3", true)}, {});
             EXPECT_TRUE(refreshed.hasValue());
             return refreshed.value();
         }},
        {"a refresh deep in the chain and of a wide folder",
         [&](const TemporaryFolder& tree, const FileNode& old) {
             tree.writeFile("chain/d0/d1/d2/d3/extra.bin", 80'000);
             tree.writeFile("wide2/added.txt", 50'000);
             const auto refreshed = scanner.refresh(
                 old, {URL::fileURL(tree / "chain/d0/d1/d2/d3", true), URL::fileURL(tree / "wide2", true)}, {});
             EXPECT_TRUE(refreshed.hasValue());
             return refreshed.value();
         }},
        {"a graft of a folder read anew",
         [&](const TemporaryFolder& tree, const FileNode& old) {
             tree.writeFile("small/g5/s1/x0.jpg", 70'000);
             const auto path = old.pathTo(URL::fileURL(tree / "small/g5", true));
             EXPECT_TRUE(path.has_value());
             return old.replacingContents(*path, scanned(tree / "small/g5"));
         }},
        {"a removal, as Move to Trash makes",
         [&](const TemporaryFolder&, const FileNode& old) {
             const auto path = old.pathTo(URL::fileURL(*tree / "small/g9", true));
             EXPECT_TRUE(path.has_value());
             const auto removed = old.removing(*path);
             EXPECT_TRUE(removed.has_value());
             return *removed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileNode edited = c.edit(*tree, scanned(tree->path()));
        TemporaryFolder out;
        expectRoundTrip(edited, out / "edited.ormivale");
    }
}

TEST(SavedScanReadBack, SystemFoldersReadBack) {
    bool any = false;
    for (const char* path : {"/usr/include", "/usr/share/doc"}) {
        if (!std::filesystem::is_directory(path)) continue;
        SCOPED_TRACE(path);
        any = true;
        TemporaryFolder out;
        expectRoundTrip(scanned(path), out / "system.ormivale");
    }
    if (!any) GTEST_SKIP() << "no system folder to scan here";
}

// Earlier versions could save a folder's entries before the folder itself. Such a file is one
// sound tree and reads back, renumbered so that every parent comes first again.
TEST(SavedScanReadBack, AFileWithFoldersAfterTheirEntriesReadsBackRenumbered) {
    constexpr uint32_t none = FileRecords::none;
    using Kind = FileRecordKind;
    // root (30) ─┬─ a/ (20) ── c (20)       ids: root 0, c 1, b 2, a 3
    //            └─ b (10)
    FileRecords records;
    const std::string names = "rootcba";
    records.nameBytes.assign(names.begin(), names.end());
    records.nameEnds = {4, 5, 6, 7};
    records.sizes = {30, 20, 10, 20};
    records.parents = {none, 3, 0, 0};
    records.order = {0, 3, 2, 1};
    records.kinds = {Kind::folder, Kind::file, Kind::file, Kind::folder};
    records.folderRows = {0, none, none, 1};
    records.folders = {{1, 2, 3, 0}, {3, 1, 1, 0}};
    records.creationTimes = {100, 400, 300, 200};
    records.modificationTimes = {101, 401, 301, 201};
    ASSERT_TRUE(isWellFormed(records));
    ASSERT_FALSE(parentsComeFirst(records));

    const std::vector<uint8_t> kinds{FileKindColumn::freshByte, uint8_t(FileKind::documents), uint8_t(FileKind::images),
                                     FileKindColumn::freshByte};
    TemporaryFolder out;
    const URL file = URL::fileURL(out / "earlier.ormivale", false);
    const SavedScanFile::Facts facts{URL::fileURL("/home/user/root", true), FileNode::Date(std::chrono::seconds(1'700'000'000)),
                                     std::nullopt, std::nullopt};
    ASSERT_TRUE(SavedScanFile::write(file, facts, records, {kinds, {}, {}}).hasValue());

    const auto read = SavedScan::read(file);
    ASSERT_TRUE(read.hasValue());
    const FileRecords& renumbered = read->root().tree()->records();
    EXPECT_TRUE(parentsComeFirst(renumbered));
    const auto items = itemsOf(read->root());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items.at("").children, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(items.at("/a").children, std::vector<std::string>{"c"});
    EXPECT_EQ(items.at("/a/c").size, 20);
    EXPECT_EQ(items.at("/a/c").kind, FileKind::documents);
    EXPECT_EQ(items.at("/b").kind, FileKind::images);
    EXPECT_EQ(items.at("/a").creationDate, FileNode::Date(std::chrono::seconds(200)));
    EXPECT_EQ(items.at("/a/c").modificationDate, FileNode::Date(std::chrono::seconds(401)));
}

} // namespace
} // namespace ormivale
