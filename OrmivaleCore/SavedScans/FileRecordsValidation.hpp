#pragma once

#include "OrmivaleCore/FileTree/FileRecords.hpp"

namespace ormivale {

// The structural check of records assembled from a file, before any tree is built on them:
// every column has one element per item (`folders` at most), the root has no parent, name ends
// never decrease and end at the name bytes' length, every folder row is used once and its run
// lies inside `order`, every item other than the root is listed exactly once, in the run of the
// parent it names, largest first, the sizes add up without overflow, and each folder's item and
// unreadable-folder counts are the sums of its children's. Together these make one tree from
// the root (rows listing each other in a loop would each need more items than the next all the
// way round). Runs in one pass over the items, without recursion.
//
// Files keep every parent before its child (`parentsComeFirst`); earlier versions could write a
// folder's entries before the folder, and such files are accepted here and renumbered on read.
bool isWellFormed(const FileRecords& records);

// Whether every item's parent has a lower id than the item.
bool parentsComeFirst(const FileRecords& records);

// Whether every name below the root can stand as one path component: not empty, not "." or
// "..", no "/" or NUL byte, at most 1,020 bytes. Any other name would make an item's URL point
// at another file. Expects records that are well formed.
bool hasSafeNames(const FileRecords& records);

} // namespace ormivale
