/*
 * Tests two separate checks on file records: whether the columns describe one sound tree, and
 * whether the item names can serve as single path components. Each case starts from a fresh copy
 * of the same four-item tree and changes it, so a refusal comes from that change. The name cases
 * first assert that the renamed tree is still well formed, which keeps the two checks apart.
 */
#include "OrmivaleCore/SavedScans/FileRecordsValidation.hpp"
#include "SampleRecords.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace ormivale {
namespace {

// Stands for the parent of the root and for the folder row of a file.
constexpr uint32_t none = FileRecords::none;
using Kind = FileRecordKind;
using testing::renameItem;

// Returns a new copy on each call, so a case can damage its records without touching the next.
FileRecords smallTree() { return testing::smallRecords(); }

TEST(FileRecordsValidation, AcceptsSoundRecords) {
    EXPECT_TRUE(isWellFormed(smallTree()));
    EXPECT_TRUE(hasSafeNames(smallTree()));

    // The smallest sound tree: one folder whose name ends at byte 0 and whose row lists no
    // children.
    FileRecords single;
    single.nameEnds = {0};
    single.sizes = {0};
    single.parents = {none};
    single.order = {0};
    single.kinds = {Kind::folder};
    single.folderRows = {0};
    single.folders = {{0, 0, 0, 0}};
    single.creationTimes = {0};
    single.modificationTimes = {0};
    EXPECT_TRUE(isWellFormed(single)) << "an empty folder with an empty name";

    FileRecords protectedRoot = single;
    protectedRoot.kinds = {Kind::protectedFolder};
    // The last field counts unreadable folders. It is 1 although the folder has no children,
    // because such a folder counts itself.
    protectedRoot.folders = {{0, 0, 0, 1}};
    EXPECT_TRUE(isWellFormed(protectedRoot)) << "an unreadable folder counts itself";

    FileRecords equalSizes = smallTree();
    // The sums still hold: a is 20 through its child c, and root is 20 + 20 = 40. With a and b
    // equal, neither order of the two breaks the order by size.
    equalSizes.sizes = {40, 20, 20, 20};
    EXPECT_TRUE(isWellFormed(equalSizes)) << "equal sizes may stand in either order";
}

// The tree has 4 items and 2 folder rows, so folder row 2, run start 5 and child id 9 each lie
// outside their column. The detached loop is the subtle case: its runs, parents and sizes all
// agree, and only the item counts cannot be satisfied.
TEST(FileRecordsValidation, RejectsBrokenStructure) {
    const struct {
        const char* fault;
        std::function<void(FileRecords&)> damage;
    } cases[] = {
        {"no items", [](FileRecords& r) { r = FileRecords(); }},
        {"a column shorter than the items", [](FileRecords& r) { r.modificationTimes.pop_back(); }},
        {"name ends shorter than the items", [](FileRecords& r) { r.nameEnds.pop_back(); }},
        {"more folder rows than items",
         [](FileRecords& r) { r.folders.resize(5); }},
        {"the root has a parent", [](FileRecords& r) { r.parents[0] = 1; }},
        {"names end before the name bytes do", [](FileRecords& r) { r.nameBytes.push_back('x'); }},
        {"name ends decrease", [](FileRecords& r) { r.nameEnds = {4, 6, 5, 7}; }},
        {"an item naming a parent that does not list it", [](FileRecords& r) { r.parents[1] = 3; }},
        {"a cycle of parents", [](FileRecords& r) { r.parents[1] = 3, r.parents[3] = 1; }},
        {"an item its own parent", [](FileRecords& r) { r.parents[2] = 2; }},
        {"a folder row out of range", [](FileRecords& r) { r.folderRows[1] = 2; }},
        {"a child's folder row out of range", [](FileRecords& r) { r.folderRows[3] = 7; }},
        {"a folder row used twice", [](FileRecords& r) { r.folderRows[1] = 0; }},
        {"a folder without a folder row", [](FileRecords& r) { r.folderRows[1] = none; }},
        {"a run that starts past the end", [](FileRecords& r) { r.folders[1].firstChild = 5; }},
        {"a run that runs past the end", [](FileRecords& r) { r.folders[1].childCount = 2; }},
        {"a child id out of range", [](FileRecords& r) { r.order[3] = 9; }},
        {"a child listed under another parent", [](FileRecords& r) { r.order[3] = 2, r.order[2] = 3; }},
        {"a child listed twice", [](FileRecords& r) { r.parents[3] = 0, r.order[3] = 1; }},
        {"children out of size order", [](FileRecords& r) { r.sizes = {30, 10, 20, 10}; }},
        {"a folder size that is not its children's sum", [](FileRecords& r) { r.sizes[0] = 31; }},
        {"a negative file size", [](FileRecords& r) { r.sizes = {10, 20, -10, 20}; }},
        {"a file with children",
         [](FileRecords& r) {
             // Only the kind changes: item 1 keeps its folder row and its child c, which a file
             // may not have.
             r.kinds[1] = Kind::file;
         }},
        {"a file with counts",
         [](FileRecords& r) {
             // Gives the file b a valid row of its own with an item count of 1, so the row index
             // is in range and the fault is that a file has counts.
             r.folderRows[2] = 2;
             r.folders.push_back({0, 0, 1, 0});
         }},
        {"a wrong item count", [](FileRecords& r) { r.folders[0].itemCount = 2; }},
        {"a wrong unreadable count", [](FileRecords& r) { r.folders[1].unreadableFolderCount = 1; }},
        {"an unreadable folder that does not count itself", [](FileRecords& r) { r.kinds[1] = Kind::unreadableFolder; }},
        {"sizes that overflow",
         [](FileRecords& r) {
             // Item a matches its child c, but root would need a + b, twice the largest 64-bit
             // value. The check has to notice this without letting the sum wrap.
             const int64_t big = std::numeric_limits<int64_t>::max();
             r.sizes = {big, big, big, big};
         }},
        {"an item no folder lists", testing::appendRowNoFolderLists},
        {"a detached loop whose runs agree with their parents",
         [](FileRecords& r) { r = testing::recordsWithADetachedLoop(); }},
    };
    for (const auto& c : cases) {
        FileRecords records = smallTree();
        c.damage(records);
        EXPECT_FALSE(isWellFormed(records)) << c.fault;
    }
}

// Names are judged as bytes, so text that is not UTF-8 passes. The limit is 1020 bytes, and only
// the exact names "." and ".." are refused, not names that merely begin with a dot.
TEST(FileRecordsValidation, NamesMustBeOnePathComponent) {
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/", false},
        {std::string("a\0b", 3), false},
        {std::string(1021, 'x'), false},
        {std::string(1020, 'x'), true},
        {"...", true},
        {".hidden", true},
        {"caf\xC3\xA9", true},
        {"\xFF\xFE not UTF-8", true},
    };
    for (const auto& c : cases) {
        FileRecords records = smallTree();
        // Item 3 is the file c. The helper rebuilds the name ends as well, so even an empty or
        // very long name leaves the structure sound.
        renameItem(records, 3, c.name);
        ASSERT_TRUE(isWellFormed(records));
        EXPECT_EQ(hasSafeNames(records), c.safe) << '"' << c.name.substr(0, 20) << '"';
    }
    // The root is exempt from the rule: "/" is refused for item 3 above but accepted for item 0.
    FileRecords slashRoot = smallTree();
    renameItem(slashRoot, 0, "/");
    EXPECT_TRUE(hasSafeNames(slashRoot)) << "the root of \"/\" is named \"/\"";
}

} // namespace
} // namespace ormivale
