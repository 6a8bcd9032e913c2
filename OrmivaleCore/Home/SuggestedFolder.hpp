#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <string>

namespace ormivale {

// A start folder offered when no folder is open. `systemImage` is a freedesktop icon name.
struct SuggestedFolder {
    std::string title;
    std::string systemImage;
    URL url;

    const URL& id() const { return url; }
    bool operator==(const SuggestedFolder&) const = default;
};

} // namespace ormivale
