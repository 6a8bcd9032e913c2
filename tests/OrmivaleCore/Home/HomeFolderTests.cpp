#include "OrmivaleCore/Home/HomeFolder.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(HomeFolder, CanonicalForms) {
    const struct {
        const char* path;
        const char* canonical;
    } cases[] = {
        {"/private/var/folders/xy/", "/var/folders/xy"},
        {"/private/tmp//", "/tmp"},
        {"/private/var", "/var"},
        {"/private/etc/", "/etc"},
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
        {"/private/tmp/home/", "/tmp/home/a", "~/a"},
        {"/private/tmp/home/", "/private/tmp/home/a", "~/a"},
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

TEST(HomeFolder, SourcesInOrder) {
    const struct {
        const char* fixedHome;
        std::optional<std::string> passwordHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/private/tmp/home/", "/home/pw", "/home/env", "/tmp/home"},
        {"", "/home/pw", "/home/env", ""},
        {nullptr, "/home/pw/", "/home/env", "/home/pw"},
        {nullptr, std::nullopt, "/home/env", "/home/env"},
        {nullptr, std::nullopt, nullptr, "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HomeFolder::deciding(c.fixedHome, c.passwordHome, c.home).path(), c.expected) << c.expected;
    }
}

TEST(HomeFolder, URLIsAFolder) {
    const URL url = HomeFolder("/Users/me").url();
    EXPECT_TRUE(url.hasDirectoryPath());
    EXPECT_EQ(url.path(), "/Users/me");
    EXPECT_EQ(url.absoluteString(), "file:///Users/me/");
}

TEST(HomeFolder, CurrentIsDecidedOnce) {
    const HomeFolder& first = HomeFolder::current();
    EXPECT_EQ(&first, &HomeFolder::current());
    EXPECT_EQ(first.path(), HomeFolder::canonical(first.path()));
}

} // namespace
} // namespace ormivale
