#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// Privacy-protected places a scan leaves unread unless the user granted access: a trie of path
// components from "/", where "*" stands for any folder name, plus folder-name endings that are
// protected wherever they lie. Everything below a protected place is protected too.
struct ProtectedLocations {
    struct Node {
        std::map<std::string, int, std::less<>> children;
        std::optional<int> anyChild;
        bool isProtected = false;
        bool operator==(const Node&) const = default;
    };

    std::vector<Node> nodes{Node{}};
    std::vector<std::string> nameSuffixes;

    // The places relative to a home folder, in order.
    static const std::vector<std::string_view>& homePaths();
    // No protected place at all: what a scan with full access uses.
    static const ProtectedLocations& none();

    ProtectedLocations() = default;
    ProtectedLocations(const std::vector<std::string>& paths, std::vector<std::string> nameSuffixes);
    // The home paths under the home folder and under the data volume's view of it.
    static ProtectedLocations forHome(const URL& home);

    // The folder lies in a protected place or a protected place lies below it.
    bool overlaps(const URL& folder) const;
    // The folder lies in a protected place.
    bool contains(const URL& folder) const;
    // The folder's trie node; none when its path leaves the trie or reaches a protected place.
    std::optional<int> position(const URL& folder) const;

    // Walking down from node `node` to its child folder named `name`: the child's node (none
    // outside the trie) and whether the child is protected.
    struct Step {
        std::optional<int> node;
        bool isProtected = false;
    };
    Step descend(std::optional<int> node, std::string_view name) const;
    bool hasProtectedSuffix(std::string_view name) const;

    bool operator==(const ProtectedLocations&) const = default;
};

// Whether this process may read the privacy-protected places of a home folder.
enum class FullDiskAccess { granted, denied, unknown };

struct FullDiskAccessProbe {
    static const std::vector<std::string_view>& probePaths();
    // Opens the probe folders of a home folder: granted at the first that opens, denied when one
    // was refused, unknown when none could decide (for instance when none exists).
    static FullDiskAccess status(const URL& home);
    // Linux has no such permission: a live scan may always enter every place it can read.
    static constexpr FullDiskAccess liveStatus() { return FullDiskAccess::granted; }
};

} // namespace ormivale
