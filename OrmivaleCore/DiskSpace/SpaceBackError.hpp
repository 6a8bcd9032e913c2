#pragma once

#include "OrmivaleCore/Foundation/POSIXError.hpp"

#include <string>

namespace ormivale {

// Why a space-back measurement gave no result.
struct SpaceBackError {
    enum class Kind {
        tooManyItems,   // more entries than a measurement reads
        unreadableItem, // the item itself could not be examined or opened
        cancelled,
    };

    Kind kind = Kind::cancelled;
    POSIXError posix{}; // for unreadableItem

    static SpaceBackError tooManyItems() { return {Kind::tooManyItems, {}}; }
    static SpaceBackError cancelled() { return {Kind::cancelled, {}}; }
    static SpaceBackError unreadable(POSIXError error) { return {Kind::unreadableItem, error}; }

    std::string description() const;
    bool operator==(const SpaceBackError&) const = default;
};

} // namespace ormivale
