#pragma once

#include <cstddef>
#include <functional>
#include <stop_token>
#include <string_view>

namespace ormivale {

// A folder met by `walkFolders`: open at `descriptor` (which the walk closes), inside the folder
// whose visit answered `parent`.
struct WalkedFolder {
    int descriptor = -1;
    int parent = 0;
    std::string_view name;
};

// What a visit answers: a number of the caller's choosing (0 or more) enters the folder and is
// handed to its subfolders' visits as their `parent`.
inline constexpr int walkSkip = -1; // leaves the folder's subtree alone
inline constexpr int walkStop = -2; // ends the walk

enum class WalkEnd { finished, stopped, cancelled };

// Visits every folder below the open folder `top` (not `top` itself, whose number is `topID`),
// depth first, without following links or entering mount points. Each folder is opened by its
// name from its parent's descriptor, so the cost follows the number of folders whatever their
// depth, and the walk holds at most `heldLimit` descriptors besides `top` (which stays open and
// the caller's): a parent whose descriptor was let go is found again through "..", checked to
// be the same folder. A folder that cannot be opened or read, or that moved away while its
// subfolders were visited, is passed over. Checks `stop` before each folder.
WalkEnd walkFolders(int top, int topID, const std::function<int(const WalkedFolder&)>& visit, std::stop_token stop,
                    std::size_t heldLimit = 16);

} // namespace ormivale
