#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <cerrno>
#include <cstring>

namespace ormivale {

POSIXError POSIXError::fromErrno() {
    const int code = errno;
    return POSIXError{code > 0 && code < 4096 ? code : EIO};
}

std::string POSIXError::description() const {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be in the buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("Unknown error");
}

} // namespace ormivale
