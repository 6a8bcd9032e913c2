/*
 * Tests saving a scan to an SQLite file and reading it back. A small sample is written, its file
 * is often changed through a separate connection, and then it is read again, so each case differs
 * from a sound file in a known way. The sqlite3 command-line tool serves as a second witness for
 * the stored format. Other tests check that reading leaves the file and its folder unchanged, that
 * a read stays with the file it opened, and that a failed write leaves the destination as it was.
 */
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"
#include "SampleRecords.hpp"
#include "Support/TemporaryFolder.hpp"
#include "Support/Unprivileged.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

namespace ormivale {
namespace {

using testing::TemporaryFolder;
using Seconds = SavedScanFile::Seconds;

// --- Fixtures ---

struct Sample {
    SavedScanFile::Facts facts;
    FileRecords records = testing::smallRecords();
    // One byte for each item, in the order root, a, b, c. The low bits are an index into a block
    // of kindTotals: 1 for b and 4 for c. The bytes are 0x84, 0x84, 0x01 and 0x44.
    std::vector<uint8_t> kindValues{0x80 | 4, 0x80 | 4, 1, 0x40 | 4};
    // Names the owner of each block of kindTotals, in the same order: 0 is root and 1 is a.
    std::vector<uint32_t> kindTotalFolders{0, 1};
    // Two blocks of 11 values, one for each entry of kindTotalFolders. The block of entry n starts
    // at 11 * n, so index 4 of folder a is at 11 + 4 = 15.
    std::vector<int64_t> kindTotals = [] {
        std::vector<int64_t> totals(22, 0);
        totals[1] = 10, totals[4] = 20; // root: video 10, documents 20
        totals[11 + 4] = 20;            // a: documents 20
        return totals;
    }();

    Sample() {
        // The accent, the space and the percent sign each have to be escaped in the stored URL,
        // where this path becomes caf%C3%A9%20100%25.
        facts.rootURL = URL::fileURL(std::string("/home/user/caf\xC3\xA9 100%/root"), true);
        // Half a second is exact in binary, so the date survives its trip through a REAL column
        // without rounding.
        facts.date = SavedScanFile::Date(std::chrono::seconds(1'700'000'000) + std::chrono::milliseconds(500));
        // The quote in the first field would break any SQL text it was pasted into. The event
        // number is above the largest signed 64-bit value, so it is stored as a negative integer
        // and must come back unsigned.
        facts.changesSince = ChangeHistoryMark{"store-1'); DROP TABLE scan; --", 0x8000000000000001ULL,
                                                "home/user/root"};
        facts.scanTime = Seconds(1.5);
    }

    SavedScanFile::KindColumns kinds() const { return {kindValues, kindTotalFolders, kindTotals}; }

    // A failed assertion here ends only this function, not the test that called it.
    void write(const std::string& path) const {
        auto written = SavedScanFile::write(URL::fileURL(path), facts, records, kinds());
        ASSERT_TRUE(written) << written.error().description();
    }
};

// Opens with create access, so a path that does not exist becomes a new, empty database. Returns
// null after recording a failure.
std::shared_ptr<SQLiteDatabase> openForEditing(const std::string& path) {
    auto database = SQLiteDatabase::open(URL::fileURL(path), SQLiteDatabase::Access::readWriteCreate);
    if (!database) {
        ADD_FAILURE() << database.error().description;
        return nullptr;
    }
    return *database;
}

// The connection is closed on return, so whatever reads the file next finds the change finished.
void execute(const std::string& path, const std::string& sql) {
    auto database = openForEditing(path);
    ASSERT_TRUE(database);
    auto done = database->execute(sql);
    ASSERT_TRUE(done) << sql << ": " << done.error().description;
}

// Joins the parts by part number, whatever order the rows are stored in. A column that is not in
// the file gives an empty vector.
std::vector<std::byte> columnBytes(const std::string& path, const std::string& name) {
    std::vector<std::byte> bytes;
    auto database = openForEditing(path);
    if (!database) return bytes;
    auto parts = database->statement("SELECT bytes FROM columns WHERE name = ? ORDER BY part");
    EXPECT_TRUE(parts && parts->bindText(name, 1));
    while (true) {
        auto row = parts->step();
        if (!row || !*row) break;
        const auto part = parts->blob(0);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    return bytes;
}

// Replaces a column by one part holding `bytes`.
void setColumn(const std::string& path, const std::string& name, std::span<const std::byte> bytes,
               int64_t elementSize) {
    // The old parts go first, because the primary key (name, part) would refuse a second part 0.
    // Deleting a column that does not exist removes nothing and still succeeds, so this can also
    // add a new column.
    auto database = openForEditing(path);
    ASSERT_TRUE(database);
    auto remove = database->statement("DELETE FROM columns WHERE name = ?");
    // The step counts as true because it succeeded; the bool inside the result is false, since a
    // DELETE gives no row.
    ASSERT_TRUE(remove && remove->bindText(name, 1) && remove->step());
    auto insert = database->statement("INSERT INTO columns (name, part, element_size, bytes) VALUES (?, 0, ?, ?)");
    ASSERT_TRUE(insert && insert->bindText(name, 1) && insert->bindInteger(elementSize, 2) &&
                insert->bindBlobInPlace(bytes, 3));
    auto stepped = insert->step();
    ASSERT_TRUE(stepped) << stepped.error().description;
}

// The element size in the row follows from the vector's type. Passing int64_t values for a column
// of 4-byte elements therefore writes a wide column that says so.
template <typename Element>
void setColumn(const std::string& path, const std::string& name, const std::vector<Element>& values) {
    setColumn(path, name, std::as_bytes(std::span(values)), sizeof(Element));
}

template <typename Element>
std::vector<Element> column(const std::string& path, const std::string& name) {
    const auto bytes = columnBytes(path, name);
    // The division drops bytes left over after the last whole element. The values are then copied
    // in this machine's byte order, which matches the file on a little-endian machine.
    std::vector<Element> values(bytes.size() / sizeof(Element));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(Element));
    return values;
}

// Turns a version-3 file into the version-1 layout: four per-item folder columns.
void makeVersion1(const std::string& path) {
    // Both columns are read before anything is changed, since the last step deletes them.
    const auto rows = column<uint32_t>(path, "folderRows");
    const auto folders = column<FileRecords::Folder>(path, "folders");
    std::vector<uint32_t> firstChildren, childCounts, itemCounts, unreadable;
    for (const uint32_t row : rows) {
        // An item without a folder row gets a folder of zeros, so the four columns have one entry
        // for each item. For the sample the first children become 1, 3, 0, 0 and the child counts
        // 2, 1, 0, 0.
        const auto folder = row == FileRecords::none ? FileRecords::Folder{} : folders[row];
        firstChildren.push_back(folder.firstChild);
        childCounts.push_back(folder.childCount);
        itemCounts.push_back(folder.itemCount);
        unreadable.push_back(folder.unreadableFolderCount);
    }
    setColumn(path, "firstChildren", firstChildren);
    setColumn(path, "childCounts", childCounts);
    setColumn(path, "itemCounts", itemCounts);
    setColumn(path, "unreadableFolderCounts", unreadable);
    // Without its new columns and with version 1 in the header, the file can only be read through
    // the four columns added above.
    execute(path, "DELETE FROM columns WHERE name IN ('folderRows', 'folders'); PRAGMA user_version = 1;");
}

// Collects the command's standard output. If the command cannot be started the result is empty,
// which then fails the caller's comparison with the expected text.
std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer{};
    size_t read;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), read);
    pclose(pipe);
    return output;
}

// Lists hidden files too, so a leftover temporary file shows whatever its name. The names are
// sorted because readdir promises no order.
std::vector<std::string> folderEntries(const std::string& path) {
    std::vector<std::string> names;
    DIR* folder = opendir(path.c_str());
    if (!folder) return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// --- Round trips ---

TEST(SavedScanFile, ReadsBackWhatItWrote) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    const Sample sample;
    sample.write(path);

    auto read = SavedScanFile::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    EXPECT_EQ(read->facts, sample.facts);
    EXPECT_EQ(read->records, sample.records);
    EXPECT_EQ(read->kindValues, sample.kindValues);
    EXPECT_EQ(read->kindTotalFolders, sample.kindTotalFolders);
    EXPECT_EQ(read->kindTotals, sample.kindTotals);
    // scanTime opens the file by itself, apart from the full read above, and has to agree with it.
    EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(path)), Seconds(1.5));
}

TEST(SavedScanFile, OptionalFactsAndTotalsStayAbsent) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    Sample sample;
    sample.facts.changesSince.reset();
    sample.facts.scanTime.reset();
    sample.kindTotalFolders.clear();
    sample.kindTotals.clear();
    sample.write(path);

    // quote() prints NULL as a word. Without it the shell would show an empty field, which could
    // not be told from an empty text.
    const std::string rows = runCommand("sqlite3 '" + path +
                                        "' \"SELECT quote(events_uuid), quote(event_id), quote(volume_path), "
                                        "quote(scan_seconds) FROM scan; SELECT count(*) FROM columns WHERE name "
                                        "LIKE 'kindTotal%';\"");
    // Empty totals leave no row behind, unlike an empty column of the records, which is stored as
    // one empty part.
    EXPECT_EQ(rows, "NULL|NULL|NULL|NULL\n0\n");

    auto read = SavedScanFile::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    EXPECT_EQ(read->facts, sample.facts);
    EXPECT_TRUE(read->kindTotalFolders.empty());
    EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(path)), std::nullopt);
}

TEST(SavedScanFile, TheFileIsExactlyTheFormat) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    Sample sample;
    sample.write(path);

    const std::string header = runCommand("sqlite3 '" + path +
                                          "' 'PRAGMA application_id; PRAGMA user_version; PRAGMA page_size; "
                                          "PRAGMA journal_mode;'");
    EXPECT_EQ(header, "1330793814\n3\n65536\ndelete\n");
    // SQLite keeps the application id at byte 68 of the header, highest byte first. 1330793814 is
    // 0x4F524D56, which spells these four letters.
    EXPECT_EQ(testing::readFile(path).substr(68, 4), "ORMV");

    // SQLite keeps the text of a CREATE statement much as it was written, so even the line breaks
    // count here. The filter on NULL leaves out the index made for the primary key, which has no
    // text of its own.
    const std::string schema = runCommand("sqlite3 '" + path + "' 'SELECT sql FROM sqlite_schema WHERE sql NOT NULL'");
    EXPECT_EQ(schema, "CREATE TABLE scan (\n  root TEXT NOT NULL,\n  date REAL NOT NULL,\n  items INTEGER NOT NULL,\n"
                      "  events_uuid TEXT,\n  event_id INTEGER,\n  volume_path TEXT,\n  scan_seconds REAL\n)\n"
                      "CREATE TABLE columns (\n  name TEXT NOT NULL,\n  part INTEGER NOT NULL,\n"
                      "  element_size INTEGER NOT NULL,\n  bytes BLOB NOT NULL,\n  PRIMARY KEY (name, part)\n)\n");

    const std::string scan = runCommand("sqlite3 '" + path + "' 'SELECT root, date, items, events_uuid, event_id, "
                                                             "volume_path, scan_seconds FROM scan'");
    // The event number 0x8000000000000001 appears as -9223372036854775807: the same 64 bits read
    // as a signed integer.
    EXPECT_EQ(scan, "file:///home/user/caf%C3%A9%20100%25/root/|1700000000.5|4|store-1'); DROP TABLE scan; --|"
                    "-9223372036854775807|"
                    "home/user/root|1.5\n");

    // Sorting by rowid shows the order in which the columns were written.
    const std::string columns = runCommand("sqlite3 '" + path + "' \"SELECT name, part, element_size, typeof(bytes), "
                                                                "length(bytes) FROM columns ORDER BY rowid\"");
    // Lengths are count times element size. Four items give 16 bytes for 4-byte columns and 32 for
    // sizes, two folder rows of 16 bytes give 32, and 22 totals of 8 bytes give 176.
    EXPECT_EQ(columns, "nameBytes|0|1|blob|7\n"
                       "nameEnds|0|4|blob|16\n"
                       "sizes|0|8|blob|32\n"
                       "parents|0|4|blob|16\n"
                       "order|0|4|blob|16\n"
                       "kinds|0|1|blob|4\n"
                       "creationTimes|0|4|blob|16\n"
                       "modificationTimes|0|4|blob|16\n"
                       "folderRows|0|4|blob|16\n"
                       "folders|0|16|blob|32\n"
                       "fileKinds|0|1|blob|4\n"
                       "kindTotalFolders|0|4|blob|8\n"
                       "kindTotals|0|8|blob|176\n");
    // Little-endian elements back to back.
    EXPECT_EQ(runCommand("sqlite3 '" + path + "' \"SELECT hex(bytes) FROM columns WHERE name = 'parents'\""),
              "FFFFFFFF000000000000000001000000\n");
}

TEST(SavedScanFile, AnEmptyColumnIsOneEmptyPart) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    Sample sample;
    FileRecords& records = sample.records;
    records = FileRecords();
    // The root's name ends at byte 0, so nameBytes has no bytes at all while the other columns
    // have one entry each.
    records.nameEnds = {0};
    records.sizes = {0};
    records.parents = {FileRecords::none};
    records.order = {0};
    records.kinds = {FileRecordKind::folder};
    records.folderRows = {0};
    records.folders = {{0, 0, 0, 0}};
    records.creationTimes = {0};
    records.modificationTimes = {0};
    sample.kindValues = {10};
    sample.kindTotalFolders.clear();
    sample.kindTotals.clear();
    sample.write(path);

    // The empty column still has its row, holding a blob of length 0, so a reader can tell it from
    // a column that is missing.
    EXPECT_EQ(runCommand("sqlite3 '" + path + "' \"SELECT part, typeof(bytes), length(bytes) FROM columns "
                                              "WHERE name = 'nameBytes'\""),
              "0|blob|0\n");
    auto read = SavedScanFile::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    EXPECT_EQ(read->records, records);
}

TEST(SavedScanFile, ColumnsAreCutIntoPartsOf16MiB) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    // 2,097,152 items: 8-byte sizes fill exactly 16 MiB; eight-byte names plus a nine-byte root
    // name pass it by one byte.
    constexpr uint32_t count = 2'097'152;
    Sample sample;
    FileRecords& records = sample.records;
    records = FileRecords();
    const std::string rootName = "rootname!";
    records.nameBytes.assign(rootName.begin(), rootName.end());
    records.nameEnds.push_back(static_cast<uint32_t>(records.nameBytes.size()));
    char name[16];
    // Starts at 1 because the root, item 0, already has its longer name.
    for (uint32_t id = 1; id < count; ++id) {
        // The largest id has seven digits, so padding to eight makes each name exactly 8 bytes.
        // The terminating NUL fits in the buffer and is not copied.
        std::snprintf(name, sizeof name, "%08u", id);
        records.nameBytes.insert(records.nameBytes.end(), name, name + 8);
        records.nameEnds.push_back(static_cast<uint32_t>(records.nameBytes.size()));
    }
    // With sizes of 0, the root's sum is right and any order of the children is sorted by size.
    records.sizes.assign(count, 0);
    // Points every item at the root, and the next line then takes the root itself out again.
    records.parents.assign(count, 0);
    records.parents[0] = FileRecords::none;
    records.order.resize(count);
    for (uint32_t id = 0; id < count; ++id) records.order[id] = id;
    records.kinds.assign(count, FileRecordKind::file);
    records.kinds[0] = FileRecordKind::folder;
    records.folderRows.assign(count, FileRecords::none);
    records.folderRows[0] = 0;
    // The root's run begins at position 1 of order, after the root itself, and holds the other
    // count - 1 items, which are also all the items it counts.
    records.folders = {{1, count - 1, count - 1, 0}};
    records.creationTimes.assign(count, 0);
    records.modificationTimes.assign(count, 0);
    sample.kindValues.assign(count, 10);
    sample.kindTotalFolders.clear();
    sample.kindTotals.clear();
    // 9 bytes for the root and 8 * 2,097,151 for the others make 16,777,217, one byte more than 16
    // MiB.
    ASSERT_EQ(records.nameBytes.size(), 16'777'217u);
    sample.write(path);

    // The sizes fill their part to the last byte and must not be followed by an empty second part,
    // while the names spill a single byte into part 1.
    EXPECT_EQ(runCommand("sqlite3 '" + path + "' \"SELECT name, part, length(bytes) FROM columns WHERE name IN "
                                              "('sizes', 'nameBytes') ORDER BY name, part\""),
              "nameBytes|0|16777216\nnameBytes|1|1\nsizes|0|16777216\n");
    auto read = SavedScanFile::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    EXPECT_TRUE(read->records == records);
}

TEST(SavedScanFile, ReadsOlderVersionsAndWideNameEnds) {
    const Sample sample;
    const struct {
        const char* layout;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"version 2", [](const std::string& path) { execute(path, "PRAGMA user_version = 2;"); }},
        {"version 1 with per-item folder columns", makeVersion1},
        {"8-byte name ends",
         [](const std::string& path) {
             // Writes the same ends as 8-byte integers. The element size stored with them is what
             // tells the reader to narrow them.
             const auto ends = column<uint32_t>(path, "nameEnds");
             setColumn(path, "nameEnds", std::vector<int64_t>(ends.begin(), ends.end()));
         }},
        {"a column in two parts, the first empty",
         [](const std::string& path) {
             // The existing part has to move to number 1 first, since the primary key allows only
             // one part 0 for a name. The empty part then adds no bytes to the total.
             execute(path, "UPDATE columns SET part = 1 WHERE name = 'sizes';"
                           "INSERT INTO columns VALUES ('sizes', 0, 8, zeroblob(0));");
         }},
        {"parts stored out of order",
         [](const std::string& path) {
             // Part 1 is inserted before part 0, so reading in storage order would give "abcroot".
             // The casts are needed because a plain literal is stored as text, which the reader
             // refuses in place of a blob.
             execute(path, "DELETE FROM columns WHERE name = 'nameBytes';"
                           "INSERT INTO columns VALUES ('nameBytes', 1, 1, CAST('abc' AS BLOB));"
                           "INSERT INTO columns VALUES ('nameBytes', 0, 1, CAST('root' AS BLOB));");
         }},
    };
    // Each layout must come back equal to the sample itself, so nothing above the reader can tell
    // which version a file had.
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = folder / "scan.ormivale";
        sample.write(path);
        c.make(path);
        auto read = SavedScanFile::read(URL::fileURL(path));
        ASSERT_TRUE(read) << c.layout << ": " << description(read.error());
        EXPECT_EQ(read->records, sample.records) << c.layout;
        EXPECT_EQ(read->kindValues, sample.kindValues) << c.layout;
        EXPECT_EQ(read->facts, sample.facts) << c.layout;
    }
}

// Totals, change mark and scan time are extras: when one cannot be used it is dropped and the rest
// still loads. Cutting kindTotals to 80 bytes leaves 10 of its 22 values, 9e999 becomes infinity,
// and a mark missing one of its three fields is dropped whole. The oldest scan table has just
// root, date and items, so it loses both the mark and the scan time.
TEST(SavedScanFile, MissingOrOddExtrasAreNotFailures) {
    const Sample sample;
    const struct {
        const char* change;
        const char* sql;
        bool keepsTotals;
        bool keepsMark;
        bool keepsScanTime;
    } cases[] = {
        {"no kind totals", "DELETE FROM columns WHERE name LIKE 'kindTotal%';", false, true, true},
        {"kind totals of a wrong length",
         "UPDATE columns SET bytes = substr(bytes, 1, 80) WHERE name = 'kindTotals';", false, true, true},
        {"kind totals without their folders", "DELETE FROM columns WHERE name = 'kindTotalFolders';", false, true,
         true},
        {"a scan table of the oldest kind",
         "CREATE TABLE old AS SELECT root, date, items FROM scan; DROP TABLE scan; ALTER TABLE old RENAME TO scan;",
         true, false, false},
        {"an incomplete mark", "UPDATE scan SET volume_path = NULL;", true, false, true},
        {"a negative scan time", "UPDATE scan SET scan_seconds = -1;", true, true, false},
        {"a scan time that is not a number", "UPDATE scan SET scan_seconds = 9e999;", true, true, false},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = folder / "scan.ormivale";
        sample.write(path);
        execute(path, c.sql);
        auto read = SavedScanFile::read(URL::fileURL(path));
        ASSERT_TRUE(read) << c.change << ": " << description(read.error());
        EXPECT_EQ(read->records, sample.records) << c.change;
        EXPECT_EQ(!read->kindTotalFolders.empty(), c.keepsTotals) << c.change;
        // The folders and their totals are kept or dropped together, even when only one of the two
        // columns was changed.
        EXPECT_EQ(read->kindTotalFolders.empty(), read->kindTotals.empty()) << c.change;
        EXPECT_EQ(read->facts.changesSince.has_value(), c.keepsMark) << c.change;
        EXPECT_EQ(read->facts.scanTime.has_value(), c.keepsScanTime) << c.change;
        // The short way to the scan time must judge an odd value just as the full read does.
        EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(path)).has_value(), c.keepsScanTime) << c.change;
    }
}

// --- Files that are not saved scans, newer, damaged or made to harm ---

TEST(SavedScanFile, RejectsFilesThatAreNotSavedScans) {
    const Sample sample;
    const struct {
        const char* file;
        std::function<std::string(const TemporaryFolder&)> make;
        SavedScanError error;
    } cases[] = {
        {"a missing file", [](const TemporaryFolder& f) { return f / "missing.ormivale"; },
         SavedScanError::notASavedScan},
        {"a folder",
         [](const TemporaryFolder& f) {
             f.makeFolder("folder.ormivale");
             return f / "folder.ormivale";
         },
         SavedScanError::notASavedScan},
        {"a named pipe, which must not block the read",
         [](const TemporaryFolder& f) {
             const std::string path = f / "pipe.ormivale";
             // Opening a pipe for reading normally waits for a writer, and none ever comes here,
             // so a read that did not guard against it would hang.
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             return path;
         },
         SavedScanError::notASavedScan},
        {"a text file",
         [](const TemporaryFolder& f) {
             f.writeFile("notes.ormivale", "just some words, not a database\n");
             return f / "notes.ormivale";
         },
         SavedScanError::notASavedScan},
        {"an empty file",
         [](const TemporaryFolder& f) {
             f.writeFile("empty.ormivale", "");
             return f / "empty.ormivale";
         },
         SavedScanError::notASavedScan},
        {"another application's database",
         [&](const TemporaryFolder& f) {
             const std::string path = f / "other.ormivale";
             sample.write(path);
             execute(path, "PRAGMA application_id = 1;");
             return path;
         },
         SavedScanError::notASavedScan},
        {"another application's database of a newer version",
         [&](const TemporaryFolder& f) {
             const std::string path = f / "other.ormivale";
             sample.write(path);
             // The application id has to be judged before the version, or this file would be
             // reported as a newer saved scan.
             execute(path, "PRAGMA application_id = 7; PRAGMA user_version = 9;");
             return path;
         },
         SavedScanError::notASavedScan},
        {"a header cut short",
         [&](const TemporaryFolder& f) {
             const std::string path = f / "cut.ormivale";
             sample.write(path);
             // SQLite's header takes 100 bytes. With 50 left, the application id at byte 68 is
             // gone, so the file cannot be recognised at all.
             EXPECT_EQ(truncate(path.c_str(), 50), 0);
             return path;
         },
         SavedScanError::notASavedScan},
        {"a newer version",
         [&](const TemporaryFolder& f) {
             const std::string path = f / "newer.ormivale";
             sample.write(path);
             // Dropping the table shows that the version is judged before the contents: a newer
             // file may be laid out differently and must not be called damaged.
             execute(path, "PRAGMA user_version = 4; DROP TABLE columns;");
             return path;
         },
         SavedScanError::newerVersion},
        {"version 0",
         [&](const TemporaryFolder& f) {
             const std::string path = f / "zero.ormivale";
             sample.write(path);
             // The application id still matches, so the file counts as a saved scan, only with a
             // version that is not accepted.
             execute(path, "PRAGMA user_version = 0;");
             return path;
         },
         SavedScanError::damaged},
        {"a file cut short after its first page",
         [&](const TemporaryFolder& f) {
             const std::string path = f / "cut.ormivale";
             sample.write(path);
             // Keeps the first page of 65536 bytes whole, so the header still identifies the file,
             // but the pages that follow are cut off.
             EXPECT_EQ(truncate(path.c_str(), 65536 + 1000), 0);
             return path;
         },
         SavedScanError::damaged},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = c.make(folder);
        auto read = SavedScanFile::read(URL::fileURL(path));
        ASSERT_FALSE(read) << c.file;
        EXPECT_EQ(read.error(), c.error) << c.file;
        // Newer and damaged files are left out of this check. The newer ones can still give their
        // scan time, as the next test shows.
        if (c.error == SavedScanError::notASavedScan) {
            EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(path)), std::nullopt) << c.file;
        }
    }
}

TEST(SavedScanFile, ANewerVersionStillTellsItsScanTime) {
    TemporaryFolder folder;
    const std::string path = folder / "newer.ormivale";
    Sample().write(path);
    // Only the version number changes and the scan table stays, so the time can be read although a
    // full read would refuse the file.
    execute(path, "PRAGMA user_version = 4;");
    EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(path)), Seconds(1.5));
    EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(folder / "missing.ormivale")), std::nullopt);
    // The scan row is still in place, so it is the application id alone that now withholds the
    // time.
    execute(path, "PRAGMA application_id = 5;");
    EXPECT_EQ(SavedScanFile::scanTime(URL::fileURL(path)), std::nullopt);
}

// Copies the bytes, so the result outlives a temporary argument. A NUL inside the text is kept
// when the argument carries its own length.
std::vector<std::byte> bytesOf(std::string_view text) {
    const auto bytes = std::as_bytes(std::span(text));
    return {bytes.begin(), bytes.end()};
}

// Each case breaks one sound file, and the answer must be the same: damaged, with the file left
// byte for byte as it was. The cases go from the scan row through the columns and the records to
// the schema, and many keep the lower layers valid so that the later checks are reached.
TEST(SavedScanFile, DamagedAndHostileFilesAreDamaged) {
    const Sample sample;
    using Path = const std::string&;
    const struct {
        const char* damage;
        std::function<void(Path)> apply;
    } cases[] = {
        // The scan row.
        {"no scan row", [](Path p) { execute(p, "DELETE FROM scan;"); }},
        {"no scan table", [](Path p) { execute(p, "DROP TABLE scan;"); }},
        {"a root that is NULL",
         [](Path p) {
             // The real table has NOT NULL on root, so a table without that rule takes its place
             // to hold the NULL.
             execute(p, "CREATE TABLE loose (root, date, items); INSERT INTO loose SELECT NULL, date, items FROM "
                        "scan; DROP TABLE scan; ALTER TABLE loose RENAME TO scan;");
         }},
        {"a root that is not a URL", [](Path p) { execute(p, "UPDATE scan SET root = 'somewhere';"); }},
        {"a root that is not a file URL", [](Path p) { execute(p, "UPDATE scan SET root = 'https://host/a/';"); }},
        {"a root with a NUL byte", [](Path p) { execute(p, "UPDATE scan SET root = 'file:///a%00b/';"); }},
        {"a root with a broken escape", [](Path p) { execute(p, "UPDATE scan SET root = 'file:///a%zz/';"); }},
        {"a date that is not a number", [](Path p) { execute(p, "UPDATE scan SET date = 9e999;"); }},
        {"a date written as text", [](Path p) { execute(p, "UPDATE scan SET date = 'yesterday';"); }},
        {"a date that is NULL",
         [](Path p) {
             // The same exchange of tables as for the root, since date is NOT NULL as well.
             execute(p, "CREATE TABLE loose (root, date, items); INSERT INTO loose SELECT root, NULL, items FROM "
                        "scan; DROP TABLE scan; ALTER TABLE loose RENAME TO scan;");
         }},
        {"a date that is a blob", [](Path p) { execute(p, "UPDATE scan SET date = x'00';"); }},
        {"a date beyond any clock", [](Path p) { execute(p, "UPDATE scan SET date = 1e300;"); }},
        {"no items", [](Path p) { execute(p, "UPDATE scan SET items = 0;"); }},
        {"negative items", [](Path p) { execute(p, "UPDATE scan SET items = -4;"); }},
        {"more items than ids", [](Path p) { execute(p, "UPDATE scan SET items = 4294967295;"); }},
        {"items that differ from the columns", [](Path p) { execute(p, "UPDATE scan SET items = 5;"); }},
        {"items far beyond the file's size", [](Path p) { execute(p, "UPDATE scan SET items = 4294967294;"); }},
        // Columns.
        {"a column missing", [](Path p) { execute(p, "DELETE FROM columns WHERE name = 'order';"); }},
        {"the kinds of files missing", [](Path p) { execute(p, "DELETE FROM columns WHERE name = 'fileKinds';"); }},
        {"a wrong element size", [](Path p) { execute(p, "UPDATE columns SET element_size = 8 WHERE name = 'parents';"); }},
        {"an element size written as text",
         [](Path p) { execute(p, "UPDATE columns SET element_size = 'four' WHERE name = 'parents';"); }},
        {"mixed element sizes",
         [](Path p) { execute(p, "INSERT INTO columns VALUES ('parents', 1, 8, zeroblob(0));"); }},
        {"text where a blob belongs",
         [](Path p) { execute(p, "UPDATE columns SET bytes = 'rootabc' WHERE name = 'nameBytes';"); }},
        {"a NULL part",
         [](Path p) {
             // The replacement table has no NOT NULL on bytes, so a part can be NULL there.
             execute(p, "CREATE TABLE loose (name, part, element_size, bytes); INSERT INTO loose SELECT * FROM columns;"
                        "UPDATE loose SET bytes = NULL WHERE name = 'sizes'; DROP TABLE columns;"
                        "ALTER TABLE loose RENAME TO columns;");
         }},
        {"a part longer than 16 MiB",
         [](Path p) {
             // 2,097,153 items of 8 bytes are 16,777,224, so the length agrees with the item count
             // and is still 8 bytes over what one part may hold.
             execute(p, "UPDATE scan SET items = 2097153;"
                        "UPDATE columns SET bytes = zeroblob(16777224) WHERE name = 'sizes';");
         }},
        {"parts that add up to too little",
         [](Path p) { execute(p, "UPDATE columns SET bytes = substr(bytes, 1, 24) WHERE name = 'sizes';"); }},
        {"parts that add up to too much",
         [](Path p) { execute(p, "INSERT INTO columns VALUES ('sizes', 1, 8, zeroblob(8));"); }},
        {"too many name bytes",
         [](Path p) { execute(p, "UPDATE columns SET bytes = zeroblob(4081) WHERE name = 'nameBytes';"); }},
        {"folder rows not a whole number",
         [](Path p) { execute(p, "UPDATE columns SET bytes = zeroblob(40) WHERE name = 'folders';"); }},
        {"a record kind above 4",
         [](Path p) { setColumn(p, "kinds", bytesOf(std::string("\x01\x01\x00\x05", 4)), 1); }},
        {"a file kind above 10",
         [](Path p) { setColumn(p, "fileKinds", bytesOf(std::string("\x84\x84\x01\x0B", 4)), 1); }},
        {"a wide name end of 2^32",
         [](Path p) { setColumn(p, "nameEnds", std::vector<int64_t>{4, 5, 6, int64_t{1} << 32}); }},
        {"a negative wide name end", [](Path p) { setColumn(p, "nameEnds", std::vector<int64_t>{4, 5, 6, -1}); }},
        {"wide parents", [](Path p) { setColumn(p, "parents", std::vector<int64_t>{-1, 0, 0, 1}); }},
        {"version 1 without its folder columns", [](Path p) { execute(p, "PRAGMA user_version = 1;"); }},
        {"version 1 with a short folder column",
         [](Path p) {
             // The older layout is complete at first; then childCounts is replaced by a column
             // with entries for three of the four items.
             makeVersion1(p);
             setColumn(p, "childCounts", std::vector<uint32_t>{2, 1, 0});
         }},
        // The records.
        {"a child id out of range", [](Path p) { setColumn(p, "order", std::vector<uint32_t>{0, 1, 2, 9}); }},
        {"a parent id out of range",
         [](Path p) { setColumn(p, "parents", std::vector<uint32_t>{FileRecords::none, 0, 0, 7}); }},
        {"a cycle in parents", [](Path p) { setColumn(p, "parents", std::vector<uint32_t>{FileRecords::none, 3, 0, 1}); }},
        {"a child listed twice", [](Path p) { setColumn(p, "order", std::vector<uint32_t>{0, 1, 1, 3}); }},
        {"children out of size order", [](Path p) { setColumn(p, "order", std::vector<uint32_t>{0, 2, 1, 3}); }},
        {"a folder size that is not its children's sum",
         [](Path p) { setColumn(p, "sizes", std::vector<int64_t>{31, 20, 10, 20}); }},
        {"an item count that lies",
         [](Path p) {
             // The count fits in 32 bits, so only a comparison with the real tree, where the root
             // holds 3 items, shows that it is wrong.
             setColumn(p, "folders", std::vector<FileRecords::Folder>{{1, 2, 4000000000u, 0}, {3, 1, 1, 0}});
         }},
        {"a folder row out of range",
         [](Path p) { setColumn(p, "folderRows", std::vector<uint32_t>{0, 5, FileRecords::none, FileRecords::none}); }},
        // Rows no folder reaches from the root, which only the item counts tell apart.
        {"a detached loop whose runs agree with their parents",
         [](Path p) {
             // Visits the columns of the six-item records with their names and replaces each one
             // in the file.
             testing::recordsWithADetachedLoop().forEachColumn([&](std::string_view name, const auto& values) {
                 using Element = typename std::decay_t<decltype(values)>::value_type;
                 // The values are copied into a vector because the typed setColumn takes one and
                 // derives the element size from it.
                 setColumn(p, std::string(name), std::vector<Element>(values.begin(), values.end()));
             });
             // The kinds of files are not part of the records, so they need six entries of their
             // own here.
             setColumn(p, "fileKinds", bytesOf(std::string("\x84\x84\x01\x44\x8A\x8A", 6)), 1);
             // Raises the item count from 4 to 6 to fit the longer columns, which leaves the
             // detached loop as the only fault.
             execute(p, "UPDATE scan SET items = 6;");
         }},
        {"a name with a slash", [](Path p) { setColumn(p, "nameBytes", bytesOf("roota/c")); }},
        {"a name that is \"..\"",
         [](Path p) {
             // The name grows from one byte to two, so the ends after it move by one as well: root
             // ends at 4, ".." at 6, b at 7 and c at 8.
             setColumn(p, "nameBytes", bytesOf("root..bc"));
             setColumn(p, "nameEnds", std::vector<uint32_t>{4, 6, 7, 8});
         }},
        {"an empty name", [](Path p) { setColumn(p, "nameEnds", std::vector<uint32_t>{4, 4, 6, 7}); }},
        {"a name with a NUL byte", [](Path p) { setColumn(p, "nameBytes", bytesOf(std::string("roota\0c", 7))); }},
        {"name ends past the name bytes", [](Path p) { setColumn(p, "nameEnds", std::vector<uint32_t>{4, 5, 6, 8}); }},
        // The schema.
        {"a view in place of the columns table",
         [](Path p) {
             // The view gives the same rows under the same name, so the data looks sound and only
             // a look at the schema tells the difference.
             execute(p, "CREATE TABLE stored AS SELECT * FROM columns; DROP TABLE columns;"
                        "CREATE VIEW columns AS SELECT * FROM stored;");
         }},
        {"a view in place of the scan table",
         [](Path p) {
             execute(p, "CREATE TABLE stored AS SELECT * FROM scan; DROP TABLE scan;"
                        "CREATE VIEW scan AS SELECT * FROM stored;");
         }},
        {"a trigger", [](Path p) { execute(p, "CREATE TRIGGER t AFTER DELETE ON scan BEGIN SELECT 1; END;"); }},
        {"an extra view", [](Path p) { execute(p, "CREATE VIEW extra AS SELECT 1;"); }},
        {"a generated column",
         [](Path p) {
             // Here bytes is computed from stored, so a query sees the same values as before. The
             // four columns of the old table go into the four named ones, because a generated
             // column cannot be written.
             execute(p, "CREATE TABLE loose (name TEXT, part INTEGER, element_size INTEGER, stored BLOB,"
                        " bytes BLOB AS (stored)); INSERT INTO loose (name, part, element_size, stored) "
                        "SELECT * FROM columns; DROP TABLE columns; ALTER TABLE loose RENAME TO columns;");
         }},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = folder / "scan.ormivale";
        sample.write(path);
        c.apply(path);
        // A failed assertion inside the change returns only from that helper. Without this check
        // the test would go on with a file that was never changed as intended.
        if (::testing::Test::HasFatalFailure()) return;
        // Taken after the change and just before the read, so a difference later can only come
        // from reading.
        const std::string before = testing::readFile(path);
        auto read = SavedScanFile::read(URL::fileURL(path));
        ASSERT_FALSE(read) << c.damage;
        EXPECT_EQ(read.error(), SavedScanError::damaged) << c.damage;
        EXPECT_EQ(testing::readFile(path), before) << c.damage << ": reading must not change the file";
    }
}

// --- Reading never writes, and reads the file it opened ---

TEST(SavedScanFile, AWriteAheadLogFileReadsWithoutAnythingMadeBesideIt) {
    const struct {
        const char* folder;
        bool unprivileged;
    } cases[] = {
        {"a folder the reader may write", false},
        {"a folder the reader may not write", true},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        // Other users may enter and list the folder but not create files in it, which the
        // unprivileged case depends on.
        ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
        const std::string path = folder / "scan.ormivale";
        Sample().write(path);
        // Any SQLite tool can switch a file to a write-ahead log; closing it leaves only the header changed.
        execute(path, "PRAGMA journal_mode = WAL;");
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        // Makes sure that closing the connection left no log files behind, so any that turn up
        // after the read were made by it.
        ASSERT_EQ(folderEntries(folder.path()), std::vector<std::string>{"scan.ormivale"});
        const std::string before = testing::readFile(path);

        // Gives a plain bool instead of using assertions, so the same body can also run as another
        // user and report through an exit status.
        const auto readsWhole = [&] {
            const auto read = SavedScanFile::read(URL::fileURL(path));
            return read && read->records.count() == Sample().records.count() &&
                   SavedScanFile::scanTime(URL::fileURL(path)) == Seconds(1.5);
        };
        if (c.unprivileged) {
            // The body turns its answer into an exit status, where 0 means that the whole scan was
            // read.
            EXPECT_EQ(testing::runUnprivileged([&] { return readsWhole() ? 0 : 1; }), 0) << c.folder;
        } else {
            EXPECT_TRUE(readsWhole()) << c.folder;
        }
        // SQLite normally puts a log and a shared-memory file beside a database in this mode.
        // Neither may appear, even where the reader could create them.
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"scan.ormivale"}) << c.folder;
        EXPECT_EQ(testing::readFile(path), before) << c.folder;
    }
}

// Runs the body in a child that is stopped if it blocks; true when it returned true in time.
bool returnsInTime(const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        // The alarm's default action ends the process. A child stuck in a blocking open is
        // therefore stopped after 20 seconds instead of hanging the test run.
        alarm(20);
        // Leaves without running exit handlers or flushing output buffers that were copied from
        // the parent.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by the alarm did not exit normally, so it counts as false, the same as a body
    // that returned false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SavedScanFile, ReadsTheFileItOpenedThoughItsPathNowNamesAPipe) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    Sample().write(path);
    // Holds the scan open, so its contents stay reachable after the path has been given to
    // something else.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const std::string pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The rename replaces the scan under its own name. The old file now has no name and lives on
    // only through the descriptor.
    ASSERT_EQ(rename(pipe.c_str(), path.c_str()), 0);

    // The path names the open descriptor itself. It also works in the forked child, which inherits
    // the descriptor; the close-on-exec flag acts only when a new program is started. A reader
    // that went back to the original path would meet the pipe and block.
    const URL opened = URL::fileURL("/proc/self/fd/" + std::to_string(descriptor));
    EXPECT_TRUE(returnsInTime([&] {
        const auto read = SavedScanFile::read(opened);
        return read && read->facts == Sample().facts;
    }));
    EXPECT_TRUE(returnsInTime([&] { return SavedScanFile::scanTime(opened) == Seconds(1.5); }));
    close(descriptor);
}

TEST(SavedScanFile, ReadsThroughASymbolicLink) {
    TemporaryFolder folder;
    Sample().write(folder / "scan.ormivale");
    // The target is relative and is looked up from the link's own folder, not from the current
    // directory.
    ASSERT_EQ(symlink("scan.ormivale", (folder / "link.ormivale").c_str()), 0);
    const auto read = SavedScanFile::read(URL::fileURL(folder / "link.ormivale"));
    ASSERT_TRUE(read) << description(read.error());
    EXPECT_EQ(read->facts, Sample().facts);
}

// --- Writing in place of an existing file, and failures ---

TEST(SavedScanFile, ReplacesAnExistingFile) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    // The first file is not a database, so the write must replace it rather than open it and
    // change its tables.
    folder.writeFile("scan.ormivale", "an older file");
    Sample sample;
    sample.write(path);
    // A different scan time makes the second write distinguishable from the first.
    sample.facts.scanTime = Seconds(3);
    sample.write(path);
    auto read = SavedScanFile::read(URL::fileURL(path));
    ASSERT_TRUE(read) << description(read.error());
    EXPECT_EQ(read->facts.scanTime, Seconds(3));
    // Both writes must also have cleared away whatever they used on the way.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"scan.ormivale"});
}

TEST(SavedScanFile, AFailedWriteLeavesTheDestinationAndNoTemporaryFile) {
    const Sample sample;
    const struct {
        const char* failure;
        std::function<std::string(const TemporaryFolder&)> destination;
    } cases[] = {
        {"the destination's folder is missing", [](const TemporaryFolder& f) { return f / "missing/scan.ormivale"; }},
        {"a folder stands at the destination",
         [](const TemporaryFolder& f) {
             f.makeFolder("scan.ormivale");
             // The folder is not empty, so it holds something that a replacement would lose.
             f.writeFile("scan.ormivale/inside", "kept");
             return f / "scan.ormivale";
         }},
    };
    for (const auto& c : cases) {
        TemporaryFolder folder;
        const std::string path = c.destination(folder);
        // Taken after the destination is set up, because that step may itself add entries to the
        // folder.
        const auto before = folderEntries(folder.path());
        auto written = SavedScanFile::write(URL::fileURL(path), sample.facts, sample.records, sample.kinds());
        ASSERT_FALSE(written) << c.failure;
        EXPECT_FALSE(written.error().description().empty());
        // The listing also covers hidden names, so a temporary file left by the failed write would
        // show here.
        EXPECT_EQ(folderEntries(folder.path()), before) << c.failure;
    }
}

TEST(SavedScanFile, ADiskFullWhileWritingLeavesThePreviousScan) {
    TemporaryFolder folder;
    const std::string path = folder / "scan.ormivale";
    Sample sample;
    sample.write(path);
    const std::string previous = testing::readFile(path);

    // A file-size limit makes every write past it fail as on a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write return an error instead.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Three pages of 65536 bytes, 196,608 in all. Only the soft limit is lowered, so the process
    // may raise it again afterwards without special rights.
    small.rlim_cur = 3 * 65536;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // Half a megabyte of names: far past the limit.
    Sample big = sample;
    // The added bytes all go to the last item: c's name now runs from byte 6 to byte 500,000.
    // Moving its end along keeps the name columns consistent with each other.
    big.records.nameBytes.resize(500'000, 'c');
    big.records.nameEnds.back() = static_cast<uint32_t>(big.records.nameBytes.size());
    auto written = SavedScanFile::write(URL::fileURL(path), big.facts, big.records, big.kinds());
    // Limit and signal handler are restored before the first assertion, since a failing one would
    // leave the test at once and carry the limit into later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(written);
    // The error has to come from SQLite itself, which shows that the limit struck while the
    // database was being written.
    EXPECT_EQ(written.error().source, SavedScanWriteError::Source::sqlite) << written.error().description();
    // The earlier scan must be unchanged byte for byte, so the new data cannot have been written
    // over it directly.
    EXPECT_EQ(testing::readFile(path), previous);
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"scan.ormivale"});
}

} // namespace
} // namespace ormivale
