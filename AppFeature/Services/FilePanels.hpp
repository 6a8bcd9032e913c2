#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace ormivale {

// The application's file panels, modal over the active window; each gives the chosen item, or
// none when the user cancels. Main thread only (the clients switch to it).
struct FilePanels {
    struct Save {
        QString nameFilter;     // "Name (*.ext)", or empty with mimeTypes
        QStringList mimeTypes;  // MIME types offered, or empty with nameFilter
        QString defaultSuffix;  // appended by the panel when the name has none
        QString suggestedName;
        QString title;          // the panel's title: the name of the action it serves
    };
    static std::optional<URL> chooseSaveLocation(const Save& options);
    static std::optional<URL> chooseFile(const QString& nameFilter, const QString& title);
    // A folder; the panel stands at `startingAt` when given, with the accept button and title
    // given when not empty (else the title is "Scan Folder", the action it serves).
    static std::optional<URL> chooseFolder(const std::optional<URL>& startingAt, const QString& acceptLabel,
                                           const QString& message);

    // A path from a panel as the file system spells it.
    static std::optional<URL> fileURL(const QString& path, bool isDirectory);
    static QString qtPath(const URL& url);
};

} // namespace ormivale
