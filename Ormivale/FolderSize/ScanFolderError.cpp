/*
 * Uses one `stat`, which follows links, to tell a folder from an item the commands must refuse.
 */
#include "Ormivale/FolderSize/ScanFolderError.hpp"

#include "OrmivaleCore/Foundation/URL.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace ormivale {

std::optional<ScanFolderError> folderRefusal(const URL& url) {
    struct stat status {};
    if (::stat(url.path().c_str(), &status) != 0) {
        // ENOTDIR means a file stands where the path needs a folder, as in `/etc/passwd/x`.
        return errno == ENOTDIR ? ScanFolderError::notAFolder : ScanFolderError::cantOpen;
    }
    if (!S_ISDIR(status.st_mode)) return ScanFolderError::notAFolder;
    return std::nullopt;
}

} // namespace ormivale
