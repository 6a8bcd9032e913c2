#pragma once

#include <cstdint>
#include <string>

namespace ormivale {

// A position in a volume's record of changes, taken when a scan began; a tree keeps it and
// saved scans store its three fields.
struct ChangeHistoryMark {
    std::string storeID;    // the event store's identifier as text
    uint64_t eventID = 0;   // the store's last event id when the mark was taken
    std::string volumePath; // the folder's path on its volume, no leading "/"

    bool operator==(const ChangeHistoryMark&) const = default;
};

} // namespace ormivale
