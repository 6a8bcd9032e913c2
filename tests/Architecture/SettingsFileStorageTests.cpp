/*
 * Holds the settings file and the shared storage built on it against each other: one test writes a
 * row of settings from either side and reads them from the other, the second listens for changes.
 * Both work on a settings.json in a temporary folder. What observers hear is collected under a
 * mutex and waited for with a deadline.
 */
#include "Architecture/Shared/SettingsFileStorage.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

using namespace std::chrono_literals;

// A shared value and the core's own reading of the file must agree in both directions, or the
// assistant server and the Settings window would see other values than the explorer.
template <typename T>
void expectBothSidesAgree(const std::shared_ptr<SettingsFile>& file, const std::shared_ptr<SharedStorage>& storage,
                          const SettingKey<T>& key, const T& value) {
    // Names the key in a failure message, since the same checks run for seven settings in a row.
    SCOPED_TRACE(std::string(key.name));
    auto shared = sharedSetting(storage, key);
    EXPECT_EQ(shared.get(), key.defaultValue) << "nothing stored reads as the default";
    // The value passed in has to differ from the key's default, or a write that got lost would
    // still pass the comparisons below.
    shared.set(value);
    EXPECT_EQ(file->value(key), value);
    // Now the other direction: the file goes back to the default and then to the value again, so a
    // holder that kept its earlier reading would fail one of the two checks.
    ASSERT_TRUE(file->setValue(key, key.defaultValue));
    EXPECT_EQ(shared.get(), key.defaultValue);
    ASSERT_TRUE(file->setValue(key, value));
    EXPECT_EQ(shared.get(), value);
}

TEST(SettingsFileStorage, AgreesWithTheCoreOnEverySetting) {
    testing::TemporaryFolder folder;
    auto file = std::make_shared<SettingsFile>(folder / "settings.json");
    auto storage = std::make_shared<SettingsFileStorage>(file);
    expectBothSidesAgree(file, storage, SettingsKeys::defaultDisplayDepth, std::optional<int>(4));
    // The byte \xff is not valid UTF-8, so this shows that a path which isn't proper text survives
    // the way through the file and back.
    expectBothSidesAgree(file, storage, SettingsKeys::folderAwaitingFullDiskAccess,
                         std::optional<URL>(URL::fileURL("/home/a/Pictures \xff", true)));
    expectBothSidesAgree(file, storage, SettingsKeys::hasOfferedFullDiskAccess, true);
    expectBothSidesAgree(file, storage, SettingsKeys::hasLockedSelection, true);
    expectBothSidesAgree(file, storage, SettingsKeys::isShowingLargestItems, true);
    expectBothSidesAgree(file, storage, SettingsKeys::keptInPlacePath, std::optional<std::string>("/opt/ormivale"));
    expectBothSidesAgree(file, storage, SettingsKeys::areAIAssistantsAllowed, true);
}

// Observers may hear on the file's watching thread, which can notice a write before the writer
// itself does, so the test waits for what it expects to hear.
TEST(SettingsFileStorage, ObserversHearEveryChangeOnce) {
    testing::TemporaryFolder folder;
    auto storage = std::make_shared<SettingsFileStorage>(std::make_shared<SettingsFile>(folder / "settings.json"));
    auto explorer = sharedSetting(storage, SettingsKeys::isShowingLargestItems);
    auto settingsWindow = sharedSetting(storage, SettingsKeys::isShowingLargestItems);
    std::mutex mutex;
    std::vector<bool> heard;
    auto subscription = explorer.observe([&](const bool& v) {
        std::lock_guard lock(mutex);
        heard.push_back(v);
    });
    // Looks every 5 ms until count values have come or ten seconds have passed, then returns a
    // copy made under the lock. After a timeout it returns what there is, so the comparison fails
    // with the list shown instead of hanging.
    auto heardSoFar = [&](std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (heard.size() >= count || std::chrono::steady_clock::now() > deadline) return heard;
            }
            std::this_thread::sleep_for(5ms);
        }
    };

    settingsWindow.set(true);
    // Sets what is already stored. If that were heard, a second true would stand in the lists
    // compared below.
    settingsWindow.set(true);
    EXPECT_EQ(heardSoFar(1), std::vector<bool>{true});

    // Another program changes the file.
    SettingsFile otherProgram(folder / "settings.json");
    // This object has just the path in common with the storage's own, so the change has to be
    // noticed through the file.
    ASSERT_TRUE(otherProgram.setValue(SettingsKeys::isShowingLargestItems, false));
    EXPECT_EQ(heardSoFar(2), (std::vector<bool>{true, false}));
    EXPECT_FALSE(explorer.get());
    // Leaves time for a late duplicate, which waiting for two entries would have missed.
    std::this_thread::sleep_for(50ms);
    std::lock_guard lock(mutex);
    EXPECT_EQ(heard, (std::vector<bool>{true, false})) << "each change is heard once";
}

} // namespace
} // namespace ormivale
