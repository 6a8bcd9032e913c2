/*
 * Works out why an item cannot be scanned and words it for the user. refusalOnDisk looks the path
 * up with stat and turns the outcome into a reason, and description builds the sentence from the
 * stored reason and name when asked.
 */
#include "Ormivale/Opening/ItemRefusal.hpp"

#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ormivale {

// Only the last component is kept as the name: /home/docs/notes.txt is shown as notes.txt.
ItemRefusal ItemRefusal::of(const URL& item, Reason reason, std::string systemMessage) {
    return {reason, item.lastPathComponent(), std::move(systemMessage)};
}

std::string ItemRefusal::description() const {
    const std::string quoted = quotedInSentence(name);
    switch (reason) {
    case Reason::missing:
        return quoted + " doesn\u2019t exist. It may have been moved, renamed or deleted, or its disk disconnected.";
    case Reason::notAFolder:
        return quoted + " isn\u2019t a folder. Ormivale scans folders and disks, and opens saved scans.";
    case Reason::noPermission:
        return "Ormivale doesn\u2019t have permission to reach " + quoted +
               ". Change the permissions of the folders that hold it, or choose another folder.";
    case Reason::unreadable:
        return "Ormivale couldn\u2019t read " + quoted + ". " + systemMessage + ".";
    case Reason::notLocal:
        return quoted + " isn\u2019t on this computer, so Ormivale can\u2019t scan it. Open a folder on this "
                        "computer\u2019s disks, or one your file manager has mounted there.";
    }
    // Reached only by a value outside the enumeration, as each reason returns above.
    return {};
}

ItemRefusal refusalOnDisk(const URL& item) {
    struct stat status {};
    if (::stat(item.path().c_str(), &status) == 0) {
        // A folder by now was none a moment ago, when the item was looked at: nothing to scan was there.
        return ItemRefusal::of(item, S_ISDIR(status.st_mode) ? ItemRefusal::Reason::missing
                                                             : ItemRefusal::Reason::notAFolder);
    }
    switch (errno) {
    case ENOENT:
    // A file stands where the path needs a folder, as in notes.txt/pictures, so nothing can exist
    // there.
    case ENOTDIR:
        return ItemRefusal::of(item, ItemRefusal::Reason::missing);
    case EACCES:
    case EPERM:
        return ItemRefusal::of(item, ItemRefusal::Reason::noPermission);
    default:
        // The system's text comes without a full stop; description adds it.
        return ItemRefusal::of(item, ItemRefusal::Reason::unreadable, std::strerror(errno));
    }
}

} // namespace ormivale
