#pragma once

#include "OrmivaleCore/Scanning/ScanError.hpp"

#include <optional>
#include <utility>

namespace ormivale {

// Why a read gave no tree: an error the user can act on, or the caller's cancellation (which is
// not shown to anyone).
struct ScanFailure {
    std::optional<ScanError> error; // none: the read was cancelled

    static ScanFailure cancelled() { return ScanFailure{}; }
    static ScanFailure failed(ScanError error) { return ScanFailure{std::move(error)}; }
    bool isCancellation() const { return !error.has_value(); }

    bool operator==(const ScanFailure&) const = default;
};

} // namespace ormivale
