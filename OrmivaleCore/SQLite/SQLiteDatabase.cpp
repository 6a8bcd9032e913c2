#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"

#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"

#include <sqlite3.h>

namespace ormivale {

Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> SQLiteDatabase::open(const URL& url, Access access) {
    const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(url.path().c_str(), &handle, flags, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        SQLiteError error{result != SQLITE_OK ? result : SQLITE_CANTOPEN,
                          handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result)};
        sqlite3_close(handle);
        return Unexpected{std::move(error)};
    }
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(handle));
}

SQLiteDatabase::~SQLiteDatabase() { sqlite3_close_v2(handle_); }

SQLiteError SQLiteDatabase::currentError() const {
    return SQLiteError{sqlite3_errcode(handle_), sqlite3_errmsg(handle_)};
}

Expected<Done, SQLiteError> SQLiteDatabase::execute(const std::string& sql) {
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Unexpected{currentError()};
    }
    return Done{};
}

Expected<SQLiteStatement, SQLiteError> SQLiteDatabase::statement(const std::string& sql) {
    sqlite3_stmt* handle = nullptr;
    const int result = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &handle, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        // An empty text prepares to no statement without setting an error on the connection.
        SQLiteError error = currentError();
        if (result == SQLITE_OK) error = SQLiteError{SQLITE_MISUSE, "no SQL statement in the text"};
        sqlite3_finalize(handle);
        return Unexpected{std::move(error)};
    }
    return SQLiteStatement(shared_from_this(), handle);
}

} // namespace ormivale
