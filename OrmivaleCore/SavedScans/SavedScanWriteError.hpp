#pragma once

#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/SQLite/SQLiteError.hpp"

#include <cstdint>
#include <string>

namespace ormivale {

// Why writing a saved scan failed: a file operation (the temporary folder, flushing, moving the
// file into place), with its error number (0 when something other than a file stands at the
// destination), or SQLite, with its result code. The message is a whole sentence that names the
// file.
struct SavedScanWriteError {
    enum class Source { file, sqlite };

    Source source = Source::file;
    int32_t code = 0;
    std::string message;

    static SavedScanWriteError file(POSIXError error) { return {Source::file, error.code, error.description()}; }
    static SavedScanWriteError replacement(const FileReplacementError& error) {
        return {Source::file, error.code, error.message};
    }
    static SavedScanWriteError sqlite(const SQLiteError& error) {
        return {Source::sqlite, error.code, error.description};
    }

    const std::string& description() const { return message; }
    bool operator==(const SavedScanWriteError&) const = default;
};

} // namespace ormivale
