/*
 * Checks filters and searches on small hand-made trees, random trees and chains of very deep
 * folders. A filter goes into a search from one node, which yields an outline: the matching items
 * together with the folders that lead to them. A finished search can serve as the start of a
 * narrower one, with ItemFilter::narrows telling when that is allowed, and several tests compare
 * this shortcut with a fresh search. Items are named in two ways, by record id in the tree and by
 * a path of child positions from the searched node.
 */
#include "OrmivaleCore/Foundation/Cancellation.hpp"
#include "OrmivaleCore/Search/ItemFilter.hpp"
#include "OrmivaleCore/Search/ItemSearch.hpp"
#include "OrmivaleCore/Search/LargestItemsSearch.hpp"
#include "OrmivaleCore/Search/ItemSet.hpp"

#include "OrmivaleCore/Search/TreeFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace ormivale {
namespace {

using fixture::Item;
using fixture::makeTree;
using fixture::rootOf;

// Leaves the other criteria unset, so only the name decides.
ItemFilter byName(const char* text) {
    ItemFilter filter;
    filter.name = NameQuery(text);
    return filter;
}

// The names of the members in pre-order.
std::vector<std::string> memberNames(const ItemSet& set, const FileNode& node) {
    std::vector<std::string> names;
    // Held in a variable so that whatever the result owns lives through the loop; a temporary
    // inside the range expression could be gone before the first turn.
    const auto members = set.members(node);
    for (const uint32_t id : *members) names.push_back(node.tree()->records().name(id));
    return names;
}

// root
//   docs (report.txt 500, Rep.pdf 300, notes 100)
//   café-report 400 (a file whose name is decided by the localized test)
//   media (reports (q1 50, q2 40), song 10)
Item sampleSearchTree() {
    // Siblings are written largest first: docs 900, café-report 400, media 100, in all 1400. Tests
    // below rely on these positions, for example on media being child 2 of the root.
    return Item::folder(
        "root", {Item::folder("docs", {Item::file("report.txt", 500), Item::file("Rep.pdf", 300), Item::file("notes", 100)}),
                 Item::file("café-report", 400),
                 Item::folder("media", {Item::folder("reports", {Item::file("q1", 50), Item::file("q2", 40)}),
                                        Item::file("song", 10)})});
}

TEST(ItemSearch, NameSearchesBuildTheOutlineOfTheMatches) {
    const auto tree = makeTree(sampleSearchTree());
    const FileNode root = rootOf(tree);
    const struct {
        const char* query;
        std::vector<std::string> members;
        // Counts matches only, including those inside other matches. For "o" that is 7, as
        // Rep.pdf, media, q1 and q2 have no "o".
        int count;
        // A match inside a matching folder adds nothing more, since the folder's size holds it
        // already. For "rep" the folder reports brings 90; for "o" the root alone gives 1400,
        // where adding up all seven matches would give 3400.
        int64_t size;
        std::vector<uint32_t> unsureCount;
    } cases[] = {
        {"rep", {"report.txt", "Rep.pdf", "café-report", "reports"}, 4, 500 + 300 + 400 + 90, {}},
        {"nothing", {}, 0, 0, {}},
        {"o", {"root", "docs", "report.txt", "notes", "café-report", "reports", "song"}, 7, 1400, {}}, // the root matches: its size alone
    };
    for (const auto& c : cases) {
        const auto search = ItemSearch::search(byName(c.query), root);
        ASSERT_TRUE(search) << c.query;
        EXPECT_EQ(memberNames(search->items, root), c.members) << c.query;
        EXPECT_EQ(search->items.count(), c.count) << c.query;
        EXPECT_EQ(search->items.size(), c.size) << c.query;
        EXPECT_EQ(search->items.isEmpty(), c.count == 0) << c.query;
    }
}

TEST(ItemSearch, AnASCIIQueryKeepsRejectedNonASCIINamesAsUnsure) {
    const auto tree = makeTree(sampleSearchTree());
    const FileNode root = rootOf(tree);
    const auto search = ItemSearch::search(byName("song"), root);
    ASSERT_TRUE(search);
    // café-report is the only non-ASCII name in the tree, so it is the only one that can be left
    // unsure. The query "sóng" is not ASCII itself and leaves none.
    ASSERT_EQ(search->unsure.size(), 1u);
    EXPECT_EQ(tree->records().name(search->unsure[0]), "café-report");
    EXPECT_TRUE(ItemSearch::search(byName("sóng"), root)->unsure.empty());
}

TEST(ItemSet, OutlineQueries) {
    const auto tree = makeTree(sampleSearchTree());
    const FileNode root = rootOf(tree);
    const ItemSet set = ItemSearch::search(byName("q"), root)->items;
    // Entries: root, media (child 2), reports (0), q1 (0), q2 (1).
    EXPECT_EQ(set.entryCount(), 5);
    // Only the matches count, not the three folders leading to them: of 5 entries 2 are members,
    // with 50 + 40 bytes.
    EXPECT_EQ(set.count(), 2);
    EXPECT_EQ(set.size(), 90);
    const struct {
        // Child positions from the searched node: {2, 0, 1} goes from root to media to reports to
        // q2, and {} is the root itself.
        std::vector<int> path;
        // True for members only. The paths {2, 0}, {2} and {} have entries but do not match, {0}
        // has no entry, and positions outside the children, such as 5 or -1, give false instead of
        // failing.
        bool contains;
    } cases[] = {
        {{2, 0, 0}, true}, {{2, 0, 1}, true}, {{2, 0}, false}, {{2}, false}, {{}, false},
        {{0}, false},      {{2, 0, 5}, false}, {{2, 1}, false}, {{-1}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(set.contains(c.path), c.contains) << ::testing::PrintToString(c.path);
    // Takes an entry and a child position and gives the child's entry: from the root, entry 0,
    // position 2 leads to media, entry 1.
    EXPECT_EQ(set.child(0, 2), 1);
    // docs exists at position 0 but holds no match, so it has no entry; position 3 lies past the
    // root's last child. Both give the same answer.
    EXPECT_EQ(set.child(0, 0), std::nullopt);
    EXPECT_EQ(set.child(0, 3), std::nullopt);
    // The empty path names the searched node, and an empty set does not hold even that.
    EXPECT_FALSE(ItemSet().contains(std::vector<int>{}));
    EXPECT_TRUE(ItemSet().members(root)->empty());
}

TEST(ItemSet, AMatchingSearchedNodeAndMembersInsideMembers) {
    const auto tree = makeTree(sampleSearchTree());
    const FileNode media = rootOf(tree).children()[2];
    const auto search = ItemSearch::search(byName("e"), media); // media, reports, song
    ASSERT_TRUE(search);
    // Entry 0 stands for the node the search began from, here media, and not for the root of the
    // tree.
    EXPECT_TRUE(search->items.isMember(0));
    EXPECT_TRUE(search->items.contains(std::vector<int>{}));
    EXPECT_EQ(search->items.count(), 2); // media and reports; song has no "e"
    // reports lies inside media, so the size stays at 100 and does not become 190.
    EXPECT_EQ(search->items.size(), media.size());
    // Only the searched node's subtree shows, though "report.txt" elsewhere matches too.
    EXPECT_EQ(memberNames(search->items, media), (std::vector<std::string>{"media", "reports"}));
}

TEST(ItemSet, FromFinderAndPredicate) {
    const auto tree = makeTree(sampleSearchTree());
    const FileNode root = rootOf(tree);
    const auto byPredicate = ItemSet::matching(root, [](const FileNode& node) { return node.size() == 50; });
    ASSERT_TRUE(byPredicate);
    EXPECT_EQ(memberNames(*byPredicate, root), std::vector<std::string>{"q1"});
    // A finder passes the ids of its matches to `report`, and the set builds the outline from
    // them. Feeding it the members of the other set must give an equal set.
    const auto found = ItemSet::finding(root, [&](const ItemSet::Report& report) {
        const auto members = byPredicate->members(root);
        for (const uint32_t id : *members) report(id);
    });
    EXPECT_EQ(found, byPredicate);
    std::stop_source stopped;
    // Stopped before the work begins: the result is then no set at all, so a caller cannot take a
    // partial one for complete. The predicate accepts every item, so the missing result cannot
    // come from a lack of matches.
    stopped.request_stop();
    EXPECT_EQ(ItemSet::matching(root, [](const FileNode&) { return true; }, stopped.get_token()), std::nullopt);
    EXPECT_EQ(ItemSearch::search(byName("rep"), root, stopped.get_token()), std::nullopt);
}

TEST(ItemFilter, AllButNameCriteria) {
    using Date = ItemFilter::Date;
    const Date t1000{std::chrono::seconds(1000)};
    const Date t2000{std::chrono::seconds(2000)};
    // The values sit on the limits tested below: at-lower has exactly 100 bytes and the time 1000,
    // at-upper is one byte short and has the time 2000, and undated has the time 0, which counts
    // as unknown.
    const auto tree = makeTree(Item::folder(
        "root", {Item::file("at-lower", 100, FileKind::images, 1000), Item::file("at-upper", 99, FileKind::images, 2000),
                 Item::file("undated", 200, FileKind::video, 0), Item::folder("Thing.xcodeproj", {Item::file("bin", 150, FileKind::apps, 1500)}),
                 Item::folder("plain", {Item::file("inner", 120, FileKind::images, 1200)})}));
    const FileNode root = rootOf(tree);
    // Gathers names into a set, so the order of the pass is not tested. This works because no two
    // items of this tree share a name.
    auto matchingNames = [&](const ItemFilter& filter) {
        std::set<std::string> names;
        filter.forEachMatchAllButName(*tree, [&](uint32_t id) { names.insert(tree->records().name(id)); });
        // The exact test of each row agrees with the pass over the tree.
        std::set<std::string> exact;
        // Ids run from 0 to count - 1 without gaps, so this loop tests each row once.
        for (uint32_t id = 0; id < tree->records().count(); ++id) {
            if (filter.matchesAllButName(*tree, id)) exact.insert(tree->records().name(id));
        }
        EXPECT_EQ(names, exact);
        return names;
    };
    const struct {
        const char* label;
        ItemFilter filter;
        // The size and date cases leave out root and plain, though both have more than 100 bytes
        // (plain has 120). Thing.xcodeproj passes the size test with its 150 bytes although it is
        // a folder, but not the test for images, which takes files only.
        std::set<std::string> names;
    } cases[] = {
        {"empty filter", ItemFilter{}, {}},
        {"size at the minimum", ItemFilter{std::nullopt, std::nullopt, 100, std::nullopt},
         {"at-lower", "undated", "Thing.xcodeproj", "bin", "inner"}},
        {"date range is half-open and skips unknown times",
         ItemFilter{std::nullopt, std::nullopt, std::nullopt, ItemFilter::DateRange{t1000, t2000}},
         {"at-lower", "bin", "inner"}},
        {"kind matches files only", ItemFilter{std::nullopt, FileKind::images, std::nullopt, std::nullopt},
         {"at-lower", "at-upper", "inner"}},
        {"kind and size", ItemFilter{std::nullopt, FileKind::images, 100, std::nullopt}, {"at-lower", "inner"}},
        {"a name alone lets every item through", ItemFilter{NameQuery("zzz"), std::nullopt, std::nullopt, std::nullopt},
         {"root", "at-lower", "at-upper", "undated", "Thing.xcodeproj", "bin", "plain", "inner"}},
    };
    for (const auto& c : cases) EXPECT_EQ(matchingNames(c.filter), c.names) << c.label;
    // A filter without criteria matches nothing, rather than everything.
    EXPECT_FALSE(ItemFilter{}.matches(root));
    // Letters match regardless of case, so "ROOT" finds root.
    EXPECT_TRUE((ItemFilter{NameQuery("ROOT"), std::nullopt, std::nullopt, std::nullopt}).matches(root));
}

TEST(ItemFilter, Narrows) {
    const ItemFilter::Date t0{std::chrono::seconds(100)};
    const ItemFilter::Date t1{std::chrono::seconds(200)};
    const ItemFilter::Date t2{std::chrono::seconds(300)};
    // Builds a filter from optional parts; a part given as `none` stays unset and puts no
    // condition on the item.
    auto filter = [](std::optional<const char*> name, std::optional<FileKind> kind, std::optional<int64_t> size,
                     std::optional<ItemFilter::DateRange> modified) {
        ItemFilter f;
        if (name) f.name = NameQuery(*name);
        f.kind = kind;
        f.minimumSize = size;
        f.modified = modified;
        return f;
    };
    const auto none = std::nullopt;
    const struct {
        const char* label;
        ItemFilter later;
        ItemFilter earlier;
        // True promises that whatever matches `later` also matches `earlier`, so the earlier
        // result can be searched instead of the tree. A name with "report" in it also has "rep" in
        // it, and a minimum of 200 implies one of 100. The answer may be false out of caution, as
        // for "cafés" after "café". An empty filter matches nothing, so its result is no use as a
        // start.
        bool narrows;
    } cases[] = {
        {"longer query", filter("report", none, none, none), filter("rep", none, none, none), true},
        {"shorter query", filter("rep", none, none, none), filter("report", none, none, none), false},
        {"case only", filter("REP", none, none, none), filter("rep", none, none, none), true},
        {"non-ASCII, same text", filter("café", none, none, none), filter("café", none, none, none), true},
        {"non-ASCII, longer", filter("cafés", none, none, none), filter("café", none, none, none), false},
        {"kind added", filter("rep", FileKind::video, none, none), filter("rep", none, none, none), true},
        {"kind dropped", filter("rep", none, none, none), filter("rep", FileKind::video, none, none), false},
        {"kind changed", filter(none, FileKind::audio, none, none), filter(none, FileKind::video, none, none), false},
        {"larger minimum", filter(none, none, 200, none), filter(none, none, 100, none), true},
        {"smaller minimum", filter(none, none, 50, none), filter(none, none, 100, none), false},
        {"narrower dates", filter(none, none, none, ItemFilter::DateRange{t1, t2}),
         filter(none, none, none, ItemFilter::DateRange{t0, t2}), true},
        {"wider dates", filter(none, none, none, ItemFilter::DateRange{t0, t2}),
         filter(none, none, none, ItemFilter::DateRange{t1, t2}), false},
        {"name dropped", filter(none, FileKind::video, none, none), filter("rep", FileKind::video, none, none), false},
        {"after an empty filter", filter("rep", none, none, none), ItemFilter{}, false},
        {"an empty filter", ItemFilter{}, filter("rep", none, none, none), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.later.narrows(c.earlier), c.narrows) << c.label;
}

// Random names over a small alphabet with accents in both spellings, so that the ASCII path, the
// localized path and unsure rows all occur.
Item randomTree(std::mt19937& random, int itemCount) {
    // The fifth syllable spells é as a plain e followed by the combining accent U+0301 in UTF-8,
    // so its bytes contain an ASCII "e" that the single-character spelling lacks.
    const std::vector<std::string> syllables = {"ab", "AB", "c", "é", "e\xCC\x81", "x", "Ab", "ca", "É"};
    std::uniform_int_distribution<size_t> syllable(0, syllables.size() - 1);
    std::uniform_int_distribution<int> length(1, 4);
    std::uniform_int_distribution<int> size(0, 1000);
    auto name = [&] {
        std::string text;
        for (int i = length(random); i > 0; --i) text += syllables[syllable(random)];
        return text;
    };
    // Grow a tree by adding items under randomly chosen folders.
    struct Node {
        Item item;
        // Indices into `nodes` rather than pointers, because the vector reallocates as it grows.
        std::vector<size_t> children;
    };
    std::vector<Node> nodes{{Item::folder("root", {}), {}}};
    // Holds the root from the start, so there is a parent to choose for the first item.
    std::vector<size_t> folders{0};
    for (int i = 1; i < itemCount; ++i) {
        const size_t parent = folders[std::uniform_int_distribution<size_t>(0, folders.size() - 1)(random)];
        // About one item in three becomes a folder, which gives the tree some depth.
        const bool isFolder = random() % 3 == 0;
        nodes.push_back({isFolder ? Item::folder(name(), {}) : Item::file(name(), size(random)), {}});
        nodes[parent].children.push_back(nodes.size() - 1);
        if (isFolder) folders.push_back(nodes.size() - 1);
    }
    // Goes backwards because a child has a higher index than its parent: each item has received
    // its own children by the time it is moved into its parent. Going forwards would move folders
    // while they are still empty.
    for (size_t i = nodes.size(); i-- > 0;) {
        for (const size_t child : nodes[i].children) nodes[i].item.children.push_back(std::move(nodes[child].item));
    }
    return std::move(nodes[0].item);
}

TEST(ItemSearch, NarrowingEqualsSearchingAfresh) {
    // The seed is fixed, so a failing round comes up again on the next run with the same standard
    // library.
    std::mt19937 random(20240611);
    const std::vector<std::pair<std::string, std::string>> queries = {
        {"a", "ab"}, {"ab", "abc"}, {"c", "ca"}, {"e", "ex"}, {"x", "xab"}, {"A", "Ab"}, {"é", "é"}, {"b", "bé"},
    };
    for (int round = 0; round < 20; ++round) {
        const auto tree = makeTree(randomTree(random, 300));
        const FileNode root = rootOf(tree);
        // Searching from the first child as well checks that nothing outside a subtree gets in. A
        // tree without children would search the root twice.
        const std::vector<FileNode> nodes = {root, root.children().empty() ? root : root.children()[0]};
        for (const FileNode& node : nodes) {
            for (const auto& [shorter, longer] : queries) {
                ItemFilter earlier = byName(shorter.c_str());
                ItemFilter later = byName(longer.c_str());
                // Odd rounds tighten the size along with the name, so that narrowing has to apply
                // both criteria at once.
                if (round % 2 == 1) later.minimumSize = 300;
                // Starting from an earlier result is right only when the later filter narrows the
                // earlier one, so other pairs are left out.
                if (!later.narrows(earlier)) continue;
                const auto first = ItemSearch::search(earlier, node);
                const auto narrowed = ItemSearch::search(later, node, *first);
                const auto afresh = ItemSearch::search(later, node);
                ASSERT_TRUE(first && narrowed && afresh);
                EXPECT_EQ(narrowed->items, afresh->items) << shorter << " → " << longer << " round " << round;
                // The set holds exactly the items that match, as a direct test of every item says.
                std::vector<uint32_t> expected;
                std::vector<FileNode> stack{node};
                while (!stack.empty()) {
                    const FileNode item = stack.back();
                    stack.pop_back();
                    if (later.matches(item)) expected.push_back(item.id());
                    // Pushed in reverse so that the first child is popped first. This gives
                    // pre-order, the order in which members() lists its ids, and the comparison
                    // below depends on it.
                    for (size_t i = item.children().size(); i-- > 0;) stack.push_back(item.children()[i]);
                }
                EXPECT_EQ(*afresh->items.members(node), expected) << longer << " round " << round;
            }
        }
    }
}

TEST(ItemSearch, NarrowingWithoutANameEqualsSearchingAfresh) {
    std::mt19937 random(77);
    const ItemFilter::Date t0{std::chrono::seconds(0)};
    const ItemFilter::Date t1{std::chrono::seconds(1)};
    for (int round = 0; round < 10; ++round) {
        const auto tree = makeTree(randomTree(random, 400));
        const FileNode root = rootOf(tree);
        // Without a name the first search rests on the size alone, so narrowing starts from a set
        // that no name query has reduced.
        const ItemFilter earlier{std::nullopt, std::nullopt, 200, std::nullopt};
        // Each filter keeps the minimum of 200 or raises it, and three of them add a criterion: a
        // kind, a name or a range of dates.
        const std::vector<ItemFilter> laters = {
            ItemFilter{std::nullopt, std::nullopt, 600, std::nullopt},
            ItemFilter{std::nullopt, FileKind::other, 200, std::nullopt},
            ItemFilter{NameQuery("ab"), std::nullopt, 400, std::nullopt},
            ItemFilter{std::nullopt, std::nullopt, 200, ItemFilter::DateRange{t0, t1}},
        };
        const auto first = ItemSearch::search(earlier, root);
        ASSERT_TRUE(first);
        for (const ItemFilter& later : laters) {
            // These filters are chosen to narrow, so a false here is a failure and not a reason to
            // skip as in the test above.
            ASSERT_TRUE(later.narrows(earlier));
            const auto narrowed = ItemSearch::search(later, root, *first);
            const auto afresh = ItemSearch::search(later, root);
            ASSERT_TRUE(narrowed && afresh);
            EXPECT_EQ(narrowed->items, afresh->items) << "round " << round;
        }
    }
}

TEST(ItemSearch, SearchesAHundredThousandNestedFolders) {
    // A walk that calls itself once per level could exhaust the call stack at this depth, so the
    // test guards against recursion in building the outline, reading its members and narrowing it.
    const auto tree = fixture::makeChain(100000, 10, "needle");
    const FileNode root = rootOf(tree);
    const auto search = ItemSearch::search(byName("needle"), root);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->items.count(), 1);
    // The outline holds the whole way down to the match: 100000 folders and the match itself.
    EXPECT_EQ(search->items.entryCount(), 100001);
    EXPECT_EQ(search->items.members(root)->size(), 1u);
    // "needles" extends "needle", so it may start from the earlier result. Nothing has that name,
    // and the long outline must shrink to an empty set.
    const auto narrowed = ItemSearch::search(byName("needles"), root, *search);
    ASSERT_TRUE(narrowed);
    EXPECT_TRUE(narrowed->items.isEmpty());
}

TEST(LargestItemsSearch, FindsTheFileAtTheBottomOfAHundredThousandNestedFolders) {
    const auto tree = fixture::makeChain(100000, 10);
    // Asks for up to 20 items and gets 1, because the folders above the file are not listed though
    // each is as large as the file.
    const auto paths = largestItems(rootOf(tree), 20);
    ASSERT_EQ(paths.size(), 1u);
    // The path has one step per level, each to the only child at position 0, which makes 100000
    // zeros.
    EXPECT_EQ(paths[0], std::vector<int>(100000, 0));
}

} // namespace
} // namespace ormivale
