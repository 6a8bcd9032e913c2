#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <string>
#include <vector>

namespace ormivale {

// The application's file panels, modal over the active window; each gives the chosen item, or
// none when the user cancels. Main thread only (the clients switch to it).
struct FilePanels {
    struct Save {
        QString nameFilter;     // "Name (*.ext)", or empty with mimeTypes
        QStringList mimeTypes;  // MIME types offered, or empty with nameFilter
        QString defaultSuffix;  // the panel ends every name with it (before asking to replace a file)
        QString suggestedName;
        QString title;          // the panel's title: the name of the action it serves
    };
    // Each panel starts in `startingIn` (a path as the file system takes it).
    static std::optional<URL> chooseSaveLocation(const Save& options, const std::string& startingIn);
    static std::optional<URL> chooseFile(const QString& nameFilter, const QString& title, const std::string& startingIn);
    // A folder; the panel stands at `startingAt` when given, else in the home folder, with the
    // accept button and title given when not empty (else the title is "Scan Folder", the action
    // it serves).
    static std::optional<URL> chooseFolder(const std::optional<URL>& startingAt, const QString& acceptLabel,
                                           const QString& message);

    // Where the panels of saved scans start: the folder of the newest of `recordedScans` (the
    // saved-scan list: the scans saved or opened last, newest first) that is still a folder the
    // panel can enter and show (its path UTF-8), else `home`.
    static std::string savedScansFolder(const std::vector<URL>& recordedScans, const std::string& home);
    // The same for this user: the saved-scan list, and the home folder of the one rule
    // (UserFolders), never the folder the process happened to start in. It looks at the disk, so
    // the clients call it before they move to the main thread for the panel.
    static std::string savedScansFolder();
    static std::string homeFolder();

    // An item a panel, the desktop or a drop names by its URL, with the exact bytes of its
    // path (percent-escapes keep names that are not UTF-8); none for anything not local.
    static std::optional<URL> fileURL(const QUrl& url, bool isDirectory);
    // The URL the desktop (panels, openers, the file manager) is given for an item: the
    // percent-escaped bytes of its path, never a decoded text.
    static QUrl desktopURL(const URL& url);
    // The path as Qt's file classes take it; a name that is not UTF-8 does not survive it.
    static QString qtPath(const URL& url);
};

} // namespace ormivale
