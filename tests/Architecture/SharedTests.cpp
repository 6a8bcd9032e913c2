/*
 * Checks shared values on a storage kept in memory. A holder is made from a storage, a key and a
 * default, while the value lives in the storage, so holders of the same key see one another's
 * writes. Later tests cover observing, how long an observation lasts, changes from several
 * threads, and what is read when the stored value is missing or of another type.
 */
#include "Architecture/Shared/Shared.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

TEST(Shared, EveryHolderSeesTheSameValue) {
    auto storage = std::make_shared<InMemorySharedStorage>();
    Shared<bool> explorer(storage, "hasLockedSelection", false);
    Shared<bool> settingsWindow(storage, "hasLockedSelection", false);
    // Copies the tie to storage and key, not the value of the moment: made while the value is
    // false, it reads true after the write below.
    Shared<bool> copy = explorer;
    EXPECT_FALSE(explorer.get());
    settingsWindow.set(true);
    EXPECT_TRUE(explorer.get());
    EXPECT_TRUE(copy.get());
    EXPECT_TRUE(explorer == settingsWindow);
    EXPECT_EQ(describeValue(explorer), "true");
}

TEST(Shared, ObserversHearOtherHoldersWrites) {
    auto storage = std::make_shared<InMemorySharedStorage>();
    Shared<std::int64_t> mine(storage, "count", 0);
    Shared<std::int64_t> theirs(storage, "count", 0);
    Shared<std::int64_t> unrelated(storage, "other", 0);
    std::vector<std::int64_t> heard;
    // The observation lasts as long as this subscription is held. Its reset comes before the write
    // of 7, so 7 is not heard.
    auto subscription = mine.observe([&](const std::int64_t& v) { heard.push_back(v); });
    theirs.set(3);
    theirs.set(3);  // unchanged: nothing to hear
    unrelated.set(9);
    // Reads and writes in one step, making 4 out of the stored 3; observers hear the result as
    // they do with set.
    theirs.withLock([](std::int64_t& v) { v += 1; });
    subscription.reset();
    theirs.set(7);
    EXPECT_EQ(heard, (std::vector<std::int64_t>{3, 4}));
}

TEST(Shared, AnObservationDoesNotKeepTheStorageAlive) {
    auto storage = std::make_shared<InMemorySharedStorage>();
    const std::weak_ptr<SharedStorage> watched = storage;
    std::vector<bool> heard;
    // Declared outside the block, so that it outlives the holder and, further down, the storage.
    Subscription subscription;
    {
        Shared<bool> value(storage, "areAIAssistantsAllowed", false);
        subscription = value.observe([&](const bool& v) { heard.push_back(v); });
        value.set(true);
    }
    storage.reset();
    // Expired means that nothing else owned the storage; a subscription holding a shared_ptr to it
    // would fail here.
    EXPECT_TRUE(watched.expired());
    subscription.reset(); // after its storage: ends quietly
    EXPECT_EQ(heard, std::vector<bool>{true});
}

TEST(Shared, ChangesUnderTheLockAreNotLost) {
    auto storage = std::make_shared<InMemorySharedStorage>();
    std::vector<std::thread> writers;
    // Four threads add 500 each, 2000 in all. With a separate get and set, two writers could read
    // the same number and lose an addition.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([storage] {
            // A holder per thread, so a lock kept inside the holder would not be enough: the
            // storage has to order the changes.
            Shared<int> counter(storage, "counter", 0);
            for (int i = 0; i < 500; ++i) counter.withLock([](int& v) { ++v; });
        });
    for (auto& w : writers) w.join();
    EXPECT_EQ(Shared<int>(storage, "counter", 0).get(), 2000);
}

TEST(Shared, DefaultsShowWhenNothingOrSomethingElseIsStored) {
    auto storage = std::make_shared<InMemorySharedStorage>();
    Shared<std::optional<std::string>> folder(storage, "folderAwaitingFullDiskAccess", std::nullopt);
    EXPECT_EQ(folder.get(), std::nullopt);
    folder.set("/home/a");
    EXPECT_EQ(folder.get(), "/home/a");
    // Looks past the holder at the raw value: an optional that holds something is stored as the
    // plain string.
    const auto stored = storage->value("folderAwaitingFullDiskAccess");
    ASSERT_TRUE(stored && std::holds_alternative<std::string>(*stored));
    EXPECT_EQ(std::get<std::string>(*stored), "/home/a");
    folder.set(std::nullopt);
    EXPECT_EQ(storage->value("folderAwaitingFullDiskAccess"), std::nullopt) << "none removes the key";

    Shared<std::string> text(storage, "flag", "x");
    // The default is true, so that a failed read giving a plain false would not pass for it.
    Shared<bool> flag(storage, "flag", true);
    text.set("not a bool");
    EXPECT_TRUE(flag.get()) << "a value of another type reads as the default";
}

} // namespace
} // namespace ormivale
