/*
 * The tests pin down how a file kind is chosen from three kinds of evidence: an extension, the
 * first bytes of a file, and a file on disk. For extensions, the built-in tables are asked first
 * and a MIME database second, so some tests pass an empty database to see the tables alone and
 * others load a small one written to a temporary folder. A result of no kind differs from `other`:
 * folders that are not packages and headers without a known signature give none, while a file
 * extension that nothing recognises gives `other`.
 */
#include "OrmivaleCore/FileKinds/FileKind.hpp"
#include "OrmivaleCore/FileKinds/MimeDatabase.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

using namespace std::string_view_literals;

// Turns a result into text for failure messages, with "none" standing for the absent kind, so that
// it can be told from `other`.
std::string describe(std::optional<FileKind> kind) { return kind ? std::string(name(*kind)) : "none"; }

// Raw values must run from 0 without gaps in the order of `allFileKinds`, because the loop uses
// the same index as position and as raw value. A kind inserted in the middle shifts the raw values
// of those after it.
TEST(FileKind, NamesAndRawValues) {
    EXPECT_EQ(allFileKinds.size(), 11u);
    for (size_t index = 0; index < allFileKinds.size(); ++index) {
        EXPECT_EQ(rawValue(allFileKinds[index]), index);
        EXPECT_EQ(fileKindFromRawValue(static_cast<uint8_t>(index)), allFileKinds[index]);
    }
    // With 11 kinds the last raw value is 10, so 11 is the first number that must be refused
    // instead of being cast to a kind that does not exist.
    EXPECT_EQ(fileKindFromRawValue(11), std::nullopt);
    EXPECT_EQ(name(FileKind::diskImages), "Disk Images");
    EXPECT_EQ(description(FileKind::system), "Support Files");
}

TEST(FileKind, TablesHoldTheirEntries) {
    // The exact sizes catch an entry lost or added by accident, so a deliberate change to a table
    // needs its count changed here too.
    EXPECT_EQ(kindsByExtension().size(), 76u);
    EXPECT_EQ(packageKindsByExtension().size(), 21u);
    EXPECT_EQ(fileSignatures().size(), 21u);
    std::set<FileKind> kindsInTable;
    for (const auto& [extension, kind] : kindsByExtension()) {
        kindsInTable.insert(kind);
        // Extensions are looked up in lowered form, so a key with a capital letter in the table
        // could not be found. Only A to Z are checked.
        for (const char c : extension) EXPECT_FALSE(c >= 'A' && c <= 'Z') << extension;
    }
    // Apps, video, audio and archives come only from the MIME database.
    for (const FileKind kind : {FileKind::apps, FileKind::video, FileKind::audio, FileKind::archives}) {
        EXPECT_EQ(kindsInTable.count(kind), 0u) << name(kind);
    }
}

// Without a MIME database only the tables decide; everything else is `other` (or a plain folder).
TEST(FileKind, ExtensionRulesWithoutDatabase) {
    // A default-constructed database knows no types, so "mp3" and "json" fall through to `other`
    // here, although a filled database can place them.
    const MimeDatabase none;
    const struct {
        std::string_view extension;
        bool isDirectory;
        std::optional<FileKind> expected;
    } cases[] = {
        {"", false, FileKind::other},
        {"", true, std::nullopt},
        {"pages", false, FileKind::documents},
        {"pages", true, FileKind::documents},
        {"hdd", false, FileKind::diskImages},
        {"hdd", true, FileKind::diskImages},
        {"photoslibrary", true, FileKind::images},
        {"photoslibrary", false, FileKind::other},
        {"kext", true, FileKind::system},
        {"xcodeproj", true, FileKind::code},
        {"docx", true, std::nullopt},
        {"app", true, std::nullopt},
        {"d", true, std::nullopt},
        {"so", false, FileKind::code},
        {"sqlite-wal", false, FileKind::system},
        {"tmp", false, FileKind::caches},
        {"qcow2", false, FileKind::diskImages},
        {"afphoto", false, FileKind::images},
        {"mp3", false, FileKind::other},
        {"json", false, FileKind::other},
        {"nothingknown", false, FileKind::other},
    };
    // Files and folders are looked up in different tables. "photoslibrary" is known only as a
    // package, so the folder is images and the file is `other`; "docx" is no package, so the
    // folder has no kind; "pages" and "hdd" are in both tables and give the same kind either way.
    for (const auto& c : cases) {
        EXPECT_EQ(fileKindFromExtension(c.extension, c.isDirectory, none), c.expected)
            << c.extension << (c.isDirectory ? " (folder)" : " (file)") << " gave "
            << describe(fileKindFromExtension(c.extension, c.isDirectory, none));
    }
}

// A small database that exercises the order of the system types.
class FixtureDatabase : public ::testing::Test {
protected:
    // The three files are written before `load` is called, so that the database finds globs,
    // parents and icons together. Each test gets a fixture object of its own, and so a fresh
    // folder and database.
    void SetUp() override {
        // Each line holds a weight, a type, a glob and optional flags, where `cs` makes the glob
        // case-sensitive. Two pairs test ties: "vid" goes to the line of weight 80 although the
        // one of weight 50 comes first, and "tie" has 50 twice, so the earlier line wins. The last
        // three lines must add no single extension: one has no glob, one has the weight "5x", and
        // one has a glob with two extensions.
        folder.writeFile("globs2",
                         "# comment\n"
                         "50:audio/x-both:*.both\n"
                         "50:application/json:*.json\n"
                         "50:application/x-yaml:*.yaml\n"
                         "50:text/x-notes:*.notes\n"
                         "50:text/x-csrc:*.c\n"
                         "50:text/x-c++src:*.C:cs\n"
                         "50:image/svg+xml:*.svg\n"
                         "50:application/x-diskish:*.diskish\n"
                         "50:application/vnd.custom-zip:*.czip\n"
                         "50:application/x-sheet:*.sheet\n"
                         "50:application/x-blob:*.blob2\n"
                         "50:video/x-light:*.vid\n"
                         "80:video/x-heavy:*.vid\n"
                         "50:audio/x-first:*.tie\n"
                         "50:video/x-second:*.tie\n"
                         "50:application/x-mystery:*.MyStErY\n"
                         "50:application/x-logbook:*.logbook\n"
                         "50:application/x-docs:*.pages\n"
                         "50:application/x-loop-a:*.loop\n"
                         "50:application/pdf:*.pdf\n"
                         "50:inode/x-weird:*.weird\n"
                         "50:broken line\n"
                         "5x:text/plain:*.bad\n"
                         "50:text/plain:*.tar.gz\n");
        // Each line names a type and then its parent. Most chains make a type fit two groups, so
        // that only the order of the checks can settle the result: the logbook type is a log and,
        // one step further, plain text. The last two lines make each type the parent of the other,
        // which would never end if visited types were not remembered.
        folder.writeFile("subclasses",
                         "audio/x-both video/x-both\n"
                         "video/x-both audio/x-other\n"
                         "application/json application/javascript\n"
                         "application/javascript text/plain\n"
                         "application/x-yaml text/plain\n"
                         "image/svg+xml application/xml\n"
                         "application/xml text/plain\n"
                         "application/x-diskish application/x-raw-disk-image\n"
                         "application/vnd.custom-zip application/zip\n"
                         "application/x-logbook text/x-log\n"
                         "text/x-log text/plain\n"
                         "application/x-loop-a application/x-loop-b\n"
                         "application/x-loop-b application/x-loop-a\n");
        // Icons supply what the parents do not say. The custom zip type descends from zip but
        // carries a document icon, which must count before its archive parent. The sheet type has
        // no parent listed, so its spreadsheet icon is what marks it as a document.
        folder.writeFile("generic-icons",
                         "application/zip:package-x-generic\n"
                         "application/vnd.custom-zip:x-office-document\n"
                         "application/x-sheet:x-office-spreadsheet\n"
                         "application/javascript:text-x-script\n");
        database = MimeDatabase::load(folder.path());
    }

    // Declared before the database, so it is destroyed after it: members go in reverse order.
    testing::TemporaryFolder folder;
    MimeDatabase database;
};

// Each row fits more than one rule or meets an edge of the parser, and `why` names the rule that
// must win. For "json" the chain runs through JavaScript to plain text; were text checked before
// code, it would come out as documents.
TEST_F(FixtureDatabase, ConformanceOrderDecides) {
    const struct {
        std::string_view extension;
        FileKind expected;
        const char* why;
    } cases[] = {
        {"both", FileKind::audio, "audio comes before video"},
        {"json", FileKind::code, "code comes before text"},
        {"yaml", FileKind::code, "YAML is code"},
        {"notes", FileKind::documents, "other text is documents"},
        {"c", FileKind::code, "source code"},
        {"svg", FileKind::images, "images come before XML"},
        {"diskish", FileKind::diskImages, "a kind of raw disk image"},
        {"czip", FileKind::documents, "composite content comes before archives"},
        {"sheet", FileKind::documents, "spreadsheet"},
        {"blob2", FileKind::other, "a type in no group"},
        {"vid", FileKind::video, "the heavier glob wins"},
        {"tie", FileKind::audio, "the first of equal globs wins"},
        {"mystery", FileKind::other, "a glob in capitals matches lowered text"},
        {"logbook", FileKind::system, "a log is support files before text"},
        {"pages", FileKind::documents, "the table before the database"},
        {"loop", FileKind::other, "a subclass cycle ends"},
        {"pdf", FileKind::documents, "PDF"},
        {"weird", FileKind::other, "inode types are not data"},
        {"bad", FileKind::other, "a line with a bad weight is skipped"},
        {"gz", FileKind::other, "only single extensions count"},
        {"dmg", FileKind::diskImages, "the table without a glob"},
        {"unknown", FileKind::other, "nothing knows it"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileKindFromExtension(c.extension, false, database), c.expected)
            << c.extension << ": " << c.why << "; gave " << describe(fileKindFromExtension(c.extension, false, database));
    }
    // A case-sensitive glob in capitals never matches lowered text.
    EXPECT_EQ(database.typeForExtension("c"), "text/x-csrc");
}

// A glob describes files, so a folder called "x.json" must not take its kind from the database,
// even though the same extension gives code for a file.
TEST_F(FixtureDatabase, FoldersAreNeverPackagesByType) {
    for (const std::string_view extension : {"json"sv, "both"sv, "weird"sv, ""sv}) {
        EXPECT_EQ(fileKindFromExtension(extension, true, database), std::nullopt) << extension;
    }
    // "pages" also has a glob in the fixture, but the folder gets its kind from the package table,
    // which needs no database.
    EXPECT_EQ(fileKindFromExtension("pages", true, database), FileKind::documents);
}

// The list starts with the type itself and goes from the nearest ancestor to the farthest, and the
// comparison checks that order.
TEST_F(FixtureDatabase, AncestorsIncludeImplicitParents) {
    const auto ancestors = database.typeAndAncestors("application/json");
    // The last entry appears nowhere in the subclasses file: it is the implicit parent of
    // everything that is a stream of bytes.
    const std::vector<std::string_view> expected = {"application/json", "application/javascript", "text/plain",
                                                    "application/octet-stream"};
    EXPECT_EQ(ancestors, expected);
    // A folder is not a stream of bytes, so inode types get no implicit parent and the list holds
    // just the type.
    EXPECT_EQ(database.typeAndAncestors("inode/directory"), std::vector<std::string_view>{"inode/directory"});
}

// A folder that cannot be read gives an empty database instead of an error, so the tables go on
// working: "docx" is still found, while "mp4" becomes `other` because video comes only from the
// database.
TEST(FileKind, MissingDatabaseIsEmpty) {
    const MimeDatabase database = MimeDatabase::load("/nonexistent/ormivale-mime");
    EXPECT_TRUE(database.isEmpty());
    EXPECT_EQ(fileKindFromExtension("docx", false, database), FileKind::documents);
    EXPECT_EQ(fileKindFromExtension("mp4", false, database), FileKind::other);
}

// The system's own database, where it is installed: the common extensions people keep.
TEST(FileKind, SystemDatabaseKinds) {
    // Without an installed database the test is skipped, since the missing types would say nothing
    // about the rules.
    if (MimeDatabase::shared().isEmpty()) GTEST_SKIP() << "no shared-mime-info database in /usr/share/mime";
    const struct {
        std::string_view extension;
        FileKind expected;
    } cases[] = {
        {"mp3", FileKind::audio},       {"m4a", FileKind::audio},      {"flac", FileKind::audio},
        {"mp4", FileKind::video},       {"mkv", FileKind::video},      {"mov", FileKind::video},
        {"png", FileKind::images},      {"jpg", FileKind::images},     {"svg", FileKind::images},
        {"pdf", FileKind::documents},   {"txt", FileKind::documents},  {"md", FileKind::documents},
        {"odt", FileKind::documents},   {"ods", FileKind::documents},  {"epub", FileKind::documents},
        {"zip", FileKind::archives},    {"gz", FileKind::archives},    {"deb", FileKind::archives},
        {"7z", FileKind::archives},     {"tar", FileKind::archives},   {"iso", FileKind::diskImages},
        {"dmg", FileKind::diskImages},  {"qcow2", FileKind::diskImages}, {"ttf", FileKind::system},
        {"log", FileKind::system},      {"json", FileKind::code},      {"xml", FileKind::code},
        {"yaml", FileKind::code},       {"sh", FileKind::code},        {"py", FileKind::code},
        {"c", FileKind::code},          {"cpp", FileKind::code},       {"rs", FileKind::code},
        {"js", FileKind::code},         {"flatpak", FileKind::apps},   {"appimage", FileKind::apps},
        {"pages", FileKind::documents}, {"db", FileKind::system},      {"zzqqxx", FileKind::other},
    };
    for (const auto& c : cases) {
        // Leaving out the database argument uses the system's one, which is why the test looks at
        // `shared()` first.
        EXPECT_EQ(fileKindFromExtension(c.extension, false), c.expected)
            << c.extension << " gave " << describe(fileKindFromExtension(c.extension, false));
    }
    // Even with the full database, an "app" folder is no package, as the package table does not
    // list it.
    EXPECT_EQ(fileKindFromExtension("app", true), std::nullopt);
}

// The first four bytes before "ftyp" are not looked at: both a size and the text "0123" are
// accepted. The brand is the four bytes from offset 8, and it gives video unless it is a known
// audio or image brand.
TEST(FileKind, HeaderRules) {
    // The `sv` suffix keeps the zero bytes, since a plain C string would end at the first one.
    // Some literals are split because a hex escape takes in every hex digit that follows: the E
    // after "\x7F" and the f after "\x18" would otherwise become part of the number.
    const struct {
        std::string_view header;
        std::optional<FileKind> expected;
        const char* what;
    } cases[] = {
        {"SQLite format 3\0"sv, FileKind::system, "SQLite"},
        {"SQLite format 3\0extra"sv, FileKind::system, "SQLite, longer header"},
        {"SQLite format 3"sv, std::nullopt, "15 bytes leave no room for the zero byte"},
        {"bplist00"sv, FileKind::system, "binary property list"},
        {"\0\0\0\x18" "ftyp"sv, FileKind::video, "8 bytes: empty brand"},
        {"\0\0\0\x18" "ftypM4A "sv, FileKind::audio, "M4A"},
        {"\0\0\0\x18" "ftypM4B "sv, FileKind::audio, "M4B"},
        {"\0\0\0\x18" "ftypheic"sv, FileKind::images, "HEIC"},
        {"\0\0\0\x18" "ftypavif"sv, FileKind::images, "AVIF"},
        {"\0\0\0\x18" "ftypisom"sv, FileKind::video, "a video brand"},
        {"\0\0\0\x18" "ftypzzzz"sv, FileKind::video, "any other brand"},
        {"\0\0\0\x18" "ftypM4"sv, FileKind::video, "a short brand"},
        {"\0\0\0\x18" "ftyphei"sv, FileKind::video, "a short image brand"},
        {"RIFF\0\0\0\0WAVE"sv, FileKind::audio, "WAVE"},
        {"RIFF\0\0\0\0AVI "sv, FileKind::video, "AVI"},
        {"RIFF\0\0\0\0WEBP"sv, FileKind::images, "WebP"},
        {"RIFF\0\0\0\0PK\x03\x04"sv, std::nullopt, "another RIFF form skips the signatures"},
        {"RIFF\0\0\0\0WAV"sv, std::nullopt, "11 bytes: the signatures, none of which match"},
        {"\xCF\xFA\xED\xFE"sv, FileKind::code, "Mach-O 64"},
        {"\xCA\xFE\xBA\xBF"sv, FileKind::code, "fat 64"},
        {"#!/bin/sh\n"sv, FileKind::code, "script"},
        {"%PDF-1.7"sv, FileKind::documents, "PDF"},
        {"\x89PNG\r\n\x1A\n"sv, FileKind::images, "PNG"},
        {"\xFF\xD8\xFF\xE0"sv, FileKind::images, "JPEG"},
        {"GIF89a"sv, FileKind::images, "GIF"},
        {"ID3\x04"sv, FileKind::audio, "MP3"},
        {"fLaC"sv, FileKind::audio, "FLAC"},
        {"\x1A\x45\xDF\xA3"sv, FileKind::video, "Matroska"},
        {"PK\x03\x04\x14\0"sv, FileKind::archives, "zip"},
        {"\x1F\x8B\x08"sv, FileKind::archives, "gzip"},
        {"\xFD" "7zXZ\0\0"sv, FileKind::archives, "xz"},
        {"\xFD" "7zXZ"sv, std::nullopt, "xz cut short"},
        {"BZh9"sv, FileKind::archives, "bzip2"},
        {"7z\xBC\xAF\x27\x1C"sv, FileKind::archives, "7z"},
        {"\x28\xB5\x2F\xFD"sv, FileKind::archives, "Zstandard"},
        {"\x7F" "ELF\x02\x01\x01"sv, FileKind::code, "ELF executable or library"},
        {"\x7F" "EL"sv, std::nullopt, "ELF cut short"},
        {"\x7F" "ELG"sv, std::nullopt, "unknown"},
        {"#"sv, std::nullopt, "one byte"},
        {""sv, std::nullopt, "empty"},
        {"0123456789abcdef%PDF"sv, std::nullopt, "only the first 16 bytes count"},
        {"0123ftyp89abcdefM4A "sv, FileKind::video, "brand inside the first 16 bytes"},
    };
    // A RIFF header is settled by its form at offset 8 once 12 bytes are there, and an unknown
    // form gives none at once. In the last row the brand is "89ab", because "M4A " starts at
    // offset 16, just past the bytes that count, so the result is video and not audio.
    for (const auto& c : cases) {
        EXPECT_EQ(fileKindFromHeader(c.header), c.expected) << c.what << " gave " << describe(fileKindFromHeader(c.header));
    }
}

// Checks which files are opened at all, as well as what their bytes mean. Whatever is not a
// readable regular file, or lies in an excluded folder, gives none.
TEST(FileKind, ContentsOfFiles) {
    testing::TemporaryFolder folder;
    folder.writeFile("script", "#!/bin/sh\necho hello\n");
    // The extension of this name is "6", which says nothing, so only the contents can show that it
    // is code.
    folder.writeFile("libfoo.so.6", "\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0 and the rest"sv);
    folder.writeFile("archive", "PK\x03\x04 and more than sixteen bytes of zip"sv);
    folder.writeFile("database", "SQLite format 3\0 page data"sv);
    folder.writeFile("empty", "");
    folder.writeFile("plain", "just some words");
    // The target is relative to the folder of the link, so it does reach the script. A result of
    // none therefore shows that the link is not followed, as following it would give code.
    ASSERT_EQ(symlink("script", (folder / "link").c_str()), 0);
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so code
    // that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0644), 0);
    folder.makeFolder("folder");
    folder.makeFolder("Library");
    // The same PNG bytes are written below both container folders and directly in Library, so only
    // the path can make the results differ. Parents are made before the folders inside them.
    folder.makeFolder("Library/Group Containers");
    folder.writeFile("Library/Group Containers/image", "\x89PNG\r\n\x1A\n"sv);
    folder.makeFolder("Library/Containers");
    folder.writeFile("Library/Containers/image", "\x89PNG\r\n\x1A\n"sv);
    folder.writeFile("Library/image", "\x89PNG\r\n\x1A\n"sv);

    const struct {
        const char* name;
        std::optional<FileKind> expected;
    } cases[] = {
        {"script", FileKind::code},
        {"libfoo.so.6", FileKind::code},
        {"archive", FileKind::archives},
        {"database", FileKind::system},
        {"empty", std::nullopt},
        {"plain", std::nullopt},
        {"link", std::nullopt},
        {"pipe", std::nullopt},
        {"folder", std::nullopt},
        {"missing", std::nullopt},
        {"Library/Group Containers/image", std::nullopt},
        {"Library/Containers/image", std::nullopt},
        {"Library/image", FileKind::images},
    };
    // "missing" is never created, so it covers the failing open, which must give none just as an
    // empty file does.
    for (const auto& c : cases) {
        EXPECT_EQ(fileKindFromContents(URL::fileURL(folder / c.name)), c.expected) << c.name;
    }
}

} // namespace
} // namespace ormivale
