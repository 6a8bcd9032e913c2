#pragma once

#include <optional>
#include <string>

namespace ormivale {

class FileKindColumn;
class FileRecords;
class FileTree;

// The rules every tree keeps for the rows its root reaches (dead rows left by edits are not
// looked at). Saved scans, the kept-scan cache and every query rely on them:
//  - row 0 is the root and has no parent; every other reached row is reached exactly once,
//    from the folder whose run holds it, which is its parent; without dead rows every row is
//    reached and the parent has a lower id (saved scans are written so, rows as they stand);
//  - a folder's run lies inside `order` and stands largest first, equal sizes by increasing id;
//  - a file has no run, no counts and no negative size;
//  - a folder's size is the sum of its children's, its item count the children plus the items
//    below them, its unreadable count theirs plus one when it is itself unreadable;
//  - the kind column holds one byte of a known kind per row, and its totals, as well as every
//    folder's stored totals, hold for each kind the bytes of the files below of that kind.
// Returns the first rule found broken, with the row it was found on, or none.
std::optional<std::string> brokenTreeRule(const FileRecords& records);
std::optional<std::string> brokenTreeRule(const FileRecords& records, const FileKindColumn& kinds);

// Called with every tree `FileTree::make` builds, when set: test programs set it so that a
// change that breaks a rule fails the test that made the tree, not a user's saved file.
using MadeTreeCheck = void (*)(const FileTree&);
void setMadeTreeCheck(MadeTreeCheck check);
// The check, or none when unset or while an `UncheckedTrees` lives on this thread.
MadeTreeCheck madeTreeCheck();

// Leaves the trees made on this thread unchecked while it lives, for the one tree that is a
// part by design: a re-read holds the folders it takes over without their entries until it is
// grafted into the older tree, and the grafted tree is checked.
class UncheckedTrees {
public:
    UncheckedTrees();
    ~UncheckedTrees();
    UncheckedTrees(const UncheckedTrees&) = delete;
    UncheckedTrees& operator=(const UncheckedTrees&) = delete;
};

} // namespace ormivale
