#include "OrmivaleCore/Trash/Trash.hpp"

#include <cerrno>

namespace ormivale {

Trash Trash::live() { return Trash(Where{}); }

Expected<URL, ServiceError> Trash::moveToTrash(const std::string&, std::chrono::system_clock::time_point) const {
    return Unexpected{ServiceError::posix(POSIXError{ENOSYS})};
}

std::string Trash::escapedPath(std::string_view path) { return std::string(path); }

std::string Trash::infoContents(std::string_view, std::chrono::system_clock::time_point) { return {}; }

} // namespace ormivale
