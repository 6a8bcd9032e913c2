/*
 * Checks the settings against a JSON file in a temporary folder: what they read before anything is
 * stored, the key and form each value is written in, how a change reaches another holder, and what
 * a value of the wrong type reads as. Each test builds its own fixture, so no value carries over
 * from one to the next. Values go in through AppSettings or straight into the SettingsFile, and
 * are read back by path or through AppSettings.
 */
#include "AppFeature/Services/AppSettings.hpp"

#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "OrmivaleCore/Settings/AIAssistantsSetting.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Members are initialized in the order they are declared, and each one uses the one before it:
// path needs temporary, file needs path, settings needs file. Reordering them would read a member
// before it exists.
struct SettingsFixture {
    TemporaryFolder temporary;
    std::string path = temporary / "config/ormivale/settings.json";
    std::shared_ptr<SettingsFile> file = std::make_shared<SettingsFile>(path);
    AppSettings settings = AppSettings::in(std::make_shared<SettingsFileStorage>(file));
};

TEST(AppSettings, AFirstLaunchReadsEveryDefault) {
    SettingsFixture fixture;
    const AppSettings& settings = fixture.settings;
    EXPECT_EQ(settings.defaultDisplayDepth.get(), std::nullopt);
    EXPECT_EQ(settings.folderAwaitingFullDiskAccess.get(), std::nullopt);
    EXPECT_FALSE(settings.hasOfferedFullDiskAccess.get());
    EXPECT_FALSE(settings.hasLockedSelection.get());
    EXPECT_FALSE(settings.isShowingLargestItems.get());
    EXPECT_EQ(settings.keptInPlacePath.get(), std::nullopt);
    EXPECT_FALSE(settings.areAIAssistantsAllowed.get());
}

TEST(AppSettings, StoresEachValueUnderItsKeyAndNoneAsAbsence) {
    SettingsFixture fixture;
    AppSettings& settings = fixture.settings;
    settings.defaultDisplayDepth.set(3);
    // The flag true marks a folder: the stored URL ends in a slash, and the space becomes %20.
    settings.folderAwaitingFullDiskAccess.set(URL::fileURL("/home/me/two words", true));
    settings.hasOfferedFullDiskAccess.set(true);
    settings.hasLockedSelection.set(true);
    settings.isShowingLargestItems.set(true);
    settings.keptInPlacePath.set("/opt/ormivale");
    settings.areAIAssistantsAllowed.set(true);

    const auto stored = SettingsFile::readContents(fixture.path);
    ASSERT_TRUE(stored);
    // The whole object is compared, so a key too many fails just as a missing one does.
    // KeptInPlacePath starts with a capital, unlike the other keys.
    EXPECT_EQ(*stored, nlohmann::json::parse(R"({
        "defaultDisplayDepth": 3,
        "folderAwaitingFullDiskAccess": "file:///home/me/two%20words/",
        "hasOfferedFullDiskAccess": true,
        "hasLockedSelection": true,
        "isShowingLargestItems": true,
        "KeptInPlacePath": "/opt/ormivale",
        "areAIAssistantsAllowed": true
    })"));
    // The assistant server, another program, reads the same file.
    EXPECT_TRUE(AIAssistantsSetting::isAllowed(fixture.path));

    // Setting nullopt has to remove the key: contains() would still be true for a key that held
    // null.
    settings.defaultDisplayDepth.set(std::nullopt);
    settings.folderAwaitingFullDiskAccess.set(std::nullopt);
    const auto after = SettingsFile::readContents(fixture.path);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->contains("defaultDisplayDepth"));
    EXPECT_FALSE(after->contains("folderAwaitingFullDiskAccess"));
}

TEST(AppSettings, HoldersOfOneKeySeeEachOthersChanges) {
    SettingsFixture fixture;
    AppSettings window = fixture.settings;
    // A second storage over the same SettingsFile: the file object is all that the two storages
    // are given in common.
    const AppSettings settingsWindow = AppSettings::in(std::make_shared<SettingsFileStorage>(fixture.file));
    std::optional<int> heard;
    // The observation is held in a variable so that it lives past the set below. A call without a
    // value would leave -1 in heard, which tells it from no call at all.
    const auto observation = settingsWindow.defaultDisplayDepth.observe([&](const std::optional<int>& depth) {
        heard = depth.value_or(-1);
    });
    window.defaultDisplayDepth.set(5);
    EXPECT_EQ(settingsWindow.defaultDisplayDepth.get(), 5);
    EXPECT_EQ(heard, 5);
}

TEST(AppSettings, AValueOfAnotherTypeReadsAsTheDefault) {
    SettingsFixture fixture;
    ASSERT_TRUE(fixture.file->setValue("defaultDisplayDepth", nlohmann::json("three")));
    // The number 1 does not count as true, neither here nor for AIAssistantsSetting, which reads
    // by path.
    ASSERT_TRUE(fixture.file->setValue("areAIAssistantsAllowed", nlohmann::json(1)));
    EXPECT_EQ(fixture.settings.defaultDisplayDepth.get(), std::nullopt);
    EXPECT_FALSE(fixture.settings.areAIAssistantsAllowed.get());
    EXPECT_FALSE(AIAssistantsSetting::isAllowed(fixture.path));
}

} // namespace
} // namespace ormivale
