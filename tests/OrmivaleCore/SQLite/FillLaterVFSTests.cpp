/*
 * Runs the same SQL and blob writes through SQLite's usual VFS and through VFSs that hold back the
 * zero pages of values still to be filled, then compares the resulting files byte for byte. Values
 * are inserted as `zeroblob` and filled through incremental blob handles, with a cache small
 * enough that SQLite writes pages out in between. Further tests look at the file during a
 * transaction, make the commit run out of space, and place the VFS over a simulated device. In the
 * comparisons the system's VFS is the reference, so it runs first.
 */
#include "OrmivaleCore/Foundation/FileDescriptor.hpp"
#include "OrmivaleCore/SQLite/FillLaterVFS.hpp"
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "Support/PrivateMounts.hpp"
#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

// Blob sizes are multiples of this, so a value of `40 * pageSize` needs at least 40 pages against
// a cache of 8. Some tests write 1024 directly in their SQL; those numbers have to change along
// with this one, or a fill would no longer match the size of its value.
constexpr int pageSize = 1024;
// Far fewer pages than a blob takes, so that SQLite writes blobs out before they are filled.
constexpr int cachePages = 8;

// A failed assertion leaves this helper, not the calling test, which goes on with its next step
// and is marked as failed.
void run(sqlite3* database, const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
}

// Writes into a value that is already there. A blob handle cannot change a value's size, so the
// row must hold at least `offset + bytes.size()` bytes, as inserted with `zeroblob`; a write past
// the end fails and leaves the value as it was.
void fill(sqlite3* database, sqlite3_int64 row, const std::vector<unsigned char>& bytes, int offset = 0) {
    sqlite3_blob* blob = nullptr;
    // The 1 opens the handle for writing; 0 would make the write below fail.
    ASSERT_EQ(sqlite3_blob_open(database, "main", "parts", "bytes", row, 1, &blob), SQLITE_OK)
        << sqlite3_errmsg(database);
    EXPECT_EQ(sqlite3_blob_write(blob, bytes.data(), int(bytes.size()), offset), SQLITE_OK) << sqlite3_errmsg(database);
    EXPECT_EQ(sqlite3_blob_close(blob), SQLITE_OK);
}

// Reads a value back through an ordinary query, so its pages come through the VFS when they have
// left the cache. A missing row gives an empty vector.
std::vector<unsigned char> blobOf(sqlite3* database, sqlite3_int64 row) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database, "SELECT bytes FROM parts WHERE rowid = ?", -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(statement, 1, row);
    std::vector<unsigned char> bytes;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
        // Copied before the statement is finalized, since SQLite's pointer is valid no longer than
        // that.
        bytes.assign(data, data + sqlite3_column_bytes(statement, 0));
    }
    sqlite3_finalize(statement);
    return bytes;
}

// Gives bytes from 1 to 251, never 0, so a filled byte cannot be mistaken for one left as zero.
// The sequence repeats every 251 bytes, which does not divide 1024, so neighbouring pages differ:
// with seed 1, byte 0 is 2 and byte 1024 is 120. Pages swapped or written at the wrong place
// therefore show.
std::vector<unsigned char> pattern(size_t size, unsigned seed) {
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + seed) % 251 + 1);
    return bytes;
}

// A file that cannot be opened reads as empty, so callers check for content before they take two
// equal results as a success.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), {}};
}

// SQLite keeps its current journal mode without an error when it cannot switch, so the mode in
// force has to be asked for. An empty string means that the query failed.
std::string journalModeOf(sqlite3* database) {
    sqlite3_stmt* statement = nullptr;
    std::string mode;
    if (sqlite3_prepare_v2(database, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return mode;
}

// Measures what has reached the file system, even in the middle of a transaction; pages held in
// SQLite's cache or by the VFS do not count. Gives -1 if the file cannot be examined.
off_t fileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// One course of work on an empty `parts` table. The steps must end with their transaction
// committed, because the file is read right after them as the state at the last commit.
struct Script {
    const char* name;
    // Joined directly to `CREATE TABLE`, so it needs its own closing semicolon when it is not
    // empty. It runs before the table exists, as `auto_vacuum` requires: turning it on later would
    // have no effect without a `VACUUM`.
    const char* setUp; // after the page size, journal and cache
    std::function<void(sqlite3*)> steps;
};

// The bytes of the database file at a moment a crash could come (after the script's last commit,
// with a write-ahead log after a checkpoint into the file), and once it is closed.
struct WrittenFile {
    std::vector<unsigned char> atLastCommit;
    std::vector<unsigned char> closed;
};

// The same steps through the system's VFS and through the fill-later VFS make the same file, in
// every journal mode, whatever is filled, read, left as zeros or cut off: at the last commit as
// well as once closed, since a crash may come before the close.
TEST(FillLaterVFS, WritesTheSameFileAsTheSystemVFS) {
    // Inserts a value of zeros and returns its rowid, which `fill` and `blobOf` need to find it
    // again.
    const auto inserted = [](sqlite3* database, int size) {
        run(database, "INSERT INTO parts (bytes) VALUES (zeroblob(" + std::to_string(size) + "))");
        return sqlite3_last_insert_rowid(database);
    };
    const std::vector<Script> scripts = {
        {"filled after insertion", "", [&](sqlite3* d) {
             run(d, "BEGIN");
             const auto row = inserted(d, 40 * pageSize);
             fill(d, row, pattern(40 * pageSize, 1));
             run(d, "COMMIT");
         }},
        {"left as zeros", "", [&](sqlite3* d) {
             run(d, "BEGIN");
             inserted(d, 30 * pageSize);
             // A value of 7 bytes fits inside its row and shares a page with other content, unlike
             // the 30-page value before it.
             inserted(d, 7);
             run(d, "COMMIT");
         }},
        {"filled with zeros", "", [&](sqlite3* d) {
             run(d, "BEGIN");
             const auto row = inserted(d, 25 * pageSize + 17);
             // Zeros written on purpose must give the same file as zeros never touched. The 17
             // extra bytes make the value end partway through a page.
             fill(d, row, std::vector<unsigned char>(25 * pageSize + 17, 0));
             run(d, "COMMIT");
         }},
        {"half filled, then read", "", [&](sqlite3* d) {
             run(d, "BEGIN");
             const auto first = inserted(d, 30 * pageSize);
             const auto second = inserted(d, 30 * pageSize);
             // Covers 12293 bytes from offset 3072 to 15365 of 30720, so the value has zeros
             // before and after the filled part, and both borders fall inside the value.
             fill(d, first, pattern(12 * pageSize + 5, 2), 3 * pageSize);
             // Reads while much of this value and all of the second are unfilled: pages held back
             // have to come back as zeros, though the file may not contain them yet.
             const auto read = blobOf(d, first);
             ASSERT_EQ(read.size(), size_t(30 * pageSize));
             EXPECT_EQ(read[0], 0);
             // The filled part begins with `pattern(1, 2)[0]`, which is (0 * 31 + 2) % 251 + 1 =
             // 3; the first byte of a pattern depends on the seed, not on the length.
             EXPECT_EQ(read[3 * pageSize], pattern(1, 2)[0]);
             fill(d, second, pattern(30 * pageSize, 3));
             run(d, "COMMIT");
         }},
        {"rows added in later transactions", "", [&](sqlite3* d) {
             // Each round starts from a file that already has committed content, so anything
             // remembered from one transaction must not disturb the next.
             for (unsigned round = 0; round < 3; ++round) {
                 run(d, "BEGIN");
                 const auto row = inserted(d, 20 * pageSize);
                 fill(d, row, pattern(20 * pageSize, round));
                 run(d, "COMMIT");
             }
         }},
        {"file cut short as rows go", "PRAGMA auto_vacuum = FULL;", [&](sqlite3* d) {
             run(d, "BEGIN");
             const auto first = inserted(d, 30 * pageSize);
             fill(d, first, pattern(30 * pageSize, 4));
             const auto second = inserted(d, 30 * pageSize);
             inserted(d, 30 * pageSize);
             fill(d, second, pattern(30 * pageSize, 5));
             // Leaves the middle value alone. At the commit `auto_vacuum` moves its pages towards
             // the start and cuts the file to about a third, so pages of the never filled third
             // value, lying past the new end, must not make the file grow again.
             run(d, "DELETE FROM parts WHERE rowid <> " + std::to_string(second));
             run(d, "COMMIT");
         }},
    };
    const struct {
        const char* journalMode;
        // A write-ahead log without shared memory, which the fill-later VFS does not offer, needs
        // exclusive locking.
        const char* locking;
    } modes[] = {
        {"OFF", ""},     {"DELETE", ""}, {"TRUNCATE", ""},
        {"PERSIST", ""}, {"MEMORY", ""}, {"WAL", "PRAGMA locking_mode = EXCLUSIVE; "},
    };
    for (const auto& mode : modes) {
        for (const auto& script : scripts) {
            SCOPED_TRACE(std::string(mode.journalMode) + ", " + script.name);
            TemporaryFolder folder;
            std::vector<WrittenFile> files;
            // A null name picks SQLite's default VFS. The order matters below: `files[0]` is the
            // system's file, `files[1]` the fill-later one.
            for (const char* vfs : {static_cast<const char*>(nullptr), fillLaterVFSName()}) {
                const std::string path = folder.path() + (vfs ? "/fill-later.db" : "/system.db");
                sqlite3* database = nullptr;
                ASSERT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
                          SQLITE_OK);
                run(database, "PRAGMA page_size = " + std::to_string(pageSize) + "; " + mode.locking +
                                  "PRAGMA journal_mode = " + mode.journalMode + "; PRAGMA synchronous = OFF; " +
                                  "PRAGMA cache_size = " + std::to_string(cachePages) + "; " + script.setUp +
                                  "CREATE TABLE parts (bytes BLOB NOT NULL)");
                std::string expectedMode = mode.journalMode;
                // SQLite names the mode in lower case. The cast is needed because `tolower` is
                // undefined for negative `char` values.
                for (char& c : expectedMode) c = char(std::tolower(static_cast<unsigned char>(c)));
                EXPECT_EQ(journalModeOf(database), expectedMode);
                script.steps(database);
                // In this mode commits go to the log; until the checkpoint copies them over, the
                // database file lacks the values the script wrote.
                if (std::string_view(mode.journalMode) == "WAL") run(database, "PRAGMA wal_checkpoint(TRUNCATE)");
                // Taken while the connection is open, so pages left for the close to write would
                // show as a difference here.
                WrittenFile written{fileBytes(path), {}};
                // The close is refused while a statement or blob handle is open, so success also
                // shows that the helpers released theirs.
                ASSERT_EQ(sqlite3_close(database), SQLITE_OK);
                written.closed = fileBytes(path);
                files.push_back(std::move(written));
            }
            // Two missing files would compare as equal, so the reference must have content.
            ASSERT_FALSE(files[0].closed.empty());
            EXPECT_TRUE(files[0].atLastCommit == files[1].atLastCommit)
                << "sizes " << files[0].atLastCommit.size() << " and " << files[1].atLastCommit.size();
            EXPECT_TRUE(files[0].closed == files[1].closed)
                << "sizes " << files[0].closed.size() << " and " << files[1].closed.size();
        }
    }
}

// A save writes through the descriptor of the file it made, with the writing VFS or the fill-later
// VFS over it: either makes the file SQLite's own VFS makes from a path.
TEST(FillLaterVFS, OnADescriptorWritesTheSameFileAsTheSystemVFS) {
    const auto write = [](sqlite3* database) {
        run(database, "PRAGMA page_size = 1024; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                      "PRAGMA cache_size = 8; CREATE TABLE parts (bytes BLOB NOT NULL); BEGIN; "
                      "INSERT INTO parts (bytes) VALUES (zeroblob(40 * 1024)); "
                      "INSERT INTO parts (bytes) VALUES (zeroblob(30 * 1024))");
        // The table is new, so its rows are 1 and 2. Row 2 is left as zeros, so that the commit
        // meets both a filled and an unfilled value.
        fill(database, 1, pattern(40 * pageSize, 6));
        run(database, "COMMIT");
    };
    TemporaryFolder folder;
    sqlite3* system = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder / "system.db").c_str(), &system, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    write(system);
    ASSERT_EQ(sqlite3_close(system), SQLITE_OK);
    const auto expected = fileBytes(folder / "system.db");
    // The two values alone take 71680 bytes, so a smaller reference could not contain both.
    ASSERT_GT(expected.size(), size_t(70 * pageSize));
    for (const char* vfs : {writingDescriptorVFSName(), fillLaterDescriptorVFSName()}) {
        SCOPED_TRACE(vfs);
        const std::string path = folder / (std::string(vfs) + ".db");
        // `O_EXCL` guarantees a new, empty file. The descriptor is declared before the database
        // and so is closed after it.
        const FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        ASSERT_TRUE(file);
        auto database = SQLiteDatabase::openWritable(file.get(), vfs);
        ASSERT_TRUE(database) << database.error().description;
        write((*database)->handle());
        // Ends the connection before the comparison, so that whatever is written at the close is
        // in the file.
        database->reset();
        EXPECT_TRUE(fileBytes(path) == expected) << "sizes " << fileBytes(path).size() << " and " << expected.size();
    }
}

// The zero pages of a value not yet filled stay out of the file: SQLite has written the value's
// pages out (its cache is far smaller), yet the file has not grown by them.
TEST(FillLaterVFS, KeepsUnfilledPagesOutOfTheFile) {
    TemporaryFolder folder;
    // The system's VFS is the control: its file passes 92160 bytes before the commit, which proves
    // that SQLite did write pages out. Under the same load the fill-later file stays below 20480,
    // so the difference is what the VFS holds back.
    for (const char* vfs : {static_cast<const char*>(nullptr), fillLaterVFSName()}) {
        SCOPED_TRACE(vfs ? vfs : "system");
        const std::string path = folder.path() + (vfs ? "/fill-later.db" : "/system.db");
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs), SQLITE_OK);
        run(database, "PRAGMA page_size = 1024; PRAGMA journal_mode = OFF; PRAGMA cache_size = 8; "
                      "CREATE TABLE parts (bytes BLOB NOT NULL); BEGIN; "
                      "INSERT INTO parts (bytes) VALUES (zeroblob(100 * 1024))");
        if (vfs) {
            EXPECT_LT(fileSize(path), 20 * 1024);
        } else {
            EXPECT_GT(fileSize(path), 90 * 1024);
        }
        run(database, "COMMIT");
        // After the commit the whole value must be in the file, zeros or not, under either VFS.
        EXPECT_GT(fileSize(path), 100 * 1024);
        ASSERT_EQ(sqlite3_close(database), SQLITE_OK);
    }
}

// Pages held back until the commit still fail the commit when the disk cannot take them, rather
// than being lost when the file is closed.
TEST(FillLaterVFS, ACommitFailsWhenTheHeldPagesDoNotFit) {
    TemporaryFolder folder;
    folder.makeFolder("volume");
    const std::string volume = folder / "volume";
    const std::string path = volume + "/fill-later.db";
    // The steps run in a child process, so they report through `REQUIRE_IN_CHILD` and the returned
    // value; a volume that cannot be mounted is told apart from a failure.
    testing::PrivateMounts::expectPassed(testing::PrivateMounts::run([&]() -> int {
        if (!testing::PrivateMounts::mountMemoryVolume(volume, 64)) {
            return testing::PrivateMounts::unavailable;
        }
        sqlite3* database = nullptr;
        REQUIRE_IN_CHILD(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                         fillLaterVFSName()) == SQLITE_OK);
        REQUIRE_IN_CHILD(sqlite3_exec(database,
                                      "PRAGMA page_size = 1024; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                                      "PRAGMA cache_size = 8; CREATE TABLE parts (bytes BLOB NOT NULL); BEGIN; "
                                      "INSERT INTO parts (bytes) VALUES (zeroblob(200 * 1024))",
                                      nullptr, nullptr, nullptr) == SQLITE_OK);
        // The insertion of 200 * 1024 bytes has succeeded although the file is still this small,
        // so most of its pages are waiting and the commit is the first to need the space.
        REQUIRE_IN_CHILD(fileSize(path) < 64 * 1024);
        const int committed = sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        if (committed != SQLITE_FULL) std::fprintf(stderr, "commit gave %d\n", committed);
        REQUIRE_IN_CHILD(committed == SQLITE_FULL);
        sqlite3_close(database);
        return 0;
    }));
}

// A device that writes a batch of pages atomically, as F2FS can: the system's VFS claiming that
// capability, and counting the files it opens; registered on first use.
struct BatchAtomicDevice {
    static inline const sqlite3_io_methods* systemMethods = nullptr;
    static inline sqlite3_io_methods methods{};
    // Counts files of any kind opened through this VFS, journals included, so tests compare it
    // with an earlier reading and not with a fixed number.
    static inline int opened = 0;

    static sqlite3_vfs* vfs() {
        // SQLite keeps the pointer it is given at registration, so the structure has to be static.
        static sqlite3_vfs device = [] {
            sqlite3_vfs made = *sqlite3_vfs_find(nullptr);
            made.zName = "test-batch-atomic-device";
            // The copied link belongs to SQLite's list of registered VFSs; registration sets a new
            // one.
            made.pNext = nullptr;
            made.xOpen = open;
            return made;
        }();
        // The 0 keeps this from becoming the default VFS. `open` looks up the default to reach the
        // system's, and would otherwise call itself without end.
        static const bool registered = sqlite3_vfs_register(&device, 0) == SQLITE_OK;
        return registered ? &device : nullptr;
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
        const int result = system->xOpen(system, name, file, flags, outFlags);
        // Without methods there is no open file to change, so the result is passed on and nothing
        // is counted.
        if (result != SQLITE_OK || file->pMethods == nullptr) return result;
        if (systemMethods == nullptr) {
            // The first opened file supplies the method table, which is copied once and changed in
            // one entry. The system's own table stays as it is, since other connections use it.
            systemMethods = file->pMethods;
            methods = *systemMethods;
            methods.xDeviceCharacteristics = [](sqlite3_file* f) {
                // Adds one flag to what the system reports and keeps the rest.
                return systemMethods->xDeviceCharacteristics(f) | SQLITE_IOCAP_BATCH_ATOMIC;
            };
        }
        // The system's VFS may give files different method tables. A file with another one keeps
        // it, because the copy's functions might not suit it.
        if (file->pMethods == systemMethods) file->pMethods = &methods;
        ++opened;
        return result;
    }
};

// The fill-later VFS standing on that device, where it stands on the system's VFS.
sqlite3_vfs* fillLaterOverBatchAtomicDevice() {
    static sqlite3_vfs over = [] {
        sqlite3_vfs made = *sqlite3_vfs_find(fillLaterVFSName());
        made.zName = "test-fill-later-over-batch-atomic-device";
        made.pNext = nullptr;
        // The fill-later VFS finds the VFS beneath it through `pAppData`, so changing this pointer
        // in a copy moves it onto the device and leaves the registered original alone.
        made.pAppData = BatchAtomicDevice::vfs();
        return made;
    }();
    // A device that could not be registered leaves `pAppData` null; the result is then null too,
    // and the test stops on it.
    static const bool registered = over.pAppData && sqlite3_vfs_register(&over, 0) == SQLITE_OK;
    return registered ? &over : nullptr;
}

// Asks the open main database file itself, and so the topmost VFS, as SQLite does when it decides
// how to commit. A failure gives -1, which has all bits set and so reads as the flag being
// offered.
int deviceCharacteristics(sqlite3* database) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(database, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        return -1;
    }
    return file->pMethods->xDeviceCharacteristics(file);
}

// SQLite writes a batch atomically instead of keeping a journal where the device can: the held
// pages, written later, would fall outside the batch, so the database file never offers it.
TEST(FillLaterVFS, NeverOffersAtomicBatchWrites) {
    TemporaryFolder folder;
    sqlite3_vfs* device = BatchAtomicDevice::vfs();
    sqlite3_vfs* fillLater = fillLaterOverBatchAtomicDevice();
    ASSERT_TRUE(device && fillLater);
    // The bare device comes first as the control: it must offer the flag, or its absence in the
    // fill-later VFS would prove nothing.
    for (const sqlite3_vfs* layer : {device, fillLater}) {
        SCOPED_TRACE(layer->zName);
        const int openedBefore = BatchAtomicDevice::opened;
        sqlite3* database = nullptr;
        const std::string path = folder / (std::string(layer->zName) + ".db");
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, layer->zName),
                  SQLITE_OK);
        run(database, "CREATE TABLE parts (bytes BLOB NOT NULL)");
        // A higher count shows that the opening went down to the device, so the fill-later VFS
        // really had the flag beneath it to hide.
        EXPECT_GT(BatchAtomicDevice::opened, openedBefore) << "the file is not on the device";
        const bool offered = (deviceCharacteristics(database) & SQLITE_IOCAP_BATCH_ATOMIC) != 0;
        EXPECT_EQ(offered, layer == device);
        ASSERT_EQ(sqlite3_close(database), SQLITE_OK);
    }
}

} // namespace
} // namespace ormivale
