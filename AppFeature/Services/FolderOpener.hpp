#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace ormivale {

// The application that opens a folder for Open and Show in File Manager, chosen by the
// freedesktop.org rules for default applications (mimeapps.list files and the MimeType lines of
// desktop entries). Ormivale's own entry claims folders so that a file manager can hand it one;
// handing one back from here would replace the map with the folder, so neither it nor an entry
// that could start it is ever chosen.
struct FolderOpener {
    // Where the rules look, most important first.
    struct Places {
        std::vector<std::string> configFolders;      // $XDG_CONFIG_HOME, then $XDG_CONFIG_DIRS
        std::vector<std::string> applicationFolders; // $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS
        std::vector<std::string> desktops;           // $XDG_CURRENT_DESKTOP, lower case: "gnome", "kde"
        std::vector<std::string> programFolders;     // $PATH, where an Exec or TryExec program is looked for
        // The languages of messages, which pick the translation of an entry's Name: $LANGUAGE, a
        // list separated by colons ("de_AT:fr"), else $LC_ALL, else $LC_MESSAGES, else $LANG
        // ("de_AT.UTF-8@euro").
        std::string messagesLocale;
        // The running program ("/proc/self/exe"): an entry that starts it is Ormivale's, whatever
        // its name.
        std::string ownProgram;
        // The environment of this process (missing variables take the freedesktop.org defaults).
        static Places current();
        // `user` gives the user's own configuration and data folders, by the rule both programs
        // follow; `environment` gives the other variables' values, or none when one is not set.
        static Places from(const UserFolders& user, const std::map<std::string, std::string>& environment);
    };

    struct Entry {
        std::string id;        // "org.example.Files.desktop"
        std::string path;      // the file it was read from
        std::string exec;      // the Exec line, unescaped
        std::string name;      // its Name in the language of messages, for %c and alerts
        bool terminal = false; // it runs in a terminal
        std::string icon;      // its Icon, for %i: a theme's icon name without an image file's extension
        bool operator==(const Entry&) const = default;
    };

    // Why a folder could not be opened in another application.
    struct Failure {
        enum class Reason {
            noApplication,        // only Ormivale, or entries that start it, open folders
            nothingOpensFolders,  // no entry opens folders at all, not even Ormivale's
            choiceStartsOrmivale, // none but Ormivale's, and the user's choice for folders starts Ormivale
            needsTerminal,        // the chosen one runs in a terminal, and no terminal emulator is installed
            didNotStart,          // the chosen one is installed, but could not be started
            unreadableCommand,    // the chosen one's Exec line does not parse
        };
        Reason reason = Reason::noApplication;
        // The chosen one's name, for choiceStartsOrmivale, needsTerminal, didNotStart and
        // unreadableCommand.
        std::string application;
        bool operator==(const Failure&) const = default;
    };

    // The first application for folders, in the order the desktop prefers them (the defaults,
    // then the added associations, then the entries whose MimeType lists folders), that is not
    // Ormivale and could not start it. An Exec line is Ormivale's when its program (past the
    // launch wrappers) is named "ormivale", or a word of it that is no option is Ormivale's
    // Flatpak id, or the running program or the installed `ormivale` under any name or as a copy
    // of its bytes (an argument merely named "ormivale", as a folder, is not); and when a word in
    // command position (the first, or one that is neither an option nor an option's value, as
    // after `setsid` or `timeout 8h`) is the desktop's generic opener, a shell whose script starts
    // Ormivale, or a script that does. A script starts Ormivale when any word of it names
    // Ormivale, or one of its commands starts it by these rules; scripts that start scripts are
    // followed 8 deep, and a chain any longer is taken to start Ormivale.
    // Entries that are missing, hidden, or whose Exec or TryExec program is not installed are left
    // out, and so are associations a more important list removed; an entry that runs in a
    // terminal counts only as the user's choice (a default or an added association). Reading
    // stops at the first, or at the user's choice whose Exec line does not parse (a failure
    // naming it); a file that is no regular file, or larger than any desktop entry, is passed over
    // unopened or unread. When there is no other: whether Ormivale's entry opens folders, or the
    // user's choice of another was passed over (named), or nothing does.
    static Expected<Entry, Failure> folderHandler(const Places& places);

    // Whether any application is set to open an item of one of `types` (a file's type and those
    // it is a kind of), by the rules above and in the same walk: an association to it, or its
    // MimeType, names one of them, it is not hidden, its Exec line can be read, and its programs
    // are installed. Ormivale's own entry counts.
    static bool anyApplicationOpens(const Places& places, const std::vector<std::string>& types);

    // The program and its arguments that open `folder` (an absolute path; `url` its file URL),
    // from the entry's Exec line with its field codes expanded as quoted words (%f and %F the
    // folder, %u and %U the URL, %c its name, %k its file, %i "--icon" and its icon when it has
    // one; the deprecated codes stand for nothing) and then split into words as a shell would
    // (see DesktopEntryFile), so the folder's bytes stay one argument whatever they hold. Empty
    // when the line does not parse, or a field code stands inside quotes (`sh -c "files %f"`),
    // where no quoting would keep the folder's name from being read as shell syntax.
    static std::vector<std::string> commandLine(const Entry& entry, const std::string& folder, const std::string& url);

    // What starts the entry on `folder`: its command line, given to the system's terminal
    // emulator (`x-terminal-emulator -e`) when the entry runs in a terminal.
    static Expected<std::vector<std::string>, Failure> startingCommand(const Entry& entry, const Places& places,
                                                                        const std::string& folder,
                                                                        const std::string& url);

    // Opens `folder` in the application for folders: its program is started on its own, never
    // through a shell (the folder's bytes reach it as one argument), and a thread of its own
    // reaps it when it ends, so the caller does not wait for it. Nothing starts once `stop` is
    // requested.
    static Expected<Done, Failure> open(const Places& places, const std::string& folder, const std::string& url,
                                        const std::stop_token& stop = {});
};

} // namespace ormivale
