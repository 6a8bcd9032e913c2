/*
 * Exercises the JSON settings file against real files in temporary folders: where it lives, how
 * typed keys fall back to defaults, and how a write merges into what is already on disk. Many
 * tests compare the value a SettingsFile returns with the raw text of the file, because both sides
 * have to agree. Several objects on one path stand for separate programs sharing the file.
 * AIAssistantsSetting::isAllowed reads the same path by itself and must reach the same answer. The
 * sandbox decision of AppEdition is tested at the end.
 */
#include "OrmivaleCore/Home/UserFolders.hpp"
#include "OrmivaleCore/Settings/AIAssistantsSetting.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"
#include "OrmivaleCore/Settings/SettingsFile.hpp"
#include "OrmivaleCore/Settings/SettingsKeys.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace ormivale {
namespace {

using nlohmann::json;

// A file that cannot be opened reads as empty text, so it shows up as a failed comparison or a
// JSON parse error in the caller.
std::string readText(const std::string& path) {
    std::ifstream stream(path);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// The stream is a temporary, so it is closed and its text written out before the caller's next
// statement. An existing file is emptied and rewritten in place, and the folder must already
// exist.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// An absolute XDG folder wins, then the home variable, then the password entry's home. A relative
// or empty XDG value counts as unset, as does an empty home, and with nothing left the path starts
// at the root. Trailing slashes must not double: "/cfg/" and "/cfg" give the same path.
TEST(SettingsFile, DefaultPathFollowsTheBaseDirectoryRules) {
    const struct {
        const char* xdg;
        const char* home;
        std::optional<std::string> passwordHome;
        const char* expected;
    } cases[] = {
        {"/cfg", "/home/me", "/home/pw", "/cfg/ormivale/settings.json"},
        {"/cfg/", "/home/me", std::nullopt, "/cfg/ormivale/settings.json"},
        {nullptr, "/home/me", "/home/pw", "/home/me/.config/ormivale/settings.json"},
        {"relative/cfg", "/home/me/", std::nullopt, "/home/me/.config/ormivale/settings.json"},
        {"", "/home/me", std::nullopt, "/home/me/.config/ormivale/settings.json"},
        {nullptr, nullptr, "/home/pw", "/home/pw/.config/ormivale/settings.json"},
        {nullptr, "", "/home/pw", "/home/pw/.config/ormivale/settings.json"},
        {nullptr, nullptr, std::nullopt, "/.config/ormivale/settings.json"},
        {nullptr, "/", std::nullopt, "/.config/ormivale/settings.json"},
    };
    for (const auto& c : cases) {
        // The braces take home before xdg, the reverse of the table's columns.
        const auto folders = UserFolders::deciding({c.home, c.xdg, nullptr, nullptr}, [&] { return c.passwordHome; });
        // Streaming a null char pointer is undefined, hence the "(unset)" text.
        EXPECT_EQ(SettingsFile::defaultPath(folders), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// Settings that may be absent read as an empty optional, and switches read as false.
TEST(SettingsFile, FirstLaunchReadsEveryDefault) {
    testing::TemporaryFolder folder;
    SettingsFile settings(folder / "config/ormivale/settings.json");
    EXPECT_EQ(settings.value(SettingsKeys::defaultDisplayDepth), std::nullopt);
    EXPECT_EQ(settings.value(SettingsKeys::folderAwaitingFullDiskAccess), std::nullopt);
    EXPECT_FALSE(settings.value(SettingsKeys::hasOfferedFullDiskAccess));
    EXPECT_FALSE(settings.value(SettingsKeys::hasLockedSelection));
    EXPECT_FALSE(settings.value(SettingsKeys::isShowingLargestItems));
    EXPECT_EQ(settings.value(SettingsKeys::keptInPlacePath), std::nullopt);
    EXPECT_FALSE(settings.value(SettingsKeys::areAIAssistantsAllowed));
    // Reading never creates the file or its folder, nor does removing a key that was never set.
    struct stat info {};
    // The outermost folder is checked, since creating the file would have to create it first.
    EXPECT_NE(::stat((folder / "config").c_str(), &info), 0);
    // An empty optional means "remove the key", and it succeeds even though there is no file to
    // remove it from.
    ASSERT_TRUE(settings.setValue(SettingsKeys::defaultDisplayDepth, std::optional<int>()));
    EXPECT_NE(::stat((folder / "config/ormivale/settings.json").c_str(), &info), 0);
}

// A value of the wrong type is treated as if the key were absent; nothing is converted. "3" is not
// 3, 1 is not true, 2.5 is not cut to 2, and 99999999999, beyond the largest 32-bit int
// 2147483647, neither wraps nor clamps. Key names are case-sensitive, as the last row shows.
TEST(SettingsFile, ValuesOfAnotherTypeReadAsTheDefault) {
    const struct {
        const char* stored;
        std::optional<int> depth;
        bool allowed;
    } cases[] = {
        {R"({"defaultDisplayDepth": 3, "areAIAssistantsAllowed": true})", 3, true},
        {R"({"defaultDisplayDepth": "3", "areAIAssistantsAllowed": "true"})", std::nullopt, false},
        {R"({"defaultDisplayDepth": 2.5, "areAIAssistantsAllowed": 1})", std::nullopt, false},
        {R"({"defaultDisplayDepth": 99999999999, "areAIAssistantsAllowed": null})", std::nullopt, false},
        {R"({"defaultDisplayDepth": null, "areAIAssistantsAllowed": false})", std::nullopt, false},
        {R"({"DefaultDisplayDepth": 4, "AreAIAssistantsAllowed": true})", std::nullopt, false},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder folder;
        writeText(folder / "settings.json", c.stored);
        SettingsFile settings(folder / "settings.json");
        EXPECT_EQ(settings.value(SettingsKeys::defaultDisplayDepth), c.depth) << c.stored;
        EXPECT_EQ(settings.value(SettingsKeys::areAIAssistantsAllowed), c.allowed) << c.stored;
        // This reader gets only the path, so its strictness about types is checked separately from
        // that of the object above.
        EXPECT_EQ(AIAssistantsSetting::isAllowed(folder / "settings.json"), c.allowed) << c.stored;
    }
}

// Pins the exact key texts and value forms on disk. Changing one would make files already written
// read as defaults.
TEST(SettingsFile, EveryKeyRoundTripsUnderItsOwnText) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "config/ormivale/settings.json";
    SettingsFile settings(path);
    // The byte \xff is not valid UTF-8 and could not stand in JSON text as it is. Stored as a URL
    // it is percent-encoded, so the space becomes %20 and the byte %FF, and the folder's name
    // survives the round trip.
    const URL awaiting = URL::fileURL("/home/me/Odd \xff name/", true);
    ASSERT_TRUE(settings.setValue(SettingsKeys::defaultDisplayDepth, std::optional<int>(3)));
    ASSERT_TRUE(settings.setValue(SettingsKeys::folderAwaitingFullDiskAccess, std::optional<URL>(awaiting)));
    ASSERT_TRUE(settings.setValue(SettingsKeys::hasOfferedFullDiskAccess, true));
    ASSERT_TRUE(settings.setValue(SettingsKeys::hasLockedSelection, true));
    ASSERT_TRUE(settings.setValue(SettingsKeys::isShowingLargestItems, true));
    ASSERT_TRUE(settings.setValue(SettingsKeys::keptInPlacePath, std::optional<std::string>("/opt/ormivale")));
    ASSERT_TRUE(settings.setValue(SettingsKeys::areAIAssistantsAllowed, true));

    // Parsed values are compared, so key order and spacing in the file do not matter. The stored
    // name "KeptInPlacePath" starts with a capital, unlike the constant that stands for it.
    const auto stored = json::parse(readText(path));
    EXPECT_EQ(stored, json::parse(R"({
        "defaultDisplayDepth": 3,
        "folderAwaitingFullDiskAccess": "file:///home/me/Odd%20%FF%20name/",
        "hasOfferedFullDiskAccess": true,
        "hasLockedSelection": true,
        "isShowingLargestItems": true,
        "KeptInPlacePath": "/opt/ormivale",
        "areAIAssistantsAllowed": true
    })"));
    EXPECT_TRUE(AIAssistantsSetting::isAllowed(path));

    // A new object has no memory of the values set above, so what it returns must come from the
    // file.
    SettingsFile reopened(path);
    EXPECT_EQ(reopened.value(SettingsKeys::defaultDisplayDepth), 3);
    EXPECT_EQ(reopened.value(SettingsKeys::folderAwaitingFullDiskAccess), awaiting);
    EXPECT_EQ(reopened.value(SettingsKeys::keptInPlacePath), "/opt/ormivale");

    // "All levels" is the key's absence, not a stored null.
    ASSERT_TRUE(reopened.setValue(SettingsKeys::defaultDisplayDepth, std::optional<int>()));
    EXPECT_FALSE(json::parse(readText(path)).contains("defaultDisplayDepth"));
    // The first object set this key to 3 itself, yet must see that the other one removed it.
    EXPECT_EQ(settings.value(SettingsKeys::defaultDisplayDepth), std::nullopt);
}

// A write changes one key within the contents it finds, so settings stored by a program with more
// keys survive, nested values included.
TEST(SettingsFile, AWriteKeepsKeysItDoesNotKnow) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    writeText(path, R"({"futureSetting": {"nested": [1, 2, 3]}, "hasLockedSelection": false})");
    SettingsFile settings(path);
    ASSERT_TRUE(settings.setValue(SettingsKeys::hasLockedSelection, true));
    EXPECT_EQ(json::parse(readText(path)),
              json::parse(R"({"futureSetting": {"nested": [1, 2, 3]}, "hasLockedSelection": true})"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask leaves only the permission bits. writeText made the file with the mode the umask
    // allows, often wider than this, so the write itself must bring it to owner-only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Nothing is salvaged from a damaged file: two of these texts contain a true for
// areAIAssistantsAllowed, and it still reads as false. The next write moves the old bytes aside
// and starts again from an empty object.
TEST(SettingsFile, ADamagedFileReadsAsDefaultsAndIsKeptAsideOnWrite) {
    const std::string damagedTexts[] = {
        "{\"areAIAssistantsAllowed\": true",      // cut short
        "[true]",                                 // not an object
        "",                                       // empty
        std::string(2000, '[') + std::string(2000, ']'), // nested beyond what we keep
        "{\"areAIAssistantsAllowed\": true, \"name\": \"\xff\"}", // not UTF-8
    };
    for (const auto& damaged : damagedTexts) {
        testing::TemporaryFolder folder;
        const std::string path = folder / "settings.json";
        writeText(path, damaged);
        SettingsFile settings(path);
        // Only the first 40 characters are printed, since the nested text is 4000 long.
        EXPECT_FALSE(settings.value(SettingsKeys::areAIAssistantsAllowed)) << damaged.substr(0, 40);
        EXPECT_FALSE(AIAssistantsSetting::isAllowed(path));
        EXPECT_EQ(SettingsFile::readContents(path).error().reason, SettingsError::Reason::damaged);

        ASSERT_TRUE(settings.setValue(SettingsKeys::isShowingLargestItems, true));
        // The copy is compared byte for byte, so whatever a user might want to recover by hand is
        // still there.
        EXPECT_EQ(readText(folder / "settings.json.damaged"), damaged);
        // Only the new key is present; no part of the damaged text was merged in.
        EXPECT_EQ(json::parse(readText(path)), json::parse(R"({"isShowingLargestItems": true})"));

        // A second damaged file does not replace the first one kept aside.
        writeText(path, "garbage");
        ASSERT_TRUE(settings.setValue(SettingsKeys::hasLockedSelection, true));
        EXPECT_EQ(readText(folder / "settings.json.damaged"), damaged);
        // The first name is taken, so the next copy gets a numbered one.
        EXPECT_EQ(readText(folder / "settings.json.damaged-2"), "garbage");
    }
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Renaming a new file onto the path would replace the link itself and leave the real file stale.
// The write has to follow the link, or a chain of links, and replace the file at its end.
TEST(SettingsFile, AWriteThroughASymbolicLinkReplacesItsTargetAndKeepsTheLink) {
    const struct {
        const char* link;
        std::string target; // relative to the test folder
        std::string linkText;
        const char* contents; // none: the target is missing
    } cases[] = {
        {"an absolute link", "dotfiles/settings.json", "", R"({"futureSetting": 1})"},
        {"a relative link", "dotfiles/settings.json", "../dotfiles/settings.json", R"({"futureSetting": 1})"},
        {"a link to a link", "dotfiles/real.json", "../dotfiles/settings.json", R"({"futureSetting": 1})"},
        {"a link to a missing file", "dotfiles/settings.json", "../dotfiles/settings.json", nullptr},
    };
    for (const auto& c : cases) {
        testing::TemporaryFolder folder;
        folder.makeFolder("config");
        folder.makeFolder("dotfiles");
        if (c.contents) writeText(folder / c.target, c.contents);
        // Adds the second hop for the chained case: config/settings.json leads to
        // dotfiles/settings.json, which leads to real.json. A relative link text is resolved from
        // the folder holding the link, so the bare name stays within dotfiles.
        if (c.target != "dotfiles/settings.json") {
            ASSERT_EQ(::symlink("real.json", (folder / "dotfiles/settings.json").c_str()), 0);
        }
        // The absolute path is known only once the temporary folder exists, so the table leaves
        // that text empty and it is filled in here.
        const std::string linkText = c.linkText.empty() ? folder / c.target : c.linkText;
        const std::string path = folder / "config/settings.json";
        ASSERT_EQ(::symlink(linkText.c_str(), path.c_str()), 0);

        SettingsFile settings(path);
        ASSERT_TRUE(settings.setValue(SettingsKeys::hasLockedSelection, true)) << c.link;
        struct stat info {};
        // lstat describes the link itself; stat would follow it and report a regular file either
        // way.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.link;
        // With a missing target the write creates it, holding only the new key; otherwise the
        // earlier key is kept.
        const json expected = c.contents ? json::parse(R"({"futureSetting": 1, "hasLockedSelection": true})")
                                         : json::parse(R"({"hasLockedSelection": true})");
        EXPECT_EQ(json::parse(readText(folder / c.target)), expected) << c.link;
        // Neither a temporary file nor a second copy may stay beside the link.
        EXPECT_EQ(entries(folder / "config"), std::vector<std::string>{"settings.json"}) << c.link;
        EXPECT_TRUE(settings.value(SettingsKeys::hasLockedSelection)) << c.link;
    }
}

// A writer that dies before finishing leaves its temporary file behind, and the next successful
// write clears such files. The match has to be narrow, because the folder may hold files of other
// programs.
TEST(SettingsFile, AWriteRemovesTemporaryFilesLeftByAWriterThatDied) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    writeText(path, R"({"futureSetting": 1})");
    // mkstemp replaces six X's with letters and digits, so each of these names has exactly six
    // such characters after "tmp-", the unlikely "XXXXXX" included.
    for (const char* left : {"settings.json.tmp-Ab12Cd", "settings.json.tmp-XXXXXX", "settings.json.tmp-000000"}) {
        writeText(folder / left, "{\"half");
    }
    // Not ours: another file's temporary, a name mkstemp never makes, a folder.
    writeText(folder / "other.json.tmp-Ab12Cd", "kept");
    writeText(folder / "settings.json.tmp-Ab12Cd.bak", "kept");
    folder.makeFolder("settings.json.tmp-FOLDER");

    SettingsFile settings(path);
    ASSERT_TRUE(settings.setValue(SettingsKeys::hasLockedSelection, true));
    // Listed in the sorted order that entries() returns.
    const std::vector<std::string> expected = {"other.json.tmp-Ab12Cd", "settings.json", "settings.json.tmp-Ab12Cd.bak",
                                               "settings.json.tmp-FOLDER"};
    EXPECT_EQ(entries(folder.path()), expected);
}

// Unreadable is kept apart from missing and damaged. A missing file may be created and a damaged
// one moved aside, but here the contents are unknown, so the write is refused and reports why.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverReplaced) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    // A folder in the file's place cannot be read as text even by root, so the test does not
    // depend on permissions.
    folder.makeFolder("settings.json");
    folder.writeFile("settings.json/inside", "kept");
    SettingsFile settings(path);
    EXPECT_FALSE(settings.value(SettingsKeys::hasLockedSelection));
    EXPECT_FALSE(AIAssistantsSetting::isAllowed(path));
    const auto written = settings.setValue(SettingsKeys::hasLockedSelection, true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().reason, SettingsError::Reason::unreadable);
    EXPECT_EQ(readText(folder / "settings.json/inside"), "kept");

    // An ordinary open of a FIFO for reading waits until a writer appears. No writer ever comes
    // here, so the reader must refuse it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
    EXPECT_EQ(SettingsFile::readContents(folder / "fifo.json").error().reason, SettingsError::Reason::unreadable);
    EXPECT_FALSE(AIAssistantsSetting::isAllowed(folder / "fifo.json"));
    EXPECT_EQ(SettingsFile::readContents(folder / "missing.json").error().reason, SettingsError::Reason::missing);
}

// Objects on one path must not keep serving values they read earlier.
TEST(SettingsFile, TwoReadersSeeOneWrite) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    SettingsFile writer(path), reader(path);
    // This first read lets the reader meet the missing file, so the next one shows that it looks
    // again.
    EXPECT_FALSE(reader.value(SettingsKeys::hasLockedSelection));
    ASSERT_TRUE(writer.setValue(SettingsKeys::hasLockedSelection, true));
    EXPECT_TRUE(reader.value(SettingsKeys::hasLockedSelection));
    EXPECT_TRUE(writer.value(SettingsKeys::hasLockedSelection));

    // An edit made in place by another program is seen as well.
    writeText(path, R"({"hasLockedSelection": false})");
    // The edit rewrote the existing file instead of putting a new one in its place, and both
    // objects must still notice it.
    EXPECT_FALSE(reader.value(SettingsKeys::hasLockedSelection));
    EXPECT_FALSE(writer.value(SettingsKeys::hasLockedSelection));
    ::unlink(path.c_str());
    EXPECT_FALSE(reader.value(SettingsKeys::hasLockedSelection));
}

// Each write reads the file, adds a key and stores the whole again. Without exclusion between
// objects, two writers could start from the same contents and the later one would erase the
// other's key.
TEST(SettingsFile, WritersInParallelLoseNoKey) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.json";
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            SettingsFile settings(path); // one object per thread, as separate programs would be
            for (int i = 0; i < 10; ++i) {
                // Thread and index make each key unique, such as "key2-7". A failed ASSERT here
                // leaves only this thread's function, not the test.
                ASSERT_TRUE(settings.setValue("key" + std::to_string(t) + "-" + std::to_string(i), json(i)));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads with ten keys each give 40; a lost update would leave fewer.
    EXPECT_EQ(json::parse(readText(path)).size(), 40u);
}

// Polls every 5 ms for up to 10 seconds, returning as soon as the condition holds. The condition
// runs many times, so it must have no side effects. The last call catches a change that came
// during the final sleep.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

// A change made through the observed object is heard by the time setValue returns, while one made
// through another object may come later and has to be waited for.
TEST(SettingsFile, ObserversHearChangesFromThisObjectAndFromElsewhere) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "config/settings.json";
    SettingsFile observed(path);
    // Changes from elsewhere may be reported on another thread, so the list is touched only under
    // this lock.
    std::mutex mutex;
    std::vector<std::string> heard;
    auto observation = observed.observe([&](const std::string& key) {
        const std::lock_guard lock(mutex);
        heard.push_back(key);
    });
    // Returns a copy made under the lock, so the comparisons below run without holding it.
    auto heardKeys = [&] {
        const std::lock_guard lock(mutex);
        return heard;
    };

    ASSERT_TRUE(observed.setValue(SettingsKeys::hasLockedSelection, true));
    EXPECT_EQ(heardKeys(), std::vector<std::string>{"hasLockedSelection"});
    ASSERT_TRUE(observed.setValue(SettingsKeys::hasLockedSelection, true)); // unchanged: no call
    EXPECT_EQ(heardKeys().size(), 1u);

    SettingsFile elsewhere(path);
    ASSERT_TRUE(elsewhere.setValue(SettingsKeys::areAIAssistantsAllowed, true));
    EXPECT_TRUE(eventually([&] { return heardKeys().size() == 2; }));
    EXPECT_EQ(heardKeys().back(), "areAIAssistantsAllowed");

    // After cancel() neither the change made elsewhere nor an explicit refresh() may reach the
    // callback, so the count stays at 2.
    observation.cancel();
    ASSERT_TRUE(elsewhere.setValue(SettingsKeys::areAIAssistantsAllowed, false));
    observed.refresh();
    EXPECT_EQ(heardKeys().size(), 2u);
}

// Either sign is enough: the marker file exists, or the snap value is set. An empty snap value
// still counts as set and only null means unset, unlike the empty folder variables in the path
// test above.
TEST(AppEdition, ConfinedInsideFlatpakOrSnap) {
    testing::TemporaryFolder folder;
    folder.writeFile("flatpak-info", "[Application]\n");
    const struct {
        std::string marker;
        const char* snap;
        bool sandboxed;
    } cases[] = {
        {folder / "flatpak-info", nullptr, true},
        {folder / "missing", "/snap/ormivale/1", true},
        {folder / "missing", "", true},
        {folder / "missing", nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppEdition::deciding(c.marker, c.snap).isSandboxed, c.sandboxed) << c.marker;
    }
    EXPECT_FALSE(AppEdition::test().isSandboxed);
}

} // namespace
} // namespace ormivale
