#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"
#include "OrmivaleCore/SavedScans/SavedScan.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ormivale {

struct UserFolders;

// The last scan of every scanned folder, kept so that scanning the folder again can start from
// it. Each is a saved-scan file in a private cache folder, named by a digest of the folder's
// path. Failures of `load` and `save` never reach the user (they are reported as runtime
// issues; the caller scans afresh); only `clear` fails.
struct ScanCache {
    // The kept scan of a folder; none when there is none or it cannot be read.
    std::function<std::optional<SavedScan>(const URL& folder)> load;
    // Keeps the scan as its root folder's kept scan, then prunes the cache.
    std::function<void(const SavedScan& scan)> save;
    // Removes the cache folder with everything in it; a missing folder is no error.
    std::function<Expected<Done, ServiceError>()> clear;

    // At most this many kept scans stay after a save...
    static constexpr size_t maximumFileCount = 8;
    // ...and those after the newest may not bring the total allocated size above this.
    static constexpr int64_t maximumTotalSize = int64_t(4) * 1024 * 1024 * 1024;

    // "ormivale/Scans" in the user's cache folder ($XDG_CACHE_HOME, default ~/.cache; see
    // UserFolders), a folder.
    static URL defaultFolder();
    static URL defaultFolder(const UserFolders& folders);

    // The client working in `cacheFolder` (made 0700 at the first save; files 0600).
    static ScanCache inFolder(const URL& cacheFolder);
    static ScanCache liveValue();
    static ScanCache previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; `load` then gives none, `save` does
    // nothing and `clear` fails.
    static ScanCache testValue();

    // The cache file of a scanned folder: the first 16 bytes of the SHA-256 of the folder's
    // standardised path (with its trailing "/" for a folder URL), in lower-case hexadecimal,
    // with the saved-scan extension, inside `cacheFolder`. Touches no file.
    static URL file(const URL& folder, const URL& cacheFolder);

    // One cache file as pruning sees it.
    struct Entry {
        URL url;
        std::optional<std::chrono::system_clock::time_point> modified; // none sorts as the oldest
        int64_t allocatedSize = 0;
        bool operator==(const Entry&) const = default;
    };
    // The entries pruning deletes, in listing order: the newest always stays; after it, the
    // ninth and older go, and so does every entry from the one whose size, counted newest first,
    // takes the total above the limit.
    static std::vector<URL> entriesToPrune(const std::vector<Entry>& listing);
    // Lists the cache files of the folder (other extensions ignored) and deletes what
    // `entriesToPrune` names; failures are reported per item.
    static void prune(const URL& cacheFolder);
};

} // namespace ormivale
