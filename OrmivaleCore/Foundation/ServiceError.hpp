#pragma once

#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <string>
#include <string_view>

namespace ormivale {

// The failure of a service operation that the user is told about: a whole sentence to show,
// and the system error code behind it (0 when there is none).
struct ServiceError {
    std::string message;
    int code = 0;

    const std::string& description() const { return message; }

    // What an unset member of a test dependency gives in place of its result.
    static ServiceError unimplemented(std::string_view client, std::string_view member) {
        return {"Unimplemented: '" + std::string(client) + "." + std::string(member) + "'", 0};
    }
    static ServiceError posix(POSIXError error) { return {error.description(), error.code}; }

    bool operator==(const ServiceError&) const = default;
};

} // namespace ormivale
