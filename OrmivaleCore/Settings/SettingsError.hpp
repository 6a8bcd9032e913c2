#pragma once

#include <string>

namespace ormivale {

// Why the settings file gave no values or took no change. Reading treats every reason as "all
// defaults"; the reason is there for logs and for a writer that must not replace what it could
// not read.
struct SettingsError {
    enum class Reason {
        missing,    // no file yet
        unreadable, // the file exists but cannot be opened or read, or is not a plain file
        damaged,    // the file is not a JSON object we can keep
        notSaved,   // a change could not be written
    };

    Reason reason = Reason::missing;
    int code = 0; // the system error code behind it, 0 when there is none

    std::string description() const;
    bool operator==(const SettingsError&) const = default;
};

} // namespace ormivale
