/*
 * Finds the zfs command-line tool and runs its `list` command, returning the text unparsed. Both
 * queries look for the tool and check the name before starting anything.
 */
#include "OrmivaleCore/DiskSpace/ZFSPool.hpp"

#include "OrmivaleCore/DiskSpace/ProcessOutput.hpp"

#include <algorithm>
#include <unistd.h>

namespace ormivale {

namespace {

std::optional<std::string> zfsExecutable() {
    for (const char* path : {"/usr/sbin/zfs", "/sbin/zfs", "/usr/bin/zfs", "/bin/zfs"}) {
        if (::access(path, X_OK) == 0) return std::string(path);
    }
    return std::nullopt;
}

} // namespace

bool ZFSPool::isDatasetName(std::string_view name) {
    // The first character must be a letter or digit, and "@" is refused throughout, so "tank/home"
    // passes while "-r" and "tank@daily" do not.
    if (name.empty() || !std::isalnum(static_cast<unsigned char>(name.front()))) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalnum(byte) || c == '/' || c == '_' || c == '-' || c == '.' || c == ':' || c == ' ';
    });
}

// Without a "/" `find` gives npos and the whole name is kept: "tank/home" and "tank" both give
// "tank".
std::string ZFSPool::poolOf(std::string_view dataset) { return std::string(dataset.substr(0, dataset.find('/'))); }

std::optional<std::string> ZFSPool::datasets(std::string_view pool) {
    const auto zfs = zfsExecutable();
    if (!zfs || !isDatasetName(pool)) return std::nullopt;
    return processOutput(*zfs, {"list", "-H", "-p", "-o", "name,usedbydataset,used", "-t", "filesystem,volume", "-r",
                                std::string(pool)});
}

std::optional<std::string> ZFSPool::snapshots(std::string_view dataset) {
    const auto zfs = zfsExecutable();
    if (!zfs || !isDatasetName(dataset)) return std::nullopt;
    // A depth of 1 leaves out the snapshots of child datasets.
    return processOutput(*zfs, {"list", "-H", "-o", "name", "-t", "snapshot", "-d", "1", std::string(dataset)});
}

} // namespace ormivale
