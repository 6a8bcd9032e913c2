#include "OrmivaleCore/Scanning/WatchedFolders.hpp"

namespace ormivale {

void WatchedFolders::add(int watch, std::string path) {
    // The system gives a folder watched twice its first descriptor again.
    if (const auto known = paths_.find(watch); known != paths_.end()) watches_.erase(known->second);
    watches_.insert_or_assign(path, watch);
    paths_.insert_or_assign(watch, std::move(path));
}

const std::string* WatchedFolders::path(int watch) const {
    const auto found = paths_.find(watch);
    return found == paths_.end() ? nullptr : &found->second;
}

std::vector<int> WatchedFolders::forgetSubtree(const std::string& path) {
    std::vector<int> forgotten;
    const auto forget = [&](std::map<std::string, int>::iterator first, std::map<std::string, int>::iterator last) {
        for (auto it = first; it != last; ++it) {
            forgotten.push_back(it->second);
            paths_.erase(it->second);
        }
        watches_.erase(first, last);
    };
    if (const auto itself = watches_.find(path); itself != watches_.end()) forget(itself, std::next(itself));
    // Every path inside starts with the folder's path and a "/", and sorts before the same start
    // with the next character, "0".
    const std::string inside = path == "/" ? std::string("/") : path + "/";
    std::string after = inside;
    after.back() = static_cast<char>('/' + 1);
    forget(watches_.lower_bound(inside), watches_.lower_bound(after));
    return forgotten;
}

void WatchedFolders::erase(int watch) {
    const auto found = paths_.find(watch);
    if (found == paths_.end()) return;
    watches_.erase(found->second);
    paths_.erase(found);
}

} // namespace ormivale
