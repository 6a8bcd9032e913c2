#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <optional>

namespace ormivale {

// Why the running copy of the application is in a place it should not stay.
enum class AppMisplacement {
    diskImage,
    downloads,
    translocated,
};

// The misplacement of an application at `bundle`, given whether it runs from a mounted disk
// image and the user's home folder; none when it is where it belongs. Paths are compared as
// standardised text, links not resolved.
std::optional<AppMisplacement> appMisplacementOf(const URL& bundle, bool isOnDiskImage, const URL& home);

} // namespace ormivale
