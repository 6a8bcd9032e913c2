/*
 * Tests the updater, and the menu item derived from it, against a fake framework. The test owns a
 * FrameworkRecord and hands the updater a factory from fake(); the framework made there notes the
 * calls it receives in that record. The test then reads the record, or calls the handler kept in
 * it to play the framework's part. Factory and framework hold the record by reference, so it is
 * declared before the updater and outlives it.
 */
#include "Updates/SoftwareUpdateCommands.hpp"
#include "Updates/SoftwareUpdater.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

// A framework that counts what the wrapper asks of it.
struct FrameworkRecord {
    QString feed;
    bool automaticChecks = false;
    int automaticChecksWrites = 0;
    int checks = 0;
    // Empty until observeCanCheckForUpdates runs; calling it earlier throws
    // std::bad_function_call.
    std::function<void(bool)> canCheckHandler;
};

class FakeFramework : public UpdateFramework {
public:
    FakeFramework(FrameworkRecord& record, bool canCheck) : record_(record), canCheck_(canCheck) {}
    bool automaticallyChecksForUpdates() const override { return record_.automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool checks) override {
        record_.automaticChecks = checks;
        ++record_.automaticChecksWrites;
    }
    // Answers at once with the starting value, and keeps the handler so that a test can announce
    // later values without reaching the framework object.
    void observeCanCheckForUpdates(std::function<void(bool)> handler) override {
        record_.canCheckHandler = handler;
        handler(canCheck_);
    }
    void checkForUpdates() override { ++record_.checks; }

private:
    FrameworkRecord& record_;
    bool canCheck_;
};

UpdateFrameworkFactory fake(FrameworkRecord& record, bool canCheck = true) {
    return [&record, canCheck](const QString& feed) {
        record.feed = feed;
        return std::make_unique<FakeFramework>(record, canCheck);
    };
}

// Takes a QVariant rather than a QString so that feeds of the wrong type can be built too.
QVariantMap information(QVariant feed) { return {{QString::fromLatin1(SoftwareUpdater::feedURLKey), feed}}; }

TEST(SoftwareUpdaterTest, WithoutAFeedNothingShows) {
    // QVariant::toString() turns 42 into "42" and a one-item list into its item, so the last two
    // cases catch an updater that converts the value instead of checking its type.
    const std::vector<std::pair<const char*, QVariantMap>> cases{
        {"no key", {}},
        {"an empty feed", information(QString())},
        {"a feed that is not a text", information(42)},
        {"a list", information(QStringList{QStringLiteral("https://example.org/feed")})},
    };
    for (const auto& [name, info] : cases) {
        SCOPED_TRACE(name);
        FrameworkRecord record;
        SoftwareUpdater updater(info, fake(record));
        EXPECT_FALSE(updater.isConfigured());
        EXPECT_FALSE(updater.canCheckForUpdates());
        EXPECT_FALSE(SoftwareUpdateCommands::checkForUpdatesItem(updater));
        updater.checkForUpdates();
        EXPECT_EQ(record.checks, 0);
        EXPECT_TRUE(record.feed.isEmpty()) << "no framework was started";
    }
    // The application ships no framework: a feed alone configures nothing.
    SoftwareUpdater withoutFramework(information(QStringLiteral("https://example.org/feed")));
    EXPECT_FALSE(withoutFramework.isConfigured());
}

TEST(SoftwareUpdaterTest, WithAFeedTheMenuItemFollowsTheFramework) {
    FrameworkRecord record;
    // Starts at false, so that the first true below is a real change.
    SoftwareUpdater updater(information(QStringLiteral("https://example.org/feed")), fake(record, false));
    EXPECT_TRUE(updater.isConfigured());
    EXPECT_EQ(record.feed, QStringLiteral("https://example.org/feed"));
    using Item = SoftwareUpdateCommands::MenuItem;
    EXPECT_EQ(SoftwareUpdateCommands::checkForUpdatesItem(updater), (Item{QStringLiteral("Check for Updates\u2026"), false}));

    int changes = 0;
    QObject::connect(&updater, &SoftwareUpdater::canCheckForUpdatesChanged, [&] { ++changes; });
    // From false, true and true again make one change: the repeated value must not signal.
    record.canCheckHandler(true);
    record.canCheckHandler(true);
    EXPECT_EQ(changes, 1) << "only a change notifies";
    EXPECT_EQ(SoftwareUpdateCommands::checkForUpdatesItem(updater)->isEnabled, true);
    updater.checkForUpdates();
    EXPECT_EQ(record.checks, 1);
}

TEST(SoftwareUpdaterTest, AutomaticChecksWriteBackOnlyChanges) {
    FrameworkRecord record;
    record.automaticChecks = true;
    SoftwareUpdater updater(information(QStringLiteral("https://example.org/feed")), fake(record));
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    // Counted from here, so that a write during construction would not disturb the checks below.
    const int writesAtStart = record.automaticChecksWrites;

    int notifications = 0;
    QObject::connect(&updater, &SoftwareUpdater::automaticallyChecksForUpdatesChanged, [&] { ++notifications; });
    // The value is already true, so neither a signal nor a write may follow; false then brings
    // exactly one of each.
    updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(record.automaticChecksWrites, writesAtStart);
    updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(record.automaticChecksWrites, writesAtStart + 1);
    EXPECT_FALSE(record.automaticChecks);
}

} // namespace
} // namespace ormivale
