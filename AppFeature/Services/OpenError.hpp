#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <string>
#include <utility>

namespace ormivale {

// No application opened the item.
struct OpenError {
    enum class Reason {
        noApp,         // Open: nothing opened the item (it may be gone)
        noAppForKind,  // Open on a file: no application is set to open its kind of file
        appDidNotStart, // Open on a file: the application set to open it could not be started
        noFolderApp,   // Open on a folder: no application but Ormivale opens folders
        noFileManager, // Show in File Manager: none answered, and no application but Ormivale opens folders
        folderAppNeedsTerminal, // the application chosen for folders runs in a terminal, and none is installed
        folderAppDidNotStart,   // the application for folders is installed, but could not be started
        folderAppStartsOrmivale, // none but Ormivale opens folders, and the one chosen for them starts Ormivale
        nothingOpensFolders,     // no application opens folders, not even Ormivale
        folderAppCommandUnreadable, // the command of the application chosen for folders can't be read
        stopped, // the effect asking was stopped before the answer came: nothing is known to have opened
    };
    OpenError() = default;
    explicit OpenError(URL url, Reason reason = Reason::noApp, std::string application = {}, bool showing = false)
        : url(std::move(url)), reason(reason), application(std::move(application)), showing(showing) {}

    URL url;
    Reason reason = Reason::noApp;
    // For the application for folders: its name, and (for the reasons from folderAppNeedsTerminal
    // on) whether it was to show the item's folder (Show in File Manager, after no file manager
    // answered) rather than open the item.
    std::string application;
    bool showing = false;

    // Names the item by its last path component, and what to do.
    std::string description() const;
    bool operator==(const OpenError&) const = default;
};

} // namespace ormivale
