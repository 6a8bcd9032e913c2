#include "OrmivaleCore/Scanning/WatchedFolders.hpp"

#include <utility>

namespace ormivale {
namespace {

using WatchNames = std::map<std::string, int, std::less<>>;

// The names strictly inside the folder `name` among its siblings: those that continue it past a
// slash.
std::pair<WatchNames::iterator, WatchNames::iterator> namesInside(WatchNames& names, std::string_view name) {
    if (name == "/") return {names.upper_bound("/"), names.lower_bound("0")};
    std::string start(name);
    start.push_back('/');
    std::string after(name);
    after.push_back('/' + 1);
    return {names.lower_bound(start), names.lower_bound(after)};
}

// The rest of a name inside the folder `name`, which it continues.
std::string restInside(std::string_view inner, std::string_view name) {
    return std::string(inner.substr(name == "/" ? 1 : name.size() + 1));
}

std::string joinedName(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

} // namespace

std::pair<int, std::string_view> WatchedFolders::holder(std::string_view path) const {
    int parent = none;
    std::string_view rest = path;
    while (true) {
        const Names& names = namesIn(parent);
        bool descended = false;
        // Each way of cutting the rest at a slash, shortest first: at most one names a folder,
        // since no folder is kept beside another that holds it.
        size_t first = rest.find('/');
        if (first == 0 && rest.size() == 1) first = std::string_view::npos; // "/" itself
        for (size_t cut = first; cut != std::string_view::npos && !descended;
             cut = rest.find('/', cut + 1)) {
            const std::string_view head = cut == 0 ? rest.substr(0, 1) : rest.substr(0, cut);
            if (const auto found = names.find(head); found != names.end()) {
                parent = found->second;
                rest = rest.substr(cut + 1);
                descended = true;
            }
        }
        if (!descended || rest.empty()) return {parent, rest};
    }
}

void WatchedFolders::place(int watch, int parent, std::string name) {
    Names& names = namesIn(parent);
    Node& node = nodes_[watch];
    node.parent = parent;
    node.name = name;
    // Another watch known by the same name stood for a folder since replaced; what it held stays.
    if (const auto same = names.find(name); same != names.end() && same->second != watch) {
        const int old = same->second;
        names.erase(same);
        for (auto& [childName, child] : nodes_.at(old).children) {
            nodes_.at(child).parent = watch;
            node.children.insert_or_assign(childName, child);
        }
        nodes_.erase(old);
    }
    // Folders known by paths inside this one move into it.
    const auto [first, last] = namesInside(names, name);
    for (auto it = first; it != last; ++it) {
        std::string rest = restInside(it->first, name);
        Node& inner = nodes_.at(it->second);
        inner.parent = watch;
        inner.name = rest;
        node.children.insert_or_assign(std::move(rest), it->second);
    }
    names.erase(first, last);
    names.insert_or_assign(std::move(name), watch);
}

void WatchedFolders::detach(int watch) {
    const Node& node = nodes_.at(watch);
    Names& names = namesIn(node.parent);
    if (const auto found = names.find(node.name); found != names.end() && found->second == watch) names.erase(found);
}

void WatchedFolders::add(int watch, std::string_view path) {
    // The system gives a folder watched twice its first descriptor again.
    if (nodes_.count(watch)) detach(watch);
    const auto [parent, rest] = holder(path);
    place(watch, parent, std::string(rest));
}

void WatchedFolders::add(int watch, int parent, std::string_view name) {
    if (!nodes_.count(parent)) return;
    if (nodes_.count(watch)) {
        // A folder cannot be inside itself; a watch seen again elsewhere moves.
        for (int up = parent; up != none; up = nodes_.at(up).parent) {
            if (up == watch) return;
        }
        detach(watch);
    }
    place(watch, parent, std::string(name));
}

std::optional<std::string> WatchedFolders::path(int watch) const {
    std::vector<const std::string*> names;
    for (int at = watch; at != none;) {
        const auto found = nodes_.find(at);
        if (found == nodes_.end()) return std::nullopt;
        names.push_back(&found->second.name);
        at = found->second.parent;
    }
    if (names.empty()) return std::nullopt;
    // Spelled out in one pass: joining level by level copies the path once per level, which a
    // chain a hundred thousand deep turns into seconds on the watch's thread for every event.
    size_t length = 0;
    for (const std::string* name : names) length += name->size() + 1;
    std::string path;
    path.reserve(length);
    path.append(*names.back());
    for (auto name = names.rbegin() + 1; name != names.rend(); ++name) {
        if (path.empty() || path.back() != '/') path.push_back('/');
        path.append(**name);
    }
    return path;
}

std::optional<int> WatchedFolders::watch(std::string_view path) const {
    const auto [parent, rest] = holder(path);
    const Names& names = namesIn(parent);
    const auto found = names.find(rest);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

std::vector<int> WatchedFolders::forgetSubtree(std::string_view path) {
    const auto [parent, rest] = holder(path);
    Names& names = namesIn(parent);
    std::vector<int> forgotten;
    if (const auto itself = names.find(rest); itself != names.end()) {
        forgotten.push_back(itself->second);
        names.erase(itself);
    }
    const auto [first, last] = namesInside(names, rest);
    for (auto it = first; it != last; ++it) forgotten.push_back(it->second);
    names.erase(first, last);
    // Then everything below them, breadth first.
    for (size_t next = 0; next < forgotten.size(); ++next) {
        const auto found = nodes_.find(forgotten[next]);
        for (const auto& [name, child] : found->second.children) forgotten.push_back(child);
        nodes_.erase(found);
    }
    return forgotten;
}

void WatchedFolders::erase(int watch) {
    const auto found = nodes_.find(watch);
    if (found == nodes_.end()) return;
    detach(watch);
    Node node = std::move(found->second);
    nodes_.erase(found);
    Names& names = namesIn(node.parent);
    for (auto& [name, child] : node.children) {
        Node& inner = nodes_.at(child);
        inner.parent = node.parent;
        inner.name = joinedName(node.name, name);
        names.insert_or_assign(inner.name, child);
    }
}

} // namespace ormivale
