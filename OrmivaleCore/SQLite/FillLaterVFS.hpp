#pragma once

namespace ormivale {

// The name of a VFS, registered on first use, for writing a new database whose large values are
// inserted as zeros and then filled in place (a zero blob, then incremental blob writes). SQLite
// writes such a value's pages out as zeros while the page cache is smaller than the value, reads
// them back to fill them and writes them again: three passes over the file for one. This VFS
// keeps a page that is all zeros past its first four bytes (an overflow page's link to the next)
// out of the file while nothing lies at or beyond it, hands it back from memory when SQLite reads
// it, and writes it only if it is still unfilled when SQLite syncs, truncates, reads around it or
// closes the file. The file's bytes are the same as without it. Everything else goes to the
// system's VFS.
const char* fillLaterVFSName();

} // namespace ormivale
