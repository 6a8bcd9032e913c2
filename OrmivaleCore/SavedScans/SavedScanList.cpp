/*
 * Keeps a newest-first list of file URLs in a small JSON file. Reading passes through a size cap,
 * a nesting check and a parse that does not throw; a failure at any of them gives an empty list,
 * so a caller cannot tell a damaged list from an absent one. Recording takes the list as the
 * reading side gives it, moves the new entry to the front and replaces the whole file by a rename,
 * so a reader finds either the old list or the new one.
 */
#include "OrmivaleCore/SavedScans/SavedScanList.hpp"

#include "OrmivaleCore/Foundation/JSONNesting.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>

namespace ormivale {
namespace {

// The list is a few kilobytes; a file far larger than its capacity can need is not ours.
constexpr off_t largestListFile = 4 * 1024 * 1024;
// The list is an object holding an array of texts: anything nested much deeper is not ours,
// and parsing it would cost memory and time on every look at the list.
constexpr size_t maximumListNesting = 16;

std::optional<std::string> readSmallFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting when the path is a pipe without a writer. The type
    // and size are then checked on the open descriptor, so they belong to the very file that is
    // read.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestListFile) {
        close(descriptor);
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    while (true) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        contents.append(buffer, static_cast<size_t>(count));
        // The file can grow after its size was checked, so the bytes are counted here too; the
        // text exceeds the limit by less than one buffer.
        if (contents.size() > static_cast<size_t>(largestListFile)) break;
    }
    close(descriptor);
    return contents;
}

} // namespace

std::optional<std::string> SavedScanList::defaultFilePath() {
    return UserFolders::inside(UserFolders::live().data, "ormivale/saved-scans.json");
}

std::vector<URL> SavedScanList::files() const {
    std::vector<URL> result;
    const auto contents = readSmallFile(filePath_);
    if (!contents || jsonNestsDeeperThan(*contents, maximumListNesting)) return result;
    // With exceptions off, malformed text gives a discarded value, which is not an object, so the
    // next test covers it as well.
    const auto document = nlohmann::json::parse(*contents, nullptr, false);
    if (!document.is_object()) return result;
    const auto scans = document.find("scans");
    if (scans == document.end() || !scans->is_array()) return result;
    for (const auto& entry : *scans) {
        // Counts accepted entries, not entries looked at: 250 entries of which 60 are skipped
        // still give 190 files.
        if (result.size() == capacity) break;
        if (!entry.is_string()) continue;
        const auto url = URL::fromFileURLString(entry.get_ref<const std::string&>());
        if (!url || url->isEmpty() || url->path().front() != '/') continue;
        // The first occurrence wins, which is the newest: A, B, A reads as A, B.
        if (std::find(result.begin(), result.end(), *url) != result.end()) continue;
        result.push_back(*url);
    }
    return result;
}

Expected<Done, POSIXError> SavedScanList::record(const URL& file) const {
    const URL recorded = file.standardized().withDirectoryFlag(false);
    std::vector<URL> list = files();
    std::erase(list, recorded);
    list.insert(list.begin(), recorded);
    // A full list of 200 plus a new file makes 201, and the last falls off. A file already listed
    // was erased first, so nothing is lost then.
    if (list.size() > capacity) list.resize(capacity);

    nlohmann::json scans = nlohmann::json::array();
    for (const auto& url : list) scans.push_back(url.absoluteString());
    const std::string text = nlohmann::json{{"scans", std::move(scans)}}.dump(2) + "\n";

    const size_t slash = filePath_.rfind('/');
    // For a file directly under the root, the text before the slash is empty, so the folder is
    // named outright.
    const std::string folder = slash == 0 ? "/" : filePath_.substr(0, slash);
    if (!makePrivateFolders(folder)) return Unexpected{POSIXError::fromErrno()};

    std::random_device random;
    // The temporary file stands in the same folder because a rename cannot cross file systems. The
    // process id and random number keep writers apart, and O_EXCL refuses a name that already
    // exists.
    const std::string temporary = filePath_ + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(random());
    const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return Unexpected{POSIXError::fromErrno()};
    if (!writeAll(descriptor, text) || fsync(descriptor) != 0) {
        // The error is taken before close and unlink, either of which may overwrite errno.
        const POSIXError error = POSIXError::fromErrno();
        close(descriptor);
        unlink(temporary.c_str());
        return Unexpected{error};
    }
    // A failed close skips the rename, so the previous list stays in place.
    if (close(descriptor) != 0 || rename(temporary.c_str(), filePath_.c_str()) != 0) {
        const POSIXError error = POSIXError::fromErrno();
        unlink(temporary.c_str());
        return Unexpected{error};
    }
    // The rename is durable only once the folder itself is flushed.
    if (const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderDescriptor >= 0) {
        fsync(folderDescriptor);
        close(folderDescriptor);
    }
    return Done{};
}

} // namespace ormivale
