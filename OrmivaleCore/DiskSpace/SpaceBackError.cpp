/*
 * Gives each kind of failure its sentence; an unreadable item passes on the system error's own
 * description instead.
 */
#include "OrmivaleCore/DiskSpace/SpaceBackError.hpp"

namespace ormivale {

std::string SpaceBackError::description() const {
    switch (kind) {
    case Kind::tooManyItems:
        return "The item holds too many files to measure.";
    case Kind::unreadableItem:
        return posix.description();
    case Kind::cancelled:
        return "The measurement was cancelled.";
    }
    // Reached only by a value outside the enumeration.
    return "The measurement was cancelled.";
}

} // namespace ormivale
