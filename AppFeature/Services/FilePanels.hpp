#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <string>

namespace ormivale {

// The application's file panels, modal over the active window; each gives the chosen item, or
// none when the user cancels. Main thread only (the clients switch to it).
struct FilePanels {
    struct Save {
        QString nameFilter;     // "Name (*.ext)", or empty with mimeTypes
        QStringList mimeTypes;  // MIME types offered, or empty with nameFilter
        QString defaultSuffix;  // the panel ends every name with it (before asking to replace a file)
        QString suggestedName;
    };
    static std::optional<URL> chooseSaveLocation(const Save& options);
    static std::optional<URL> chooseFile(const QString& nameFilter);
    // A folder; the panel stands at `startingAt` when given, with the accept button and title
    // given when not empty.
    static std::optional<URL> chooseFolder(const std::optional<URL>& startingAt, const QString& acceptLabel,
                                           const QString& message);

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
