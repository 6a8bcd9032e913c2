#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/SQLite/SQLiteError.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3_stmt;

namespace ormivale {

class SQLiteDatabase;

// One prepared statement; it keeps its connection open for as long as it lives and finalizes
// itself when it goes away.
//
// Every bind first resets the statement, so one statement can be bound and stepped again for
// the next row without a separate reset; earlier bindings survive the reset. Parameter
// indexes count from 1, result columns from 0.
class SQLiteStatement {
public:
    SQLiteStatement(SQLiteStatement&& other) noexcept;
    SQLiteStatement& operator=(SQLiteStatement&& other) noexcept;
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;
    ~SQLiteStatement();

    // The text is copied by SQLite at once.
    Expected<Done, SQLiteError> bindText(std::string_view text, int32_t index);
    Expected<Done, SQLiteError> bindReal(double value, int32_t index);
    Expected<Done, SQLiteError> bindInteger(int64_t value, int32_t index);
    // SQLite reads the bytes in place, without a copy, until the statement is next reset or
    // bound: the caller keeps them alive through the step. An empty span binds a zero-length
    // blob, never NULL.
    Expected<Done, SQLiteError> bindBlobInPlace(std::span<const std::byte> bytes, int32_t index);
    Expected<Done, SQLiteError> bindNull(int32_t index);

    // True for a row, false when done; any other result is an error.
    Expected<bool, SQLiteError> step();
    Expected<Done, SQLiteError> reset();

    // Reading the current row. The blob and text views stay valid until the next step, reset
    // or conversion of the same column.
    enum class ValueType { integer, real, text, blob, null };
    ValueType columnType(int32_t column) const;
    int64_t integer(int32_t column) const;
    double real(int32_t column) const;
    // None for NULL; other types are converted by SQLite.
    std::optional<std::string> text(int32_t column) const;
    std::span<const std::byte> blob(int32_t column) const;

    sqlite3_stmt* handle() const { return handle_; }
    const std::shared_ptr<SQLiteDatabase>& database() const { return database_; }

private:
    friend class SQLiteDatabase;
    SQLiteStatement(std::shared_ptr<SQLiteDatabase> database, sqlite3_stmt* handle)
        : database_(std::move(database)), handle_(handle) {}
    Expected<Done, SQLiteError> resetForBinding();
    Expected<Done, SQLiteError> checked(int result) const;

    // Held so that the connection outlives the statement; released after finalizing.
    std::shared_ptr<SQLiteDatabase> database_;
    sqlite3_stmt* handle_ = nullptr;
};

} // namespace ormivale
