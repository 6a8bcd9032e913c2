#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ormivale {

// What the item must still be for it to be moved: the kind the caller saw (a folder or not) and,
// when the caller knows one, its creation time in whole seconds. An item replaced since (another
// kind, or recreated under the same name) is left where it is.
struct TrashExpectation {
    std::optional<bool> isDirectory;
    std::optional<std::chrono::system_clock::time_point> creationDate;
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
    // is never followed. The item renamed is the one examined against `expected` (same device
    // and inode right before the rename); one that no longer meets it stays where it is.
    Expected<URL, ServiceError> moveToTrash(const std::string& path,
                                            std::chrono::system_clock::time_point now =
                                                std::chrono::system_clock::now(),
                                            const TrashExpectation& expected = {}) const;

    // The "Path=" value of an info file: bytes other than unreserved characters and "/" as
    // %XX escapes.
    static std::string escapedPath(std::string_view path);
    // The contents of an info file.
    static std::string infoContents(std::string_view path, std::chrono::system_clock::time_point deletionDate);

    const Where& where() const { return where_; }

private:
    Where where_;
};

} // namespace ormivale
