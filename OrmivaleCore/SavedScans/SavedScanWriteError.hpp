#pragma once

#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/SQLite/SQLiteError.hpp"

#include <string>
#include <variant>

namespace ormivale {

// Why writing a saved scan failed: a file operation (the temporary folder, flushing, moving the
// file into place) or SQLite.
struct SavedScanWriteError {
    std::variant<POSIXError, SQLiteError> reason;

    std::string description() const {
        if (const auto* file = std::get_if<POSIXError>(&reason)) return file->description();
        return std::get<SQLiteError>(reason).description;
    }
    bool operator==(const SavedScanWriteError&) const = default;
};

} // namespace ormivale
