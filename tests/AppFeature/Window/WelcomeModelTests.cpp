/*
 * Checks the functions that turn volumes and an Explorer::State into the welcome screen's values:
 * texts, tints, prominence and layout inputs. No widget is created; the tests change a state or
 * volume and compute the values again. The English locale is passed in explicitly, so the expected
 * wording and number formats do not depend on the machine.
 */
#include "AppFeature/Window/WelcomeModel.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::english;
using testing::volumeNamed;
using testing::windowState;

// The fraction is the used share, (total - available) / total, and exists only when both sizes are
// known. "Almost full" starts strictly below a tenth available: 100 of 1000 is still normal, 99 is
// not. Prominence replaces the warning tint but leaves the warning text. When more is available
// than the total, as with 200 of 100, the fraction stops at 0 instead of going negative.
TEST(DiskButtonModel, TextsBarAndHelpByWhatIsKnown) {
    const struct {
        const char* name;
        std::optional<int64_t> total;
        std::optional<int64_t> available;
        bool prominent;
        std::optional<QString> availableText;
        std::optional<double> fraction;
        DiskButtonModel::BarTint tint;
        QString help;
    } cases[] = {
        {"Data", 494'000'000'000, 245'000'000'000, false, QStringLiteral("245 GB available"), 249.0 / 494.0,
         DiskButtonModel::BarTint::secondary, QStringLiteral("Scan all of Data. 245 GB of 494 GB available.")},
        {"Nothing", std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, DiskButtonModel::BarTint::secondary,
         QStringLiteral("Scan all of Nothing")},
        {"Backup", 2'000'000'000'000, std::nullopt, false, std::nullopt, std::nullopt,
         DiskButtonModel::BarTint::secondary, QStringLiteral("Scan all of Backup. 2 TB.")},
        {"Ninety", 1000, 100, false, QStringLiteral("100 bytes available"), 0.9, DiskButtonModel::BarTint::secondary,
         QStringLiteral("Scan all of Ninety. 100 bytes of 1 KB available.")},
        {"Full", 1000, 99, false, QStringLiteral("99 bytes available, almost full"), 0.901,
         DiskButtonModel::BarTint::warning, QStringLiteral("Scan all of Full. 99 bytes of 1 KB available.")},
        {"Start", 1000, 99, true, QStringLiteral("99 bytes available, almost full"), 0.901,
         DiskButtonModel::BarTint::prominent, QStringLiteral("Scan all of Start. 99 bytes of 1 KB available.")},
        {"Odd", 100, 200, false, QStringLiteral("200 bytes available"), 0.0, DiskButtonModel::BarTint::secondary,
         QStringLiteral("Scan all of Odd. 200 bytes of 100 bytes available.")},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto model = diskButtonModel(volumeNamed(example.name, example.total, example.available), example.prominent, english);
        EXPECT_EQ(model.availableSpace, example.availableText);
        // Must stop the test on a mismatch, since the next check dereferences the model's
        // fraction.
        ASSERT_EQ(model.usedFraction.has_value(), example.fraction.has_value());
        if (example.fraction) {
            EXPECT_NEAR(*model.usedFraction, *example.fraction, 1e-12);
        }
        EXPECT_EQ(model.barTint, example.tint);
        EXPECT_EQ(model.help, example.help);
    }
    // The summary needs only the available size; without a total it cannot judge fullness and adds
    // no warning.
    EXPECT_EQ(availableSpaceSummary(volumeNamed("USB", std::nullopt, 5'000'000), english), "5 MB available");
}

// The width is fraction times bar width, held between the bar's height and its full width: 0.5 of
// 96 gives 48, 0 and -1 both give 6, and 1.5 gives 96.
TEST(DiskButtonModel, TheFillIsNeverNarrowerThanTheBarIsHigh) {
    EXPECT_DOUBLE_EQ(capacityFillWidth(0.5, 96, 6), 48);
    EXPECT_DOUBLE_EQ(capacityFillWidth(0, 96, 6), 6);
    EXPECT_DOUBLE_EQ(capacityFillWidth(-1, 96, 6), 6);
    EXPECT_DOUBLE_EQ(capacityFillWidth(1.5, 96, 6), 96);
}

// Exactly one control is prominent in each state: the startup disk if there is one, otherwise the
// folder button, even when other disks are listed.
TEST(WelcomeModel, OneControlAnswersReturn) {
    Explorer::State state = windowState(std::nullopt);
    auto model = welcomeModel(state, false, english);
    EXPECT_TRUE(model.disks.empty());
    EXPECT_TRUE(model.isScanFolderProminent);
    EXPECT_TRUE(model.description.endsWith(QStringLiteral("\nChoose a folder, or drop a folder here.")));
    // With the flag set, the text before the line break is dropped and only the instruction
    // remains, without a leading newline.
    EXPECT_EQ(welcomeModel(state, true, english).description, QStringLiteral("Choose a folder, or drop a folder here."));

    state.volumes = {volumeNamed("USB", 1000, 500, "/media/usb"), volumeNamed("Data", 1000, 500, "/data")};
    model = welcomeModel(state, false, english);
    EXPECT_TRUE(model.isScanFolderProminent);
    for (const auto& disk : model.disks) EXPECT_FALSE(disk.isProminent);
    EXPECT_TRUE(model.description.endsWith(QStringLiteral("Choose a disk or a folder, or drop a folder here.")));

    // Marks the second disk, so the result shows that prominence follows the flag and not the
    // position in the list.
    state.volumes[1].isStartupDisk = true;
    model = welcomeModel(state, false, english);
    EXPECT_FALSE(model.isScanFolderProminent);
    EXPECT_FALSE(model.disks[0].isProminent);
    EXPECT_TRUE(model.disks[1].isProminent);
}

TEST(WelcomeModel, RecentFoldersAndTheLayoutInputs) {
    Explorer::State state = windowState(std::nullopt);
    for (int index = 0; index < 5; ++index)
        state.recentFolders.push_back(RecentFolder{URL::fileURL("/home/ada/F" + std::to_string(index), true),
                                                   "F" + std::to_string(index)});
    state.suggestedFolders = {SuggestedFolder{"Home", "user-home", URL::fileURL("/home/ada", true)}};
    const auto model = welcomeModel(state, false, english);
    // Five folders are stored but only the first three are shown, in their stored order.
    ASSERT_EQ(model.recent.size(), 3u);
    EXPECT_EQ(model.recent[2].title, QStringLiteral("F2"));
    EXPECT_EQ(model.recent[0].help, QStringLiteral("Scan /home/ada/F0"));
    ASSERT_EQ(model.suggested.size(), 1u);
    EXPECT_EQ(model.suggested[0].help, QStringLiteral("Scan /home/ada"));

    // Taken while five recent folders are stored, already more than are shown. Full disk access
    // does count as an input, as the last comparison shows.
    const auto inputs = welcomeLayoutInputs(state);
    state.recentFolders.push_back(RecentFolder{URL::fileURL("/home/ada/F5", true), "F5"});
    EXPECT_EQ(welcomeLayoutInputs(state), inputs); // a sixth recent folder does not change the layout
    state.hasFullDiskAccess = !state.hasFullDiskAccess;
    EXPECT_NE(welcomeLayoutInputs(state), inputs);

    // Compact only when the second value is strictly below the first: 399 against 400 is, 400 is
    // not. With no first value the answer is false, however small the second.
    EXPECT_FALSE(isWelcomeCompact(std::nullopt, 100));
    EXPECT_FALSE(isWelcomeCompact(400.0, 400));
    EXPECT_TRUE(isWelcomeCompact(400.0, 399));
}

TEST(WelcomeModel, FullDiskAccessOnlyWhereItIsMissing) {
    Explorer::State state = windowState(std::nullopt);
    state.hasFullDiskAccess = false;
    auto model = welcomeModel(state, false, english);
    EXPECT_TRUE(model.offersFullDiskAccess);
    // The words are joined by no-break spaces, so a line wrap cannot split the name; a search with
    // ordinary spaces would not find it.
    EXPECT_TRUE(model.fullDiskAccessText.contains(QStringLiteral("Full\u00A0Disk\u00A0Access")));
    state.hasFullDiskAccess = true;
    EXPECT_FALSE(welcomeModel(state, false, english).offersFullDiskAccess);
}

} // namespace
} // namespace ormivale
