/*
 * Checks how items opened from outside become shell actions and when the main window is asked for.
 * A delegate sorts local URLs and texts that name things elsewhere into one action, sends it to
 * its host at once, and requests the window, remembering the request while there is no opener. The
 * recording hosts write into a record owned by the test, which must outlive them. The app tests go
 * through the same path with the delegate the app builds for itself.
 */
#include "Ormivale/Opening/AppDelegate.hpp"
#include "Ormivale/Shell/OrmivaleApp.hpp"
#include "Ormivale/Support/RecordingExplorerHost.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

namespace ormivale {
namespace {

using testing::RecordingExplorerHost;

const URL music = URL::fileURL("/home/ada/Music");
const URL photos = URL::fileURL("/home/ada/Photos");
const URL notes = URL::fileURL("/home/ada/notes.txt");
const URL saved = URL::fileURL("/home/ada/March.ormivale");
// Differs from the saved scan in case alone, to show that the extension is matched without regard
// to it.
const URL shouting = URL::fileURL("/home/ada/MARCH.ORMIVALE");
const URL folderNamedLikeAScan = URL::fileURL("/home/ada/Backups.ormivale");

// Folders named without their trailing slash, as the command line and the desktop give them,
// enter as folder URLs: the explorer finds their kept scans under that name.
URL asFolder(const URL& url) { return url.withDirectoryFlag(true); }

// Answers from a fixed set instead of the disk. The set is captured by value, so the predicate can
// be kept after the call. Paths are compared exactly as text.
AppDelegate::IsFolder folders(std::set<std::string> paths) {
    return [paths](const URL& url) { return paths.contains(url.path()); };
}
// Must stay below the URLs it reads: objects at namespace scope are initialised in the order they
// are written within a file.
const auto onDisk = folders({music.path(), photos.path(), folderNamedLikeAScan.path()});

ShellAction dropped(std::vector<URL> urls) { return {ShellAction::URLsDropped{std::move(urls)}}; }
ShellAction savedScan(URL url) { return {ShellAction::SavedScanFileChosen{std::move(url)}}; }

ShellAction refused(ItemRefusal refusal) { return {ShellAction::ItemRefused{std::move(refusal)}}; }
// Everything that is not a folder here is a plain file.
ItemRefusal plainFile(const URL& url) { return ItemRefusal::of(url, ItemRefusal::Reason::notAFolder); }

TEST(AppDelegateTest, OpenedItems) {
    struct Case {
        const char* name;
        std::vector<URL> items;
        std::vector<ShellAction> expected;
        // Has a default, so that cases without items of elsewhere can leave it out.
        std::vector<std::string> elsewhere = {};
    };
    // A saved scan beats folders, a folder beats refusals, and a refusal is sent only when neither
    // is present. With a folder among the items everything local goes along, plain files included,
    // while texts of elsewhere are left out: music with one sftp address gives a drop of music
    // alone.
    const std::vector<Case> cases{
        {"a saved scan wins over a folder", {music, saved}, {savedScan(saved)}},
        {"the first saved scan", {saved, shouting}, {savedScan(saved)}},
        {"an extension in capitals", {shouting}, {savedScan(shouting)}},
        {"a folder named like a saved scan is a folder", {folderNamedLikeAScan}, {dropped({asFolder(folderNamedLikeAScan)})}},
        {"every item goes with the folders", {notes, photos, music}, {dropped({notes, asFolder(photos), asFolder(music)})}},
        {"a folder already named as one", {asFolder(music)}, {dropped({asFolder(music)})}},
        {"only plain files: the window says why", {notes}, {refused(plainFile(notes))}},
        {"a URL of elsewhere alone", {}, {refused(ItemRefusal::ofElsewhere("sftp://host/x"))}, {"sftp://host/x"}},
        {"a folder beside a URL of elsewhere", {music}, {dropped({asFolder(music)})}, {"sftp://host/x"}},
        {"a local item is named before one of elsewhere", {notes}, {refused(plainFile(notes))}, {"trash:///"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingExplorerHost::Record record;
        RecordingExplorerHost host(record);
        // The refusal function is replaced too, so that the made-up paths are never looked up on
        // the disk.
        AppDelegate delegate(host, onDisk, plainFile);
        delegate.setMainWindowOpener([&] { host.openMainWindow(); });
        delegate.open(c.items, c.elsewhere);
        EXPECT_EQ(record.sent, c.expected);
        // A window is requested once per open that sent something, however many items it had;
        // opening nothing must not bring up a window.
        EXPECT_EQ(record.windowOpenings, c.expected.empty() ? 0 : 1);
    }
}

// Why an item is not a folder to scan, read from the disk, and the words the window shows.
TEST(AppDelegateTest, RefusalsOnDiskSayWhy) {
    const testing::TemporaryFolder temporary;
    temporary.writeFile("notes.txt", "x");
    // A link that points to itself. Following it fails with too many levels of symbolic links,
    // which gives an item that exists but cannot be read, without relying on permissions that a
    // privileged user would bypass.
    ASSERT_EQ(::symlink("loop", (temporary / "loop").c_str()), 0);
    struct Case {
        std::string relative;
        ItemRefusal::Reason reason;
        std::string description;
    };
    // In "notes.txt/inside" the parent is a plain file, so the lookup fails for another reason
    // than an absent name, yet it counts as missing all the same.
    const std::vector<Case> cases{
        {"notes.txt", ItemRefusal::Reason::notAFolder,
         "\u201Cnotes.txt\u201D isn\u2019t a folder. Ormivale scans folders and disks, and opens saved scans."},
        {"no-such-folder", ItemRefusal::Reason::missing,
         "\u201Cno-such-folder\u201D doesn\u2019t exist. It may have been moved, renamed or deleted, or its disk "
         "disconnected."},
        {"notes.txt/inside", ItemRefusal::Reason::missing, "\u201Cinside\u201D doesn\u2019t exist."},
        {"loop", ItemRefusal::Reason::unreadable,
         "Ormivale couldn\u2019t read \u201Cloop\u201D. Too many levels of symbolic links."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const ItemRefusal refusal = refusalOnDisk(URL::fileURL(temporary / c.relative));
        EXPECT_EQ(refusal.reason, c.reason);
        // Compares the beginning only, so a description may go on after the expected words; the
        // failure message prints all of it.
        EXPECT_TRUE(refusal.description().starts_with(c.description)) << refusal.description();
    }
    // The escape character in the text must appear as its visible symbol, so that a name from
    // outside cannot pass a control sequence on to whatever displays it.
    EXPECT_EQ(ItemRefusal::ofElsewhere("sftp://host/\x1B[2Jx").description(),
              "\u201Csftp://host/\u241B[2Jx\u201D isn\u2019t on this computer, so Ormivale can\u2019t scan it. Open a "
              "folder on this computer\u2019s disks, or one your file manager has mounted there.");
}

TEST(AppDelegateTest, ScanFolderCommandTakesOnlyAFolder) {
    RecordingExplorerHost::Record record;
    RecordingExplorerHost host(record);
    AppDelegate delegate(host, onDisk);
    EXPECT_FALSE(delegate.scanFolder(notes));
    // A saved scan, which open would accept, is turned down here as well. A false result goes with
    // nothing sent and no window requested.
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
    // No opener is set yet. The action still goes out immediately, and just the request for a
    // window is kept.
    delegate.open({music});
    EXPECT_EQ(record.sent, std::vector<ShellAction>{dropped({asFolder(music)})});
    EXPECT_TRUE(delegate.isMainWindowRequested());
    EXPECT_EQ(record.windowOpenings, 0);

    int firstOpener = 0;
    int latestOpener = 0;
    // Setting the first opener answers the waiting request: it is called once, and the request is
    // cleared so that it cannot be answered again.
    delegate.setMainWindowOpener([&] { ++firstOpener; });
    EXPECT_EQ(firstOpener, 1);
    EXPECT_FALSE(delegate.isMainWindowRequested());
    // Handing over another opener opens nothing by itself; the latest one serves later requests.
    delegate.setMainWindowOpener([&] { ++latestOpener; });
    EXPECT_EQ(latestOpener, 0);
    // The opener set last replaces the earlier one, so this request raises latestOpener to 1 and
    // leaves firstOpener as it was.
    delegate.open({saved});
    EXPECT_EQ(firstOpener, 1);
    EXPECT_EQ(latestOpener, 1);
}

TEST(OrmivaleAppTest, StartUpSendsTheLaunchThenTheStoredFolder) {
    struct Case {
        const char* name;
        // Tells a setting that is absent from one that is stored but empty; both must lead to the
        // launch action alone.
        std::optional<std::string> stored;
        std::vector<ShellAction> expected;
    };
    const ShellAction launched{ShellAction::AppLaunched{}};
    // Stored text becomes a folder URL whether or not it ends in a slash, and without asking the
    // disk, so a folder that is gone still reaches the shell.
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
        // The app makes its host through this function and owns it. The record stays with the
        // test, which is how what was sent can be read from outside.
        environment.mainWindow = [&] { return std::make_unique<RecordingExplorerHost>(record); };
        environment.scanFolderSetting = [&] { return c.stored; };
        // Construction alone sends the start-up actions; no window has been opened by then, as the
        // count below confirms.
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
    // Looks at the last action, because the launch action was recorded before it when the app was
    // built.
    EXPECT_EQ(record.sent.back(), dropped({asFolder(music)}));
    EXPECT_EQ(record.windowOpenings, 0);
    app.openMainWindow();
    // Once for the scene itself, once for the request that waited.
    EXPECT_EQ(record.windowOpenings, 2);
    EXPECT_FALSE(app.appDelegate().isMainWindowRequested());
}

} // namespace
} // namespace ormivale
