/*
 * Checks how a home folder path is tidied, how paths beneath it are shortened to "~", and how the
 * per-user base folders are chosen. The choice of folders receives its environment values and a
 * password lookup as arguments, so those cases do not depend on the machine running them. The last
 * test is the exception, as it reads the real current home and therefore checks only properties
 * that hold for whatever folder is found.
 */
#include "OrmivaleCore/Home/HomeFolder.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(HomeFolder, CanonicalForms) {
    // Only trailing slashes are removed: a path made up of slashes keeps one, and an empty path
    // stays empty instead of becoming the root. The constructor must store the same form, because
    // later comparisons start from it.
    const struct {
        const char* path;
        const char* canonical;
    } cases[] = {
        // "/private" is an ordinary folder on Linux, never another name of "/".
        {"/private/var/folders/xy/", "/private/var/folders/xy"},
        {"/private/tmp//", "/private/tmp"},
        {"/private/tmp/x", "/private/tmp/x"},
        {"/private/var", "/private/var"},
        {"/private/etc/", "/private/etc"},
        {"/private", "/private"},
        {"/private/variable", "/private/variable"},
        {"/private/Users", "/private/Users"},
        {"/", "/"},
        {"///", "/"},
        {"", ""},
        {"/Users/me/", "/Users/me"},
        {"/home/me", "/home/me"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeFolder::canonical(c.path), c.canonical) << c.path;
        EXPECT_EQ(HomeFolder(c.path).path(), c.canonical) << c.path;
    }
}

TEST(HomeFolder, Abbreviating) {
    // A match must end at a component boundary, so "/Users/meow" is left alone. Paths that do not
    // match come back unchanged, trailing slash included, whereas matching ones lose it. With "/"
    // as home only the root itself is shortened. Equivalent spellings can differ in length: the
    // composed "/hé/Ren\xC3\xA9" takes 10 bytes and its decomposed form 12, so the cut cannot be
    // made at the byte length of the home path.
    const struct {
        const char* home;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/Users/me", "/Users/me", "~"},
        {"/Users/me", "/Users/me/", "~"},
        {"/Users/me", "/Users/me/Documents/", "~/Documents"},
        {"/Users/me", "/Users/meow", "/Users/meow"},
        {"/Users/me", "/private/tmp/x/", "/private/tmp/x/"},
        {"/Users/me", "/Users", "/Users"},
        {"/private/tmp/home/", "/tmp/home/a", "/tmp/home/a"},
        {"/private/tmp/home/", "/private/tmp/home/a", "~/a"},
        {"/tmp/home", "/private/tmp/home/a", "/private/tmp/home/a"},
        // Canonically equivalent names match: a precomposed é against e + combining acute.
        {"/home/Ren\xC3\xA9", "/home/Rene\xCC\x81/Music", "~/Music"},
        {"/home/Rene\xCC\x81", "/home/Ren\xC3\xA9", "~"},
        {"/home/Ren\xC3\xA9", "/home/Rene/Music", "/home/Rene/Music"},
        {"/", "/", "~"},
        {"/", "/etc", "/etc"},
        // The home folder's end lies past other decomposed names, at the right slash.
        {"/h\xC3\xA9/Ren\xC3\xA9", "/he\xCC\x81/Rene\xCC\x81/d\xC3\xA9/x", "~/d\xC3\xA9/x"},
        {"/h\xC3\xA9/Ren\xC3\xA9", "/he\xCC\x81/Rene\xCC\x81x/d", "/he\xCC\x81/Rene\xCC\x81x/d"},
        {"/home/me", "/home/me/caf\xC3\xA9", "~/caf\xC3\xA9"},
        {"/home/caf\xC3\xA9", "/home/cafe", "/home/cafe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeFolder(c.home).abbreviating(c.path), c.expected) << c.home << " | " << c.path;
    }
}

TEST(UserFolders, HomeThenBaseFoldersByTheBaseDirectoryRules) {
    // Environment values are listed as home, config, data and cache, with nullptr for an unset
    // variable. A value counts only if it is absolute; an empty or relative one is treated as
    // unset. Home then falls back to the password entry and finally to "/", while each base folder
    // falls back to its default under the chosen home. Thus "/home/me/" with the config value
    // "relative/cfg" gives "/home/me/.config".
    const struct {
        const char* label;
        UserFolders::Environment environment;
        std::optional<std::string> passwordHome;
        UserFolders expected;
        bool asksPasswordDatabase;
    } cases[] = {
        {"$HOME before the password database",
         {"/home/env", nullptr, nullptr, nullptr}, "/home/pw",
         {"/home/env", "/home/env/.config", "/home/env/.local/share", "/home/env/.cache"}, false},
        {"trailing slashes dropped",
         {"/home/env//", "/cfg/", "/xdg/data/", "/custom/cache//"}, "/home/pw",
         {"/home/env", "/cfg", "/xdg/data", "/custom/cache"}, false},
        {"unset $HOME",
         {nullptr, nullptr, nullptr, nullptr}, "/home/pw/",
         {"/home/pw", "/home/pw/.config", "/home/pw/.local/share", "/home/pw/.cache"}, true},
        {"empty $HOME", {"", nullptr, nullptr, nullptr}, "/home/pw", {"/home/pw", "/home/pw/.config", "/home/pw/.local/share", "/home/pw/.cache"}, true},
        {"relative $HOME", {"me", nullptr, nullptr, nullptr}, "/home/pw", {"/home/pw", "/home/pw/.config", "/home/pw/.local/share", "/home/pw/.cache"}, true},
        {"no home anywhere", {nullptr, nullptr, nullptr, nullptr}, std::nullopt, {"/", "/.config", "/.local/share", "/.cache"}, true},
        {"a relative password entry", {nullptr, nullptr, nullptr, nullptr}, "home/pw", {"/", "/.config", "/.local/share", "/.cache"}, true},
        {"the root as home", {"/", nullptr, nullptr, nullptr}, std::nullopt, {"/", "/.config", "/.local/share", "/.cache"}, false},
        {"absolute base folders taken as they are",
         {"/home/me", "/cfg", "/xdg/data", "/custom/cache"}, std::nullopt,
         {"/home/me", "/cfg", "/xdg/data", "/custom/cache"}, false},
        {"relative or empty base folders ignored",
         {"/home/me/", "relative/cfg", "", "relative"}, std::nullopt,
         {"/home/me", "/home/me/.config", "/home/me/.local/share", "/home/me/.cache"}, false},
        {"the root as a base folder", {"/home/me", "/", "//", nullptr}, std::nullopt, {"/home/me", "/", "/", "/home/me/.cache"}, false},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that each case starts from false. The lambda records whether
        // the lookup ran, which shows that a usable $HOME, even "/", avoids asking the password
        // database at all.
        bool asked = false;
        const auto folders = UserFolders::deciding(c.environment, [&] {
            asked = true;
            return c.passwordHome;
        });
        EXPECT_EQ(folders, c.expected) << c.label << ": " << folders.home << " " << folders.config << " "
                                       << folders.data << " " << folders.cache;
        EXPECT_EQ(asked, c.asksPasswordDatabase) << c.label;
    }
}

TEST(UserFolders, Inside) {
    EXPECT_EQ(UserFolders::inside("/home/me/.config", "ormivale/settings.json"), "/home/me/.config/ormivale/settings.json");
    // Joining onto the root must not produce a double slash.
    EXPECT_EQ(UserFolders::inside("/", "ormivale/settings.json"), "/ormivale/settings.json");
}

TEST(HomeFolder, URLIsAFolder) {
    const URL url = HomeFolder("/Users/me").url();
    EXPECT_TRUE(url.hasDirectoryPath());
    EXPECT_EQ(url.path(), "/Users/me");
    // The final slash comes from the directory flag, as the stored path has none.
    EXPECT_EQ(url.absoluteString(), "file:///Users/me/");
}

TEST(HomeFolder, CurrentIsDecidedOnce) {
    const HomeFolder& first = HomeFolder::current();
    // Comparing addresses, not values, shows that both calls return the same object, so references
    // to it can be kept.
    EXPECT_EQ(&first, &HomeFolder::current());
    // Canonicalising a second time must change nothing, which holds whatever the real home is.
    EXPECT_EQ(first.path(), HomeFolder::canonical(first.path()));
}

} // namespace
} // namespace ormivale
