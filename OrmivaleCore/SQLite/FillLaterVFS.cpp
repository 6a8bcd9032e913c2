#include "OrmivaleCore/SQLite/FillLaterVFS.hpp"

#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"
#include "OrmivaleCore/SQLite/VFSRegistration.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>

namespace ormivale {
namespace {

constexpr int linkBytes = 4;

// The largest page SQLite makes, all zeros: held pages are written from it, without allocating
// inside SQLite's call (an exception must not cross its frames).
constexpr int largestPage = 65536;
constexpr unsigned char zeroPage[largestPage] = {};

// A page kept out of the file: its length and its first bytes; the rest is zeros.
struct HeldPage {
    int amount;
    std::array<unsigned char, linkBytes> link;
};

struct FillLaterFile {
    sqlite3_file base;
    sqlite3_file* real;
    // Only the main database holds pages back, until a checkpoint of a write-ahead log; other
    // files are passed through.
    bool holding;
    // The end of the bytes really written, or the file's size when opened.
    sqlite3_int64 writtenEnd;
    std::map<sqlite3_int64, HeldPage>* held;
};

FillLaterFile* fillLater(sqlite3_file* file) { return reinterpret_cast<FillLaterFile*>(file); }

// Expects no more than a page.
bool zerosAfterLink(const void* buffer, int amount) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    return std::memcmp(bytes + linkBytes, zeroPage, size_t(amount - linkBytes)) == 0;
}

int writeReal(FillLaterFile* file, const void* buffer, int amount, sqlite3_int64 offset) {
    const int result = file->real->pMethods->xWrite(file->real, buffer, amount, offset);
    if (result == SQLITE_OK) file->writtenEnd = std::max(file->writtenEnd, offset + amount);
    return result;
}

// Writes the held page at the position for real: its link, then the zeros after it (the whole
// page from the zero page when its link is zeros too).
int release(FillLaterFile* file, std::map<sqlite3_int64, HeldPage>::iterator position) {
    const auto& [offset, page] = *position;
    int result = SQLITE_OK;
    if (std::memcmp(page.link.data(), zeroPage, linkBytes) == 0) {
        result = writeReal(file, zeroPage, page.amount, offset);
    } else {
        result = writeReal(file, page.link.data(), linkBytes, offset);
        if (result == SQLITE_OK) result = writeReal(file, zeroPage, page.amount - linkBytes, offset + linkBytes);
    }
    if (result == SQLITE_OK) file->held->erase(position);
    return result;
}

int releaseAll(FillLaterFile* file) {
    while (file->held && !file->held->empty()) {
        if (const int result = release(file, file->held->begin()); result != SQLITE_OK) return result;
    }
    return SQLITE_OK;
}

// Releases the held pages that overlap the bytes from offset to end, except those lying wholly
// within them when `keepCovered` is false, which are dropped instead (they are about to be
// written over).
int settleOverlapping(FillLaterFile* file, sqlite3_int64 offset, sqlite3_int64 end, bool keepCovered) {
    if (!file->held) return SQLITE_OK;
    auto position = file->held->lower_bound(offset);
    if (position != file->held->begin()) {
        const auto before = std::prev(position);
        if (before->first + before->second.amount > offset) position = before;
    }
    while (position != file->held->end() && position->first < end) {
        const bool covered = position->first >= offset && position->first + position->second.amount <= end;
        if (covered && !keepCovered) {
            position = file->held->erase(position);
            continue;
        }
        const auto next = std::next(position);
        if (const int result = release(file, position); result != SQLITE_OK) return result;
        position = next;
    }
    return SQLITE_OK;
}

int fillLaterClose(sqlite3_file* base) {
    auto* file = fillLater(base);
    int result = releaseAll(file);
    const int closed = file->real->pMethods->xClose(file->real);
    if (result == SQLITE_OK) result = closed;
    delete file->held;
    file->held = nullptr;
    return result;
}

int fillLaterRead(sqlite3_file* base, void* buffer, int amount, sqlite3_int64 offset) {
    auto* file = fillLater(base);
    if (file->held) {
        if (const auto found = file->held->find(offset); found != file->held->end() && found->second.amount == amount) {
            std::memset(buffer, 0, size_t(amount));
            std::memcpy(buffer, found->second.link.data(), size_t(std::min(amount, linkBytes)));
            return SQLITE_OK;
        }
        const int settled = settleOverlapping(file, offset, offset + amount, true);
        if (settled != SQLITE_OK) return settled;
    }
    return file->real->pMethods->xRead(file->real, buffer, amount, offset);
}

int fillLaterWrite(sqlite3_file* base, const void* buffer, int amount, sqlite3_int64 offset) {
    auto* file = fillLater(base);
    if (file->holding && offset >= file->writtenEnd && amount > linkBytes && amount <= largestPage &&
        zerosAfterLink(buffer, amount)) {
        const int settled = settleOverlapping(file, offset, offset + amount, false);
        if (settled != SQLITE_OK) return settled;
        HeldPage page{amount, {}};
        std::memcpy(page.link.data(), buffer, linkBytes);
        try {
            file->held->insert_or_assign(offset, page);
            return SQLITE_OK;
        } catch (const std::bad_alloc&) {
            return SQLITE_IOERR_NOMEM;
        }
    }
    if (const int result = settleOverlapping(file, offset, offset + amount, false); result != SQLITE_OK) return result;
    return writeReal(file, buffer, amount, offset);
}

int fillLaterTruncate(sqlite3_file* base, sqlite3_int64 size) {
    auto* file = fillLater(base);
    if (const int result = settleOverlapping(file, size, INT64_MAX, false); result != SQLITE_OK) return result;
    const int result = file->real->pMethods->xTruncate(file->real, size);
    if (result == SQLITE_OK) file->writtenEnd = std::min(file->writtenEnd, size);
    return result;
}

int fillLaterSync(sqlite3_file* base, int flags) {
    auto* file = fillLater(base);
    if (const int result = releaseAll(file); result != SQLITE_OK) return result;
    return file->real->pMethods->xSync(file->real, flags);
}

int fillLaterFileSize(sqlite3_file* base, sqlite3_int64* size) {
    auto* file = fillLater(base);
    const int result = file->real->pMethods->xFileSize(file->real, size);
    if (result == SQLITE_OK && file->held && !file->held->empty()) {
        const auto& [offset, page] = *file->held->rbegin();
        *size = std::max(*size, offset + page.amount);
    }
    return result;
}

int fillLaterLock(sqlite3_file* base, int level) {
    auto* real = fillLater(base)->real;
    return real->pMethods->xLock(real, level);
}

int fillLaterUnlock(sqlite3_file* base, int level) {
    auto* real = fillLater(base)->real;
    return real->pMethods->xUnlock(real, level);
}

int fillLaterCheckReservedLock(sqlite3_file* base, int* reserved) {
    auto* real = fillLater(base)->real;
    return real->pMethods->xCheckReservedLock(real, reserved);
}

int fillLaterFileControl(sqlite3_file* base, int operation, void* argument) {
    auto* file = fillLater(base);
    // Sent as a commit reaches the disk, even where SQLite itself would not sync: everything is
    // written by then, and a failure fails the commit.
    if (operation == SQLITE_FCNTL_SYNC || operation == SQLITE_FCNTL_COMMIT_PHASETWO) {
        if (const int result = releaseAll(file); result != SQLITE_OK) return result;
    }
    // A checkpoint copies a write-ahead log into the file and may then let the log go without a
    // sync (synchronous = OFF), and SQLite ignores what this call returns: a page held from here
    // on could be lost with the log. The file holds nothing from its first checkpoint on (the
    // pages it copies are final, so nothing is gained by holding them).
    if (operation == SQLITE_FCNTL_CKPT_START) {
        file->holding = false;
        (void)releaseAll(file);
    }
    return file->real->pMethods->xFileControl(file->real, operation, argument);
}

int fillLaterSectorSize(sqlite3_file* base) {
    auto* real = fillLater(base)->real;
    return real->pMethods->xSectorSize(real);
}

int fillLaterDeviceCharacteristics(sqlite3_file* base) {
    auto* file = fillLater(base);
    const int characteristics = file->real->pMethods->xDeviceCharacteristics(file->real);
    // A batch written atomically by the device would leave out the held pages, which go to the
    // file later.
    return file->held ? characteristics & ~SQLITE_IOCAP_BATCH_ATOMIC : characteristics;
}

// Version 1: no shared memory and no memory mapping, which would read the file around the held
// pages.
constexpr sqlite3_io_methods fillLaterMethods = {
    1,
    fillLaterClose,
    fillLaterRead,
    fillLaterWrite,
    fillLaterTruncate,
    fillLaterSync,
    fillLaterFileSize,
    fillLaterLock,
    fillLaterUnlock,
    fillLaterCheckReservedLock,
    fillLaterFileControl,
    fillLaterSectorSize,
    fillLaterDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

sqlite3_vfs* systemVFS() {
    static sqlite3_vfs* const system = sqlite3_vfs_find(nullptr);
    return system;
}

int fillLaterOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* base, int flags, int* outFlags) {
    auto* file = fillLater(base);
    auto* underlying = static_cast<sqlite3_vfs*>(vfs->pAppData);
    base->pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(base) + sizeof(FillLaterFile));
    file->held = nullptr;
    const int result = underlying->xOpen(underlying, name, file->real, flags, outFlags);
    if (result != SQLITE_OK) {
        if (file->real->pMethods) file->real->pMethods->xClose(file->real);
        return result;
    }
    file->holding = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->writtenEnd = 0;
    if (file->holding) {
        sqlite3_int64 size = 0;
        const int sized = file->real->pMethods->xFileSize(file->real, &size);
        file->held = new (std::nothrow) std::map<sqlite3_int64, HeldPage>();
        if (sized != SQLITE_OK || !file->held) {
            delete file->held;
            file->real->pMethods->xClose(file->real);
            return sized != SQLITE_OK ? sized : SQLITE_NOMEM;
        }
        file->writtenEnd = size;
    }
    base->pMethods = &fillLaterMethods;
    return SQLITE_OK;
}

} // namespace

namespace {

// Registers the fill-later VFS of that name over `underlying`, once.
const char* registeredFillLater(sqlite3_vfs& vfs, const char* name, sqlite3_vfs* underlying) {
    vfs = derivedVFS(*underlying, name, int(sizeof(FillLaterFile)) + underlying->szOsFile, underlying, fillLaterOpen);
    sqlite3_vfs_register(&vfs, 0);
    return name;
}

} // namespace

const char* fillLaterVFSName() {
    static sqlite3_vfs vfs;
    static const char* const name = registeredFillLater(vfs, "ormivale-fill-later", systemVFS());
    return name;
}

const char* fillLaterDescriptorVFSName() {
    static sqlite3_vfs vfs;
    static const char* const name = registeredFillLater(vfs, "ormivale-fill-later-descriptor",
                                                        sqlite3_vfs_find(writingDescriptorVFSName()));
    return name;
}

} // namespace ormivale
