/*
 * Checks how file paths are normalised, compared, split and turned into percent-encoded URL text
 * and back, and how invalid UTF-8 is replaced. Each test builds its own values from literals, so
 * no state passes between them and their order does not matter. A URL keeps its path bytes apart
 * from a directory flag, and that flag brings the trailing slash back in the text form.
 */
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

TEST(URL, StandardisesPaths) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"/a/b/../c", "/a/c"}, {"/a/./b//c/", "/a/b/c"}, {"/..", "/"}, {"/a/..", "/"}, {"//", "/"}, {"/a/b/..", "/a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(URL::fileURL(c.input).standardized().path(), c.expected) << c.input;
    }
}

// Containment goes by whole components, so "/ab" is not inside "/a", and a path counts as inside
// itself.
TEST(URL, PathInsidePath) {
    const struct {
        const char* inner;
        const char* outer;
        bool inside;
    } cases[] = {
        {"/a/b", "/a", true},   {"/a", "/a", true},   {"/ab", "/a", false}, {"/a", "/a/b", false},
        {"/anything", "/", true}, {"/", "/", true}, {"/a/b/c", "/a/b", true}, {"relative", "/", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isPathInside(c.inner, c.outer), c.inside) << c.inner << " in " << c.outer;
    }
    // The raw text does not start with "/a/c", so this holds only if the ".." is resolved before
    // comparing.
    EXPECT_TRUE(URL::fileURL("/a/b/../c").isInside(URL::fileURL("/a/c")));
}

TEST(URL, ComponentsAndDirectoryFlag) {
    // The explicit false wins over the trailing slash, which the path drops; without that argument
    // the slash sets the flag.
    const URL folder = URL::fileURL("/home/user/", false);
    EXPECT_EQ(folder.path(), "/home/user");
    EXPECT_FALSE(folder.hasDirectoryPath());
    EXPECT_TRUE(URL::fileURL("/home/user/").hasDirectoryPath());

    const URL file = folder.appendingPathComponent("notes.txt", false);
    EXPECT_EQ(file.path(), "/home/user/notes.txt");
    EXPECT_EQ(file.lastPathComponent(), "notes.txt");
    EXPECT_EQ(file.pathExtension(), "txt");
    EXPECT_EQ(file.deletingLastPathComponent().path(), "/home/user");
    EXPECT_TRUE(file.deletingLastPathComponent().hasDirectoryPath());
    EXPECT_EQ(URL::fileURL("/").lastPathComponent(), "/");
    EXPECT_EQ(URL::fileURL("/").deletingLastPathComponent().path(), "/");
    EXPECT_EQ(URL::fileURL("/").appendingPath("a/b", true).path(), "/a/b");
    EXPECT_EQ(URL::fileURL("/x/.profile").pathExtension(), "");
}

TEST(URL, FileURLStringRoundTripsArbitraryBytes) {
    // The explicit length of 17 counts raw bytes, including a lone 0xFF that is not valid UTF-8,
    // so the encoding has to work byte by byte.
    const std::string bytes = std::string("/tmp/caf\xC3\xA9 \xFF%#?/x", 17);
    const URL url = URL::fileURL(bytes, true);
    const std::string text = url.absoluteString();
    EXPECT_EQ(text, "file:///tmp/caf%C3%A9%20%FF%25%23%3F/x/");
    const auto back = URL::fromFileURLString(text);
    // ASSERT stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path(), bytes);
    EXPECT_TRUE(back->hasDirectoryPath());

    for (const char* bad : {"http://x/y", "file://%", "file:///a%2", "file:///a%zz", "file://host/x"}) {
        EXPECT_FALSE(URL::fromFileURLString(bad).has_value()) << bad;
    }
}

TEST(UTF8, DecodingReplacesInvalidBytesOnly) {
    // Replacement follows the longest valid prefix: E2 82 could begin a character and yields one
    // U+FFFD, while ED cannot be followed by A0, so each of those three bytes yields its own. The
    // literal "a\xFF" "b" is split because the hex escape would otherwise swallow the b.
    const struct {
        std::string input;
        std::string expected;
        bool valid;
    } cases[] = {
        {"plain", "plain", true},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b", false},
        {"\xE2\x82", "\xEF\xBF\xBD", false},                // truncated sequence: one replacement
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false}, // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},    // overlong
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUTF8Replacing(c.input), c.expected);
        EXPECT_EQ(isValidUTF8(c.input), c.valid);
    }
    EXPECT_EQ(URL::fileURL("/a/\xFF").displayPath(), "/a/\xEF\xBF\xBD");
}

} // namespace
} // namespace ormivale
