/*
 * Checks how system errors become scan errors and how these read as messages. fromUnderlying()
 * takes a folder with either an error code or a ready sentence and picks the kind of error;
 * errorDescription() then puts the folder's last name into the wording for that kind. Comparison
 * covers the kind, the folder and the reason, which lets the tests hold whole errors against each
 * other.
 */
#include "OrmivaleCore/Scanning/ScanError.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace ormivale {
namespace {

const URL photos = URL::fileURL("/home/ana/Photos", true);

TEST(ScanError, FromSystemErrors) {
    // EPERM and EACCES stay apart because their messages give different advice. ENOENT and ENOTDIR
    // share one text, as either can mean that the folder is no longer there. The other two codes
    // take the system's own wording with a full stop added.
    const struct {
        int code;
        ScanError expected;
    } cases[] = {
        {EPERM, ScanError::protectedByMacOS(photos)},
        {EACCES, ScanError::permissionDenied(photos)},
        {ENOENT, ScanError::unreadable(photos, "It may have been moved or deleted, or its disk disconnected. Scan it "
                                               "from where it is now, or choose another folder.")},
        {ENOTDIR, ScanError::unreadable(photos, "It may have been moved or deleted, or its disk disconnected. Scan it "
                                                "from where it is now, or choose another folder.")},
        {EIO, ScanError::unreadable(photos, "Input/output error.")},
        {ELOOP, ScanError::unreadable(photos, "Too many levels of symbolic links.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScanError::fromUnderlying(photos, POSIXError{c.code}), c.expected) << c.code;
    }
    // A sentence handed over as a string becomes the reason unchanged.
    EXPECT_EQ(ScanError::fromUnderlying(photos, std::string("The scan stopped.")),
              ScanError::unreadable(photos, "The scan stopped."));
}

TEST(ScanError, Messages) {
    // Two rows have unusual names: the byte E9 alone is not valid UTF-8 and shows as the
    // replacement character U+FFFD, and the root, which has no last name, shows as a slash.
    const struct {
        ScanError error;
        const char* message;
    } cases[] = {
        {ScanError::permissionDenied(photos),
         "Ormivale doesn\u2019t have permission to read \u201CPhotos\u201D. Change its permissions in the file "
         "manager\u2019s Properties window, or choose another folder."},
        {ScanError::protectedByMacOS(photos),
         "The system keeps \u201CPhotos\u201D private. Allow Ormivale to read it in the system\u2019s security "
         "settings, then choose the folder again."},
        {ScanError::fromUnderlying(photos, POSIXError{ENOENT}),
         "Ormivale couldn\u2019t read \u201CPhotos\u201D. It may have been moved or deleted, or its disk "
         "disconnected. Scan it from where it is now, or choose another folder."},
        {ScanError::fromUnderlying(photos, POSIXError{EIO}),
         "Ormivale couldn\u2019t read \u201CPhotos\u201D. Input/output error."},
        {ScanError::tooManyNames(photos),
         "\u201CPhotos\u201D holds too many items for one scan. Scan a folder inside it instead."},
        {ScanError::tooManyNames(URL::fileURL("/mnt/caf\xE9", true)),
         "\u201Ccaf\uFFFD\u201D holds too many items for one scan. Scan a folder inside it instead."},
        {ScanError::permissionDenied(URL::fileURL("/", true)),
         "Ormivale doesn\u2019t have permission to read \u201C/\u201D. Change its permissions in the file "
         "manager\u2019s Properties window, or choose another folder."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.errorDescription(), c.message);
}

// A name of any length (here a mebibyte, as a settings file may hold) shows its start and end in
// a message of bounded length, cut between characters.
TEST(ScanError, MessagesShowABoundedPartOfALongName) {
    // Each euro sign takes three bytes in UTF-8, so a cut counted in bytes could fall inside one.
    const std::string name = std::string(600'000, 'a') + std::string(600'000, 'b') + "\u20AC\u20AC";
    // 80 characters from the start, the ellipsis, then 77 + 2 from the end: 160 characters in all.
    const std::string shown = std::string(80, 'a') + "\u2026" + std::string(77, 'b') + "\u20AC\u20AC";
    EXPECT_EQ(ScanError::unreadable(URL::fileURL("/" + name, true), "Input/output error.").errorDescription(),
              "Ormivale couldn\u2019t read \u201C" + shown + "\u201D. Input/output error.");
    // A name of exactly the limit is shown whole, without an ellipsis.
    const std::string longest(messageNameLimit, 'n');
    EXPECT_EQ(ScanError::tooManyNames(URL::fileURL("/" + longest, true)).errorDescription(),
              "\u201C" + longest + "\u201D holds too many items for one scan. Scan a folder inside it instead.");
}

TEST(ScanError, Equality) {
    const URL other = URL::fileURL("/home/ana/Music", true);
    // Same kind and folder, so the reason alone makes these differ.
    EXPECT_NE(ScanError::unreadable(photos, "One."), ScanError::unreadable(photos, "Two."));
    // The second URL is built separately: equality goes by the folder's value, not by sharing one
    // object.
    EXPECT_EQ(ScanError::protectedByMacOS(photos), ScanError::protectedByMacOS(URL::fileURL("/home/ana/Photos", true)));
    EXPECT_NE(ScanError::protectedByMacOS(photos), ScanError::protectedByMacOS(other));
    // Same folder, so the kind alone makes these differ.
    EXPECT_NE(ScanError::protectedByMacOS(photos), ScanError::permissionDenied(photos));
    EXPECT_NE(ScanError::tooManyNames(photos), ScanError::unreadable(photos, ""));
}

} // namespace
} // namespace ormivale
