#pragma once

#include <cstdint>
#include <string>

namespace ormivale {

// A failed SQLite call: the connection's error code and message right after the call.
struct SQLiteError {
    int32_t code = 0;
    std::string description;

    bool operator==(const SQLiteError&) const = default;
};

} // namespace ormivale
