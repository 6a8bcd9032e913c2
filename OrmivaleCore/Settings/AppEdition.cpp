/*
 * Takes either sign of confinement as enough. Just the pointer for $SNAP is tested, so a variable
 * that is set counts whatever its text.
 */
#include "OrmivaleCore/Settings/AppEdition.hpp"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace ormivale {

AppEdition AppEdition::deciding(std::string_view flatpakInfoPath, const char* snap) {
    const bool insideFlatpak = ::access(std::string(flatpakInfoPath).c_str(), F_OK) == 0;
    return AppEdition{insideFlatpak || snap != nullptr};
}

AppEdition AppEdition::live() { return deciding("/.flatpak-info", std::getenv("SNAP")); }

} // namespace ormivale
