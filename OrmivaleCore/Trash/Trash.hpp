#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ormivale {

// The item on disk as it was when a person was asked to confirm moving it: which file it is
// (device and inode), its type, its creation time to the nanosecond where the file system keeps
// one, and its size. Another file renamed over the name since then differs in one of them.
struct TrashIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t type = 0; // the S_IFMT bits of the mode
    std::optional<std::chrono::nanoseconds> creationTime; // since the epoch
    int64_t size = 0;                                      // in bytes, as the file reports it
    bool operator==(const TrashIdentity&) const = default;
};

// What the item must still be for it to be moved: what the scan saw of it, as far as a tree
// keeps it (a folder or not; for anything but a folder, the disk space it counted, its share
// among its hard links; its creation time in whole seconds), and, when the caller took one,
// the identity of the item the person confirmed. An item replaced or changed since (another
// kind, another size, recreated under the same name, or another file renamed over it) is left
// where it is.
struct TrashExpectation {
    std::optional<bool> isDirectory;
    std::optional<int64_t> countedSize;
    std::optional<std::chrono::system_clock::time_point> creationDate;
    std::optional<TrashIdentity> identity;
    bool operator==(const TrashExpectation&) const = default;
};

// Moves items to the desktop's Trash the way every freedesktop file manager reads it: an info
// file is made first (exclusively), then the item is renamed into the Trash without replacing
// anything. An item on another volume goes to that volume's own Trash; nothing is ever copied
// across devices, a link is trashed as the link, and an item that cannot be trashed stays where
// it was with no info file left behind.
class Trash {
public:
    struct Where {
        std::string dataHome; // $XDG_DATA_HOME, holding the home Trash
        uid_t user = 0;
    };

    // The home Trash under `where.dataHome`, for the user `where.user`.
    explicit Trash(Where where) : where_(std::move(where)) {}

    // $XDG_DATA_HOME when absolute, else ~/.local/share; the real user.
    static Trash live();

    // Moves the item at `path` to the Trash; gives where it went. The path's last component
    // is never followed. The item is held to `expected` when it is first examined and again
    // right before the rename, where the item renamed is the one examined; one that no longer
    // meets it stays where it is.
    Expected<URL, ServiceError> moveToTrash(const std::string& path,
                                            std::chrono::system_clock::time_point now =
                                                std::chrono::system_clock::now(),
                                            const TrashExpectation& expected = {}) const;

    // The identity of the item at `path` (its last component not followed); the reason, in the
    // words moveToTrash would use, when there is none.
    static Expected<TrashIdentity, ServiceError> identity(const std::string& path);

    // The "Path=" value of an info file: bytes other than unreserved characters and "/" as
    // %XX escapes.
    static std::string escapedPath(std::string_view path);
    // The contents of an info file.
    static std::string infoContents(std::string_view path, std::chrono::system_clock::time_point deletionDate);

    const Where& where() const { return where_; }

    // Runs once the Trash is ready, right before the item is examined the last time and
    // renamed: lets a test change the item there, as another program could.
    void setBeforeFinalCheck(std::function<void()> hook) { beforeFinalCheck_ = std::move(hook); }

private:
    Where where_;
    std::function<void()> beforeFinalCheck_;
};

} // namespace ormivale
