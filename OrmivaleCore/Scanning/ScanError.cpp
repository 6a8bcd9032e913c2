/*
 * Maps a failed read of a scan's starting folder to a kind of error, then builds the user's
 * message from that kind, the folder's name and, for unreadable, the stored reason.
 */
#include "OrmivaleCore/Scanning/ScanError.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <cerrno>

namespace ormivale {

ScanError ScanError::fromUnderlying(const URL& url, const POSIXError& error) {
    switch (error.code) {
    // EPERM and EACCES stay apart because the remedies in the message differ: security settings
    // for the first, the folder's own permissions for the second.
    case EPERM:
        return protectedByMacOS(url);
    case EACCES:
        return permissionDenied(url);
    case ENOENT:
    case ENOTDIR:
        return unreadable(url, "It may have been moved or deleted, or its disk disconnected. Scan it from where it is "
                               "now, or choose another folder.");
    default:
        // The reason closes the message as a sentence of its own, so the full stop is added here;
        // the overload below expects a description that is already punctuated.
        return unreadable(url, error.description() + ".");
    }
}

ScanError ScanError::fromUnderlying(const URL& url, const std::string& description) {
    return unreadable(url, description);
}

std::string ScanError::errorDescription() const {
    const std::string name = boundedForMessage(url.lastPathComponent());
    switch (kind) {
    case Case::permissionDenied:
        return "Ormivale doesn\u2019t have permission to read \u201C" + name +
               "\u201D. Change its permissions in the file manager\u2019s Properties window, or choose another folder.";
    case Case::protectedByMacOS:
        return "The system keeps \u201C" + name +
               "\u201D private. Allow Ormivale to read it in the system\u2019s security settings, then choose the "
               "folder again.";
    case Case::unreadable:
        return "Ormivale couldn\u2019t read \u201C" + name + "\u201D. " + reason;
    case Case::tooManyNames:
        return "\u201C" + name + "\u201D holds too many items for one scan. Scan a folder inside it instead.";
    }
    return {};
}

} // namespace ormivale
