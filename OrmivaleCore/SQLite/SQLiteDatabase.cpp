#include "OrmivaleCore/SQLite/SQLiteDatabase.hpp"

#include "OrmivaleCore/SQLite/SQLiteStatement.hpp"
#include "OrmivaleCore/SQLite/VFSRegistration.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

namespace ormivale {
namespace {

// VFSes over a descriptor the caller opened: SQLite reads or writes that very file, never a path
// that may name another file (or a pipe that blocks) by now. The file's name is "/descriptor/N".
// Only main database files are opened so; there is nothing beside a descriptor, so SQLite finds no
// journal or log, and one it would make cannot be opened. The reading VFS opens files immutable,
// so that SQLite asks for no journal, log or lock; the writing one takes no locks, since the file
// is the caller's alone, and hands files without a name (temporary files and statement journals)
// to the system's VFS.
struct DescriptorFile {
    sqlite3_file base;
    int descriptor;
    // The error number of the last failed call, for SQLITE_FCNTL_LAST_ERRNO.
    int lastErrno;
};

DescriptorFile* descriptorFile(sqlite3_file* file) { return reinterpret_cast<DescriptorFile*>(file); }

int descriptorClose(sqlite3_file* file) {
    close(descriptorFile(file)->descriptor);
    return SQLITE_OK;
}

int descriptorRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    DescriptorFile* opened = descriptorFile(file);
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size_t(amount)) {
        const ssize_t count = pread(opened->descriptor, bytes + done, size_t(amount) - done, offset + off_t(done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            opened->lastErrno = errno;
            return SQLITE_IOERR_READ;
        }
        if (count == 0) break;
        done += size_t(count);
    }
    if (done == size_t(amount)) return SQLITE_OK;
    std::memset(bytes + done, 0, size_t(amount) - done);
    return SQLITE_IOERR_SHORT_READ;
}

// As the system's VFS answers: a full disk (or a write cut short) is SQLITE_FULL, any other
// failure an I/O error whose error number the file keeps.
int descriptorWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    DescriptorFile* opened = descriptorFile(file);
    const auto* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < size_t(amount)) {
        const ssize_t count = pwrite(opened->descriptor, bytes + done, size_t(amount) - done, offset + off_t(done));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            opened->lastErrno = count < 0 ? errno : ENOSPC;
            return opened->lastErrno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        done += size_t(count);
    }
    return SQLITE_OK;
}

int descriptorTruncate(sqlite3_file* file, sqlite3_int64 size) {
    DescriptorFile* opened = descriptorFile(file);
    while (ftruncate(opened->descriptor, off_t(size)) != 0) {
        if (errno == EINTR) continue;
        opened->lastErrno = errno;
        return SQLITE_IOERR_TRUNCATE;
    }
    return SQLITE_OK;
}

int descriptorSync(sqlite3_file* file, int flags) {
    DescriptorFile* opened = descriptorFile(file);
    const bool dataOnly = (flags & SQLITE_SYNC_DATAONLY) != 0;
    if ((dataOnly ? fdatasync(opened->descriptor) : fsync(opened->descriptor)) != 0) {
        opened->lastErrno = errno;
        return SQLITE_IOERR_FSYNC;
    }
    return SQLITE_OK;
}

int descriptorFileSize(sqlite3_file* file, sqlite3_int64* size) {
    DescriptorFile* opened = descriptorFile(file);
    struct stat info {};
    if (fstat(opened->descriptor, &info) != 0) {
        opened->lastErrno = errno;
        return SQLITE_IOERR_FSTAT;
    }
    *size = info.st_size;
    return SQLITE_OK;
}

int descriptorLock(sqlite3_file*, int) { return SQLITE_OK; }
int descriptorCheckReservedLock(sqlite3_file*, int* reserved) {
    *reserved = 0;
    return SQLITE_OK;
}
int descriptorFileControl(sqlite3_file* file, int operation, void* argument) {
    if (operation == SQLITE_FCNTL_LAST_ERRNO) {
        *static_cast<int*>(argument) = descriptorFile(file)->lastErrno;
        return SQLITE_OK;
    }
    return SQLITE_NOTFOUND;
}
int descriptorSectorSize(sqlite3_file*) { return 4096; }
int descriptorDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_IMMUTABLE; }
// What the system's VFS tells of an ordinary file, so that SQLite lays out the same bytes.
int writingDeviceCharacteristics(sqlite3_file*) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

int refusedWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_READONLY; }
int refusedTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_READONLY; }
int skippedSync(sqlite3_file*, int) { return SQLITE_OK; }

constexpr sqlite3_io_methods readingMethods = {
    1, descriptorClose, descriptorRead, refusedWrite, refusedTruncate, skippedSync, descriptorFileSize,
    descriptorLock, descriptorLock, descriptorCheckReservedLock, descriptorFileControl, descriptorSectorSize,
    descriptorDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Version 1: no shared memory and no memory mapping, which would reach the file around these calls.
constexpr sqlite3_io_methods writingMethods = {
    1, descriptorClose, descriptorRead, descriptorWrite, descriptorTruncate, descriptorSync, descriptorFileSize,
    descriptorLock, descriptorLock, descriptorCheckReservedLock, descriptorFileControl, descriptorSectorSize,
    writingDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

constexpr std::string_view descriptorPrefix = "/descriptor/";

// The system's VFS, to which the writing VFS (and only it) hands files without a name.
sqlite3_vfs* systemVFSBehind(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

int descriptorOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    sqlite3_vfs* system = systemVFSBehind(vfs);
    if (system && name == nullptr && !(flags & SQLITE_OPEN_MAIN_DB)) {
        return system->xOpen(system, name, file, flags, outFlags);
    }
    const std::string_view path = name ? std::string_view(name) : std::string_view();
    const bool writing = system != nullptr;
    if (!(flags & SQLITE_OPEN_MAIN_DB) || (!writing && !(flags & SQLITE_OPEN_READONLY)) ||
        !path.starts_with(descriptorPrefix)) {
        return SQLITE_CANTOPEN;
    }
    int given = -1;
    const auto digits = path.substr(descriptorPrefix.size());
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), given);
    if (parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() || given < 0) return SQLITE_CANTOPEN;
    // A descriptor of its own, so that SQLite's close leaves the caller's open.
    const int descriptor = fcntl(given, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0) return SQLITE_CANTOPEN;
    auto* opened = descriptorFile(file);
    opened->descriptor = descriptor;
    opened->lastErrno = 0;
    opened->base.pMethods = writing ? &writingMethods : &readingMethods;
    if (outFlags) *outFlags = writing ? flags & (SQLITE_OPEN_READWRITE | SQLITE_OPEN_READONLY) : SQLITE_OPEN_READONLY;
    return SQLITE_OK;
}

int descriptorDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

int descriptorAccess(sqlite3_vfs*, const char*, int, int* result) {
    *result = 0; // there are no files beside a descriptor
    return SQLITE_OK;
}

int descriptorFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    const size_t length = std::strlen(name);
    if (length + 1 > size_t(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, name, length + 1);
    return SQLITE_OK;
}

// Registers the VFS of that name once; `writing` gives it the writing files. Randomness, sleep,
// time and library loading come from the system's own VFS.
const char* registeredDescriptorVFS(sqlite3_vfs& vfs, const char* name, bool writing) {
    sqlite3_vfs* system = sqlite3_vfs_find(nullptr);
    const int fileSize = writing ? std::max(int(sizeof(DescriptorFile)), system->szOsFile) : int(sizeof(DescriptorFile));
    vfs = derivedVFS(*system, name, fileSize, writing ? system : nullptr, descriptorOpen);
    vfs.mxPathname = 512;
    vfs.xDelete = descriptorDelete;
    vfs.xAccess = descriptorAccess;
    vfs.xFullPathname = descriptorFullPathname;
    sqlite3_vfs_register(&vfs, 0);
    return name;
}

const char* descriptorVFSName() {
    static sqlite3_vfs vfs;
    static const char* const name = registeredDescriptorVFS(vfs, "ormivale-descriptor", false);
    return name;
}

Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> failedOpen(sqlite3* handle, int result) {
    SQLiteError error{result != SQLITE_OK ? result : SQLITE_CANTOPEN,
                      handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result)};
    sqlite3_close(handle);
    return Unexpected{std::move(error)};
}

} // namespace

Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> SQLiteDatabase::open(const URL& url, Access access,
                                                                      const char* vfs) {
    const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(url.path().c_str(), &handle, flags, vfs);
    if (result != SQLITE_OK || handle == nullptr) return failedOpen(handle, result);
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(handle));
}

Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> SQLiteDatabase::openImmutable(int descriptor) {
    // Immutable: no lock, and no -wal or -shm file, whatever the header says.
    const std::string uri = "file:" + std::string(descriptorPrefix) + std::to_string(descriptor) + "?immutable=1";
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                       descriptorVFSName());
    if (result != SQLITE_OK || handle == nullptr) return failedOpen(handle, result);
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(handle));
}

const char* writingDescriptorVFSName() {
    static sqlite3_vfs vfs;
    static const char* const name = registeredDescriptorVFS(vfs, "ormivale-descriptor-writing", true);
    return name;
}

Expected<std::shared_ptr<SQLiteDatabase>, SQLiteError> SQLiteDatabase::openWritable(int descriptor, const char* vfs) {
    const std::string uri = "file:" + std::string(descriptorPrefix) + std::to_string(descriptor);
    sqlite3* handle = nullptr;
    const int result = sqlite3_open_v2(uri.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI,
                                       vfs ? vfs : writingDescriptorVFSName());
    if (result != SQLITE_OK || handle == nullptr) return failedOpen(handle, result);
    return std::shared_ptr<SQLiteDatabase>(new SQLiteDatabase(handle));
}

SQLiteDatabase::~SQLiteDatabase() { sqlite3_close_v2(handle_); }

SQLiteError SQLiteDatabase::currentError() const {
    return SQLiteError{sqlite3_errcode(handle_), sqlite3_errmsg(handle_)};
}

Expected<Done, SQLiteError> SQLiteDatabase::execute(const std::string& sql) {
    if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        return Unexpected{currentError()};
    }
    return Done{};
}

Expected<SQLiteStatement, SQLiteError> SQLiteDatabase::statement(const std::string& sql) {
    sqlite3_stmt* handle = nullptr;
    const int result = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &handle, nullptr);
    if (result != SQLITE_OK || handle == nullptr) {
        // An empty text prepares to no statement without setting an error on the connection.
        SQLiteError error = currentError();
        if (result == SQLITE_OK) error = SQLiteError{SQLITE_MISUSE, "no SQL statement in the text"};
        sqlite3_finalize(handle);
        return Unexpected{std::move(error)};
    }
    return SQLiteStatement(shared_from_this(), handle);
}

} // namespace ormivale
