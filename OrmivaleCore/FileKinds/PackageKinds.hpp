#pragma once

#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <optional>
#include <string_view>

namespace ormivale {

// The process-wide cache of package-folder kinds: each folder extension is resolved at most once
// per process, under one lock that is never held while anything else is.
struct PackageKinds {
    PackageKinds() = delete;

    // The package kind of a folder with this name extension (raw bytes), or none for a plain
    // folder.
    static std::optional<FileKind> kindOfExtension(std::string_view extensionBytes);

    // The package kind of a folder with this name (raw bytes): its extension as `nameExtension`
    // takes it.
    static std::optional<FileKind> kindOfName(std::string_view nameBytes);
};

} // namespace ormivale
