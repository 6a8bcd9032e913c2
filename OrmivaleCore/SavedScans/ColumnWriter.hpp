#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/SQLite/SQLiteError.hpp"
#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ormivale {

// Writes each column it visits into the `columns` table through the prepared insert statement,
// as parts of at most 16 MiB written straight from the column into the rows' pages. After the
// first failure it does nothing more.
class ColumnWriter {
public:
    explicit ColumnWriter(SQLiteStatement& insert) : insert_(insert) {}

    // `column` is a vector or a tree column of plain values.
    template <typename Container, typename Element = typename Container::value_type>
        requires std::is_trivially_copyable_v<Element>
    void operator()(std::string_view name, const Container& column) {
        static_assert(sizeof(Element) == 1 || sizeof(Element) == 4 || sizeof(Element) == 8 || sizeof(Element) == 16);
        write(name, std::as_bytes(std::span(column)), sizeof(Element));
    }

    void write(std::string_view name, std::span<const std::byte> bytes, size_t elementSize);

    const std::optional<SQLiteError>& error() const { return error_; }

private:
    Expected<Done, SQLiteError> writeParts(std::string_view name, std::span<const std::byte> bytes, size_t elementSize);
    Expected<Done, SQLiteError> failure() const;

    SQLiteStatement& insert_;
    std::optional<SQLiteError> error_;
};

} // namespace ormivale
