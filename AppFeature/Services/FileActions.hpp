#pragma once

#include "AppFeature/Services/OpenError.hpp"
#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/Trash/Trash.hpp"

#include <functional>
#include <string>

namespace ormivale {

// The actions on one item of the map. Every member may be called from any thread: those that
// touch the clipboard or the desktop switch to the main thread; the Trash is used on the
// caller's thread (an effect's, never the main one).
struct FileActions {
    // The item's path as plain text on the clipboard, replacing what was there.
    std::function<void(const URL& url)> copyPath;
    std::function<void(const std::string& text)> copyText;
    // Done: the item is in the Trash. An error: it was not moved, also when it no longer meets
    // `expected` (it was replaced since the caller saw it).
    std::function<Expected<Done, ServiceError>(const URL& url, const TrashExpectation& expected)> moveToTrash;
    // Which item is at the URL now, for `moveToTrash` to hold it to; an error when none is there.
    std::function<Expected<TrashIdentity, ServiceError>(const URL& url)> trashIdentity;
    // Opens the item with its default application; a folder with the desktop's application for
    // folders, never with Ormivale itself. Stopped before the answer came, an error of its own
    // (`OpenError::Reason::stopped`): nothing is known to have opened.
    std::function<Expected<Done, OpenError>(const URL& url)> open;
    // Shows the item selected in the file manager, or its folder when no file manager answers
    // (opened as `open` opens a folder); an error when neither can be done, or when stopped first.
    std::function<Expected<Done, OpenError>(const URL& url)> reveal;

    static FileActions liveValue();
    static FileActions previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; `moveToTrash`, `trashIdentity`, `open` and
    // `reveal` then fail.
    static FileActions testValue();
};

} // namespace ormivale
