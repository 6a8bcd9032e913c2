#include "OrmivaleCore/SavedScans/SavedScanFile.hpp"

#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/SQLite/FillLaterVFS.hpp"
#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SavedScans/ColumnReader.hpp"
#include "OrmivaleCore/SavedScans/ColumnWriter.hpp"
#include "OrmivaleCore/SavedScans/FileRecordsValidation.hpp"
#include "OrmivaleCore/SavedScans/SavedScanFormat.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <tbb/parallel_for_each.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace ormivale {
namespace {

const Log savedScanLog("SavedScan");

// Whole seconds and the fraction are converted apart: a nanosecond count near today's dates has
// more digits than a double holds, so converting it whole would move the date.
double secondsSince1970(SavedScanFile::Date date) {
    const auto sinceEpoch = date.time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
    return static_cast<double>(whole.count()) + std::chrono::duration<double>(sinceEpoch - whole).count();
}

// Expects a finite value within the clock's range.
SavedScanFile::Date dateFromSeconds(double seconds) {
    const double whole = std::floor(seconds);
    const auto fraction = std::chrono::round<SavedScanFile::Date::duration>(std::chrono::duration<double>(seconds - whole));
    return SavedScanFile::Date(std::chrono::seconds(static_cast<int64_t>(whole)) + fraction);
}

Expected<Done, SQLiteError> fillDatabase(SQLiteDatabase& database, const SavedScanFile::Facts& facts,
                                         const FileRecords& records, const SavedScanFile::KindColumns& kinds) {
    if (auto cache = database.execute("PRAGMA cache_size = 8;"); !cache) return cache;
    if (auto setUp = database.execute(SavedScanFormat::setUpText()); !setUp) return setUp;

    auto insertScan = database.statement(std::string(SavedScanFormat::insertScan));
    if (!insertScan) return Unexpected{insertScan.error()};
    auto& scan = *insertScan;
    if (auto bound = scan.bindText(facts.rootURL.absoluteString(), 1); !bound) return bound;
    if (auto bound = scan.bindReal(secondsSince1970(facts.date), 2); !bound) return bound;
    if (auto bound = scan.bindInteger(static_cast<int64_t>(records.count()), 3); !bound) return bound;
    if (const auto& mark = facts.changesSince) {
        if (auto bound = scan.bindText(mark->storeID, 4); !bound) return bound;
        if (auto bound = scan.bindInteger(static_cast<int64_t>(mark->eventID), 5); !bound) return bound;
        if (auto bound = scan.bindText(mark->volumePath, 6); !bound) return bound;
    }
    if (facts.scanTime) {
        if (auto bound = scan.bindReal(facts.scanTime->count(), 7); !bound) return bound;
    }
    if (auto stepped = scan.step(); !stepped) return Unexpected{stepped.error()};

    auto insertPart = database.statement(std::string(SavedScanFormat::insertColumnPart));
    if (!insertPart) return Unexpected{insertPart.error()};
    ColumnWriter writer(*insertPart);
    records.forEachColumn(writer);
    writer.write("fileKinds", std::as_bytes(kinds.values), 1);
    if (!kinds.totalFolders.empty()) {
        writer.write("kindTotalFolders", std::as_bytes(kinds.totalFolders), sizeof(uint32_t));
        writer.write("kindTotals", std::as_bytes(kinds.totals), sizeof(int64_t));
    }
    if (writer.error()) return Unexpected{*writer.error()};
    return database.execute("COMMIT;");
}

// A failed write of the database: SQLite's error, and the system's error number behind it
// (0 when SQLite kept none).
struct DatabaseWriteFailure {
    SQLiteError error;
    int systemCode = 0;
};

Expected<Done, DatabaseWriteFailure> writeDatabase(int descriptor, const SavedScanFile::Facts& facts,
                                                   const FileRecords& records, const SavedScanFile::KindColumns& kinds,
                                                   SavedScanFile::FileLayer layer) {
    // Column parts are inserted as zeros and then filled (see ColumnWriter): this VFS keeps their
    // zero pages from going to the file and being read back before they are filled, so each page
    // is written once. A part's pages then need not wait in SQLite's page cache, which is kept to
    // a few pages: every save opens a new connection, and each page of its cache is fresh memory
    // the system must fault in. Either way SQLite writes through the save's own descriptor: the
    // file's name could lead elsewhere by now.
    const char* vfs = layer == SavedScanFile::FileLayer::saving ? fillLaterDescriptorVFSName() : nullptr;
    auto opened = SQLiteDatabase::openWritable(descriptor, vfs);
    if (!opened) return Unexpected{DatabaseWriteFailure{opened.error()}};
    auto filled = fillDatabase(**opened, facts, records, kinds);
    if (filled) return Done{};
    sqlite3* handle = (*opened)->handle();
    int systemCode = sqlite3_system_errno(handle);
    // SQLite keeps none for a write that fails as it commits; the file keeps its last one.
    if (systemCode == 0 && sqlite3_file_control(handle, "main", SQLITE_FCNTL_LAST_ERRNO, &systemCode) != SQLITE_OK) {
        systemCode = 0;
    }
    return Unexpected{DatabaseWriteFailure{filled.error(), systemCode}};
}

// The system's error number for what a failed write of the database means to a person.
int systemErrorCode(const DatabaseWriteFailure& failure, int descriptor) {
    switch (failure.error.code & 0xFF) {
    case SQLITE_FULL: return ENOSPC;
    case SQLITE_READONLY: {
        // SQLite says so also of a file it could not open to write.
        struct statvfs volume {};
        return ::fstatvfs(descriptor, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0 ? EROFS : EACCES;
    }
    case SQLITE_NOMEM: return ENOMEM;
    case SQLITE_PERM: return EACCES;
    case SQLITE_TOOBIG: return EFBIG;
    default:
        // The causes of a failed read or write that a person can act on; anything else, and an
        // error number SQLite did not keep, is the disk's error.
        switch (failure.systemCode) {
        case EDQUOT:
        case ENOSPC:
        case EFBIG:
        case EROFS:
            return failure.systemCode;
        default:
            return EIO;
        }
    }
}

// --- Reading ---

// Settings that keep a crafted file from running code or making huge values: no value may be
// longer than a column part, functions in the schema must be harmless, and damaged pages are
// caught as early as SQLite can.
void guardReadingConnection(SQLiteDatabase& database) {
    sqlite3_limit(database.handle(), SQLITE_LIMIT_LENGTH, static_cast<int>(SavedScanFormat::partByteLimit));
    sqlite3_db_config(database.handle(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(database.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    (void)database.execute("PRAGMA cell_size_check = ON;");
}

// Whether the file's first bytes are an SQLite header carrying our application id. SQLite
// refuses to answer even the header pragma for a file cut short, which is then damaged, not
// another program's file.
bool headerCarriesApplicationID(int descriptor) {
    unsigned char header[72];
    const ssize_t read = pread(descriptor, header, sizeof header, 0);
    return read == static_cast<ssize_t>(sizeof header) && std::memcmp(header, "SQLite format 3", 16) == 0 &&
           std::memcmp(header + 68, "ORMV", 4) == 0;
}

// A saved scan opened for reading: the file is opened once and every later look at it (its
// type, its size, its header, SQLite) goes through that descriptor, so that a path swapped
// meanwhile for a pipe or another file changes nothing.
class OpenedScanFile {
public:
    // Anything but a regular file (a folder, a pipe, a device) is no saved scan; the open does
    // not block on a pipe.
    static std::optional<OpenedScanFile> open(const URL& url) {
        OpenedScanFile opened(::open(url.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (opened.descriptor_ < 0 || fstat(opened.descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
            return std::nullopt;
        }
        auto database = SQLiteDatabase::openImmutable(opened.descriptor_);
        if (!database) return std::nullopt;
        guardReadingConnection(**database);
        opened.database_ = std::move(*database);
        opened.size_ = static_cast<uint64_t>(info.st_size);
        return opened;
    }
    OpenedScanFile(OpenedScanFile&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_), database_(std::move(other.database_)) {}
    OpenedScanFile(const OpenedScanFile&) = delete;
    OpenedScanFile& operator=(const OpenedScanFile&) = delete;
    OpenedScanFile& operator=(OpenedScanFile&&) = delete;
    ~OpenedScanFile() {
        database_.reset();
        if (descriptor_ >= 0) close(descriptor_);
    }

    SQLiteDatabase& database() const { return *database_; }
    uint64_t size() const { return size_; }
    int descriptor() const { return descriptor_; }

private:
    explicit OpenedScanFile(int descriptor) : descriptor_(descriptor) {}
    int descriptor_;
    uint64_t size_ = 0;
    std::shared_ptr<SQLiteDatabase> database_;
};

bool hasApplicationID(SQLiteDatabase& database) {
    auto statement = database.statement("PRAGMA application_id;");
    if (!statement) return false;
    auto row = statement->step();
    return row && *row && statement->integer(0) == SavedScanFormat::applicationID;
}

std::optional<SavedScanFile::Seconds> readScanTime(SQLiteDatabase& database) {
    auto statement = database.statement(std::string(SavedScanFormat::selectScanSeconds));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row || statement->columnType(0) == SQLiteStatement::ValueType::null) return std::nullopt;
    const double seconds = statement->real(0);
    if (!std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return SavedScanFile::Seconds(seconds);
}

std::optional<ChangeHistoryMark> readChangeMark(SQLiteDatabase& database) {
    auto statement = database.statement(std::string(SavedScanFormat::selectChangeMark));
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    for (int32_t column = 0; column < 3; ++column) {
        if (statement->columnType(column) == SQLiteStatement::ValueType::null) return std::nullopt;
    }
    return ChangeHistoryMark{statement->text(0).value_or(""), static_cast<uint64_t>(statement->integer(1)),
                             statement->text(2).value_or("")};
}

// Only the two plain tables: a view or a virtual table could compute rows of any size, a
// trigger has no business in a file that is only read, and a generated column computes its
// values on every read.
Expected<Done, SavedScanError> checkSchema(SQLiteDatabase& database) {
    auto entries = database.statement("SELECT type, name, sql FROM sqlite_schema");
    if (!entries) return Unexpected{SavedScanError::damaged};
    while (true) {
        auto row = entries->step();
        if (!row) return Unexpected{SavedScanError::damaged};
        if (!*row) break;
        const std::string type = entries->text(0).value_or("");
        const std::string sql = entries->text(2).value_or("");
        if (type == "view" || type == "trigger") return Unexpected{SavedScanError::damaged};
        if (type == "table" && sqlite3_strnicmp(sql.c_str(), "CREATE VIRTUAL", 14) == 0) {
            return Unexpected{SavedScanError::damaged};
        }
    }
    auto computed = database.statement("SELECT count(*) FROM pragma_table_xinfo(?) WHERE hidden <> 0");
    if (!computed) return Unexpected{SavedScanError::damaged};
    for (const char* table : {"scan", "columns"}) {
        if (!computed->bindText(table, 1)) return Unexpected{SavedScanError::damaged};
        auto row = computed->step();
        if (!row || !*row || computed->integer(0) != 0) return Unexpected{SavedScanError::damaged};
    }
    return Done{};
}

// The latest date a system clock can hold, with room to spare, in seconds either side of 1970.
constexpr double dateLimitSeconds = 9.0e9;

// Copies the tree columns measured on the main connection, each on a connection of its own to
// the same descriptor, in parallel: reading a saved scan should cost about what reading the file
// costs, and one connection copies one page at a time.
Expected<Done, SavedScanError> copyInParallel(std::vector<ColumnReader::DeferredCopy>& copies, int descriptor,
                                              uint64_t itemCount, uint64_t fileSize) {
    std::atomic<bool> failed{false};
    tbb::parallel_for_each(copies.begin(), copies.end(), [&](const ColumnReader::DeferredCopy& copy) {
        if (failed.load(std::memory_order_relaxed)) return;
        auto database = SQLiteDatabase::openImmutable(descriptor);
        if (!database) {
            failed = true;
            return;
        }
        guardReadingConnection(**database);
        auto summary = (*database)->statement(std::string(SavedScanFormat::selectColumnSummary));
        auto parts = (*database)->statement(std::string(SavedScanFormat::selectColumnParts));
        if (!summary || !parts || !(*database)->execute("BEGIN;")) {
            failed = true;
            return;
        }
        ColumnReader reader(*summary, *parts, itemCount, fileSize);
        if (!reader.copyDeferred(copy)) failed = true;
    });
    if (failed) return Unexpected{SavedScanError::damaged};
    return Done{};
}

Expected<SavedScanFile::Contents, SavedScanError> readContents(SQLiteDatabase& database, int descriptor,
                                                               int64_t version, uint64_t fileSize) {
    if (auto schema = checkSchema(database); !schema) return Unexpected{schema.error()};

    SavedScanFile::Contents contents;
    uint64_t itemCount = 0;
    {
        auto scan = database.statement(std::string(SavedScanFormat::selectScan));
        if (!scan) return Unexpected{SavedScanError::damaged};
        auto row = scan->step();
        if (!row || !*row) return Unexpected{SavedScanError::damaged};
        const auto rootText = scan->text(0);
        if (!rootText) return Unexpected{SavedScanError::damaged};
        const auto root = URL::fromFileURLString(*rootText);
        // A NUL byte would cut the path short wherever the system is asked about it.
        if (!root || root->path().find('\0') != std::string::npos) return Unexpected{SavedScanError::damaged};
        // Text or NULL would read as 0, a date in 1970.
        const auto dateType = scan->columnType(1);
        if (dateType != SQLiteStatement::ValueType::real && dateType != SQLiteStatement::ValueType::integer) {
            return Unexpected{SavedScanError::damaged};
        }
        const double seconds = scan->real(1);
        if (!std::isfinite(seconds) || std::fabs(seconds) > dateLimitSeconds) return Unexpected{SavedScanError::damaged};
        const int64_t items = scan->integer(2);
        if (items < 1 || items > SavedScanFormat::maximumItemCount) return Unexpected{SavedScanError::damaged};
        itemCount = static_cast<uint64_t>(items);
        contents.facts.rootURL = *root;
        contents.facts.date = dateFromSeconds(seconds);
    }

    auto summary = database.statement(std::string(SavedScanFormat::selectColumnSummary));
    auto parts = database.statement(std::string(SavedScanFormat::selectColumnParts));
    if (!summary || !parts) return Unexpected{SavedScanError::damaged};

    FileRecords& records = contents.records;
    ColumnReader reader(*summary, *parts, itemCount, fileSize);
    std::vector<ColumnReader::DeferredCopy> copies;
    // A first version's folder table is rebuilt from the kinds, which must be read by then.
    if (version > 1) reader.deferCopies(&copies);
    records.forEachSharedColumn(reader);
    if (version == 1) {
        std::vector<uint32_t> firstChildren, childCounts, itemCounts, unreadableFolderCounts;
        reader("firstChildren", firstChildren);
        reader("childCounts", childCounts);
        reader("itemCounts", itemCounts);
        reader("unreadableFolderCounts", unreadableFolderCounts);
        if (!reader.error() &&
            !records.setFolders(firstChildren, childCounts, itemCounts, unreadableFolderCounts)) {
            return Unexpected{SavedScanError::damaged};
        }
    } else {
        reader("folderRows", records.folderRows);
        reader("folders", records.folders);
    }
    reader("fileKinds", contents.kindValues);
    if (reader.error()) return Unexpected{*reader.error()};
    if (auto copied = copyInParallel(copies, descriptor, itemCount, fileSize); !copied) {
        return Unexpected{copied.error()};
    }

    // Stored totals are an optional speed-up: a file without them, or with totals that do not
    // read cleanly, is still whole.
    ColumnReader totalsReader(*summary, *parts, itemCount, reader.remainingByteBudget());
    totalsReader("kindTotalFolders", contents.kindTotalFolders);
    totalsReader("kindTotals", contents.kindTotals);
    if (totalsReader.error()) {
        contents.kindTotalFolders.clear();
        contents.kindTotals.clear();
    }

    if (records.sizes.size() != itemCount) return Unexpected{SavedScanError::damaged};
    records.garbageCount = 0;
    if (!isWellFormed(records) || !hasSafeNames(records)) return Unexpected{SavedScanError::damaged};
    if (contents.kindValues.size() != itemCount) return Unexpected{SavedScanError::damaged};
    for (const uint8_t value : contents.kindValues) {
        if ((value & 0x3F) >= SavedScanFormat::kindCount) return Unexpected{SavedScanError::damaged};
    }

    contents.facts.changesSince = readChangeMark(database);
    contents.facts.scanTime = readScanTime(database);
    return contents;
}

} // namespace

Expected<Done, SavedScanWriteError> SavedScanFile::write(const URL& destination, const Facts& facts,
                                                         const FileRecords& records, const KindColumns& kinds,
                                                         FileLayer layer) {
    std::optional<SQLiteError> databaseError;
    auto written = writeFileReplacing(destination.path(), [&](int descriptor) {
        auto database = writeDatabase(descriptor, facts, records, kinds, layer);
        if (database) return 0;
        databaseError = database.error().error;
        return systemErrorCode(database.error(), descriptor);
    });
    if (written) return Done{};
    if (databaseError) return Unexpected{SavedScanWriteError{SavedScanWriteError::Source::sqlite, databaseError->code,
                                                             written.error().message}};
    return Unexpected{SavedScanWriteError::replacement(written.error())};
}

Expected<SavedScanFile::Contents, SavedScanError> SavedScanFile::read(const URL& url) {
    const auto opened = OpenedScanFile::open(url);
    if (!opened) return Unexpected{SavedScanError::notASavedScan};
    SQLiteDatabase& database = opened->database();
    // One read transaction for everything: the file is seen in one state, and locked once.
    if (!database.execute("BEGIN;")) return Unexpected{SavedScanError::notASavedScan};
    if (!hasApplicationID(database)) {
        if (headerCarriesApplicationID(opened->descriptor())) return Unexpected{SavedScanError::damaged};
        return Unexpected{SavedScanError::notASavedScan};
    }

    auto versionStatement = database.statement("PRAGMA user_version;");
    if (!versionStatement) return Unexpected{SavedScanError::damaged};
    auto row = versionStatement->step();
    if (!row || !*row) return Unexpected{SavedScanError::damaged};
    const int64_t version = versionStatement->integer(0);
    if (version > SavedScanFormat::version) return Unexpected{SavedScanError::newerVersion};
    if (version < 1) return Unexpected{SavedScanError::damaged};

    auto contents = readContents(database, opened->descriptor(), version, opened->size());
    if (!contents) savedScanLog.debug("A saved scan could not be read: " + database.currentError().description);
    return contents;
}

std::optional<SavedScanFile::Seconds> SavedScanFile::scanTime(const URL& url) {
    const auto opened = OpenedScanFile::open(url);
    if (!opened || !hasApplicationID(opened->database())) return std::nullopt;
    return readScanTime(opened->database());
}

} // namespace ormivale
