#pragma once

#include <string_view>

namespace ormivale {

// Whether this process runs confined (inside Flatpak or Snap); features that need the whole
// file system or other programs decide what to do without them.
struct AppEdition {
    bool isSandboxed = false;

    // The running process: confined when "/.flatpak-info" exists or $SNAP is set.
    static AppEdition live();
    // What tests see unless they set it.
    static AppEdition test() { return AppEdition{false}; }
    // The rule behind `live`, for a given marker file and value of $SNAP (null when unset).
    static AppEdition deciding(std::string_view flatpakInfoPath, const char* snap);

    bool operator==(const AppEdition&) const = default;
};

} // namespace ormivale
