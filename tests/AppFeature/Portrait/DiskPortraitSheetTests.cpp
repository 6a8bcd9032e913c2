#include "AppFeature/Explorer/ExplorerDestination.hpp"
#include "AppFeature/Portrait/DiskPortraitSheet.hpp"
#include "tests/AppFeature/Explorer/ExplorerFixtures.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::file;
using testing::folder;
using testing::makeTree;

PortraitSubject subjectOf(const FileNode& root, bool hasEarlier) {
    std::optional<PortraitSubject::Earlier> earlier;
    if (hasEarlier) earlier = PortraitSubject::Earlier{root.kindTotals(), std::nullopt};
    return PortraitSubject{root, "What this folder is made of", "", earlier, PortraitSubject::Scope::folder};
}

TEST(DiskPortraitSheet, TheImageFollowsTheChoicesAndTheWindow) {
    const FileNode root = makeTree("/data", folder("data", {file("a.jpg", 10)}));
    using Format = DiskPortrait::Format;
    const struct {
        const char* name;
        bool hasEarlier;
        std::vector<DiskPortraitSheet::Action> actions;
        Appearance window;
        DiskPortraitImage expected;
    } cases[] = {
        {"fresh, in a light window", true, {}, Appearance::light,
         {subjectOf(root, true), Format::wide, Appearance::light, true}},
        {"fresh, in a dark window", true, {}, Appearance::dark, {subjectOf(root, true), Format::wide, Appearance::dark, true}},
        {"no earlier scan never shows changes", false, {DiskPortraitSheet::ShowsChangesChanged{true}}, Appearance::light,
         {subjectOf(root, false), Format::wide, Appearance::light, false}},
        {"changes turned off", true, {DiskPortraitSheet::ShowsChangesChanged{false}}, Appearance::light,
         {subjectOf(root, true), Format::wide, Appearance::light, false}},
        {"light picked in a dark window stays light", true, {DiskPortraitSheet::AppearanceChosen{Appearance::light}},
         Appearance::dark, {subjectOf(root, true), Format::wide, Appearance::light, true}},
        {"another shape", true, {DiskPortraitSheet::FormatChosen{Format::story}}, Appearance::light,
         {subjectOf(root, true), Format::story, Appearance::light, true}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        DiskPortraitSheet::State state(subjectOf(root, example.hasEarlier));
        for (const auto& action : example.actions) DiskPortraitSheet{}.reduce(state, action);
        EXPECT_EQ(state.image(example.window), example.expected);
    }
}

TEST(DiskPortraitSheet, ThePresentedSheetTakesOnlyItsOwnActions) {
    const FileNode root = makeTree("/data", folder("data", {file("a.jpg", 10)}));
    const ExplorerDestination destination;
    const ExplorerDestination::Action pickTall{ExplorerDestination::Portrait{DiskPortraitSheet::FormatChosen{DiskPortrait::Format::tall}}};

    auto presented = ExplorerDestination::State::portrait(subjectOf(root, false));
    ASSERT_NE(presented.portrait(), nullptr);
    EXPECT_EQ(*presented.portrait(), DiskPortraitSheet::State(subjectOf(root, false)));
    destination.reduce(presented, pickTall);
    EXPECT_EQ(presented.portrait()->format, DiskPortrait::Format::tall);

    auto other = ExplorerDestination::State::unreadableFolders();
    destination.reduce(other, pickTall);
    EXPECT_TRUE(other.isUnreadableFolders());
}

TEST(DiskPortraitSheet, ThePreviewFitsA540Box) {
    EXPECT_DOUBLE_EQ(DiskPortraitSheet::previewScale(DiskPortrait::Format::wide), 0.45);
    EXPECT_DOUBLE_EQ(DiskPortraitSheet::previewScale(DiskPortrait::Format::tall), 0.4);
    EXPECT_DOUBLE_EQ(DiskPortraitSheet::previewScale(DiskPortrait::Format::story), 0.28125);
}

} // namespace
} // namespace ormivale
