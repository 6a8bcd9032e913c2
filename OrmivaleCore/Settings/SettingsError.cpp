/*
 * Turns a reason into a fixed English sentence without the system error code. The return after the
 * switch covers a value outside the named reasons.
 */
#include "OrmivaleCore/Settings/SettingsError.hpp"

namespace ormivale {

std::string SettingsError::description() const {
    switch (reason) {
    case Reason::missing:
        return "No settings have been saved yet.";
    case Reason::unreadable:
        return "The settings file could not be read.";
    case Reason::damaged:
        return "The settings file is damaged.";
    case Reason::notSaved:
        return "The settings could not be saved.";
    }
    return "The settings file could not be read.";
}

} // namespace ormivale
