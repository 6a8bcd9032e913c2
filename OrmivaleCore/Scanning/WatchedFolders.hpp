#pragma once

#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace ormivale {

// Which watch descriptor stands for which folder of a live watch, both ways. Folders are kept in
// path order, so the folders inside one lie side by side: forgetting a subtree costs its own
// size, not the number of folders watched.
class WatchedFolders {
public:
    void add(int watch, std::string path);

    // The folder a watch stands for, or none.
    const std::string* path(int watch) const;

    // Forgets a folder and every folder inside it; gives their watches, to be removed.
    std::vector<int> forgetSubtree(const std::string& path);

    // Forgets one watch the system has already ended.
    void erase(int watch);

    size_t count() const { return paths_.size(); }

private:
    std::unordered_map<int, std::string> paths_;
    std::map<std::string, int> watches_;
};

} // namespace ormivale
