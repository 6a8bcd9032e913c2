/*
 * Checks how a folder's size is measured and how the result is put into words and JSON. The
 * formatting tests build a FolderSize directly and compare its sentence and JSON with fixed
 * values. The tests of refusals and failures pass FolderSize::measure a function in place of the
 * disk scan, which shows when the scan is reached and how its failures come back. The last test
 * runs the real disk measurement and holds it against FileScanner on the same folder.
 */
#include "Ormivale/FolderSize/FolderSize.hpp"
#include "OrmivaleCore/FileTree/FileNode.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "Support/TemporaryFolder.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// The locale is fixed so that the expected texts, such as "1.5 GB", don't change with the language
// settings of the machine.
const FileSizeFormatStyle english = FileSizeFormatStyle::file().withLocale("en_US");

TEST(FolderSizeTest, Sentences) {
    struct Case {
        std::string name;
        int64_t size;
        ptrdiff_t unreadable;
        std::string expected;
    };
    // An unreadable count of 0 gives a plain statement. From 1 on the size is only a lower bound,
    // so the sentence says "at least" and adds how many folders are left out, with singular and
    // plural worded apart.
    const std::vector<Case> cases{
        {"Projects", 1'500'000'000, 0, "Projects takes up 1.5 GB."},
        {"Empty", 0, 0, "Empty takes up " + english.format(0) + "."},
        {"Projects", 1'500'000'000, 1,
         "Projects takes up at least 1.5 GB. Ormivale couldn\u2019t read 1 folder inside, so the size leaves it out."},
        {"Projects", 1'500'000'000, 3,
         "Projects takes up at least 1.5 GB. Ormivale couldn\u2019t read 3 folders inside, so the size leaves them out."},
        // Names are outside input: an escape sequence or a direction override must not reach a
        // terminal as itself.
        {"evil\x1B[2Jname", 1000, 0, "evil\u241B[2Jname takes up " + english.format(1000) + "."},
        {"abc\u202Etxt.exe", 1000, 0, "abc\uFFFDtxt.exe takes up " + english.format(1000) + "."},
        {"bad\xFFutf8", 1000, 0, "bad\uFFFDutf8 takes up " + english.format(1000) + "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        EXPECT_EQ((FolderSize{c.name, "/x/" + c.name, c.size, c.unreadable}.sentence(english)), c.expected);
    }
}

TEST(FolderSizeTest, JSONCarriesTheNumbersAndOnlyPlainASCII) {
    const FolderSize size{"caf\xC3\xA9\x1B", "/srv/caf\xC3\xA9\x1B", 1'503'232, 2};
    const std::string text = size.json(english);
    // Where char is signed, the bytes of a UTF-8 sequence are negative and fail the lower bound;
    // where it is unsigned, they fail the upper one. Control characters, line breaks included,
    // fail the lower bound too.
    for (const char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
    const auto object = nlohmann::json::parse(text);
    EXPECT_EQ(object["size"], 1'503'232);
    EXPECT_EQ(object["unreadableFolderCount"], 2);
    EXPECT_EQ(object["name"], "caf\xC3\xA9\x1B");
    EXPECT_EQ(object["path"], "/srv/caf\xC3\xA9\x1B");
    EXPECT_EQ(object["sentence"], size.sentence(english));
    // The URL escapes the path byte by byte, so the two bytes C3 A9 become %C3%A9 and the escape
    // character becomes %1B. The slash at the end marks a folder.
    EXPECT_EQ(object["url"], "file:///srv/caf%C3%A9%1B/");
}

// A name that is no UTF-8 shows with U+FFFD in "name" and "path"; "url" keeps its exact bytes.
TEST(FolderSizeTest, JSONKeepsTheExactBytesOfAPathThatIsNoUTF8) {
    const FolderSize size{"bad\xFF name", "/srv/bad\xFF name", 4096, 0};
    const auto object = nlohmann::json::parse(size.json(english));
    EXPECT_EQ(object["path"], "/srv/bad\uFFFD name");
    // Checked first because get<std::string>() below throws when the value is of another type.
    ASSERT_TRUE(object["url"].is_string());
    EXPECT_EQ(object["url"], "file:///srv/bad%FF%20name/");
    const auto url = URL::fromFileURLString(object["url"].get<std::string>());
    ASSERT_TRUE(url);
    // Reading the URL back must give the path as it was, with the byte FF restored and without the
    // slash that "url" has at its end.
    EXPECT_EQ(url->path(), size.path);
}

TEST(FolderSizeTest, Refusals) {
    const TemporaryFolder temporary;
    temporary.makeFolder("folder");
    temporary.writeFile("file", "x");
    ASSERT_EQ(::symlink((temporary / "folder").c_str(), (temporary / "link").c_str()), 0);
    ASSERT_EQ(::symlink((temporary / "nowhere").c_str(), (temporary / "dangling").c_str()), 0);

    int measured = 0;
    // Stands for the disk scan: it counts its calls and returns an empty folder node named after
    // the URL it is given.
    const FolderSize::Measure counting = [&](const URL& folder, std::stop_token) -> Expected<FileNode, ScanFailure> {
        ++measured;
        return FileNode(folder.lastPathComponent(), folder, true, 0, false, false, false, std::nullopt, std::nullopt, {});
    };
    struct Case {
        std::string relative;
        std::optional<ScanFolderError> expected;
    };
    // "file/below" leads through a regular file, so it counts as not a folder rather than as
    // missing. A link whose target is gone is reported like a name that doesn't exist.
    const std::vector<Case> cases{
        {"file", ScanFolderError::notAFolder},
        {"file/below", ScanFolderError::notAFolder},
        {"vanished", ScanFolderError::cantOpen},
        {"dangling", ScanFolderError::cantOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const auto result = FolderSize::measure(URL::fileURL(temporary / c.relative), counting, {});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().error, c.expected);
    }
    EXPECT_EQ(measured, 0) << "nothing is measured for an item that is not a folder";

    // A link to a folder is measured as the folder, under the name it was given.
    const auto linked = FolderSize::measure(URL::fileURL(temporary / "link"), counting, {});
    // The counter goes from 0 to 1 here, which shows that the refusals above ended before the
    // measuring function was called.
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->name, "link");
    EXPECT_EQ(measured, 1);
}

TEST(FolderSizeTest, FailuresOfTheMeasurement) {
    const TemporaryFolder temporary;
    const URL folder = URL::fileURL(temporary.path());
    const auto failing = [](ScanFailure failure) -> FolderSize::Measure {
        // The failure is captured by value because the returned function outlives the parameter it
        // came from.
        return [failure](const URL&, std::stop_token) -> Expected<FileNode, ScanFailure> { return Unexpected(failure); };
    };
    const auto denied = FolderSize::measure(folder, failing(ScanFailure::failed(ScanError::permissionDenied(folder))), {});
    ASSERT_FALSE(denied);
    // The scanner's permission error is reported as cantOpen, the same error a vanished folder
    // gives.
    EXPECT_EQ(denied.error().error, ScanFolderError::cantOpen);
    const auto cancelled = FolderSize::measure(folder, failing(ScanFailure::cancelled()), {});
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().error, std::nullopt) << "cancellation passes through";
}

TEST(FolderSizeTest, AgreesWithTheCoreScanner) {
    const TemporaryFolder temporary;
    temporary.makeFolder("Projects");
    temporary.makeFolder("Projects/sub");
    temporary.writeFile("Projects/a.bin", size_t(200'000));
    temporary.writeFile("Projects/sub/b.bin", size_t(70'000));
    const URL projects = URL::fileURL(temporary / "Projects");
    const auto size = FolderSize::measure(projects, FolderSize::diskMeasure(), {});
    ASSERT_TRUE(size);
    const auto core = FileScanner::liveValue().measure(projects);
    ASSERT_TRUE(core);
    EXPECT_EQ(size->size, core->size());
    // The files hold 200,000 + 70,000 bytes. The lower bound leaves room for a disk that allots
    // more than a file's length; the comparison with the scanner settles the exact figure.
    EXPECT_GE(size->size, 270'000);
    EXPECT_EQ(size->unreadableFolderCount, 0);
    EXPECT_EQ(size->name, "Projects");
}

} // namespace
} // namespace ormivale
