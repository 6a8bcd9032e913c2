/*
 * Keeps the settings as a JSON object in memory, together with a signature of the file it came
 * from, and reads the file again when the signature differs. Changes are merged into the file's
 * current contents under a folder lock and put in place by a rename. Reads, writes and the watcher
 * thread all end in install, which swaps the cached object and tells observers which keys differ.
 * ioMutex_ covers file work and cacheMutex_ the cached object; where both are held, ioMutex_ is
 * taken first, and neither is held while observers run.
 */
#include "OrmivaleCore/Settings/SettingsFile.hpp"

#include "OrmivaleCore/Foundation/JSONNesting.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ormivale {

namespace {

// A settings file is a few hundred bytes; anything far larger is not ours to hold in memory.
constexpr size_t maximumFileSize = 4 * 1024 * 1024;
// Writing a value back recurses once per nesting level, so deeper texts are refused as damaged.
constexpr size_t maximumSettingsNesting = 256;

// "/a/b.json" gives "/a", "/b.json" gives "/", and a bare "b.json" gives ".", so the result can be
// opened as a folder in each case.
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write must replace: the path itself, or where its chain of symbolic links ends
// (a settings file kept among dotfiles is often a link), so that the link stays a link. A link
// to a missing file names the file to create.
std::string writeTarget(const std::string& path) {
    std::string target = path;
    // The limit ends a chain of links that leads back to itself.
    for (int hop = 0; hop < 40; ++hop) {
        std::vector<char> buffer(4096);
        const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
        // readlink fails on a path that is not a link or does not exist, which ends the chain. It
        // cuts long targets without an error, so a full buffer is treated as possibly incomplete.
        if (length < 0 || size_t(length) >= buffer.size()) return target;
        const std::string link(buffer.data(), size_t(length));
        if (link.empty()) return target;
        // A relative link counts from the folder that holds the link: "/c/s.json" pointing to
        // "../d/s.json" becomes "/c/../d/s.json".
        target = link.front() == '/' ? link : folderOf(target) + "/" + link;
    }
    return target;
}

// A writer that dies between making its temporary file and renaming it leaves the file behind.
// Writers hold the folder's lock while their temporary file exists, so any such file found
// under the lock is stale.
void removeStaleTemporaryFiles(int folderFD, const std::string& fileName) {
    // Opens the folder a second time because closedir closes the descriptor it was given, while
    // folderFD has to stay open to keep the lock.
    const int listingFD = ::openat(folderFD, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFD < 0) return;
    DIR* listing = ::fdopendir(listingFD);
    if (!listing) {
        ::close(listingFD);
        return;
    }
    const std::string prefix = fileName + ".tmp-";
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // mkostemp replaces six placeholder characters, so a match has exactly six after the
        // prefix, as in "settings.json.tmp-a1B2c3".
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        const bool fromMkstemp = std::all_of(name.begin() + long(prefix.size()), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        });
        struct stat info {};
        // Links, folders and files of other users are left alone even when their names fit.
        if (fromMkstemp && ::fstatat(folderFD, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            stale.emplace_back(name);
        }
    }
    ::closedir(listing);
    // Deleting waits until the listing is closed, so the folder does not change while it is being
    // read.
    for (const auto& name : stale) ::unlinkat(folderFD, name.c_str(), 0);
}

// close may set errno itself, so the code of the earlier failure is put back for the caller.
int closeKeepingErrno(int fd) {
    const int saved = errno;
    const int result = ::close(fd);
    errno = saved;
    return result;
}

} // namespace

// Shared by the observer's handle and the registry. The mutex is recursive because an observer may
// set another value, which brings notify back to the same entry on the same thread.
struct SettingsFile::Observation::Entry {
    std::recursive_mutex mutex; // held while the observer runs, so cancelling waits for it
    bool alive = true;
    Observer observer;
};

// The settings file owns the registry and observations refer to it weakly, so an observation may
// outlive its file and still be cancelled.
struct SettingsFile::Observation::Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<Entry>> entries;
};

SettingsFile::Observation::Observation(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry)
    : registry_(std::move(registry)), entry_(std::move(entry)) {}

SettingsFile::Observation& SettingsFile::Observation::operator=(Observation&& other) noexcept {
    if (this != &other) {
        // The observation held until now ends before the new one is taken over; the moved-from
        // object is left without an entry, so its own cancel does nothing.
        cancel();
        registry_ = std::move(other.registry_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

SettingsFile::Observation::~Observation() { cancel(); }

// Leaves the registry first, so later notifications no longer copy this entry, then takes the
// entry's mutex, which waits for an observer running on another thread. A notification that had
// already copied the entry finds it no longer alive. A second call returns at once.
void SettingsFile::Observation::cancel() {
    if (!entry_) return;
    if (const auto registry = registry_.lock()) {
        const std::lock_guard lock(registry->mutex);
        std::erase(registry->entries, entry_);
    }
    {
        const std::lock_guard lock(entry_->mutex);
        entry_->alive = false;
        entry_->observer = nullptr;
    }
    entry_.reset();
    registry_.reset();
}

namespace {

// Starts out as an error, so each path through readFile has to set its own outcome. exists stays
// false just for a file that was not found; a file that refuses to open still counts as existing.
struct ReadResult {
    Expected<nlohmann::json, SettingsError> contents = Unexpected(SettingsError{});
    struct stat info {};
    bool exists = false;
    bool opened = false; // `info` describes the file that was opened
};

ReadResult readFile(const std::string& path) {
    ReadResult result;
    // Non-blocking so that a FIFO put in the file's place cannot hold the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int code = errno;
        result.contents = Unexpected(
            SettingsError{code == ENOENT ? SettingsError::Reason::missing : SettingsError::Reason::unreadable, code});
        result.exists = code != ENOENT;
        return result;
    }
    result.exists = true;
    // Asks the open descriptor rather than the path, so the facts belong to the file being read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &result.info) != 0) {
        const int code = errno;
        ::close(fd);
        result.contents = Unexpected(SettingsError{SettingsError::Reason::unreadable, code});
        return result;
    }
    result.opened = true;
    // A folder can be opened for reading as well, so the type is tested before any read.
    if (!S_ISREG(result.info.st_mode)) {
        const int code = EINVAL;
        ::close(fd);
        result.contents = Unexpected(SettingsError{SettingsError::Reason::unreadable, code});
        return result;
    }
    if (size_t(result.info.st_size) > maximumFileSize) {
        ::close(fd);
        result.contents = Unexpected(SettingsError{SettingsError::Reason::damaged, EFBIG});
        return result;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            result.contents = Unexpected(SettingsError{SettingsError::Reason::unreadable, code});
            return result;
        }
        if (count == 0) break;
        text.append(buffer, size_t(count));
        // The file may grow after its size was taken, so the limit is applied again to what has
        // really been read.
        if (text.size() > maximumFileSize) {
            ::close(fd);
            result.contents = Unexpected(SettingsError{SettingsError::Reason::damaged, EFBIG});
            return result;
        }
    }
    ::close(fd);
    // Checked on the raw text, before a nested value is built from it.
    if (jsonNestsDeeperThan(text, maximumSettingsNesting)) {
        result.contents = Unexpected(SettingsError{SettingsError::Reason::damaged, 0});
        return result;
    }
    // With exceptions turned off, a syntax error gives a discarded value. An empty file ends up
    // here too and counts as damaged.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        result.contents = Unexpected(SettingsError{SettingsError::Reason::damaged, 0});
        return result;
    }
    result.contents = std::move(json);
    return result;
}

} // namespace

SettingsFile::SettingsFile(std::string path)
    : path_(std::move(path)), registry_(std::make_shared<Observation::Registry>()) {}

SettingsFile::~SettingsFile() {
    // The watcher thread exists only after a successful start from observe. The write wakes its
    // poll, and the descriptor is closed after the join because the thread still polls it until
    // then.
    if (watcher_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(stopFD_, &one, sizeof one);
        watcher_.join();
    }
    if (stopFD_ >= 0) ::close(stopFD_);
}

std::string SettingsFile::defaultPath(const UserFolders& folders) {
    return UserFolders::inside(folders.config, "ormivale/settings.json");
}

std::string SettingsFile::defaultPath() { return defaultPath(UserFolders::live()); }

std::shared_ptr<SettingsFile> SettingsFile::standard() {
    // One shared object for the process, with its path decided at the first call.
    static const auto file = std::make_shared<SettingsFile>(defaultPath());
    return file;
}

// Goes straight to the file, past the cache and its mutexes, and returns the reason when there is
// nothing usable.
Expected<nlohmann::json, SettingsError> SettingsFile::readContents(const std::string& path) {
    return readFile(path).contents;
}

// stat follows links, so the facts are those of the file at the end of the chain. Replacing the
// file shows in the inode, editing it in place in the size or times. A failed stat returns the
// default signature, the same one refresh stores for a missing file.
SettingsFile::Signature SettingsFile::signatureOf(const std::string& path) {
    struct stat info {};
    Signature signature;
    if (::stat(path.c_str(), &info) != 0) return signature;
    signature.exists = true;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = uint64_t(info.st_size);
    signature.modificationSeconds = info.st_mtim.tv_sec;
    signature.modificationNanoseconds = info.st_mtim.tv_nsec;
    signature.changeSeconds = info.st_ctim.tv_sec;
    signature.changeNanoseconds = info.st_ctim.tv_nsec;
    return signature;
}

namespace {

// The first loop finds removed and altered keys, the second added ones. From {a:1, b:2} to {b:3,
// c:4} the result is a, b, c, sorted and without repeats.
std::vector<std::string> changedKeys(const nlohmann::json& before, const nlohmann::json& after) {
    std::set<std::string> keys;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const auto other = after.find(it.key());
        if (other == after.end() || *other != it.value()) keys.insert(it.key());
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key())) keys.insert(it.key());
    }
    return {keys.begin(), keys.end()};
}

} // namespace

void SettingsFile::install(nlohmann::json contents, Signature signature) {
    std::vector<std::string> keys;
    {
        const std::lock_guard lock(cacheMutex_);
        keys = changedKeys(contents_, contents);
        contents_ = std::move(contents);
        signature_ = signature;
    }
    // Runs after the cache lock is released, so an observer can call value and gets the contents
    // just installed.
    notify(keys);
}

void SettingsFile::notify(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::vector<std::shared_ptr<Observation::Entry>> entries;
    {
        const std::lock_guard lock(registry_->mutex);
        // Works on a copy so that the registry is not locked while observers run; they may add or
        // cancel observations themselves.
        entries = registry_->entries;
    }
    for (const auto& entry : entries) {
        const std::lock_guard lock(entry->mutex);
        for (const auto& key : keys) {
            // An entry copied above may have been cancelled before its mutex was taken.
            if (!entry->alive || !entry->observer) break;
            entry->observer(key);
        }
    }
}

void SettingsFile::refresh() {
    std::unique_lock io(ioMutex_);
    const Signature now = signatureOf(path_);
    {
        const std::lock_guard lock(cacheMutex_);
        // Another thread may have loaded this state while this one waited for ioMutex_; nothing is
        // read or reported then.
        if (signature_ && *signature_ == now) return;
    }
    auto read = readFile(path_);
    // The facts of the file that was read, so that a change right after the stat above is
    // noticed on the next read.
    Signature signature = now;
    if (read.opened) {
        signature.exists = true;
        signature.device = read.info.st_dev;
        signature.inode = read.info.st_ino;
        signature.size = uint64_t(read.info.st_size);
        signature.modificationSeconds = read.info.st_mtim.tv_sec;
        signature.modificationNanoseconds = read.info.st_mtim.tv_nsec;
        signature.changeSeconds = read.info.st_ctim.tv_sec;
        signature.changeNanoseconds = read.info.st_ctim.tv_nsec;
    } else if (!read.exists) {
        // The file vanished between the stat and the open, so the earlier facts no longer hold. A
        // file that exists but could not be opened keeps them, and is not tried again until they
        // change.
        signature = Signature{};
    }
    // A missing file is the normal state before the first save and is not logged.
    if (!read.contents && read.contents.error().reason != SettingsError::Reason::missing) {
        Log("settings").error("settings file not used: " + read.contents.error().description());
    }
    // A file that cannot be used acts as an empty object, so every key held before is reported as
    // changed.
    nlohmann::json contents = read.contents ? std::move(read.contents.value()) : nlohmann::json::object();
    // Released before observers run, because one of them may call setValue, which takes this
    // mutex.
    io.unlock();
    install(std::move(contents), signature);
}

// Costs one stat per call while the file is unchanged and reads it otherwise. The result is a
// copy, and none means the key is absent.
std::optional<nlohmann::json> SettingsFile::value(std::string_view key) {
    const Signature now = signatureOf(path_);
    bool current = false;
    {
        const std::lock_guard lock(cacheMutex_);
        // Compared and looked up under one lock, so the value belongs to the signature that was
        // checked. Before the first load there is no signature and the file is read.
        current = signature_ && *signature_ == now;
        if (current) {
            const auto found = contents_.find(key);
            if (found == contents_.end()) return std::nullopt;
            return *found;
        }
    }
    refresh();
    const std::lock_guard lock(cacheMutex_);
    const auto found = contents_.find(key);
    if (found == contents_.end()) return std::nullopt;
    return *found;
}

// Changes one key, or removes it when no value is given. The order matters: find the real target,
// lock its folder, read the file, then replace it. Nothing reaches the cache unless the file holds
// the result or needs no write.
Expected<Done, SettingsError> SettingsFile::setValue(std::string_view key, const std::optional<nlohmann::json>& value) {
    std::unique_lock io(ioMutex_);
    if (!makePrivateFolders(folderOf(path_))) return Unexpected(SettingsError{SettingsError::Reason::notSaved, errno});
    const std::string target = writeTarget(path_);
    const std::string folder = folderOf(target);
    if (!makePrivateFolders(folder)) return Unexpected(SettingsError{SettingsError::Reason::notSaved, errno});
    // The lock is on the folder, not the file, because each save puts a new file in place; a lock
    // on the old one would not hold back a writer that opens the new one.
    const int folderFD = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFD < 0) return Unexpected(SettingsError{SettingsError::Reason::notSaved, errno});
    // Another program writing at the same time takes the same lock, so neither loses the
    // other's keys.
    while (::flock(folderFD, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int code = errno;
            ::close(folderFD);
            return Unexpected(SettingsError{SettingsError::Reason::notSaved, code});
        }
    }
    struct FolderGuard {
        int fd;
        ~FolderGuard() { ::close(fd); } // also releases the lock
    } guard{folderFD};
    removeStaleTemporaryFiles(folderFD, fileNameOf(target));

    // Starts from the file rather than the cache, so keys saved by another program since the last
    // load are carried over.
    auto read = readFile(target);
    nlohmann::json before = nlohmann::json::object();
    if (read.contents) {
        before = std::move(read.contents.value());
    } else if (read.contents.error().reason == SettingsError::Reason::unreadable) {
        // What cannot be read cannot be carried over: leave the file as it is.
        return Unexpected(read.contents.error());
    } else if (read.contents.error().reason == SettingsError::Reason::damaged) {
        // Keep the damaged text for the user beside the new file instead of overwriting it.
        const std::string name = fileNameOf(target);
        bool moved = false;
        // Tries "settings.json.damaged", then "settings.json.damaged-2" and so on. A name already
        // taken fails with EEXIST and leads to the next one, so earlier damaged copies survive.
        for (int attempt = 1; attempt <= 1000 && !moved; ++attempt) {
            const std::string aside = name + ".damaged" + (attempt == 1 ? std::string() : "-" + std::to_string(attempt));
            if (::renameat2(folderFD, name.c_str(), folderFD, aside.c_str(), RENAME_NOREPLACE) == 0) {
                moved = true;
                Log("settings").error("damaged settings file moved aside to " + aside);
            } else if (errno == EINVAL || errno == ENOSYS) {
                // Where the no-replace rename is not supported, a hard link does the same job: it
                // also fails on an existing name. Removing the old name completes the move, and if
                // that fails the new link is taken back.
                if (::linkat(folderFD, name.c_str(), folderFD, aside.c_str(), 0) == 0) {
                    moved = ::unlinkat(folderFD, name.c_str(), 0) == 0;
                    if (!moved) ::unlinkat(folderFD, aside.c_str(), 0);
                    if (!moved) break;
                } else if (errno != EEXIST) {
                    break;
                }
            } else if (errno != EEXIST) {
                break;
            }
        }
        if (!moved) return Unexpected(SettingsError{SettingsError::Reason::notSaved, errno});
    }

    nlohmann::json after = before;
    if (value) after[std::string(key)] = *value;
    else after.erase(std::string(key));

    // Nothing to write: the file holds the value already, or there is no file and nothing to keep.
    if (after == before && (read.contents || after.empty())) {
        io.unlock();
        // Installed even without a write, because the file just read may be newer than the cache.
        install(std::move(after), signatureOf(path_));
        return Done{};
    }

    // Text that is not valid UTF-8 is written with replacement characters, where the default
    // handler would throw.
    const std::string text = after.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::string temporaryName = fileNameOf(target) + ".tmp-XXXXXX";
    // Made in the target's own folder, since rename replaces a file in one step only within one
    // file system.
    std::string temporaryPath = folder + "/" + temporaryName;
    // mkostemp writes the chosen name into its argument, so it needs a modifiable buffer ending in
    // a null byte.
    std::vector<char> pattern(temporaryPath.begin(), temporaryPath.end());
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Unexpected(SettingsError{SettingsError::Reason::notSaved, errno});
    temporaryPath = pattern.data();
    // The data is flushed before the rename; otherwise a crash could leave the settings name on a
    // file whose contents never reached the disk.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    if (!written) {
        const int code = errno;
        closeKeepingErrno(fd);
        ::unlink(temporaryPath.c_str());
        return Unexpected(SettingsError{SettingsError::Reason::notSaved, code});
    }
    // close can still report a failed write, so the old file is replaced only after it succeeds.
    if (::close(fd) != 0 || ::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporaryPath.c_str());
        return Unexpected(SettingsError{SettingsError::Reason::notSaved, code});
    }
    // The rename itself lasts only once the folder's entry is on disk.
    ::fsync(folderFD);
    // Taken after the rename and through path_, as value does, so the next read finds the cache
    // current and need not parse the file again.
    const Signature signature = signatureOf(path_);
    io.unlock();
    install(std::move(after), signature);
    return Done{};
}

SettingsFile::Observation SettingsFile::observe(Observer observer) {
    auto entry = std::make_shared<Observation::Entry>();
    entry->observer = std::move(observer);
    {
        const std::lock_guard lock(registry_->mutex);
        registry_->entries.push_back(entry);
    }
    // Know the current values first, so the watcher reports only later changes.
    {
        bool known = false;
        {
            const std::lock_guard lock(cacheMutex_);
            known = signature_.has_value();
        }
        // Called for the load it causes; the result is not used.
        if (!known) value("");
    }
    // The first observer starts the one watcher thread of this object; later ones share it.
    std::call_once(watchStarted_, [this] { startWatching(); });
    return Observation(registry_, std::move(entry));
}

// The folder has to exist before it can be watched. If the start fails, observers still hear of
// changes made through setValue or noticed by value.
void SettingsFile::startWatching() {
    if (!makePrivateFolders(folderOf(path_))) {
        Log("settings").error("settings folder cannot be made; changes by other programs go unnoticed");
        return;
    }
    // Created before the thread, which polls it from the start.
    stopFD_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFD_ < 0) return;
    watcher_ = std::thread([this] { watch(); });
}

void SettingsFile::watch() {
    const int inotifyFD = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFD < 0) return;
    const std::string folder = folderOf(path_);
    const std::string name = fileNameOf(path_);
    // Watches the folder because a save by rename brings in a new file, while a watch on the file
    // itself would stay with the old one.
    if (::inotify_add_watch(inotifyFD, folder.c_str(),
                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
        ::close(inotifyFD);
        return;
    }
    // The file may have changed between the first read and the watch.
    refresh();
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{inotifyFD, POLLIN, 0}, {stopFD_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Stopping takes precedence over file events that are still waiting.
        if (fds[1].revents) break;
        bool concernsFile = false;
        // Empties the queue until the non-blocking read has nothing left, so a burst of events
        // leads to one refresh.
        for (;;) {
            const ssize_t count = ::read(inotifyFD, buffer, sizeof buffer);
            if (count <= 0) break;
            for (ssize_t offset = 0; offset < count;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // On an overflow the kernel has dropped events, and one of them may have been for
                // this file.
                if ((event->mask & IN_Q_OVERFLOW) || (event->len > 0 && name == event->name)) concernsFile = true;
                // Events vary in size: len counts the name with its padding and is 0 when there is
                // none.
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        // The signature check in refresh skips the read when the cache already matches, as it
        // usually does after this object's own save.
        if (concernsFile) refresh();
    }
    ::close(inotifyFD);
}

} // namespace ormivale
