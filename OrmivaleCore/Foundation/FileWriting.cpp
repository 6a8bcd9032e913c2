#include "OrmivaleCore/Foundation/FileWriting.hpp"

#include "OrmivaleCore/Foundation/FileDescriptor.hpp"
#include "OrmivaleCore/Foundation/POSIXError.hpp"
#include "OrmivaleCore/Foundation/StagingFolder.hpp"
#include "OrmivaleCore/Text/DisplayName.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace ormivale {

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        if (written == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool makePrivateFolders(const std::string& folder) {
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

namespace {

// The same limit the kernel sets on links followed in one lookup.
constexpr int linkLimit = 40;

std::string nameOf(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos || path.size() == 1 ? path : path.substr(slash + 1));
}

std::string quotedName(const std::string& path) { return quotedInSentence(nameOf(path)); }

// What went wrong, in the words a person reads, and what to do about it.
struct FailureWords {
    const char* reason;
    const char* remedy;
};

std::optional<FailureWords> failureWords(int code) {
    switch (code) {
    case ENOSPC:
        return FailureWords{"because the disk is full.", "Free up some space, or choose another disk."};
    case EDQUOT:
        return FailureWords{"because your disk quota is full.", "Free up some of your space, or choose another disk."};
    case EFBIG:
        return FailureWords{"because it would be larger than the disk allows for one file.", "Choose another disk."};
    case EROFS:
        return FailureWords{"because the disk is read-only.", "Choose another folder."};
    case EACCES:
    case EPERM:
        return FailureWords{"because you don\u2019t have permission to save there.", "Choose another folder."};
    case ENOENT:
        return FailureWords{"because its folder doesn\u2019t exist.", "Choose another folder."};
    case ENOTDIR:
        return FailureWords{"because part of its path is a file, not a folder.", "Choose another folder."};
    case EIO:
        return FailureWords{"because the disk reported an error.", "Check the disk, or choose another one."};
    case ENAMETOOLONG:
        return FailureWords{"because its name is too long.", "Choose a shorter name."};
    case ELOOP:
        return FailureWords{"because it leads through too many links.", "Choose another name."};
    case ENOMEM:
        return FailureWords{"because there wasn\u2019t enough memory.", "Quit other programs, then try again."};
    // Another program removed or replaced each folder the save made to write in.
    case EAGAIN:
        return FailureWords{"because another program kept changing its folder.", "Try again, or choose another folder."};
    case EMLINK:
        return FailureWords{"because its folder holds too many folders.", "Choose another folder."};
    case EMFILE:
    case ENFILE:
        return FailureWords{"because too many files are open.", "Quit other programs, then try again."};
    default:
        return std::nullopt;
    }
}

// A failed save of `destination`: it names the file, says what happened and whether the file that
// was there is still there as it was.
FileReplacementError failure(const std::string& destination, int code, bool previousFileUnchanged) {
    std::string sentence = quotedName(destination) + " couldn\u2019t be saved";
    const auto words = failureWords(code);
    sentence += words ? " " + std::string(words->reason) : ": " + POSIXError{code}.description() + ".";
    if (previousFileUnchanged) sentence += " The previous file is unchanged.";
    // What the system says has no remedy of its own; the save may well succeed another time.
    sentence += " " + std::string(words ? words->remedy : "Try again, or choose another folder.");
    return {code, std::move(sentence)};
}

// Whether a save may take the place of an entry of this type.
bool isReplaceable(mode_t mode) { return S_ISREG(mode) || S_ISLNK(mode); }

// Another program put a file of its own where the new file was written before it took its name,
// so that theirs took it: the previous file is gone, and the new one is not there.
FileReplacementError replacedWhileSaved(const std::string& destination) {
    return {0, quotedName(destination) + " couldn\u2019t be saved because another program replaced the new file before "
                                         "it was in place. Try again, or choose another folder."};
}

// The process's file mode creation mask, which a new file's mode honours.
mode_t processUmask() {
    const FileDescriptor status(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while (status && (got = ::read(status.get(), buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, size_t(got));
    }
    const size_t line = text.find("\nUmask:");
    if (line == std::string::npos) return 022;
    return mode_t(std::strtoul(text.c_str() + line + 7, nullptr, 8) & 0777);
}

FileReplacementError refusal(const std::string& destination, mode_t mode, bool throughLink) {
    const char* kind = S_ISDIR(mode)                     ? "a folder"
                       : S_ISFIFO(mode)                  ? "a named pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode)  ? "a device"
                       : S_ISSOCK(mode)                  ? "a socket"
                                                         : "something other than a file";
    const std::string name = quotedName(destination);
    const std::string what = throughLink ? name + " is a link to " + std::string(kind) + ", not to a file"
                                         : name + " is " + std::string(kind) + ", not a file";
    return {0, what + ", so Ormivale didn\u2019t replace it. Choose another name."};
}

FileReplacementError sharedLinkRefusal(const std::string& destination, bool throughLink) {
    const std::string name = quotedName(destination);
    const std::string what = throughLink ? name + " leads to a link" : name + " is a link";
    return {0, what + " that another user made in a shared folder, so Ormivale didn\u2019t replace it or the file it "
                      "leads to. Choose another name."};
}

// The kernel's rule for entries of a shared folder (sticky, and everyone may write there, such as
// /tmp): one is trusted only when it is the user's own or the folder owner's. The kernel keeps it
// for the links it follows (fs.protected_symlinks) and the files it opens to write
// (fs.protected_regular), and only where those are on; a save keeps it wherever it runs.
bool isTrustedInFolder(uid_t owner, uid_t folderOwner, mode_t folderMode, uid_t user) {
    const bool shared = (folderMode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || owner == user || owner == folderOwner;
}

// The owner of a file as a sentence names it: "another user, “name”," or, for a user without a
// name, "another user (user ID 1234)".
std::string anotherUserWords(uid_t owner) {
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0') {
        return "another user, " + quotedInSentence(found->pw_name) + ",";
    }
    return "another user (user ID " + std::to_string(owner) + ")";
}

// Replacing another user's file in a shared folder would hand the new file, and what it tells,
// to that user: the file stays.
FileReplacementError anotherUsersFileRefusal(const std::string& destination, uid_t owner, bool throughLink) {
    const std::string name = quotedName(destination);
    const std::string what = throughLink ? name + " leads to a file that belongs to " : name + " belongs to ";
    return {0, what + anotherUserWords(owner) + " in a shared folder, so Ormivale didn\u2019t replace it. Choose another name."};
}

// The names of a path in order, without empty ones and ".".
std::vector<std::string> namesAlong(std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        if (!name.empty() && name != ".") names.emplace_back(name);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

// The path of `name` in the folder at `folder` ("" is the working folder).
std::string joined(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

// The folder above the folder at `path`, a path without links.
std::string parentOf(const std::string& path) {
    if (path == "/") return path;
    if (path.empty() || path == ".." || path.ends_with("/..")) return joined(path, "..");
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What the link open (O_PATH) as `link` holds.
Expected<std::string, int> linkContents(int link) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) return Unexpected{errno};
    if (size_t(length) >= buffer.size()) return Unexpected{ENAMETOOLONG};
    return std::string(buffer.data(), size_t(length));
}

// A folder reached one name at a time: its path without links (from the root, or from the working
// folder for a relative path), the folder open for lookups only, and its owner and mode.
struct ReachedFolder {
    std::string path;
    FileDescriptor descriptor;
    struct stat status {};
};

// The lookup of a save's destination, which follows links as the kernel would, except those the
// shared-folder rule refuses, whatever the system's own setting: the kernel follows the links in
// a path's folders unchecked where fs.protected_symlinks is off, and another user's link there
// could lead the save to any of the user's files.
class DestinationLookup {
public:
    explicit DestinationLookup(const std::string& destination) : destination_(destination) {}

    // The folder at `folder`, walked from the root or the working folder.
    Expected<ReachedFolder, FileReplacementError> walk(std::string_view folder) {
        ReachedFolder walked;
        if (!startAt(walked, folder.starts_with('/'))) return failed(errno);
        std::vector<std::string> pending = namesAlong(folder);
        std::reverse(pending.begin(), pending.end()); // the next name last
        while (!pending.empty()) {
            const std::string name = std::move(pending.back());
            pending.pop_back();
            FileDescriptor entry(::openat(walked.descriptor.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat status {};
            if (!entry || !statusAsShown(entry.get(), {}, status)) return failed(errno);
            if (S_ISDIR(status.st_mode)) {
                walked.descriptor = std::move(entry);
                walked.path = name == ".." ? parentOf(walked.path) : joined(walked.path, name);
                continue;
            }
            if (!S_ISLNK(status.st_mode)) return failed(ENOTDIR);
            // A link among the folders: the destination leads through it.
            auto target = follow(walked, status, entry.get(), true);
            if (!target) return Unexpected{target.error()};
            if (target->starts_with('/') && !startAt(walked, true)) return failed(errno);
            const std::vector<std::string> names = namesAlong(*target);
            pending.insert(pending.end(), names.rbegin(), names.rend());
        }
        if (!statusAsShown(walked.descriptor.get(), {}, walked.status)) return failed(errno);
        return walked;
    }

    // What the link with `status`, open as `link` in `folder`, leads to, if the rule lets the user
    // follow it.
    Expected<std::string, FileReplacementError> follow(const ReachedFolder& folder, const struct stat& status, int link,
                                                       bool throughLink) {
        struct stat folderStatus {};
        if (!statusAsShown(folder.descriptor.get(), {}, folderStatus)) return failed(errno);
        if (!isTrustedInFolder(status.st_uid, folderStatus.st_uid, folderStatus.st_mode, ::geteuid())) {
            return Unexpected{sharedLinkRefusal(destination_, throughLink)};
        }
        if (--linksLeft_ < 0) return failed(ELOOP);
        auto target = linkContents(link);
        if (!target) return failed(target.error());
        if (target->empty()) return failed(ENOENT);
        return std::move(*target);
    }

    Unexpected<FileReplacementError> failed(int code) const { return Unexpected{failure(destination_, code, false)}; }

private:
    static bool startAt(ReachedFolder& walked, bool root) {
        walked.descriptor = FileDescriptor(::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        walked.path = root ? "/" : "";
        return bool(walked.descriptor);
    }

    const std::string& destination_;
    int linksLeft_ = linkLimit;
};

// What a save found for its destination: the folder it checked, open for lookups only, and the
// name in it that the new file takes. Every later step acts relative to that folder: its path,
// looked up again, could lead to another folder by then.
struct Placement {
    ReachedFolder folder;
    std::string name;

    std::string path() const { return joined(folder.path, name); }
};

// A second descriptor of the same folder.
ReachedFolder duplicateOf(const ReachedFolder& folder) {
    return {folder.path, FileDescriptor(::fcntl(folder.descriptor.get(), F_DUPFD_CLOEXEC, 0)), folder.status};
}

// Whether the regular file with `status` in the open folder `folder` is another user's in a
// shared folder, which a save leaves alone.
bool isAnotherUsersInSharedFolder(int folder, const struct stat& status) {
    struct stat folderStatus {};
    return statusAsShown(folder, {}, folderStatus) &&
           !isTrustedInFolder(status.st_uid, folderStatus.st_uid, folderStatus.st_mode, ::geteuid());
}

// The new file, open as `descriptor`, takes the owner, group and mode of the file it replaces
// as far as the system lets this process give them. Owner and group come first: a change of
// owner clears the set-ID bits.
void takeOverFrom(int descriptor, const struct stat& replaced) {
    struct stat made {};
    if (!statusAsShown(descriptor, {}, made)) return;
    // Only a privileged process may give a file away; a member of a group may give it that group.
    if (made.st_uid != replaced.st_uid && ::fchown(descriptor, replaced.st_uid, gid_t(-1)) != 0) {}
    if (made.st_gid != replaced.st_gid && ::fchown(descriptor, uid_t(-1), replaced.st_gid) != 0) {}
    if (!statusAsShown(descriptor, {}, made)) return;
    ::fchmod(descriptor, modeForReplacement(replaced.st_mode, made.st_uid == replaced.st_uid,
                                            made.st_gid == replaced.st_gid));
}

std::function<void(SaveMoment)>& saveMomentObserver() {
    static std::function<void(SaveMoment)> observer;
    return observer;
}

void reachSaveMoment(SaveMoment moment) {
    if (const auto& observer = saveMomentObserver()) observer(moment);
}

} // namespace

void setSaveMomentObserverForTesting(std::function<void(SaveMoment)> observer) {
    saveMomentObserver() = std::move(observer);
}

bool mayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user) {
    return isTrustedInFolder(linkOwner, folderOwner, folderMode, user);
}

mode_t modeForReplacement(mode_t replaced, bool ownerKept, bool groupKept) {
    mode_t mode = replaced & 07777;
    if (!ownerKept) mode &= ~mode_t(S_ISUID);
    if (!groupKept) {
        // The new group may have had no more than everyone else.
        const mode_t others = mode & 07;
        mode = (mode & ~mode_t(S_ISGID | 070)) | (mode & 070 & (others << 3));
    }
    return mode;
}

namespace {

// Looks up the destination as `fileToReplace` says, keeping the folder it checked open.
Expected<Placement, FileReplacementError> placeFor(const std::string& destination) {
    DestinationLookup lookup(destination);
    std::string path = destination;
    // Where the destination's own entry lies: what a link that leads nowhere leaves to replace.
    std::optional<Placement> named;
    for (bool throughLink = false;; throughLink = true) {
        std::string_view trimmed = path;
        while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.remove_suffix(1);
        const size_t slash = trimmed.find_last_of('/');
        const std::string name(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
        // A path that can only name a folder ("/", "..", "photos/").
        if (name.empty() || name == "." || name == ".." || name == "/" || trimmed.size() < path.size()) {
            auto folder = lookup.walk(path);
            if (!folder) return Unexpected{folder.error()};
            return Unexpected{refusal(destination, S_IFDIR, throughLink)};
        }
        auto folder = lookup.walk(slash == std::string_view::npos ? std::string_view() : trimmed.substr(0, slash + 1));
        if (!folder) {
            const int code = folder.error().code;
            if (named && (code == ENOENT || code == ENOTDIR)) return std::move(*named);
            return Unexpected{folder.error()};
        }
        if (!named) {
            named = Placement{duplicateOf(*folder), name};
            if (!named->folder.descriptor) return lookup.failed(errno);
        }
        struct stat status {};
        if (!statusAsShown(folder->descriptor.get(), name, status)) {
            // Nothing at the end of the links: the name itself gets the new file.
            if (errno == ENOENT) return std::move(*named);
            return lookup.failed(errno);
        }
        if (S_ISREG(status.st_mode)) {
            if (!isTrustedInFolder(status.st_uid, folder->status.st_uid, folder->status.st_mode, ::geteuid())) {
                return Unexpected{anotherUsersFileRefusal(destination, status.st_uid, throughLink)};
            }
            return Placement{std::move(*folder), name};
        }
        if (!S_ISLNK(status.st_mode)) return Unexpected{refusal(destination, status.st_mode, throughLink)};
        FileDescriptor link(::openat(folder->descriptor.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!link) return lookup.failed(errno);
        auto target = lookup.follow(*folder, status, link.get(), throughLink);
        if (!target) return Unexpected{target.error()};
        path = target->starts_with('/') ? std::move(*target) : joined(folder->path, *target);
    }
}

} // namespace

Expected<std::string, FileReplacementError> fileToReplace(const std::string& destination) {
    auto place = placeFor(destination);
    if (!place) return Unexpected{place.error()};
    return place->path();
}

Expected<Done, FileReplacementError> moveIntoPlace(int stagingFolder, const std::string& staged, int folder,
                                                   const std::string& name, const std::string& destination,
                                                   bool throughLink) {
    // Each turn looks at the name and moves only over what it saw; another program making
    // something there in between sends it round again. The look holds only for its moment: a
    // pipe, socket, device or file made at the name between the look and the rename is still
    // replaced (its name only: nothing is written into it). Only a folder is safe, since a rename
    // never puts a file in a folder's place.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat status {};
        if (statusAsShown(folder, name, status)) {
            // A link is only a name: replacing it never writes to what it leads to.
            if (!isReplaceable(status.st_mode)) return Unexpected{refusal(destination, status.st_mode, throughLink)};
            if (S_ISREG(status.st_mode) && isAnotherUsersInSharedFolder(folder, status)) {
                return Unexpected{anotherUsersFileRefusal(destination, status.st_uid, throughLink)};
            }
            if (::renameat(stagingFolder, staged.c_str(), folder, name.c_str()) != 0) {
                return Unexpected{failure(destination, errno, S_ISREG(status.st_mode))};
            }
            return Done{};
        }
        if (errno != ENOENT) return Unexpected{failure(destination, errno, false)};
        if (::renameat2(stagingFolder, staged.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return Done{};
        if (errno == EEXIST) continue;
        // A file system that cannot move without replacing: the name was free a moment ago.
        if (errno != EINVAL && errno != ENOSYS) return Unexpected{failure(destination, errno, false)};
        if (::renameat(stagingFolder, staged.c_str(), folder, name.c_str()) != 0) {
            return Unexpected{failure(destination, errno, false)};
        }
        return Done{};
    }
    return Unexpected{failure(destination, EEXIST, false)};
}

Expected<Done, FileReplacementError> writeFileReplacing(const std::string& destination,
                                                        const ContentsWriter& writeContents) {
    auto place = placeFor(destination);
    if (!place) return Unexpected{place.error()};
    reachSaveMoment(SaveMoment::folderFound);
    const int folder = place->folder.descriptor.get();
    const bool throughLink = place->path() != destination;
    struct stat replaced {};
    const bool replacing = statusAsShown(folder, place->name, replaced) && S_ISREG(replaced.st_mode);
    // Looked at once more, since the new file takes this file's owner.
    if (replacing && isAnotherUsersInSharedFolder(folder, replaced)) {
        return Unexpected{anotherUsersFileRefusal(destination, replaced.st_uid, throughLink)};
    }
    const auto failed = [&](int code) { return Unexpected{failure(destination, code, replacing)}; };

    auto staging = StagingFolder::make(folder, [](StagingFolder::Step step) {
        reachSaveMoment(step == StagingFolder::Step::made ? SaveMoment::stagingFolderMade
                                                          : SaveMoment::stagingFolderOpened);
    });
    if (!staging) return failed(staging.error());
    // The sweep and the flush read the folder; a folder the user may only enter and write to is
    // saved in without them. The sweep comes only now: what the save just made shows what a
    // stopped save's leaves look like here, and a save that may not write here removes nothing.
    const FileDescriptor listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listing) staging->removeStoppedSaves(listing.get());
    reachSaveMoment(SaveMoment::fileMade);
    FileDescriptor& file = staging->file();
    int code = writeContents(file.get());
    // The file's owner, group and mode come only now: a mode without write access (a scan kept
    // read-only) would keep the contents from being written through another descriptor. They are
    // the replaced file's, or what a new file is given, and come before the file takes its name:
    // until then it is private, and after them it gives nobody more than the saved file does.
    if (code == 0 && replacing) takeOverFrom(file.get(), replaced);
    if (code == 0 && !replacing && ::fchmod(file.get(), 0666 & ~processUmask()) != 0) {}
    // The bytes must be on the disk before they take the name, or a power loss could leave an
    // empty file where the previous one was.
    if (code == 0 && ::fsync(file.get()) != 0) code = errno;
    struct stat written {};
    if (code == 0 && ::fstat(file.get(), &written) != 0) code = errno;
    if (file.close() != 0 && code == 0) code = errno;
    if (code != 0) return failed(code);
    auto moved = moveIntoPlace(staging->folder(), staging->stagedName(), folder, place->name, destination, throughLink);
    if (!moved) return moved;
    staging->fileMoved();
    // Whoever may rename entries where the file was staged could have put a file of theirs in
    // its place: what took the name must be what was written.
    struct stat placed {};
    if (::fstatat(folder, place->name.c_str(), &placed, AT_SYMLINK_NOFOLLOW) != 0 || placed.st_dev != written.st_dev ||
        placed.st_ino != written.st_ino) {
        return Unexpected{replacedWhileSaved(destination)};
    }
    // A folder that cannot be flushed only delays when the new name lasts: no failed save.
    if (listing) ::fsync(listing.get());
    return moved;
}

Expected<Done, FileReplacementError> writeFileReplacing(const std::string& destination, std::string_view bytes) {
    return writeFileReplacing(destination, [bytes](int descriptor) {
        return writeAll(descriptor, bytes) ? 0 : errno;
    });
}

} // namespace ormivale
