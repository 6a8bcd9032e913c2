/*
 * Tells whether a folder lies in, or above, a privacy-protected place by walking its path through
 * a trie. The constructor turns path patterns into nodes in one vector, linked by index, with node
 * 0 standing for "/". The queries start there and take one component at a time. Folder paths have
 * their links resolved first, as the home folder's path does when its patterns are built, so both
 * sides are spelled alike. The access probe is separate from the trie and simply tries to open a
 * few folders.
 */
#include "OrmivaleCore/Scanning/ProtectedLocations.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace ormivale {
namespace {

// Empty parts are dropped, so "/a//b/" gives "a" and "b", and "/" gives an empty list, which the
// trie walks read as the root node.
std::vector<std::string> splitComponents(std::string_view path) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The standardised path with its links resolved, as components without the leading "/". When the
// full path does not resolve, its longest existing ancestor is resolved and the rest kept.
std::vector<std::string> componentsOf(const URL& folder) {
    const std::string path = folder.standardized().path();
    std::string resolved = resolvingSymlinks(path).value_or(std::string());
    if (resolved.empty()) {
        std::string head = path;
        std::string tail;
        while (resolved.empty() && head != "/" && !head.empty()) {
            const size_t slash = head.rfind('/');
            // Moves the last component from the head to the tail. For "/home/link/new/x", where
            // "new" does not exist and "/home/link" leads to "/data", the tail grows to "/x" and
            // then "/new/x"; the head then resolves and the result is "/data/new/x".
            tail.insert(0, head, slash, std::string::npos);
            head = slash == 0 ? std::string("/") : head.substr(0, slash);
            resolved = resolvingSymlinks(head).value_or(std::string());
        }
        if (resolved.empty()) resolved = head;
        resolved.append(tail);
        // An ancestor of "/" joined to its tail gives a doubled slash, as in "//new", so the path
        // is standardised again.
        resolved = standardizePath(resolved);
    }
    return splitComponents(resolved);
}

// Only the ASCII letters A to Z are folded; other bytes, including those of multi-byte UTF-8
// characters, must match exactly. "Trip.PhotosLibrary" ends with ".photoslibrary" here.
bool endsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (suffix.size() > name.size()) return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; };
        return lower(a) == lower(b);
    });
}

} // namespace

const std::vector<std::string_view>& ProtectedLocations::homePaths() {
    static const std::vector<std::string_view> paths = {
        "Library/Containers/*",
        "Library/Group Containers/*",
        "Library/Daemon Containers/*",
        "Library/Caches/com.apple.AMPLibraryAgent",
        "Library/Caches/com.apple.AppleMediaServices",
        "Library/Caches/com.apple.Music",
        "Library/Caches/com.apple.TV",
        "Library/Caches/com.apple.iTunes",
        "Library/Caches/com.apple.iTunesCloud",
        "Library/Caches/com.apple.itunescloudd",
        "Library/Caches/com.apple.podcasts",
        "Library/Application Support/AddressBook",
        "Library/Calendars",
        "Library/Reminders",
        "Library/Application Support/CallHistoryDB",
        "Library/Application Support/CallHistoryTransactions",
        "Library/Application Support/FaceTime",
        "Library/Application Support/Knowledge",
        "Library/Application Support/com.apple.TCC",
        "Library/Biome",
        "Library/Cookies",
        "Library/HomeKit",
        "Library/IdentityServices",
        "Library/Mail",
        "Library/Messages",
        "Library/Metadata/CoreSpotlight",
        "Library/PersonalizationPortrait",
        "Library/Safari",
        "Library/Suggestions",
    };
    return paths;
}

const ProtectedLocations& ProtectedLocations::none() {
    // Never destroyed: a cancelled scan's thread may still copy it while the process exits.
    static const ProtectedLocations* const value = new ProtectedLocations();
    return *value;
}

ProtectedLocations::ProtectedLocations(const std::vector<std::string>& paths, std::vector<std::string> suffixes)
    : nameSuffixes(std::move(suffixes)) {
    for (const auto& path : paths) {
        int node = 0;
        for (const auto& component : splitComponents(path)) {
            if (component == "*") {
                if (!nodes[node].anyChild) {
                    // The current size is the index the new node will get, so the link is written
                    // before the node is added. Nodes are linked by index because growing the
                    // vector can move them, which would leave pointers dangling.
                    nodes[node].anyChild = static_cast<int>(nodes.size());
                    nodes.emplace_back();
                }
                node = *nodes[node].anyChild;
            } else {
                const auto found = nodes[node].children.find(component);
                if (found != nodes[node].children.end()) {
                    node = found->second;
                } else {
                    const int child = static_cast<int>(nodes.size());
                    nodes[node].children.emplace(component, child);
                    nodes.emplace_back();
                    node = child;
                }
            }
        }
        nodes[node].isProtected = true;
    }
}

ProtectedLocations ProtectedLocations::forHome(const URL& home) {
    std::string homePath;
    for (const auto& component : componentsOf(home)) homePath.append("/").append(component);
    // A home of "/" has no components and would otherwise leave the path empty.
    if (homePath.empty()) homePath.push_back('/');
    const std::string bases[] = {homePath, std::string("/System/Volumes/Data").append(homePath)};
    std::vector<std::string> paths;
    for (const auto& base : bases) {
        for (const auto relative : homePaths()) {
            // For a home of "/" the base is left out, giving "/Library/Mail" rather than
            // "//Library/Mail". A doubled slash after the data volume's prefix does no harm, as
            // splitting drops it.
            std::string path = base == "/" ? std::string() : base;
            path.append("/").append(relative);
            paths.push_back(std::move(path));
        }
    }
    return ProtectedLocations(paths, {".photoslibrary"});
}

bool ProtectedLocations::hasProtectedSuffix(std::string_view name) const {
    return std::any_of(nameSuffixes.begin(), nameSuffixes.end(),
                       [&](const std::string& suffix) { return endsWithIgnoringCase(name, suffix); });
}

// Takes one step down. A child with exactly this name is preferred to the any-name child, and only
// one of them is followed, so a path leads to at most one node. Without a starting node the step
// stays outside the trie, and just the name's ending can still protect the child.
ProtectedLocations::Step ProtectedLocations::descend(std::optional<int> node, std::string_view name) const {
    Step step;
    if (node) {
        const Node& parent = nodes[static_cast<size_t>(*node)];
        const auto found = parent.children.find(name);
        if (found != parent.children.end()) step.node = found->second;
        else step.node = parent.anyChild;
    }
    step.isProtected = hasProtectedSuffix(name) || (step.node && nodes[static_cast<size_t>(*step.node)].isProtected);
    return step;
}

// The walk goes on after it has left the trie, because a later name may have a protected ending,
// as in "/media/x/Trip.photoslibrary/db". It stops at the first protected component, since
// everything below that is protected too.
bool ProtectedLocations::contains(const URL& folder) const {
    std::optional<int> node = 0;
    for (const auto& component : componentsOf(folder)) {
        if (descend(node, component).isProtected) return true;
        node = descend(node, component).node;
    }
    return false;
}

bool ProtectedLocations::overlaps(const URL& folder) const {
    if (contains(folder)) return true;
    int node = 0;
    for (const auto& component : componentsOf(folder)) {
        const auto next = descend(node, component).node;
        if (!next) return false;
        node = *next;
    }
    // The constructor adds nodes only on the way to a protected place, so a child here means that
    // one lies further down. A home's "Library" folder overlaps for this reason without being
    // protected itself.
    return !nodes[static_cast<size_t>(node)].children.empty() || nodes[static_cast<size_t>(node)].anyChild.has_value();
}

// Finds where a walk with descend can go on from; "/" gives node 0. An empty result does not tell
// a folder outside the trie from a protected one; contains answers that.
std::optional<int> ProtectedLocations::position(const URL& folder) const {
    int node = 0;
    for (const auto& component : componentsOf(folder)) {
        const Node& parent = nodes[static_cast<size_t>(node)];
        const auto found = parent.children.find(component);
        std::optional<int> next = found != parent.children.end() ? std::optional<int>(found->second) : parent.anyChild;
        if (!next || nodes[static_cast<size_t>(*next)].isProtected) return std::nullopt;
        node = *next;
    }
    return node;
}

const std::vector<std::string_view>& FullDiskAccessProbe::probePaths() {
    static const std::vector<std::string_view> paths = {"Library/Safari", "Library/Mail", "Library/Messages"};
    return paths;
}

// One folder that opens outweighs refusals met earlier, so "denied" is returned only after all the
// probes have failed.
FullDiskAccess FullDiskAccessProbe::status(const URL& home) {
    bool refused = false;
    for (const auto relative : probePaths()) {
        const URL probe = home.appendingPath(relative, true);
        const int descriptor = open(probe.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor >= 0) {
            close(descriptor);
            return FullDiskAccess::granted;
        }
        // Other errors, such as a folder that does not exist, say nothing about the permission and
        // leave the answer to the remaining probes.
        if (errno == EPERM || errno == EACCES) refused = true;
    }
    return refused ? FullDiskAccess::denied : FullDiskAccess::unknown;
}

} // namespace ormivale
