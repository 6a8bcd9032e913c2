/*
 * Checks the legend that goes with the map. mapLegendModel looks at the state and picks one of
 * three results: nothing without a tree, file kinds for a plain map, or changes once there is a
 * comparison. The first tests build the two legends directly from totals or from a comparison and
 * its summary, so that order, rounding and wording can be tested without a whole state; the last
 * one tests the choice.
 */
#include "AppFeature/Panels/LegendModel.hpp"

#include "AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Support/EnglishLocale.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

using testing::english;

// Fills in zero for the kinds not named, so the model receives a complete map and has to leave out
// the empty kinds by itself.
std::map<FileKind, int64_t> totals(std::initializer_list<std::pair<const FileKind, int64_t>> some) {
    std::map<FileKind, int64_t> all;
    for (const FileKind kind : allFileKinds) all[kind] = 0;
    for (const auto& [kind, bytes] : some) all[kind] = bytes;
    return all;
}

std::vector<FileKind> kindsOf(const KindLegendModel& model) {
    std::vector<FileKind> kinds;
    for (const auto& item : model.items) kinds.push_back(item.kind);
    return kinds;
}

// Kinds go by size, largest first, and those with zero bytes are left out. The highlighted kind is
// the exception: it keeps its chip at zero bytes, where sorting puts it last.
TEST(KindLegend, WhichKindsInWhichOrder) {
    const struct {
        const char* name;
        std::map<FileKind, int64_t> totals;
        std::optional<FileKind> highlighted;
        std::vector<FileKind> kinds;
    } cases[] = {
        {"largest first", totals({{FileKind::images, 2'000}, {FileKind::video, 5'000}}), std::nullopt,
         {FileKind::video, FileKind::images}},
        {"ties keep the declared order", totals({{FileKind::audio, 7}, {FileKind::images, 7}}), std::nullopt,
         {FileKind::images, FileKind::audio}},
        {"a highlighted kind the folder lacks comes last",
         totals({{FileKind::code, 10}, {FileKind::video, 20}}), FileKind::caches,
         {FileKind::video, FileKind::code, FileKind::caches}},
        {"nothing at all", totals({}), std::nullopt, {}},
        {"nothing but a highlight", totals({}), FileKind::documents, {FileKind::documents}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const KindLegendModel model = kindLegendModel(example.totals, example.highlighted, english);
        EXPECT_EQ(kindsOf(model), example.kinds);
        // The key for smaller items comes and goes with the chips, so an empty legend shows
        // nothing at all.
        EXPECT_EQ(model.showsSmallerItemsKey, !example.kinds.empty());
    }
}

TEST(KindLegend, TextsOfAChip) {
    // The two totals make exactly 1,000,000,000 bytes, so 423 MB is a share of 42.3% and is shown
    // as 42%. The other kind is larger and comes first, which fixes the indexes below.
    const auto model = kindLegendModel(totals({{FileKind::system, 423'000'000}, {FileKind::other, 577'000'000}}),
                                       FileKind::other, english);
    ASSERT_EQ(model.items.size(), 2u);
    const auto& highlighted = model.items[0];
    EXPECT_EQ(highlighted.kind, FileKind::other);
    EXPECT_TRUE(highlighted.isHighlighted);
    // The highlighted chip offers to undo the highlight, whereas the plain one offers to set it.
    EXPECT_EQ(highlighted.toolTip, "Show every kind");
    EXPECT_EQ(highlighted.accessibleHint, "Shows every kind");
    const auto& plain = model.items[1];
    EXPECT_EQ(plain.name, "Support Files");
    EXPECT_EQ(plain.sizeText, "423 MB");
    EXPECT_EQ(plain.percentText, "42%");
    EXPECT_EQ(plain.toolTip, "Highlight support files, 42% of this folder");
    EXPECT_EQ(plain.accessibleValue, "423 MB, 42%");
    EXPECT_EQ(plain.accessibleHint, "Highlights support files on the map");
    // Within a sentence the name of a kind is written in lower case.
    EXPECT_EQ(kindPhrase(FileKind::diskImages), "disk images");
}

TEST(KindLegend, SharesOfTheListedKindsAddUpToTheWhole) {
    // The shares are 3/19, 5/19 and 11/19, none of which is exact in binary, hence the comparison
    // with a small tolerance.
    const auto model = kindLegendModel(totals({{FileKind::apps, 3}, {FileKind::audio, 5}, {FileKind::caches, 11}}),
                                       std::nullopt, english);
    const double sum = std::accumulate(model.items.begin(), model.items.end(), 0.0,
                                       [](double total, const auto& item) { return total + item.share; });
    EXPECT_DOUBLE_EQ(sum, 1.0);
    // A highlighted kind of an empty folder divides by one, not by zero.
    const auto empty = kindLegendModel(totals({}), FileKind::apps, english);
    EXPECT_EQ(empty.items[0].share, 0.0);
    EXPECT_EQ(empty.items[0].percentText, "0%");
}

// Leaves the changes empty, because the tests pass the summary to the model separately. Without a
// date the title has to fall back to the name March.
Comparison comparisonWith(std::optional<testing::Date> date) {
    const FileNode older = makeTree("/Users/me/Backups/March.ormivale", folder("March", {file("a", 1)}), date);
    return Comparison{older, URL::fileURL("/Users/me/Backups/March.ormivale", false), std::nullopt};
}

// A part appears for a sort of change that has files, in the fixed order new, grown, shrunk,
// removed. The numbers in the last case try the edges: 1,234 gets a thousands separator, 1 takes
// the singular, zero bytes get no sign, and 1,500 bytes round up to 2 KB.
TEST(ChangeLegend, TitleAndSummaryParts) {
    ScanChanges::Summary one;
    one.newFileCount = 1;
    one.newBytes = 3'000'000;
    ScanChanges::Summary many;
    many.newFileCount = 1'234;
    many.newBytes = 5'000;
    many.grownFileCount = 2;
    many.grownBytes = 0;
    many.shrunkFileCount = 1;
    many.shrunkBytes = 2'000'000;
    many.removedFileCount = 3;
    many.removedBytes = 1'500;
    const struct {
        const char* name;
        std::optional<ScanChanges::Summary> summary;
        std::vector<QString> parts;
    } cases[] = {
        {"no summary yet", std::nullopt, {}},
        {"nothing changed", ScanChanges::Summary{}, {}},
        {"one new file", one, {"1 new file, +3 MB"}},
        {"every kind of change",
         many,
         {"1,234 new files, +5 KB", "2 files grew, Zero KB", "1 file shrank, \u22122 MB", "3 files removed, \u22122 KB"}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto model = changeLegendModel(comparisonWith(testing::marchFifth()), example.summary, english);
        EXPECT_EQ(model.title, "Since Mar 5, 2024, 3:04\u202FPM:");
        EXPECT_EQ(model.parts, example.parts);
        // Stops this test if the count is off, since the lines below read steps by position.
        ASSERT_EQ(model.steps.size(), 8u); // the whole key, always
        EXPECT_EQ(model.steps.front().label, "Shrank 1 GB or more");
        EXPECT_EQ(model.steps[3].label, "About the same");
        EXPECT_EQ(model.steps.back().label, "New");
    }
    // An undated scan is named instead of dated.
    EXPECT_EQ(changeLegendModel(comparisonWith(std::nullopt), std::nullopt, english).title, "Since March:");
}

TEST(MapLegend, TheStateChoosesTheLegend) {
    const FileNode tree = makeTree("/data", folder("data", {file("a.jpg", 2'000'000), file("b.mp3", 1'000'000)}));
    // Pictures take 2 MB and sound 1 MB, which gives the order expected below.
    Explorer::State state(std::make_shared<InMemorySharedStorage>(), tree, Size{800, 600});
    const auto kinds = mapLegendModel(state, english);
    ASSERT_TRUE(std::holds_alternative<KindLegendModel>(kinds));
    EXPECT_EQ(kindsOf(std::get<KindLegendModel>(kinds)), (std::vector{FileKind::images, FileKind::audio}));

    // Comparing the tree with itself is enough: the presence of a comparison decides, even while
    // its changes are still unknown.
    state.comparison = Comparison{tree, URL::fileURL("/saved.ormivale", false), std::nullopt};
    EXPECT_TRUE(std::holds_alternative<ChangeLegendModel>(mapLegendModel(state, english)));

    EXPECT_TRUE(std::holds_alternative<std::monostate>(mapLegendModel(Explorer::State(), english)));
}

} // namespace
} // namespace ormivale
