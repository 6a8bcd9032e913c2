#pragma once

#include "OrmivaleCore/Home/UserFolders.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ormivale {

// The application that opens a folder for Open and Show in File Manager, chosen by the
// freedesktop.org rules for default applications (mimeapps.list files and the MimeType lines of
// desktop entries). Ormivale's own entry claims folders so that a file manager can hand it one;
// handing one back from here would replace the map with the folder, so it is never chosen.
struct FolderOpener {
    // Where the rules look, most important first.
    struct Places {
        std::vector<std::string> configFolders;      // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
        std::vector<std::string> applicationFolders; // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS
        std::vector<std::string> desktops;           // $XDG_CURRENT_DESKTOP, lower case: "gnome", "kde"
        std::vector<std::string> programFolders;     // $PATH, where an Exec or TryExec program is looked for
        // The environment of this process (missing variables take the freedesktop.org defaults).
        static Places current();
        // `user` gives the user's own configuration and data folders, by the rule both programs
        // follow; `environment` gives the other variables' values, or none when one is not set.
        static Places from(const UserFolders& user, const std::map<std::string, std::string>& environment);
    };

    struct Entry {
        std::string id;   // "org.example.Files.desktop"
        std::string path; // the file it was read from
        std::string exec; // the Exec line, unescaped
        bool operator==(const Entry&) const = default;
    };

    // The entries that open `mimeType`, in the order the desktop prefers them: the defaults, then
    // the added associations, then the entries whose MimeType lists it. Entries that are missing,
    // hidden, run in a terminal, or whose Exec or TryExec program is not installed are left out,
    // and so are associations a more important list removed.
    static std::vector<Entry> handlers(const Places& places, std::string_view mimeType);

    // Whether the entry is Ormivale's: its id, or a command that starts a program named "ormivale".
    static bool isOrmivale(const Entry& entry);

    // The first handler of folders that is not Ormivale; none when there is no other.
    static std::optional<Entry> folderHandler(const Places& places);

    // The program and its arguments that open `folder` (an absolute path; `url` its file URL),
    // from the entry's Exec line with its field codes replaced; empty when the line does not parse.
    static std::vector<std::string> commandLine(const Entry& entry, const std::string& folder, const std::string& url);
};

} // namespace ormivale
