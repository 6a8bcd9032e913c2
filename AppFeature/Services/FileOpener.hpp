#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"

#include <stop_token>
#include <string>
#include <vector>

namespace ormivale {

// Opens a file with the application the desktop sets for its kind, through the desktop's opener
// (`xdg-open`), whose exit status tells whether it could: the opener only reports on standard
// error, which nobody reads.
struct FileOpener {
    enum class Failure {
        noOpener,      // the desktop's opener is not installed
        stopped,       // the caller stopped waiting before the opener ended
        gone,          // the opener found no such file
        noApplication, // no application is set to open this kind of file
        didNotStart,   // the application set for it, or the opener, could not be started
    };

    // What the opener's wait status says: it ends with 0 when the item opened, 2 when the file
    // is missing, 3 when it found no way to open it, and otherwise when what it started failed.
    static Expected<Done, Failure> verdict(int waitStatus);

    // Starts the opener on `url` (a file URL), as a program of its own found in `programFolders`,
    // and waits for its verdict until `stop` is requested. The opener may stay until the
    // application it runs ends, so the caller should not be one that anything else waits for.
    static Expected<Done, Failure> open(const std::string& url, const std::vector<std::string>& programFolders,
                                        const std::stop_token& stop);
};

} // namespace ormivale
