#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

#include <functional>
#include <optional>

namespace ormivale {

// Asking the user for a folder, and telling folders from other items.
struct FolderPicker {
    // A panel for one folder; none when cancelled. Main thread (callers may wait from any).
    std::function<std::optional<URL>()> chooseFolder;
    // The folder to scan instead of `folder`: the same folder outside a sandbox; inside one, the
    // folder the user confirms in a panel standing at it (none when cancelled).
    std::function<std::optional<URL>(const URL& folder)> confirmFolder;
    // True only for an item that is a directory (a link is not followed); false when it cannot
    // be read. Any thread.
    std::function<bool(const URL& url)> isFolder;

    static bool liveIsFolder(const URL& url);
    // The live value of an edition, confined (sandboxed) or not.
    static FolderPicker live(bool isSandboxed);
    static FolderPicker liveValue();
    static FolderPicker previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; the panels give none, `isFolder` false.
    static FolderPicker testValue();
};

} // namespace ormivale
