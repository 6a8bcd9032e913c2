#include "Ormivale/Opening/AppDelegate.hpp"
#include "Ormivale/Shell/OrmivaleApp.hpp"
#include "Ormivale/Support/RecordingExplorerHost.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ormivale {
namespace {

using testing::RecordingExplorerHost;

const URL music = URL::fileURL("/home/ada/Music");
const URL photos = URL::fileURL("/home/ada/Photos");
const URL notes = URL::fileURL("/home/ada/notes.txt");
const URL saved = URL::fileURL("/home/ada/March.ormivale");
const URL shouting = URL::fileURL("/home/ada/MARCH.ORMIVALE");
const URL folderNamedLikeAScan = URL::fileURL("/home/ada/Backups.ormivale");

// Folders named without their trailing slash, as the command line and the desktop give them,
// enter as folder URLs: the explorer finds their kept scans under that name.
URL asFolder(const URL& url) { return url.withDirectoryFlag(true); }

AppDelegate::IsFolder folders(std::set<std::string> paths) {
    return [paths](const URL& url) { return paths.contains(url.path()); };
}
const auto onDisk = folders({music.path(), photos.path(), folderNamedLikeAScan.path()});

ShellAction dropped(std::vector<URL> urls) { return {ShellAction::URLsDropped{std::move(urls)}}; }
ShellAction savedScan(URL url) { return {ShellAction::SavedScanFileChosen{std::move(url)}}; }

TEST(AppDelegateTest, OpenedItems) {
    struct Case {
        const char* name;
        std::vector<URL> items;
        std::vector<ShellAction> expected;
    };
    const std::vector<Case> cases{
        {"a saved scan wins over a folder", {music, saved}, {savedScan(saved)}},
        {"the first saved scan", {saved, shouting}, {savedScan(saved)}},
        {"an extension in capitals", {shouting}, {savedScan(shouting)}},
        {"a folder named like a saved scan is a folder", {folderNamedLikeAScan}, {dropped({asFolder(folderNamedLikeAScan)})}},
        {"every item goes with the folders", {notes, photos, music}, {dropped({notes, asFolder(photos), asFolder(music)})}},
        {"a folder already named as one", {asFolder(music)}, {dropped({asFolder(music)})}},
        {"only plain files", {notes}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingExplorerHost::Record record;
        RecordingExplorerHost host(record);
        AppDelegate delegate(host, onDisk);
        delegate.setMainWindowOpener([&] { host.openMainWindow(); });
        delegate.open(c.items);
        EXPECT_EQ(record.sent, c.expected);
        EXPECT_EQ(record.windowOpenings, c.expected.empty() ? 0 : 1);
    }
}

TEST(AppDelegateTest, ScanFolderCommandTakesOnlyAFolder) {
    RecordingExplorerHost::Record record;
    RecordingExplorerHost host(record);
    AppDelegate delegate(host, onDisk);
    EXPECT_FALSE(delegate.scanFolder(notes));
    EXPECT_FALSE(delegate.scanFolder(saved));
    EXPECT_TRUE(record.sent.empty());
    EXPECT_FALSE(delegate.isMainWindowRequested());
    EXPECT_TRUE(delegate.scanFolder(music));
    EXPECT_EQ(record.sent, std::vector<ShellAction>{dropped({asFolder(music)})});
}

TEST(AppDelegateTest, ItemsBeforeTheWindowAreSentAtOnceAndTheWindowFollows) {
    RecordingExplorerHost::Record record;
    RecordingExplorerHost host(record);
    AppDelegate delegate(host, onDisk);
    delegate.open({music});
    EXPECT_EQ(record.sent, std::vector<ShellAction>{dropped({asFolder(music)})});
    EXPECT_TRUE(delegate.isMainWindowRequested());
    EXPECT_EQ(record.windowOpenings, 0);

    int firstOpener = 0;
    int latestOpener = 0;
    delegate.setMainWindowOpener([&] { ++firstOpener; });
    EXPECT_EQ(firstOpener, 1);
    EXPECT_FALSE(delegate.isMainWindowRequested());
    // Handing over another opener opens nothing by itself; the latest one serves later requests.
    delegate.setMainWindowOpener([&] { ++latestOpener; });
    EXPECT_EQ(latestOpener, 0);
    delegate.open({saved});
    EXPECT_EQ(firstOpener, 1);
    EXPECT_EQ(latestOpener, 1);
}

TEST(OrmivaleAppTest, StartUpSendsTheLaunchThenTheStoredFolder) {
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::vector<ShellAction> expected;
    };
    const ShellAction launched{ShellAction::AppLaunched{}};
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, {launched}},
        {"an empty text", std::string(), {launched}},
        {"a folder written without a slash",
         "/home/ada/Music",
         {launched, {ShellAction::FolderChosen{URL::fileURL("/home/ada/Music/")}}}},
        {"a path that does not exist is still sent",
         "/nowhere/at/all",
         {launched, {ShellAction::FolderChosen{URL::fileURL("/nowhere/at/all", true)}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingExplorerHost::Record record;
        OrmivaleApp::Environment environment;
        environment.mainWindow = [&] { return std::make_unique<RecordingExplorerHost>(record); };
        environment.scanFolderSetting = [&] { return c.stored; };
        OrmivaleApp app(std::move(environment));
        EXPECT_EQ(record.sent, c.expected);
        EXPECT_EQ(record.windowOpenings, 0);
        EXPECT_FALSE(app.updater().isConfigured());
    }
}

TEST(OrmivaleAppTest, AFolderOpenedAtLaunchWaitsForTheWindowOnly) {
    RecordingExplorerHost::Record record;
    OrmivaleApp::Environment environment;
    environment.mainWindow = [&] { return std::make_unique<RecordingExplorerHost>(record); };
    environment.isFolder = onDisk;
    OrmivaleApp app(std::move(environment));
    app.appDelegate().open({music});
    EXPECT_EQ(record.sent.back(), dropped({asFolder(music)}));
    EXPECT_EQ(record.windowOpenings, 0);
    app.openMainWindow();
    // Once for the scene itself, once for the request that waited.
    EXPECT_EQ(record.windowOpenings, 2);
    EXPECT_FALSE(app.appDelegate().isMainWindowRequested());
}

} // namespace
} // namespace ormivale
