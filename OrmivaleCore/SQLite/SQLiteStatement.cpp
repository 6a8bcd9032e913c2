/*
 * Runs a prepared SQLite statement through binding, stepping, column reading and finalizing. Bind
 * and reset results go through `checked`, which turns a failure into the connection's current code
 * and message. A caller binds, steps and reads the row, then may bind again at once. The
 * connection must outlive the handle, which fixes the order of clean-up.
 */
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"

#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"

#include <sqlite3.h>

#include <utility>

namespace ormivale {

SQLiteStatement::SQLiteStatement(SQLiteStatement&& other) noexcept
    : database_(std::move(other.database_)), handle_(std::exchange(other.handle_, nullptr)) {}

SQLiteStatement& SQLiteStatement::operator=(SQLiteStatement&& other) noexcept {
    if (this != &other) {
        // Finalized before `database_` is replaced: dropping the last reference closes the old
        // connection, which must not happen while its statement is live.
        sqlite3_finalize(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        database_ = std::move(other.database_);
    }
    return *this;
}

// The body runs before members are destroyed, so the connection is still held. A moved-from
// statement has a null handle, and finalizing that does nothing.
SQLiteStatement::~SQLiteStatement() { sqlite3_finalize(handle_); }

Expected<Done, SQLiteError> SQLiteStatement::checked(int result) const {
    if (result != SQLITE_OK) return Unexpected{database_->currentError()};
    return Done{};
}

// SQLite's reset repeats the error of a failed last step, so the first bind after such a step
// returns that error and binds nothing.
Expected<Done, SQLiteError> SQLiteStatement::resetForBinding() { return checked(sqlite3_reset(handle_)); }

Expected<Done, SQLiteError> SQLiteStatement::bindText(std::string_view text, int32_t index) {
    if (auto reset = resetForBinding(); !reset) return reset;
    return checked(sqlite3_bind_text64(handle_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Expected<Done, SQLiteError> SQLiteStatement::bindReal(double value, int32_t index) {
    if (auto reset = resetForBinding(); !reset) return reset;
    return checked(sqlite3_bind_double(handle_, index, value));
}

Expected<Done, SQLiteError> SQLiteStatement::bindInteger(int64_t value, int32_t index) {
    if (auto reset = resetForBinding(); !reset) return reset;
    return checked(sqlite3_bind_int64(handle_, index, value));
}

Expected<Done, SQLiteError> SQLiteStatement::bindBlobInPlace(std::span<const std::byte> bytes, int32_t index) {
    if (auto reset = resetForBinding(); !reset) return reset;
    // A null data pointer would bind NULL, not an empty blob.
    if (bytes.empty()) return checked(sqlite3_bind_zeroblob(handle_, index, 0));
    return checked(sqlite3_bind_blob64(handle_, index, bytes.data(), bytes.size(), SQLITE_STATIC));
}

Expected<Done, SQLiteError> SQLiteStatement::bindNull(int32_t index) {
    if (auto reset = resetForBinding(); !reset) return reset;
    return checked(sqlite3_bind_null(handle_, index));
}

Expected<bool, SQLiteError> SQLiteStatement::step() {
    switch (sqlite3_step(handle_)) {
    case SQLITE_ROW: return true;
    case SQLITE_DONE: return false;
    default: return Unexpected{database_->currentError()};
    }
}

Expected<Done, SQLiteError> SQLiteStatement::reset() { return checked(sqlite3_reset(handle_)); }

// Ask this before `text` or `blob` reads the column: after a conversion the type SQLite reports is
// undefined.
SQLiteStatement::ValueType SQLiteStatement::columnType(int32_t column) const {
    switch (sqlite3_column_type(handle_, column)) {
    case SQLITE_INTEGER: return ValueType::integer;
    case SQLITE_FLOAT: return ValueType::real;
    case SQLITE_TEXT: return ValueType::text;
    case SQLITE_BLOB: return ValueType::blob;
    default: return ValueType::null;
    }
}

int64_t SQLiteStatement::integer(int32_t column) const { return sqlite3_column_int64(handle_, column); }

double SQLiteStatement::real(int32_t column) const { return sqlite3_column_double(handle_, column); }

std::optional<std::string> SQLiteStatement::text(int32_t column) const {
    const auto* bytes = sqlite3_column_text(handle_, column);
    if (bytes == nullptr) return std::nullopt;
    // Asked for after the text, because fetching the text may convert the value and change its
    // byte count. The explicit length also keeps zero bytes inside the text.
    const int length = sqlite3_column_bytes(handle_, column);
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

std::span<const std::byte> SQLiteStatement::blob(int32_t column) const {
    const void* bytes = sqlite3_column_blob(handle_, column);
    const int length = sqlite3_column_bytes(handle_, column);
    // NULL and a zero-length blob both give an empty span; `columnType` tells them apart.
    if (bytes == nullptr || length <= 0) return {};
    return {static_cast<const std::byte*>(bytes), static_cast<size_t>(length)};
}

} // namespace ormivale
