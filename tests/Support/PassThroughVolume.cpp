/*
 * Mounts a FUSE volume that mirrors a backing folder but shows every entry as owned by a chosen
 * user. mountPassThroughVolume opens the FUSE device, registers the backing folder as the first
 * node, mounts, and starts one detached thread. That thread reads a request, carries it out on the
 * backing path or on an open descriptor, and replies before it reads the next. The kernel names
 * entries by node id, which the node table turns into paths, and so the table has to follow each
 * rename. The table and both buffers have no lock, since only that thread uses them once it runs.
 */
#include "Support/PassThroughVolume.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace ormivale::testing {
namespace {

// Everything the server keeps is of fixed size, so that it never takes the allocator's lock: the
// test forks processes while the server's thread runs.
constexpr size_t nodeCapacity = 4096;
// Counts the closing NUL, so the longest path is 1023 bytes.
constexpr size_t pathCapacity = 1024;
constexpr uint32_t largestWrite = 128 * 1024;

// The inode tells which entry this is; the path is where it was last seen and changes with renames
// and lookups.
struct Node {
    ino_t inode;
    char path[pathCapacity];
};

// There is one volume in a process. A descriptor of -1 means that none was mounted, and nodes are
// added but not removed while it is served.
struct Volume {
    int fuse = -1;
    uid_t owner = 0;
    // The node of id N is nodes[N - 1]; the first is the root.
    Node nodes[nodeCapacity];
    size_t count = 0;
};

Volume volume;
// Aligned to 8 bytes because the protocol's structures are read from and written into the buffers
// in place. The space beyond the largest write leaves room for the headers, without which the
// kernel refuses the read.
alignas(8) char request[largestWrite + 64 * 1024];
alignas(8) char answer[largestWrite + 64 * 1024];

// Ids run from 1 to count; 0 and ids not yet given out have no path.
const char* pathOf(uint64_t node) { return node >= 1 && node <= volume.count ? volume.nodes[node - 1].path : nullptr; }

// The node of the entry at `path` with `inode`, made when there is none.
uint64_t nodeFor(const char* path, ino_t inode) {
    // Looks by inode alone, so the backing folder has to lie on a single file system. A known
    // entry keeps its id and takes the new path, which also picks up a move made behind the
    // volume's back.
    for (size_t index = 0; index < volume.count; ++index) {
        if (volume.nodes[index].inode != inode) continue;
        std::snprintf(volume.nodes[index].path, pathCapacity, "%s", path);
        return index + 1;
    }
    // 0 is no valid id and tells the caller that the table is full.
    if (volume.count == nodeCapacity) return 0;
    Node& node = volume.nodes[volume.count++];
    node.inode = inode;
    std::snprintf(node.path, pathCapacity, "%s", path);
    return volume.count;
}

// The path of `name` in the folder of node `parent`; false when there is none or it is too long.
bool childPath(char* path, uint64_t parent, const char* name) {
    const char* folder = pathOf(parent);
    // snprintf returns the length the whole path needs, so a result of 1024 or more means that it
    // was cut.
    return folder != nullptr && size_t(std::snprintf(path, pathCapacity, "%s/%s", folder, name)) < pathCapacity;
}

void send(uint64_t unique, int error, const void* data = nullptr, size_t size = 0) {
    fuse_out_header header{};
    // The length must equal the bytes written, or the kernel rejects the reply. With an error only
    // the header goes out, whatever data was passed.
    header.len = uint32_t(sizeof header + (error == 0 ? size : 0));
    // FUSE expects error numbers as negative values, while callers pass the plain errno.
    header.error = -error;
    header.unique = unique;
    iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(data), error == 0 ? size : 0}};
    // The kernel may refuse a reply whose request was given up in the meantime, and then nothing
    // is left to do for it.
    if (::writev(volume.fuse, parts, 2) < 0) {}
}

// The entry's facts as the volume shows them: its own, but for owner and group.
void fill(fuse_attr& attributes, const struct stat& status) {
    // Clears the fields that aren't copied, such as the fractions of the times, so times show
    // whole seconds only.
    attributes = {};
    attributes.ino = status.st_ino;
    attributes.size = uint64_t(status.st_size);
    attributes.blocks = uint64_t(status.st_blocks);
    attributes.atime = uint64_t(status.st_atim.tv_sec);
    attributes.mtime = uint64_t(status.st_mtim.tv_sec);
    attributes.ctime = uint64_t(status.st_ctim.tv_sec);
    attributes.mode = status.st_mode;
    attributes.nlink = uint32_t(status.st_nlink);
    attributes.uid = volume.owner;
    attributes.gid = volume.owner;
    attributes.rdev = uint32_t(status.st_rdev);
    attributes.blksize = uint32_t(status.st_blksize);
}

// Fills `entry` for the entry at `path`; else the error number. Nothing is cached by the kernel,
// so that each look sees what the backing folder holds now.
int entryFor(fuse_entry_out& entry, const char* path) {
    struct stat status {};
    // Describes a symbolic link itself instead of the entry it leads to.
    if (::lstat(path, &status) != 0) return errno;
    // The zeroed reply also sets both cache times to zero.
    entry = {};
    entry.nodeid = nodeFor(path, status.st_ino);
    if (entry.nodeid == 0) return ENOMEM;
    fill(entry.attr, status);
    return 0;
}

void sendEntry(uint64_t unique, const char* path) {
    fuse_entry_out entry;
    const int error = entryFor(entry, path);
    // After a failure the entry may be unset; send leaves it out then.
    send(unique, error, &entry, sizeof entry);
}

void sendAttributes(uint64_t unique, const char* path) {
    struct stat status {};
    if (::lstat(path, &status) != 0) return send(unique, errno);
    fuse_attr_out out{};
    fill(out.attr, status);
    send(unique, 0, &out, sizeof out);
}

// Nodes at or under `from` are at `to` now.
void renamed(const char* from, const char* to) {
    const size_t length = std::strlen(from);
    for (size_t index = 0; index < volume.count; ++index) {
        char* path = volume.nodes[index].path;
        // The character after the prefix has to end the path or start a subpath. Renaming "/b/a"
        // to "/b/c" turns "/b/a/x" into "/b/c/x" but leaves "/b/ab" alone.
        if (std::strncmp(path, from, length) != 0 || (path[length] != '\0' && path[length] != '/')) continue;
        // The new path is put together in a second buffer because its end comes from the path
        // being replaced.
        char moved[pathCapacity];
        if (size_t(std::snprintf(moved, sizeof moved, "%s%s", to, path + length)) < sizeof moved) {
            std::memcpy(path, moved, sizeof moved);
        }
    }
}

void readFolder(uint64_t unique, const fuse_read_in& in) {
    const int folder = int(in.fh);
    // Every request reads the folder again from the start and skips what was sent before, so no
    // position has to be kept between requests.
    if (::lseek(folder, 0, SEEK_SET) != 0) return send(unique, errno);
    alignas(8) char entries[16 * 1024];
    size_t filled = 0;
    uint64_t index = 0;
    for (;;) {
        // Calls the kernel directly with a buffer on the stack, since opendir would allocate
        // memory.
        const long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
        if (got < 0) return send(unique, errno);
        if (got == 0) break;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            // The offset is the number of entries already sent: with 3, the first three are
            // skipped. After the increment, index is the offset at which the following entry
            // starts.
            if (index++ < in.offset) continue;
            const size_t nameLength = std::strlen(entry->d_name);
            const size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + nameLength);
            // An entry that doesn't fit is left for the next request, which continues at the
            // offset of the last one sent.
            if (filled + size > in.size) return send(unique, 0, answer, filled);
            auto* out = reinterpret_cast<fuse_dirent*>(answer + filled);
            out->ino = entry->d_ino;
            out->off = index;
            out->namelen = uint32_t(nameLength);
            out->type = entry->d_type;
            // The buffer still holds earlier replies, so the name and its padding to 8 bytes are
            // cleared first.
            std::memset(out->name, 0, size - FUSE_NAME_OFFSET);
            std::memcpy(out->name, entry->d_name, nameLength);
            filled += size;
        }
    }
    // An empty reply tells the kernel that the folder has ended.
    send(unique, 0, answer, filled);
}

void answerRequest(const fuse_in_header& header, const char* body) {
    const uint64_t unique = header.unique;
    // Null for an unknown node. Cases that use the path check it, while those that take a name
    // rely on childPath.
    const char* path = pathOf(header.nodeid);
    char child[pathCapacity];
    switch (header.opcode) {
    case FUSE_INIT: {
        const auto* in = reinterpret_cast<const fuse_init_in*>(body);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = in->max_readahead;
        out.max_background = 16;
        out.congestion_threshold = 12;
        // Keeps each write request within the size the request buffer was made for.
        out.max_write = largestWrite;
        out.time_gran = 1;
        return send(unique, 0, &out, sizeof out);
    }
    // The kernel waits for no reply to these. A forgotten node stays in the table, so its id
    // remains usable.
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
        return; // answered by nothing
    case FUSE_LOOKUP:
        if (!childPath(child, header.nodeid, body)) return send(unique, ENAMETOOLONG);
        return sendEntry(unique, child);
    case FUSE_GETATTR:
        if (path == nullptr) return send(unique, ENOENT);
        return sendAttributes(unique, path);
    case FUSE_SETATTR: {
        const auto* in = reinterpret_cast<const fuse_setattr_in*>(body);
        if (path == nullptr) return send(unique, ENOENT);
        // Only the mode and the size are passed on. The mask keeps the permission bits and drops
        // the file type, and the reply reads the attributes anew.
        if ((in->valid & FATTR_MODE) && ::chmod(path, in->mode & 07777) != 0) return send(unique, errno);
        if ((in->valid & FATTR_SIZE) && ::truncate(path, off_t(in->size)) != 0) return send(unique, errno);
        return sendAttributes(unique, path);
    }
    case FUSE_MKDIR: {
        const auto* in = reinterpret_cast<const fuse_mkdir_in*>(body);
        // The name follows the fixed structure in the request and ends with a NUL.
        if (!childPath(child, header.nodeid, body + sizeof *in)) return send(unique, ENAMETOOLONG);
        // The server's own mask must not narrow the mode the kernel sends.
        if (::mkdir(child, 0700) != 0 || ::chmod(child, in->mode & 07777) != 0) return send(unique, errno);
        return sendEntry(unique, child);
    }
    case FUSE_UNLINK:
    case FUSE_RMDIR: {
        if (!childPath(child, header.nodeid, body)) return send(unique, ENAMETOOLONG);
        const int removed = header.opcode == FUSE_UNLINK ? ::unlink(child) : ::rmdir(child);
        return send(unique, removed == 0 ? 0 : errno);
    }
    case FUSE_RENAME:
    case FUSE_RENAME2: {
        uint64_t newFolder = 0;
        unsigned flags = 0;
        // Both kinds of request carry the old and the new name one after the other, each ended by
        // a NUL. They differ only in the structure in front, and the older one has no flags.
        const char* names = body;
        if (header.opcode == FUSE_RENAME) {
            newFolder = reinterpret_cast<const fuse_rename_in*>(body)->newdir;
            names += sizeof(fuse_rename_in);
        } else {
            const auto* in = reinterpret_cast<const fuse_rename2_in*>(body);
            newFolder = in->newdir;
            flags = in->flags;
            names += sizeof *in;
        }
        char target[pathCapacity];
        if (!childPath(child, header.nodeid, names) || !childPath(target, newFolder, names + std::strlen(names) + 1)) {
            return send(unique, ENAMETOOLONG);
        }
        if (::renameat2(AT_FDCWD, child, AT_FDCWD, target, flags) != 0) return send(unique, errno);
        // Runs only after the rename succeeded. Without it, the ids of the moved entry and of
        // everything below it would still lead to the old paths.
        renamed(child, target);
        return send(unique, 0);
    }
    case FUSE_CREATE: {
        const auto* in = reinterpret_cast<const fuse_create_in*>(body);
        if (!childPath(child, header.nodeid, body + sizeof *in)) return send(unique, ENAMETOOLONG);
        const int file = ::open(child, int(in->flags) | O_CREAT | O_CLOEXEC, in->mode & 07777);
        if (file < 0) return send(unique, errno);
        // Sets the mode again because the process's mask may have narrowed it in open.
        if (::fchmod(file, in->mode & 07777) != 0) {}
        // The reply to a create is an entry and an open file, one directly after the other.
        struct {
            fuse_entry_out entry;
            fuse_open_out open;
        } out{};
        // The kernel gets no handle in this case and so won't send a release; the file has to be
        // closed here.
        if (const int error = entryFor(out.entry, child); error != 0) {
            ::close(file);
            return send(unique, error);
        }
        // The handle is the descriptor itself. It comes back in later reads, writes and syncs, and
        // stays open until the release.
        out.open.fh = uint64_t(file);
        return send(unique, 0, &out, sizeof out);
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
        const auto* in = reinterpret_cast<const fuse_open_in*>(body);
        if (path == nullptr) return send(unique, ENOENT);
        // The file already exists when it is opened this way, so the flags that concern creation
        // are dropped. Folders are opened for reading only.
        const int flags = header.opcode == FUSE_OPEN ? (int(in->flags) & ~(O_CREAT | O_EXCL | O_NOCTTY))
                                                     : O_RDONLY | O_DIRECTORY;
        const int file = ::open(path, flags | O_CLOEXEC);
        if (file < 0) return send(unique, errno);
        fuse_open_out out{};
        out.fh = uint64_t(file);
        return send(unique, 0, &out, sizeof out);
    }
    case FUSE_READ: {
        const auto* in = reinterpret_cast<const fuse_read_in*>(body);
        // Reads at the offset in the request, so the descriptor's own position doesn't matter.
        const ssize_t got = ::pread(int(in->fh), answer, std::min<size_t>(in->size, sizeof answer), off_t(in->offset));
        return got < 0 ? send(unique, errno) : send(unique, 0, answer, size_t(got));
    }
    case FUSE_WRITE: {
        const auto* in = reinterpret_cast<const fuse_write_in*>(body);
        const ssize_t written = ::pwrite(int(in->fh), body + sizeof *in, in->size, off_t(in->offset));
        if (written < 0) return send(unique, errno);
        fuse_write_out out{};
        // A short write isn't an error: the reply gives the count that was really written.
        out.size = uint32_t(written);
        return send(unique, 0, &out, sizeof out);
    }
    case FUSE_READDIR:
        return readFolder(unique, *reinterpret_cast<const fuse_read_in*>(body));
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
        ::close(int(reinterpret_cast<const fuse_release_in*>(body)->fh));
        return send(unique, 0);
    case FUSE_FSYNC:
        return send(unique, ::fsync(int(reinterpret_cast<const fuse_fsync_in*>(body)->fh)) == 0 ? 0 : errno);
    // Succeeds without any work, as the server holds no written data back: each write has already
    // gone to the backing file.
    case FUSE_FLUSH:
    case FUSE_FSYNCDIR:
    case FUSE_DESTROY:
        return send(unique, 0);
    case FUSE_STATFS: {
        struct statvfs status {};
        // Every node gets the numbers of the backing folder's file system.
        if (::statvfs(volume.nodes[0].path, &status) != 0) return send(unique, errno);
        fuse_statfs_out out{};
        out.st.blocks = status.f_blocks;
        out.st.bfree = status.f_bfree;
        out.st.bavail = status.f_bavail;
        out.st.files = status.f_files;
        out.st.ffree = status.f_ffree;
        out.st.bsize = uint32_t(status.f_bsize);
        out.st.namelen = uint32_t(status.f_namemax);
        out.st.frsize = uint32_t(status.f_frsize);
        return send(unique, 0, &out, sizeof out);
    }
    default:
        // Attributes, links, locks and the rest: the kernel does without them.
        return send(unique, ENOSYS);
    }
}

void serve() {
    for (;;) {
        // One read returns one whole request, never a part of it or two together.
        const ssize_t got = ::read(volume.fuse, request, sizeof request);
        // A signal, or a request withdrawn before it was read, is no reason to stop.
        if (got < 0 && (errno == EINTR || errno == ENOENT || errno == EAGAIN)) continue;
        // The cast keeps the comparison signed. Otherwise the -1 of a failed read would count as a
        // huge length and the loop would go on after the unmount.
        if (got < ssize_t(sizeof(fuse_in_header))) return; // unmounted
        const auto* header = reinterpret_cast<const fuse_in_header*>(request);
        answerRequest(*header, request + sizeof *header);
    }
}

} // namespace

// Needs the right to mount. After a success the descriptor stays set, even once the volume is
// unmounted, so a process can mount only one volume in its life.
bool mountPassThroughVolume(const std::string& backing, const std::string& folder, uid_t shownOwner) {
    struct stat root {};
    if (volume.fuse >= 0 || backing.size() >= pathCapacity || ::lstat(backing.c_str(), &root) != 0) return false;
    volume.fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (volume.fuse < 0) return false;
    volume.owner = shownOwner;
    volume.count = 0;
    // Must be the first node added, because FUSE gives the root the id 1.
    nodeFor(backing.c_str(), root.st_ino);
    char options[256];
    // default_permissions lets the kernel check access against the owner and mode shown, which the
    // server doesn't do itself. allow_other admits users other than the one who mounted.
    std::snprintf(options, sizeof options, "fd=%d,rootmode=%o,user_id=0,group_id=0,default_permissions,allow_other",
                  volume.fuse, unsigned(S_IFDIR));
    if (::mount("ormivale-test", folder.c_str(), "fuse", MS_NOSUID | MS_NODEV, options) != 0) {
        // Closing may change errno, so the reason for the failed mount is kept and put back for
        // the caller.
        const int code = errno;
        ::close(std::exchange(volume.fuse, -1));
        errno = code;
        return false;
    }
    // Starts after the mount, which doesn't wait for the first reply. The thread ends by itself
    // when the volume is unmounted, so nobody joins it.
    std::thread(serve).detach();
    return true;
}

} // namespace ormivale::testing
