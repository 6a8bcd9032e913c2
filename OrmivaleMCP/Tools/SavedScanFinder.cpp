/*
 * Gathers paths of saved scans from two sources into one list with one limit: the recorded list
 * first, then a breadth-first walk from the home folder. The walk is seeded with the paths already
 * found, so it doesn't repeat them. Its queue of pending folders, its deadline and the file limit
 * each bound the work, and a folder that can't be opened is passed over.
 */
#include "OrmivaleMCP/Tools/SavedScanFinder.hpp"

#include "OrmivaleCore/SavedScans/SavedScanList.hpp"
#include "OrmivaleMCP/Tools/UserHome.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_set>

namespace ormivale {
namespace {

constexpr std::string_view savedScanSuffix = ".ormivale";

bool endsWithSavedScanSuffix(std::string_view name) {
    // A name that is nothing but the suffix doesn't count. The suffix is lowercase, so only the
    // name's letters need lowering: "Disk.ORMIVALE" matches.
    if (name.size() <= savedScanSuffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - savedScanSuffix.size());
    return std::equal(tail.begin(), tail.end(), savedScanSuffix.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Caches hold nothing a person saved, and can be huge.
bool isCacheFolderName(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Matches anywhere in the name, so "Caches" and "old-cache-2" are both left out.
    return lower.find("cache") != std::string::npos;
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    // lstat() doesn't follow a symbolic link, so a link to a saved scan is not a regular file
    // here.
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// A folder on which another file system is mounted: network and removable mounts under the home
// folder can be slow or hang, so the walk stays on the home folder's own mount.
bool isMountPoint(int folder, const char* name) {
    struct statx status {};
    // A folder that can't be examined counts as a mount and is skipped. Where the system doesn't
    // report the mount attribute, the mask lacks it and the folder is entered.
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &status) != 0) return true;
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

std::string joined(const std::string& folder, std::string_view name) {
    // The root already ends in a slash; emptying it gives "/home" instead of "//home".
    std::string path = folder == "/" ? std::string() : folder;
    path.push_back('/');
    path.append(name);
    return path;
}

} // namespace

SavedScanFinder SavedScanFinder::standard() {
    Options options;
    options.listFile = SavedScanList::defaultFilePath();
    options.homeFolder = userHomeFolder();
    return SavedScanFinder(std::move(options));
}

std::vector<URL> SavedScanFinder::find() const {
    std::vector<URL> found;
    if (options_.listFile) {
        for (const URL& url : SavedScanList(*options_.listFile).files()) {
            if (found.size() >= options_.maximumFiles) break;
            if (isRegularFile(url.path())) found.push_back(url.withDirectoryFlag(false));
        }
    }
    if (options_.homeFolder) walk(found);
    return found;
}

void SavedScanFinder::walk(std::vector<URL>& found) const {
    const auto deadline = std::chrono::steady_clock::now() + options_.timeBudget;
    std::unordered_set<std::string> seen;
    for (const URL& url : found) seen.insert(url.path());

    std::deque<std::string> pending{standardizePath(*options_.homeFolder)};
    size_t entriesSinceClockCheck = 0;
    while (!pending.empty() && found.size() < options_.maximumFiles) {
        if (std::chrono::steady_clock::now() >= deadline) return;
        const std::string folder = std::move(pending.front());
        pending.pop_front();

        // A folder may have changed since it was queued: O_DIRECTORY and O_NOFOLLOW make the open
        // fail if its last part is now a file or a link.
        const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) continue;
        DIR* stream = fdopendir(descriptor);
        if (!stream) {
            // fdopendir() takes over the descriptor on success and closedir() closes it, so it is
            // closed here only on failure.
            close(descriptor);
            continue;
        }
        while (const dirent* entry = readdir(stream)) {
            // The count runs on across folders, so many small folders and one huge one both reach
            // the clock check.
            if (++entriesSinceClockCheck == 256) {
                entriesSinceClockCheck = 0;
                // Leaves through closedir() so that the stream isn't leaked; the check at the top
                // of the outer loop then ends the walk.
                if (std::chrono::steady_clock::now() >= deadline) break;
            }
            const std::string_view name = entry->d_name;
            if (name.empty() || name.front() == '.') continue;
            unsigned char type = entry->d_type;
            // Some file systems don't fill in the type, so it is looked up, again without
            // following links.
            if (type == DT_UNKNOWN) {
                struct stat status {};
                if (fstatat(dirfd(stream), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
                type = S_ISDIR(status.st_mode) ? DT_DIR : S_ISREG(status.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                if (isCacheFolderName(name) || pending.size() >= options_.maximumPendingFolders) continue;
                if (isMountPoint(dirfd(stream), entry->d_name)) continue;
                pending.push_back(joined(folder, name));
            } else if (type == DT_REG && endsWithSavedScanSuffix(name)) {
                std::string path = joined(folder, name);
                if (seen.insert(path).second) found.push_back(URL::fileURL(path, false));
                if (found.size() >= options_.maximumFiles) break;
            }
        }
        closedir(stream);
    }
}

} // namespace ormivale
