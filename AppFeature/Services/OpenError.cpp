/*
 * Builds the message a user reads when an item could not be opened or shown: what failed, why, and
 * in most cases what to do next. The text comes only from the error's own fields. Shared fragments
 * are prepared first, then the reason picks the sentence that joins them, and a reason that leaves
 * the switch gets the general message at the end.
 */
#include "AppFeature/Services/OpenError.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

namespace ormivale {

std::string OpenError::description() const {
    // A file name can hold bytes that are not valid UTF-8; decoding with replacement keeps the
    // whole message valid text.
    const std::string name = "\u201C" + decodeUTF8Replacing(url.lastPathComponent()) + "\u201D";
    const std::string settingUp = "Install a file manager, or choose one as the app that opens folders, then try again.";
    // Built for every reason but used only by the four that blame a chosen app; with an empty
    // application those would show a bare pair of quotes.
    const std::string app = "\u201C" + decodeUTF8Replacing(application) + "\u201D";
    // The spaces at both ends join the name to the advice. With showing true, application "Files"
    // and item "Photos", folderAppDidNotStart reads: No file manager answered. “Files”, the app
    // that opens folders, couldn’t be started, so “Photos” can’t be shown. Reinstall it, and so
    // on.
    const std::string outcome = showing ? " can\u2019t be shown. " : " can\u2019t be opened. ";
    const std::string noneAnswered = showing ? "No file manager answered. " : "";
    switch (reason) {
    case Reason::noApp: break;
    case Reason::noAppForKind:
        return "No app is set to open files of the kind of " + name +
               ". To choose one, use Show in File Manager, then Open With.";
    case Reason::appDidNotStart:
        return "The app set to open " + name +
               " couldn\u2019t be started. Reinstall it, or choose another app with Show in File Manager, then "
               "Open With.";
    case Reason::folderAppNeedsTerminal:
        return noneAnswered + app + ", the app chosen to open folders, needs a terminal, and none is installed, so " +
               name + outcome + "Install a terminal, or choose another app to open folders, then try again.";
    case Reason::folderAppDidNotStart:
        return noneAnswered + app + ", the app that opens folders, couldn\u2019t be started, so " + name + outcome +
               "Reinstall it, or choose another app to open folders, then try again.";
    case Reason::folderAppStartsOrmivale:
        return noneAnswered + app + ", the app chosen to open folders, starts Ormivale, so " + name + outcome +
               "Choose another app to open folders, then try again.";
    case Reason::folderAppCommandUnreadable:
        return noneAnswered + app + ", the app chosen to open folders, has a command that can\u2019t be read, so " +
               name + outcome + "Reinstall it, or choose another app to open folders, then try again.";
    case Reason::stopped: return "Opening " + name + " was stopped.";
    case Reason::nothingOpensFolders:
        // The opening is spelled out here because noneAnswered ends its sentence, while this one
        // runs on after a comma.
        return (showing ? "No file manager answered, and no app opens folders, so " : "No app opens folders, so ") +
               name + outcome + "Install a file manager, then try again.";
    // This reason and noFileManager already tell opening from showing, so neither consults the
    // showing flag.
    case Reason::noFolderApp: return "No app other than Ormivale opens folders, so " + name + " can\u2019t be opened. " + settingUp;
    case Reason::noFileManager:
        return "No file manager answered, and no app other than Ormivale opens folders, so " + name +
               " can\u2019t be shown. " + settingUp;
    }
    return "No app could open " + name +
           ". It may have been moved or deleted since the scan. To choose an app, use Show in File Manager, "
           "then Open With.";
}

} // namespace ormivale
