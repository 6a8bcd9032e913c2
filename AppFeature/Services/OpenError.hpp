#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <string>

namespace ormivale {

// No application opened the item.
struct OpenError {
    enum class Reason {
        noApp,         // Open: nothing opened the item (it may be gone)
        noFolderApp,   // Open on a folder: no application but Ormivale opens folders
        noFileManager, // Show in File Manager: none answered, and no application but Ormivale opens folders
    };
    URL url;
    Reason reason = Reason::noApp;

    // Names the item by its last path component, and what to do.
    std::string description() const;
    bool operator==(const OpenError&) const = default;
};

} // namespace ormivale
