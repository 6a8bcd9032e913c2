#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <string>

namespace ormivale {

// No application opened the item.
struct OpenError {
    URL url;

    // Names the item by its last path component.
    std::string description() const;
    bool operator==(const OpenError&) const = default;
};

} // namespace ormivale
