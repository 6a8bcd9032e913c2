#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/SQLite/SQLiteError.hpp"

#include <memory>
#include <string>

struct sqlite3;

namespace ormivale {

class SQLiteStatement;

// The VFS that `SQLiteDatabase::openWritable` opens files through, registered on first use, for a
// VFS that stands on it.
const char* writingDescriptorVFSName();

// One open SQLite connection, closed when its last owner (the caller or a statement prepared
// on it) lets go. Used by one thread at a time.
class SQLiteDatabase : public std::enable_shared_from_this<SQLiteDatabase> {
public:
    enum class Access {
        readOnly,        // the file must exist; nothing is ever written to it
        readWriteCreate, // the file is created when missing
    };

    // Opens the file at the URL's path, through the named VFS or the system's. On failure nothing
    // stays open and the error carries SQLite's code and message for the open.
    static Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> open(const URL& url, Access access,
                                                                       const char* vfs = nullptr);

    // Opens, for reading only, the very file an open descriptor refers to, whatever its path
    // names by now. The file is taken as immutable: no lock is taken and no journal or
    // write-ahead log file is made or read beside it. The caller keeps the descriptor open for
    // as long as the connection lives.
    static Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> openImmutable(int descriptor);

    // Opens, to read and write, the very file an open descriptor refers to (open for reading and
    // writing), whatever its path names by now: SQLite never looks the file up by name. No lock is
    // taken, and no journal or write-ahead log file can be made beside it: the file must be the
    // caller's alone and written with journal_mode OFF or MEMORY. `vfs` is
    // `writingDescriptorVFSName()` or a VFS that stands on it (null for the former). The caller
    // keeps the descriptor open for as long as the connection lives.
    static Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> openWritable(int descriptor,
                                                                               const char* vfs = nullptr);

    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs one or more statements; rows are discarded. Only fixed texts belong here: values
    // from outside go through a statement's bindings.
    Expected<Done, SQLiteError> execute(const std::string& sql);

    // Prepares the first statement of the text; a text without a statement is an error.
    Expected<SQLiteStatement, SQLiteError> statement(const std::string& sql);

    // The connection's error code and message now.
    SQLiteError currentError() const;

    sqlite3* handle() const { return handle_; }

private:
    explicit SQLiteDatabase(sqlite3* handle) : handle_(handle) {}
    sqlite3* handle_;
};

} // namespace ormivale
