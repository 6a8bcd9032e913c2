#pragma once

#include <string>

namespace ormivale {

// A failed system call's error code, as the file calls report it.
struct POSIXError {
    int code = 0;

    // The code of `errno` right after a failing call; EIO when errno holds nothing known.
    static POSIXError fromErrno();

    std::string description() const;
    bool operator==(const POSIXError&) const = default;
};

} // namespace ormivale
