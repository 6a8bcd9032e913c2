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
// system's VFS (the registered VFS's pAppData).
//
// Held pages are written before a commit completes, so the file is as safe as without this VFS
// in the rollback journal modes: OFF (a saved scan's), DELETE, TRUNCATE, PERSIST and MEMORY.
// A write-ahead log needs exclusive locking (the VFS offers no shared memory) and gets no holding:
// from its first checkpoint on, the file's pages go straight through. A device's atomic batch
// writes are not offered, since held pages would fall outside the batch.
const char* fillLaterVFSName();

// The same VFS over the one `SQLiteDatabase::openWritable` opens descriptors through, for it.
const char* fillLaterDescriptorVFSName();

} // namespace ormivale
